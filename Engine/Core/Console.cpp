/*
 * Holds named console variables and commands, finds them without regard to ASCII case and runs
 * typed lines against them. The manager is built on first use together with a table of built-in
 * variables; other objects arrive by direct registration or through static helper objects, which
 * queue their registration for start-up. A typed line is split into name and rest, then either
 * executes a command or sets a variable through text with a set-by priority. Objects are kept
 * until the process ends, so raw pointers handed out stay valid. The manager's lock guards the
 * name map, and each variable has its own lock for its value.
 */
#include "Core/Console.h"

#include <atomic>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>

#include "Core/Name.h"
#include "Core/RegistrationQueue.h"

DEFINE_LOG_CATEGORY(LogConsoleManager)
DEFINE_LOG_CATEGORY(LogConsoleResponse)

// ---------------------------------------------------------------------------------------------
// Engine and plug-in variables that game code reads, with the defaults they ship with.
// Registered once when the manager is first used, so a lookup never depends on which module
// happened to load first. Add rows here as more of them are needed.
// ---------------------------------------------------------------------------------------------
namespace {
// Default is text so that one table can hold each type; RegisterEngineConsoleVariables converts it
// according to Type.
struct FEngineVariableRow {
  const char* Name;
  EConsoleVariableType Type;
  const char* Default;
  const char* Help;
};

// These names are taken before other code can register. A later unbound registration of the same
// name and type gets this object back, with the default and help given here; another type, or a
// bound variable, is refused by AddVariable.
constexpr FEngineVariableRow GEngineVariables[] = {
    {"net.MaxNumberOfAllowedTArrayChangesPerUpdate", EConsoleVariableType::Int, "2048",
     "Most array elements a property replication may change in one update."},
    {"voxel.HoldNewStates", EConsoleVariableType::Bool, "false",
     "When true, the voxel runtime starts no new states."},
    {"voxel.FreezeCamera", EConsoleVariableType::Bool, "false",
     "When true, voxel level of detail stops following the camera."},
    {"voxel.HideTaskCount", EConsoleVariableType::Bool, "false", "Hides the voxel task count on screen."},
    {"pcg.FrameTime", EConsoleVariableType::Float, "5.0",
     "Milliseconds per frame the procedural-generation executor may spend."},
    {"pcg.RuntimeGeneration.Enable", EConsoleVariableType::Bool, "true",
     "Enables the runtime generation scheduler."},
    {"pcg.RuntimeGeneration.NumGeneratingComponents", EConsoleVariableType::Int, "16",
     "Most runtime components generating at once."},
    {"r.AsyncCacheMeshDrawCommands", EConsoleVariableType::Int, "1", "Caches mesh draw commands asynchronously."},
    {"r.Lumen.HardwareRayTracing", EConsoleVariableType::Int, "1", "Uses hardware ray tracing for Lumen."},
    {"r.RayTracing.Enable", EConsoleVariableType::Int, "0", "Enables ray tracing at run time."},
    {"r.ScreenPercentage", EConsoleVariableType::Float, "100", "Render resolution in percent of the output."},
    {"r.FullScreenMode", EConsoleVariableType::Int, "1",
     "Full-screen mode: 0 full screen, 1 windowed full screen, 2 windowed."},
    {"r.DynamicRes.FrameTimeBudget", EConsoleVariableType::Float, "33.3",
     "Frame time budget in milliseconds for dynamic resolution."},
    {"r.AntiAliasingMethod", EConsoleVariableType::Int, "4",
     "Anti-aliasing method: 0 none, 1 FXAA, 2 TAA, 3 MSAA, 4 TSR."},
    {"au.DisableBinauralSpatialization", EConsoleVariableType::Int, "0",
     "When 1, binaural spatialization is disabled."},
    {"t.TargetFrameTimeThreshold", EConsoleVariableType::Float, "33.3",
     "Target frame time in milliseconds for frame-time statistics."},
    {"con.MinLogVerbosity", EConsoleVariableType::Int, "0",
     "Lowest log verbosity echoed to the console."},
};

// ---------------------------------------------------------------------------------------------
// Text conversion of values.
// ---------------------------------------------------------------------------------------------
FString Trimmed(std::string_view Text) { return FString(Text).TrimStartAndEnd(); }

// The result says whether Text was one of the words; Out is written only then, so callers can go
// on to read a number.
bool ParseBoolWord(std::string_view Text, bool& Out) {
  static constexpr const char* TrueWords[] = {"true", "yes", "on"};
  static constexpr const char* FalseWords[] = {"false", "no", "off"};
  for (const char* W : TrueWords) {
    if (QD::Ascii::Equals(Text, W)) {
      Out = true;
      return true;
    }
  }
  for (const char* W : FalseWords) {
    if (QD::Ascii::Equals(Text, W)) {
      Out = false;
      return true;
    }
  }
  return false;
}

// Leading-number semantics, as the engine's text-to-number reads: "12abc" is 12, "abc" is 0.
int32 TextToInt(std::string_view Text) {
  const FString S = Trimmed(Text);
  bool bWord = false;
  // Words come before numbers, as strtoll would read "true" as 0.
  if (ParseBoolWord(S, bWord)) return bWord ? 1 : 0;
  errno = 0;
  const long long V = std::strtoll(S.c_str(), nullptr, 10);
  // strtoll already stops at the limits of long long; the clamp then brings the value into int32,
  // so "3000000000" gives 2147483647 instead of wrapping.
  if (V > INT32_MAX) return INT32_MAX;
  if (V < INT32_MIN) return INT32_MIN;
  return static_cast<int32>(V);
}

float TextToFloat(std::string_view Text) {
  const FString S = Trimmed(Text);
  bool bWord = false;
  if (ParseBoolWord(S, bWord)) return bWord ? 1.0f : 0.0f;
  return static_cast<float>(std::strtod(S.c_str(), nullptr));
}

bool TextToBool(std::string_view Text) {
  const FString S = Trimmed(Text);
  bool bWord = false;
  if (ParseBoolWord(S, bWord)) return bWord;
  // Read as a floating-point number so that "0.5" counts as true; an integer read would give 0.
  return std::strtod(S.c_str(), nullptr) != 0.0;
}

// %g rounds to six significant digits: 33.3f shows as 33.3, and 1234567.0f as 1.23457e+06.
FString FloatToText(float Value) { return FString::Printf("%g", static_cast<double>(Value)); }

// Gives the shortest text that identifies the float, 1234567 for 1234567.0f. to_chars writes no
// terminating zero, so the length is taken from Result.ptr.
FString FloatToRoundTripText(float Value) {
  char Buffer[64];
  const auto Result = std::to_chars(Buffer, Buffer + sizeof(Buffer), Value);
  return FString(std::string_view(Buffer, static_cast<std::size_t>(Result.ptr - Buffer)));
}

// Maps a storage type to its tag at compile time; what is not int32, float or bool counts as a
// string.
template <typename T>
constexpr EConsoleVariableType TypeOf() {
  if constexpr (std::is_same_v<T, int32>) return EConsoleVariableType::Int;
  else if constexpr (std::is_same_v<T, float>) return EConsoleVariableType::Float;
  else if constexpr (std::is_same_v<T, bool>) return EConsoleVariableType::Bool;
  else return EConsoleVariableType::String;
}

// Only the branch for T is compiled, which lets each return a different type. Text for a string
// variable is stored untouched, without the trimming the others do.
template <typename T>
T FromText(std::string_view Text) {
  if constexpr (std::is_same_v<T, int32>) return TextToInt(Text);
  else if constexpr (std::is_same_v<T, float>) return TextToFloat(Text);
  else if constexpr (std::is_same_v<T, bool>) return TextToBool(Text);
  else return FString(Text);
}

// The bool words are among those ParseBoolWord knows, so the text of a bool variable reads back as
// the same value.
template <typename T>
FString ToText(const T& Value) {
  if constexpr (std::is_same_v<T, int32>) return FString::FromInt(Value);
  else if constexpr (std::is_same_v<T, float>) return FloatToText(Value);
  else if constexpr (std::is_same_v<T, bool>) return FString(Value ? "true" : "false");
  else return Value;
}

// ---------------------------------------------------------------------------------------------
// Console objects.
// ---------------------------------------------------------------------------------------------
class FConsoleObjectState {
 public:
  FConsoleObjectState(const char* InName, const char* InHelp, EConsoleVariableFlags InFlags)
      : Name(InName), Help(InHelp ? InHelp : ""), Flags(static_cast<uint32>(InFlags)) {}

  FString Name;
  // mutable lets the const GetHelp take the lock. It returns a copy, since SetHelp may replace the
  // text as soon as the lock is free.
  mutable std::mutex HelpLock;
  FString Help;
  // One word holds both the behaviour flags and the set-by priority, and it is atomic so that
  // flags can be read without a lock.
  std::atomic<uint32> Flags;
};

// Name, help and flags, shared by variables and commands.
template <typename TInterface>
class TConsoleObjectBase : public TInterface {
 public:
  // An object starts at constructor priority whatever set-by bits the caller passed.
  TConsoleObjectBase(const char* Name, const char* Help, EConsoleVariableFlags Flags)
      : State(Name, Help, Flags & ECVF_FlagMask) {}

  const FString& GetName() const override { return State.Name; }
  FString GetHelp() const override {
    std::lock_guard Guard(State.HelpLock);
    return State.Help;
  }
  void SetHelp(const FString& Help) override {
    std::lock_guard Guard(State.HelpLock);
    State.Help = Help;
  }
  EConsoleVariableFlags GetFlags() const override {
    return static_cast<EConsoleVariableFlags>(State.Flags.load(std::memory_order_acquire));
  }
  // Replaces the whole word, priority bits included, so a caller that adds a flag has to combine
  // it with GetFlags first, as UnregisterConsoleObject does.
  void SetFlags(EConsoleVariableFlags Flags) override {
    State.Flags.store(static_cast<uint32>(Flags), std::memory_order_release);
  }

 protected:
  FConsoleObjectState State;
};

// Holds what does not depend on the value's type: priority, locking and change notification. A new
// value passes through as text, and the derived class turns it into its own type in StoreText.
class FConsoleVariableBase : public TConsoleObjectBase<IConsoleVariable> {
 public:
  FConsoleVariableBase(const char* Name, const char* Help, EConsoleVariableFlags Flags)
      : TConsoleObjectBase(Name, Help, Flags) {}

  FConsoleVariableMulticastDelegate& OnChangedDelegate() override { return OnChanged; }

  using IConsoleVariable::Set;
  // A set succeeds when its priority is at least that of the last one, so code at a lower level
  // cannot undo a value set at a higher level. Value and priority change under one lock, so that
  // two setters cannot mix the value of one with the priority of the other.
  bool Set(const FString& Value, EConsoleVariableFlags SetBy) override {
    const uint32 NewPriority = static_cast<uint32>(SetBy & ECVF_SetByMask);
    {
      std::lock_guard Guard(ValueLock);
      const uint32 Current = State.Flags.load(std::memory_order_acquire);
      const uint32 CurrentPriority = Current & ECVF_SetByMask;
      // Equal priority passes: among setters of the same level, the last one wins.
      if (NewPriority < CurrentPriority) {
        UE_LOG(LogConsoleManager, Verbose,
               "Setting the console variable '%s' to '%s' with priority %s was ignored: it was last set by %s.",
               *State.Name, *Value, GetConsoleVariableSetByName(SetBy),
               GetConsoleVariableSetByName(static_cast<EConsoleVariableFlags>(Current)));
        return false;
      }
      StoreText(Value);
      // Only the set-by bits are exchanged; flags such as ECVF_ReadOnly stay.
      State.Flags.store((Current & ~static_cast<uint32>(ECVF_SetByMask)) | NewPriority, std::memory_order_release);
    }
    // Called after ValueLock is released, because a listener may read the variable and the getters
    // lock the same non-recursive mutex. It fires on each accepted set, even when the value is the
    // same as before.
    OnChanged.Broadcast(this);
    return true;
  }

  // Clearing the set-by bits returns the variable to constructor priority, so setters of any level
  // can change it again. Listeners are not called.
  void ResetToDefault() override {
    std::lock_guard Guard(ValueLock);
    StoreDefault();
    State.Flags.store(State.Flags.load() & ~static_cast<uint32>(ECVF_SetByMask), std::memory_order_release);
  }

  // Unregistered with kept state: stop touching caller-owned storage, which may be destroyed.
  virtual void DetachFromReference() = 0;

 protected:
  virtual void StoreText(const FString& Value) = 0;  // under ValueLock
  virtual void StoreDefault() = 0;                   // under ValueLock

  mutable std::mutex ValueLock;
  FConsoleVariableMulticastDelegate OnChanged;
};

// Keeps a value of one type and converts it on the way out, so a caller may read an int variable
// as a float or a string one as a bool.
template <typename T>
class TConsoleVariable final : public FConsoleVariableBase {
 public:
  TConsoleVariable(const char* Name, const T& Default, const char* Help, EConsoleVariableFlags Flags)
      : FConsoleVariableBase(Name, Help, Flags), Owned(Default), Storage(&Owned), DefaultValue(Default) {}
  // Bound: reads and writes go straight to the caller's storage.
  TConsoleVariable(const char* Name, T* Ref, const char* Help, EConsoleVariableFlags Flags)
      : FConsoleVariableBase(Name, Help, Flags), Owned(*Ref), Storage(Ref), DefaultValue(*Ref) {}

  EConsoleVariableType GetVariableType() const override { return TypeOf<T>(); }

  int32 GetInt() const override {
    const T V = Read();
    // Text is read by its leading number, so a string variable holding "12abc" gives 12; a float
    // loses its fraction, 2.7 giving 2.
    if constexpr (std::is_same_v<T, FString>) return TextToInt(V);
    else if constexpr (std::is_same_v<T, float>) return static_cast<int32>(V);
    else return static_cast<int32>(V);
  }
  float GetFloat() const override {
    const T V = Read();
    if constexpr (std::is_same_v<T, FString>) return TextToFloat(V);
    else return static_cast<float>(V);
  }
  bool GetBool() const override {
    const T V = Read();
    if constexpr (std::is_same_v<T, FString>) return TextToBool(V);
    else if constexpr (std::is_same_v<T, float>) return V != 0.0f;
    else return V != 0;
  }
  FString GetString() const override { return ToText(Read()); }

  // Takes over the caller's current value before switching, so the variable goes on with what it
  // last held. Once detached, a second call does nothing.
  void DetachFromReference() override {
    std::lock_guard Guard(ValueLock);
    if (Storage != &Owned) {
      Owned = *Storage;
      Storage = &Owned;
    }
  }

 protected:
  // Runs with ValueLock held by Set, so it must not call a getter: Read would lock the mutex
  // again.
  void StoreText(const FString& Value) override { *Storage = FromText<T>(Value); }
  void StoreDefault() override { *Storage = DefaultValue; }

 private:
  T Read() const {
    std::lock_guard Guard(ValueLock);
    return *Storage;
  }

  T Owned;
  // Points to Owned or, for a bound variable, to the caller's variable. As it may hold an address
  // inside this object, the object must not move; the manager keeps it behind a unique_ptr.
  T* Storage;
  // A bound variable takes what the caller's variable held at registration, and ResetToDefault
  // goes back to that.
  T DefaultValue;
};

// Stores one delegate type with the full argument list; the IConsoleManager overloads below wrap
// the simpler callback forms into it.
class FConsoleCommand final : public TConsoleObjectBase<IConsoleCommand> {
 public:
  FConsoleCommand(const char* Name, const char* Help, FConsoleCommandWithWorldArgsAndOutputDeviceDelegate InCallback,
                  EConsoleVariableFlags Flags)
      : TConsoleObjectBase(Name, Help, Flags), Callback(std::move(InCallback)) {}


  bool Execute(const TArray<FString>& Args, UWorld* World, FOutputDevice& Output) override {
    if (!Callback) return false;
    Callback(Args, World, Output);
    return true;
  }

 private:
  FConsoleCommandWithWorldArgsAndOutputDeviceDelegate Callback;
};

// Makes lookups in the name map ignore ASCII case, and gives the order in which objects are
// visited.
struct FCaseInsensitiveLess {
  bool operator()(const FString& A, const FString& B) const { return QD::Ascii::Compare(A, B) < 0; }
};

bool IsWhite(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// White space is refused because a typed line is split at the first blank, so such a name could
// not be reached from the console. Null and empty names are refused too.
bool IsValidObjectName(const char* Name) {
  if (!Name || !*Name) return false;
  for (const char* C = Name; *C; ++C) {
    if (IsWhite(*C)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The manager.
// ---------------------------------------------------------------------------------------------
class FConsoleManager final : public IConsoleManager {
 public:
  using IConsoleManager::RegisterConsoleCommand;
  using IConsoleManager::RegisterConsoleVariable;

  // The value overloads differ only in the type they build. The last argument of AddVariable tells
  // whether the variable is bound; an unbound one may turn out to exist already, and then the
  // existing object is returned.
  IConsoleVariable* RegisterConsoleVariable(const char* Name, int32 Default, const char* Help,
                                            EConsoleVariableFlags Flags) override {
    return AddVariable(Name, std::make_unique<TConsoleVariable<int32>>(Name, Default, Help, Flags), false);
  }
  IConsoleVariable* RegisterConsoleVariable(const char* Name, float Default, const char* Help,
                                            EConsoleVariableFlags Flags) override {
    return AddVariable(Name, std::make_unique<TConsoleVariable<float>>(Name, Default, Help, Flags), false);
  }
  IConsoleVariable* RegisterConsoleVariable(const char* Name, bool Default, const char* Help,
                                            EConsoleVariableFlags Flags) override {
    return AddVariable(Name, std::make_unique<TConsoleVariable<bool>>(Name, Default, Help, Flags), false);
  }
  IConsoleVariable* RegisterConsoleVariable(const char* Name, const FString& Default, const char* Help,
                                            EConsoleVariableFlags Flags) override {
    return AddVariable(Name, std::make_unique<TConsoleVariable<FString>>(Name, Default, Help, Flags), false);
  }

  // A bound variable writes straight into Ref, so Ref must stay alive until the object is
  // unregistered, which detaches it.
  IConsoleVariable* RegisterConsoleVariableRef(const char* Name, int32& Ref, const char* Help,
                                               EConsoleVariableFlags Flags) override {
    return AddVariable(Name, std::make_unique<TConsoleVariable<int32>>(Name, &Ref, Help, Flags), true);
  }
  IConsoleVariable* RegisterConsoleVariableRef(const char* Name, float& Ref, const char* Help,
                                               EConsoleVariableFlags Flags) override {
    return AddVariable(Name, std::make_unique<TConsoleVariable<float>>(Name, &Ref, Help, Flags), true);
  }
  IConsoleVariable* RegisterConsoleVariableRef(const char* Name, bool& Ref, const char* Help,
                                               EConsoleVariableFlags Flags) override {
    return AddVariable(Name, std::make_unique<TConsoleVariable<bool>>(Name, &Ref, Help, Flags), true);
  }
  IConsoleVariable* RegisterConsoleVariableRef(const char* Name, FString& Ref, const char* Help,
                                               EConsoleVariableFlags Flags) override {
    return AddVariable(Name, std::make_unique<TConsoleVariable<FString>>(Name, &Ref, Help, Flags), true);
  }

  IConsoleCommand* RegisterConsoleCommand(const char* Name, const char* Help,
                                          FConsoleCommandWithWorldArgsAndOutputDeviceDelegate Command,
                                          EConsoleVariableFlags Flags) override {
    if (!IsValidObjectName(Name)) {
      UE_LOG(LogConsoleManager, Warning, "Console command name '%s' is not valid.", Name ? Name : "");
      return nullptr;
    }
    std::lock_guard Guard(Lock);
    auto It = Objects.find(FString(Name));
    if (It != Objects.end()) {
      // A name left behind by a kept-state unregistration is free to be taken; a live object,
      // variable or command, is not replaced.
      if (!It->second->TestFlags(ECVF_Unregistered)) {
        UE_LOG(LogConsoleManager, Warning, "Console object named '%s' already exists; the command was not registered.",
               Name);
        return nullptr;
      }
    }
    auto Owned = std::make_unique<FConsoleCommand>(Name, Help, std::move(Command), Flags);
    FConsoleCommand* Result = Owned.get();
    // AllObjects takes ownership before the map gets the raw pointer. Moving the unique_ptr does
    // not move the object, so Result stays good.
    Keep(std::move(Owned));
    if (It != Objects.end()) {
      // The old object leaves the map but stays in AllObjects, for those who still hold a pointer
      // to it.
      It->second = Result;
    } else {
      Objects.emplace(FString(Name), Result);
    }
    return Result;
  }

  IConsoleObject* FindConsoleObject(const char* Name) const override {
    if (!Name) return nullptr;
    // Queued static registrations run first, or an early lookup would miss them. The result may
    // carry ECVF_Unregistered; callers that want live objects have to test for it.
    RunAllStartupRegistrations();
    std::lock_guard Guard(Lock);
    auto It = Objects.find(FString(Name));
    return It == Objects.end() ? nullptr : It->second;
  }

  // Filters out what FindConsoleObject still returns after a kept-state unregistration.
  IConsoleVariable* FindConsoleVariable(const char* Name) const override {
    IConsoleObject* Object = FindConsoleObject(Name);
    if (!Object || Object->TestFlags(ECVF_Unregistered)) return nullptr;
    return Object->AsVariable();
  }

  void UnregisterConsoleObject(const char* Name, bool bKeepState) override {
    if (!Name) return;
    std::lock_guard Guard(Lock);
    auto It = Objects.find(FString(Name));
    if (It == Objects.end()) return;
    IConsoleObject* Object = It->second;
    // Marked even when it is erased below, so code that still holds the pointer can see that the
    // object is no longer registered.
    Object->SetFlags(Object->GetFlags() | ECVF_Unregistered);
    // A kept variable remains in the map under its name, and AddVariable hands its value to the
    // next registration. Commands have no value to keep and are erased either way.
    if (Object->AsVariable() && bKeepState) {
      static_cast<FConsoleVariableBase*>(Object->AsVariable())->DetachFromReference();
      return;
    }
    if (FConsoleVariableBase* Variable = static_cast<FConsoleVariableBase*>(Object->AsVariable())) {
      // The object outlives its map entry, so it must let go of the caller's storage here as well.
      Variable->DetachFromReference();
    }
    Objects.erase(It);
  }

  void UnregisterConsoleObject(IConsoleObject* Object, bool bKeepState) override {
    if (!Object) return;
    std::lock_guard Guard(Lock);
    auto It = Objects.find(Object->GetName());
    // The name may belong to a newer object by now; comparing the pointer keeps a late
    // unregistration from removing that one.
    if (It == Objects.end() || It->second != Object) return;
    UnregisterConsoleObject(*Object->GetName(), bKeepState);
  }

  void ForEachConsoleObject(const FConsoleObjectVisitor& Visitor) const override {
    ForEachConsoleObjectThatStartsWith(Visitor, "");
  }

  void ForEachConsoleObjectThatStartsWith(const FConsoleObjectVisitor& Visitor, const char* Prefix) const override {
    const std::string_view P = Prefix ? Prefix : "";
    RunAllStartupRegistrations();
    // Visitors run on a copy and outside the lock, so they may register or unregister objects. The
    // copied pointers remain valid, as objects are not freed.
    TArray<std::pair<FString, IConsoleObject*>> Snapshot;
    {
      std::lock_guard Guard(Lock);
      Snapshot.reserve(Objects.size());
      for (const auto& [Name, Object] : Objects) {
        if (Name.StartsWith(P, ESearchCase::IgnoreCase)) Snapshot.emplace_back(Name, Object);
      }
    }
    for (const auto& [Name, Object] : Snapshot) Visitor(*Name, Object);
  }

  // Returns true when the line named a live object and was dealt with, also when that only printed
  // an error; false leaves the line to the caller. For a command the result is that of Execute.
  bool ProcessUserConsoleInput(const char* Line, FOutputDevice& Output, UWorld* World) override {
    const FString Text = Trimmed(Line ? Line : "");
    if (Text.empty()) return false;

    std::size_t NameEnd = 0;
    while (NameEnd < Text.size() && !IsWhite(Text[NameEnd])) ++NameEnd;
    // For the line "r.ScreenPercentage  50" Name becomes r.ScreenPercentage and Rest becomes 50.
    const FString Name = Text.Left(static_cast<int32>(NameEnd));
    const FString Rest = Trimmed(std::string_view(Text).substr(NameEnd));

    IConsoleObject* Object = FindConsoleObject(*Name);
    if (!Object || Object->TestFlags(ECVF_Unregistered)) return false;

    if (IConsoleCommand* Command = Object->AsCommand()) {
      const TArray<FString> Args = ParseConsoleCommandArguments(Rest);
      // A lone "?" asks for help and does not reach the command; with other arguments beside it,
      // it is passed on.
      if (Args.size() == 1 && Args[0] == "?") {
        PrintHelp(Output, Name, *Object);
        return true;
      }
      return Command->Execute(Args, World, Output);
    }

    IConsoleVariable* Variable = Object->AsVariable();
    if (!Variable) return false;
    if (Rest.empty()) {
      PrintValue(Output, Name, *Variable);
      return true;
    }
    if (Rest == "?") {
      PrintHelp(Output, Name, *Object);
      return true;
    }
    // Applies to typed input only: Set does not look at ECVF_ReadOnly, so code can still change
    // the variable.
    if (Variable->TestFlags(ECVF_ReadOnly)) {
      ConsoleOutputLine(Output, FString::Printf("Error: %s is read only!", *Name));
      return true;
    }
    FString Value = Rest;
    // Outer quotes go first, then one leading equals sign, so both "50" in quotes and =50 set 50.
    if (Value.size() >= 2 && Value.front() == '"' && Value.back() == '"') Value = Value.Mid(1, Value.Len() - 2);
    if (!Value.empty() && Value.front() == '=') Value.erase(0, 1);
    Variable->Set(Value, ECVF_SetByConsole);
    // Shows the value now in force, which is the old one if Set refused.
    PrintValue(Output, Name, *Variable);
    return true;
  }

  void ResetAllVariablesToDefaults() override {
    RunAllStartupRegistrations();
    TArray<IConsoleObject*> Snapshot;
    {
      std::lock_guard Guard(Lock);
      for (const auto& Entry : Objects) Snapshot.push_back(Entry.second);
    }
    for (IConsoleObject* Object : Snapshot) {
      if (IConsoleVariable* Variable = Object->AsVariable()) Variable->ResetToDefault();
    }
  }

 private:
  // An invalid name or a clash gives null, a repeated unbound registration of the same type gives
  // the existing variable, a name left with kept state gives a new variable with the old value,
  // and a free name gives a new one.
  IConsoleVariable* AddVariable(const char* Name, std::unique_ptr<FConsoleVariableBase> New, bool bBound) {
    if (!IsValidObjectName(Name)) {
      UE_LOG(LogConsoleManager, Warning, "Console variable name '%s' is not valid.", Name ? Name : "");
      return nullptr;
    }
    std::lock_guard Guard(Lock);
    auto It = Objects.find(FString(Name));
    FConsoleVariableBase* Kept = nullptr;
    if (It != Objects.end()) {
      IConsoleObject* Existing = It->second;
      if (!Existing->TestFlags(ECVF_Unregistered)) {
        // Several modules may declare the same variable; the first one's default and help stand,
        // and New is dropped. A bound variable cannot share, as its storage would not be the one
        // in use.
        if (!bBound && Existing->GetVariableType() == New->GetVariableType()) {
          return Existing->AsVariable();
        }
        UE_LOG(LogConsoleManager, Warning,
               "Console object named '%s' already exists; the variable was not registered.", Name);
        return nullptr;
      }
      Kept = static_cast<FConsoleVariableBase*>(Existing->AsVariable());
    }
    FConsoleVariableBase* Result = New.get();
    // Only a value that someone set is carried over, with its priority; an untouched one gives way
    // to the new default. For a bound variable this writes the value into the caller's storage. No
    // listener hears of it, since none has been added yet.
    if (Kept && Kept->GetSetBy() != ECVF_SetByConstructor) {
      Result->Set(Kept->GetString(), Kept->GetSetBy());
    }
    Keep(std::move(New));
    if (It != Objects.end()) {
      It->second = Result;
    } else {
      Objects.emplace(FString(Name), Result);
    }
    return Result;
  }

  // Objects live until the process ends: holders of a pointer never see it freed or reused.
  void Keep(std::unique_ptr<IConsoleObject> Object) { AllObjects.push_back(std::move(Object)); }

  static void PrintValue(FOutputDevice& Output, const FString& Name, const IConsoleVariable& Variable) {
    ConsoleOutputLine(Output, FString::Printf("%s = \"%s\"", *Name, *Variable.GetString()));
  }

  static void PrintHelp(FOutputDevice& Output, const FString& Name, const IConsoleObject& Object) {
    ConsoleOutputLine(Output, FString::Printf("HELP for '%s':", *Name));
    ConsoleOutputLine(Output, Object.GetHelp());
  }

  // Recursive because unregistering by pointer calls the overload by name while holding it.
  mutable std::recursive_mutex Lock;
  // Maps names to objects without owning them; an unregistered variable with kept state stays in
  // here with its flag set.
  std::map<FString, IConsoleObject*, FCaseInsensitiveLess> Objects;
  TArray<std::unique_ptr<IConsoleObject>> AllObjects;
};

// Works on the manager passed in rather than on IConsoleManager::Get(), whose static is still
// being initialised at this point and would be entered again.
void RegisterEngineConsoleVariables(IConsoleManager& Manager) {
  for (const FEngineVariableRow& Row : GEngineVariables) {
    switch (Row.Type) {
      case EConsoleVariableType::Int:
        Manager.RegisterConsoleVariable(Row.Name, TextToInt(Row.Default), Row.Help);
        break;
      case EConsoleVariableType::Float:
        Manager.RegisterConsoleVariable(Row.Name, TextToFloat(Row.Default), Row.Help);
        break;
      case EConsoleVariableType::Bool:
        Manager.RegisterConsoleVariable(Row.Name, TextToBool(Row.Default), Row.Help);
        break;
      case EConsoleVariableType::String:
        Manager.RegisterConsoleVariable(Row.Name, FString(Row.Default), Row.Help);
        break;
      case EConsoleVariableType::None:
        break;
    }
  }
}
}  // namespace

// ---------------------------------------------------------------------------------------------

const char* GetConsoleVariableSetByName(EConsoleVariableFlags Flags) {
  // Other flags are masked off, so a full flag word can be passed in, as Set does for its log
  // line.
  switch (Flags & ECVF_SetByMask) {
    case ECVF_SetByConstructor: return "Constructor";
    case ECVF_SetByScalability: return "Scalability";
    case ECVF_SetByGameSetting: return "GameSetting";
    case ECVF_SetByProjectSetting: return "ProjectSetting";
    case ECVF_SetBySystemSettingsIni: return "SystemSettingsIni";
    case ECVF_SetByDeviceProfile: return "DeviceProfile";
    case ECVF_SetByGameOverride: return "GameOverride";
    case ECVF_SetByConsoleVariablesIni: return "ConsoleVariablesIni";
    case ECVF_SetByCommandline: return "Commandline";
    case ECVF_SetByCode: return "Code";
    case ECVF_SetByConsole: return "Console";
    default: return "Unknown";
  }
}

int32 FConsoleVariableMulticastDelegate::Add(FConsoleVariableDelegate Callback) {
  std::lock_guard Guard(Lock);
  // Handles count up and Clear does not start them again, so a stale one does not remove a
  // different callback.
  const int32 Handle = NextHandle++;
  Entries.push_back({Handle, std::move(Callback)});
  return Handle;
}

bool FConsoleVariableMulticastDelegate::Remove(int32 Handle) {
  std::lock_guard Guard(Lock);
  return std::erase_if(Entries, [Handle](const FEntry& E) { return E.Handle == Handle; }) > 0;
}

void FConsoleVariableMulticastDelegate::Clear() {
  std::lock_guard Guard(Lock);
  Entries.clear();
}

bool FConsoleVariableMulticastDelegate::IsBound() const {
  std::lock_guard Guard(Lock);
  return !Entries.empty();
}

void FConsoleVariableMulticastDelegate::Broadcast(IConsoleVariable* Variable) const {
  // Callbacks may add or remove callbacks; call a copy, outside the lock.
  TArray<FEntry> Copy;
  {
    std::lock_guard Guard(Lock);
    Copy = Entries;
  }
  // Working on the copy means that a callback removed during this round may still be called, and
  // one added is first called in the next.
  for (const FEntry& E : Copy) {
    if (E.Callback) E.Callback(Variable);
  }
}

// The text must name the float exactly, as the derived class parses it again; %g would turn
// 1234567 into 1234570.
bool IConsoleVariable::Set(float Value, EConsoleVariableFlags SetBy) { return Set(FloatToRoundTripText(Value), SetBy); }

void IConsoleVariable::SetOnChangedCallback(FConsoleVariableDelegate Callback) {
  FConsoleVariableMulticastDelegate& Delegate = OnChangedDelegate();
  // Drops all listeners present, not only one that was set here before.
  Delegate.Clear();
  Delegate.Add(std::move(Callback));
}

IConsoleManager& IConsoleManager::Get() {
  // Never destroyed: auto-registration objects unregister from static destructors in any order.
  static IConsoleManager* const Manager = [] {
    auto* Created = new FConsoleManager();
    // Done before the static is ready, so other threads wait for it and do not see a manager
    // without the built-in variables.
    RegisterEngineConsoleVariables(*Created);
    return Created;
  }();
  return *Manager;
}

IConsoleCommand* IConsoleManager::RegisterConsoleCommand(const char* Name, const char* Help,
                                                         FConsoleCommandDelegate Command, EConsoleVariableFlags Flags) {
  // The simpler signatures end in an adapter like this one, which drops the parameters they do not
  // want. Naming the delegate type selects the overload that FConsoleManager implements.
  return RegisterConsoleCommand(
      Name, Help,
      FConsoleCommandWithWorldArgsAndOutputDeviceDelegate(
          [Command = std::move(Command)](const TArray<FString>&, UWorld*, FOutputDevice&) {
            // The adapter itself is not empty, so Execute would call it even for an empty Command;
            // hence the test.
            if (Command) Command();
          }),
      Flags);
}

IConsoleCommand* IConsoleManager::RegisterConsoleCommand(const char* Name, const char* Help,
                                                         FConsoleCommandWithArgsDelegate Command,
                                                         EConsoleVariableFlags Flags) {
  return RegisterConsoleCommand(
      Name, Help,
      FConsoleCommandWithWorldArgsAndOutputDeviceDelegate(
          [Command = std::move(Command)](const TArray<FString>& Args, UWorld*, FOutputDevice&) {
            if (Command) Command(Args);
          }),
      Flags);
}

IConsoleCommand* IConsoleManager::RegisterConsoleCommand(const char* Name, const char* Help,
                                                         FConsoleCommandWithWorldDelegate Command,
                                                         EConsoleVariableFlags Flags) {
  return RegisterConsoleCommand(
      Name, Help,
      FConsoleCommandWithWorldArgsAndOutputDeviceDelegate(
          [Command = std::move(Command)](const TArray<FString>&, UWorld* World, FOutputDevice&) {
            if (Command) Command(World);
          }),
      Flags);
}

IConsoleCommand* IConsoleManager::RegisterConsoleCommand(const char* Name, const char* Help,
                                                         FConsoleCommandWithWorldAndArgsDelegate Command,
                                                         EConsoleVariableFlags Flags) {
  return RegisterConsoleCommand(
      Name, Help,
      FConsoleCommandWithWorldArgsAndOutputDeviceDelegate(
          [Command = std::move(Command)](const TArray<FString>& Args, UWorld* World, FOutputDevice&) {
            if (Command) Command(Args, World);
          }),
      Flags);
}

IConsoleCommand* IConsoleManager::RegisterConsoleCommand(const char* Name, const char* Help,
                                                         FConsoleCommandWithOutputDeviceDelegate Command,
                                                         EConsoleVariableFlags Flags) {
  return RegisterConsoleCommand(
      Name, Help,
      FConsoleCommandWithWorldArgsAndOutputDeviceDelegate(
          [Command = std::move(Command)](const TArray<FString>&, UWorld*, FOutputDevice& Output) {
            if (Command) Command(Output);
          }),
      Flags);
}

IConsoleCommand* IConsoleManager::RegisterConsoleCommand(const char* Name, const char* Help,
                                                         FConsoleCommandWithArgsAndOutputDeviceDelegate Command,
                                                         EConsoleVariableFlags Flags) {
  return RegisterConsoleCommand(
      Name, Help,
      FConsoleCommandWithWorldArgsAndOutputDeviceDelegate(
          [Command = std::move(Command)](const TArray<FString>& Args, UWorld*, FOutputDevice& Output) {
            if (Command) Command(Args, Output);
          }),
      Flags);
}

// Splits at blanks outside quotes. Quote marks stay in the argument: the text say "hello world"
// gives two arguments, and the second still has its quotes.
TArray<FString> ParseConsoleCommandArguments(std::string_view Text) {
  TArray<FString> Args;
  FString Current;
  bool bInToken = false;
  bool bInQuotes = false;
  for (const char C : Text) {
    if (!bInQuotes && IsWhite(C)) {
      if (bInToken) {
        Args.push_back(std::move(Current));
        // A moved-from string has no certain content, so it is emptied before the next argument.
        Current.clear();
        bInToken = false;
      }
      continue;
    }
    // A quote may also open in the middle of an argument, so a="b c" stays one piece.
    if (C == '"') bInQuotes = !bInQuotes;
    Current += C;
    bInToken = true;
  }
  // Takes the last argument, which no blank ended; an unclosed quote runs to here as well.
  if (bInToken) Args.push_back(std::move(Current));
  return Args;
}

void ConsoleOutputLine(FOutputDevice& Output, const FString& Message) {
  Output.Serialize(FLogLine{LogConsoleResponse.GetCategoryName(), ELogVerbosity::Log, Message});
}

void FOutputDeviceToLog::Serialize(const FLogLine& Line) {
  // The line carries only a category name, so the category is looked up to apply its own
  // verbosity. Unknown names go by LogConsoleResponse.
  const FLogCategoryBase* Category = FLogRouter::FindCategory(Line.Category);
  if (!Category) Category = &LogConsoleResponse;
  if (Category->IsSuppressed(Line.Verbosity)) return;
  FLogRouter::Log(*Category, Line.Verbosity, FString(Line.Message));
}

void FOutputDeviceCapture::Serialize(const FLogLine& Line) { Lines.push_back(Line.Message); }

// ---------------------------------------------------------------------------------------------
// Auto-registration helpers.
// ---------------------------------------------------------------------------------------------
FAutoConsoleObject::FAutoConsoleObject(FRegister InRegister) : Register(std::move(InRegister)) {
  // Registration is put off rather than done in the constructor. The queued lambda holds this, so
  // the object must stay at its address until the entry has run or is cancelled.
  Queued = QueueStartupRegistration(FName(), [this] { AsObject(); });
}

IConsoleObject* FAutoConsoleObject::AsObject() const {
  // Either the start-up queue or an earlier use gets here first; call_once makes the registration
  // happen once and lets other threads wait for it.
  if (!bRegistered.load(std::memory_order_acquire)) {
    std::call_once(Once, [this] {
      Target.store(Register ? Register() : nullptr, std::memory_order_release);
      // Releases what the function captured; it is not called again.
      Register = nullptr;
      // Set last, so a thread that sees true also sees the stored Target. A refused registration
      // leaves Target null and is not tried again.
      bRegistered.store(true, std::memory_order_release);
    });
  }
  return Target.load(std::memory_order_acquire);
}

FAutoConsoleObject::~FAutoConsoleObject() {
  // Also after a registration on first use: the queued entry still names this object.
  CancelStartupRegistration(Queued);
  // Null when the object was not registered or was refused, and then there is nothing to undo.
  if (IConsoleObject* Object = Target.load(std::memory_order_acquire)) {
    // State is kept, so a later registration of the same name finds the value that was set. This
    // also detaches a bound variable from storage that may be destroyed next.
    IConsoleManager::Get().UnregisterConsoleObject(Object, true);
  }
}

namespace {
IConsoleObject* WithCallback(IConsoleVariable* Variable, FConsoleVariableDelegate Callback) {
  // Runs after registration, so the callback misses a value carried over from an earlier one.
  // Variable is null when the registration was refused, and that null is passed on.
  if (Variable && Callback) Variable->AddOnChangedCallback(std::move(Callback));
  return Variable;
}

// Copies the characters, because the lambdas that use them run later, and turns null into an empty
// string.
FString Text(const char* Chars) { return FString(Chars ? Chars : ""); }
}  // namespace

FAutoConsoleVariable::FAutoConsoleVariable(const char* Name, int32 Default, const char* Help,
                                           EConsoleVariableFlags Flags)
    : FAutoConsoleVariable(Name, Default, Help, FConsoleVariableDelegate(), Flags) {}
FAutoConsoleVariable::FAutoConsoleVariable(const char* Name, float Default, const char* Help,
                                           EConsoleVariableFlags Flags)
    : FAutoConsoleVariable(Name, Default, Help, FConsoleVariableDelegate(), Flags) {}
FAutoConsoleVariable::FAutoConsoleVariable(const char* Name, bool Default, const char* Help,
                                           EConsoleVariableFlags Flags)
    : FAutoConsoleVariable(Name, Default, Help, FConsoleVariableDelegate(), Flags) {}
FAutoConsoleVariable::FAutoConsoleVariable(const char* Name, const char* Default, const char* Help,
                                           EConsoleVariableFlags Flags)
    : FAutoConsoleVariable(Name, Default, Help, FConsoleVariableDelegate(), Flags) {}
// Captures by value, as the lambda outlives this call. mutable allows Callback to be moved out,
// which suits a function that runs only once.
FAutoConsoleVariable::FAutoConsoleVariable(const char* Name, int32 Default, const char* Help,
                                           FConsoleVariableDelegate Callback, EConsoleVariableFlags Flags)
    : FAutoConsoleObject([Name = Text(Name), Default, Help = Text(Help), Callback = std::move(Callback), Flags]() mutable {
        return WithCallback(IConsoleManager::Get().RegisterConsoleVariable(*Name, Default, *Help, Flags),
                            std::move(Callback));
      }) {}
FAutoConsoleVariable::FAutoConsoleVariable(const char* Name, float Default, const char* Help,
                                           FConsoleVariableDelegate Callback, EConsoleVariableFlags Flags)
    : FAutoConsoleObject([Name = Text(Name), Default, Help = Text(Help), Callback = std::move(Callback), Flags]() mutable {
        return WithCallback(IConsoleManager::Get().RegisterConsoleVariable(*Name, Default, *Help, Flags),
                            std::move(Callback));
      }) {}
FAutoConsoleVariable::FAutoConsoleVariable(const char* Name, bool Default, const char* Help,
                                           FConsoleVariableDelegate Callback, EConsoleVariableFlags Flags)
    : FAutoConsoleObject([Name = Text(Name), Default, Help = Text(Help), Callback = std::move(Callback), Flags]() mutable {
        return WithCallback(IConsoleManager::Get().RegisterConsoleVariable(*Name, Default, *Help, Flags),
                            std::move(Callback));
      }) {}
// Default becomes an FString too: it has to last until registration, and it selects the string
// overload.
FAutoConsoleVariable::FAutoConsoleVariable(const char* Name, const char* Default, const char* Help,
                                           FConsoleVariableDelegate Callback, EConsoleVariableFlags Flags)
    : FAutoConsoleObject([Name = Text(Name), Default = Text(Default), Help = Text(Help), Callback = std::move(Callback), Flags]() mutable {
        return WithCallback(IConsoleManager::Get().RegisterConsoleVariable(*Name, Default, *Help, Flags),
                            std::move(Callback));
      }) {}

// Holds Ref by reference and reads it at registration, so a change made before then becomes the
// default. Ref has to outlive this object, whose destructor copies the last value from it.
FAutoConsoleVariableRef::FAutoConsoleVariableRef(const char* Name, int32& Ref, const char* Help,
                                                 EConsoleVariableFlags Flags)
    : FAutoConsoleObject([Name = Text(Name), &Ref, Help = Text(Help), Flags]() -> IConsoleObject* {
        return IConsoleManager::Get().RegisterConsoleVariableRef(*Name, Ref, *Help, Flags);
      }) {}
FAutoConsoleVariableRef::FAutoConsoleVariableRef(const char* Name, float& Ref, const char* Help,
                                                 EConsoleVariableFlags Flags)
    : FAutoConsoleObject([Name = Text(Name), &Ref, Help = Text(Help), Flags]() -> IConsoleObject* {
        return IConsoleManager::Get().RegisterConsoleVariableRef(*Name, Ref, *Help, Flags);
      }) {}
FAutoConsoleVariableRef::FAutoConsoleVariableRef(const char* Name, bool& Ref, const char* Help,
                                                 EConsoleVariableFlags Flags)
    : FAutoConsoleObject([Name = Text(Name), &Ref, Help = Text(Help), Flags]() -> IConsoleObject* {
        return IConsoleManager::Get().RegisterConsoleVariableRef(*Name, Ref, *Help, Flags);
      }) {}
FAutoConsoleVariableRef::FAutoConsoleVariableRef(const char* Name, FString& Ref, const char* Help,
                                                 EConsoleVariableFlags Flags)
    : FAutoConsoleObject([Name = Text(Name), &Ref, Help = Text(Help), Flags]() -> IConsoleObject* {
        return IConsoleManager::Get().RegisterConsoleVariableRef(*Name, Ref, *Help, Flags);
      }) {}
// The callback hears of changes made through Set only; a direct write to Ref calls no one.
FAutoConsoleVariableRef::FAutoConsoleVariableRef(const char* Name, int32& Ref, const char* Help,
                                                 FConsoleVariableDelegate Callback, EConsoleVariableFlags Flags)
    : FAutoConsoleObject([Name = Text(Name), &Ref, Help = Text(Help), Callback = std::move(Callback), Flags]() mutable {
        return WithCallback(IConsoleManager::Get().RegisterConsoleVariableRef(*Name, Ref, *Help, Flags),
                            std::move(Callback));
      }) {}
FAutoConsoleVariableRef::FAutoConsoleVariableRef(const char* Name, float& Ref, const char* Help,
                                                 FConsoleVariableDelegate Callback, EConsoleVariableFlags Flags)
    : FAutoConsoleObject([Name = Text(Name), &Ref, Help = Text(Help), Callback = std::move(Callback), Flags]() mutable {
        return WithCallback(IConsoleManager::Get().RegisterConsoleVariableRef(*Name, Ref, *Help, Flags),
                            std::move(Callback));
      }) {}
FAutoConsoleVariableRef::FAutoConsoleVariableRef(const char* Name, bool& Ref, const char* Help,
                                                 FConsoleVariableDelegate Callback, EConsoleVariableFlags Flags)
    : FAutoConsoleObject([Name = Text(Name), &Ref, Help = Text(Help), Callback = std::move(Callback), Flags]() mutable {
        return WithCallback(IConsoleManager::Get().RegisterConsoleVariableRef(*Name, Ref, *Help, Flags),
                            std::move(Callback));
      }) {}

namespace {
// Builds the deferred registration for the command helpers. TDelegate selects the
// RegisterConsoleCommand overload, so the adapters for simpler signatures are applied there.
template <typename TDelegate>
FAutoConsoleObject::FRegister DeferredCommand(const char* Name, const char* Help, TDelegate Command,
                                              EConsoleVariableFlags Flags) {
  return [Name = Text(Name), Help = Text(Help), Command = std::move(Command), Flags]() mutable -> IConsoleObject* {
    return IConsoleManager::Get().RegisterConsoleCommand(*Name, *Help, std::move(Command), Flags);
  };
}
}  // namespace

FAutoConsoleCommand::FAutoConsoleCommand(const char* Name, const char* Help, FConsoleCommandDelegate Command, EConsoleVariableFlags Flags)
    : FAutoConsoleObject(DeferredCommand(Name, Help, std::move(Command), Flags)) {}
FAutoConsoleCommand::FAutoConsoleCommand(const char* Name, const char* Help, FConsoleCommandWithArgsDelegate Command, EConsoleVariableFlags Flags)
    : FAutoConsoleObject(DeferredCommand(Name, Help, std::move(Command), Flags)) {}
FAutoConsoleCommand::FAutoConsoleCommand(const char* Name, const char* Help, FConsoleCommandWithWorldArgsAndOutputDeviceDelegate Command, EConsoleVariableFlags Flags)
    : FAutoConsoleObject(DeferredCommand(Name, Help, std::move(Command), Flags)) {}
FAutoConsoleCommandWithWorld::FAutoConsoleCommandWithWorld(const char* Name, const char* Help, FConsoleCommandWithWorldDelegate Command, EConsoleVariableFlags Flags)
    : FAutoConsoleObject(DeferredCommand(Name, Help, std::move(Command), Flags)) {}
FAutoConsoleCommandWithWorldAndArgs::FAutoConsoleCommandWithWorldAndArgs(const char* Name, const char* Help, FConsoleCommandWithWorldAndArgsDelegate Command, EConsoleVariableFlags Flags)
    : FAutoConsoleObject(DeferredCommand(Name, Help, std::move(Command), Flags)) {}
FAutoConsoleCommandWithOutputDevice::FAutoConsoleCommandWithOutputDevice(const char* Name, const char* Help, FConsoleCommandWithOutputDeviceDelegate Command, EConsoleVariableFlags Flags)
    : FAutoConsoleObject(DeferredCommand(Name, Help, std::move(Command), Flags)) {}
FAutoConsoleCommandWithArgsAndOutputDevice::FAutoConsoleCommandWithArgsAndOutputDevice(const char* Name, const char* Help, FConsoleCommandWithArgsAndOutputDeviceDelegate Command, EConsoleVariableFlags Flags)
    : FAutoConsoleObject(DeferredCommand(Name, Help, std::move(Command), Flags)) {}
// This delegate already has the full signature, so it reaches FConsoleManager without an adapter.
FAutoConsoleCommandWithWorldArgsAndOutputDevice::FAutoConsoleCommandWithWorldArgsAndOutputDevice(const char* Name, const char* Help, FConsoleCommandWithWorldArgsAndOutputDeviceDelegate Command, EConsoleVariableFlags Flags)
    : FAutoConsoleObject(DeferredCommand(Name, Help, std::move(Command), Flags)) {}
