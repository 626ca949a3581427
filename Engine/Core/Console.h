#pragma once
// The console manager: typed console variables and commands, registered by name (ASCII
// case-insensitive), read from any thread, set from text with a priority ("set by") so that a
// lower-priority source never undoes a higher one, and the engine console's line input.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>

#include "Core/Containers.h"
#include "Core/CoreTypes.h"
#include "Core/Logging.h"
#include "Core/String.h"

class UWorld;
class IConsoleVariable;
class IConsoleCommand;

DECLARE_LOG_CATEGORY_EXTERN(LogConsoleManager, Log, All)
DECLARE_LOG_CATEGORY_EXTERN(LogConsoleResponse, Log, All)

// The low 24 bits are behaviour flags; the high 8 bits hold the priority of the last write.
enum EConsoleVariableFlags : uint32 {
  ECVF_FlagMask = 0x00ffffff,
  ECVF_Default = 0x0,
  ECVF_Cheat = 0x1,
  ECVF_ReadOnly = 0x4,
  ECVF_Unregistered = 0x8,
  ECVF_RenderThreadSafe = 0x20,
  ECVF_Scalability = 0x40,
  ECVF_ScalabilityGroup = 0x80,
  ECVF_Preview = 0x100,

  // Ascending priority: a write below the variable's current "set by" is ignored.
  ECVF_SetByMask = 0xff000000,
  ECVF_SetByConstructor = 0x00000000,
  ECVF_SetByScalability = 0x01000000,
  ECVF_SetByGameSetting = 0x02000000,
  ECVF_SetByProjectSetting = 0x03000000,
  ECVF_SetBySystemSettingsIni = 0x04000000,
  ECVF_SetByDeviceProfile = 0x05000000,
  ECVF_SetByGameOverride = 0x06000000,
  ECVF_SetByConsoleVariablesIni = 0x07000000,
  ECVF_SetByCommandline = 0x08000000,
  ECVF_SetByCode = 0x09000000,
  ECVF_SetByConsole = 0x0A000000,
};

constexpr EConsoleVariableFlags operator|(EConsoleVariableFlags A, EConsoleVariableFlags B) {
  return static_cast<EConsoleVariableFlags>(static_cast<uint32>(A) | static_cast<uint32>(B));
}
constexpr EConsoleVariableFlags operator&(EConsoleVariableFlags A, EConsoleVariableFlags B) {
  return static_cast<EConsoleVariableFlags>(static_cast<uint32>(A) & static_cast<uint32>(B));
}
constexpr EConsoleVariableFlags operator~(EConsoleVariableFlags A) {
  return static_cast<EConsoleVariableFlags>(~static_cast<uint32>(A));
}
constexpr EConsoleVariableFlags& operator|=(EConsoleVariableFlags& A, EConsoleVariableFlags B) { return A = A | B; }
constexpr EConsoleVariableFlags& operator&=(EConsoleVariableFlags& A, EConsoleVariableFlags B) { return A = A & B; }

// "Constructor", "Scalability", ..., "Console": the name of the set-by bits of Flags.
const char* GetConsoleVariableSetByName(EConsoleVariableFlags Flags);

enum class EConsoleVariableType : uint8 { None, Int, Float, Bool, String };

// Callbacks of a variable's change event, in the order they were added.
using FConsoleVariableDelegate = std::function<void(IConsoleVariable*)>;

class FConsoleVariableMulticastDelegate {
 public:
  int32 Add(FConsoleVariableDelegate Callback);  // returns a handle for Remove
  bool Remove(int32 Handle);
  void Clear();
  bool IsBound() const;
  void Broadcast(IConsoleVariable* Variable) const;

 private:
  struct FEntry {
    int32 Handle;
    FConsoleVariableDelegate Callback;
  };
  mutable std::mutex Lock;
  TArray<FEntry> Entries;
  int32 NextHandle = 1;
};

class IConsoleObject {
 public:
  virtual ~IConsoleObject() = default;

  virtual const FString& GetName() const = 0;
  virtual FString GetHelp() const = 0;
  virtual void SetHelp(const FString& Help) = 0;
  // Behaviour flags and, for variables, the set-by bits of the last accepted write.
  virtual EConsoleVariableFlags GetFlags() const = 0;
  virtual void SetFlags(EConsoleVariableFlags Flags) = 0;
  bool TestFlags(EConsoleVariableFlags Test) const { return (GetFlags() & Test) != 0; }
  void ClearFlags(EConsoleVariableFlags Clear) { SetFlags(GetFlags() & ~Clear); }

  virtual IConsoleVariable* AsVariable() { return nullptr; }
  virtual IConsoleCommand* AsCommand() { return nullptr; }
  virtual EConsoleVariableType GetVariableType() const { return EConsoleVariableType::None; }
  bool IsVariableInt() const { return GetVariableType() == EConsoleVariableType::Int; }
  bool IsVariableFloat() const { return GetVariableType() == EConsoleVariableType::Float; }
  bool IsVariableBool() const { return GetVariableType() == EConsoleVariableType::Bool; }
  bool IsVariableString() const { return GetVariableType() == EConsoleVariableType::String; }
};

class IConsoleVariable : public IConsoleObject {
 public:
  IConsoleVariable* AsVariable() override { return this; }

  // Parses Value for the variable's type and stores it unless SetBy is below the priority of the
  // last accepted write. Returns whether the write was accepted; the change callbacks run after
  // every accepted write, on the writing thread, outside any lock.
  virtual bool Set(const FString& Value, EConsoleVariableFlags SetBy = ECVF_SetByCode) = 0;
  bool Set(const char* Value, EConsoleVariableFlags SetBy = ECVF_SetByCode) { return Set(FString(Value), SetBy); }
  bool Set(int32 Value, EConsoleVariableFlags SetBy = ECVF_SetByCode) { return Set(FString::FromInt(Value), SetBy); }
  bool Set(float Value, EConsoleVariableFlags SetBy = ECVF_SetByCode);
  bool Set(bool Value, EConsoleVariableFlags SetBy = ECVF_SetByCode) { return Set(FString(Value ? "1" : "0"), SetBy); }

  virtual int32 GetInt() const = 0;
  virtual float GetFloat() const = 0;
  virtual bool GetBool() const = 0;
  // Ints as decimal, floats as "%g", bools as "true"/"false".
  virtual FString GetString() const = 0;

  EConsoleVariableFlags GetSetBy() const { return GetFlags() & ECVF_SetByMask; }

  virtual FConsoleVariableMulticastDelegate& OnChangedDelegate() = 0;
  // Replaces every change callback with this one.
  void SetOnChangedCallback(FConsoleVariableDelegate Callback);
  int32 AddOnChangedCallback(FConsoleVariableDelegate Callback) { return OnChangedDelegate().Add(std::move(Callback)); }

  // Back to the registration value with constructor priority, without change callbacks.
  virtual void ResetToDefault() = 0;
};

// The unified form every command callback is adapted to.
using FConsoleCommandDelegate = std::function<void()>;
using FConsoleCommandWithArgsDelegate = std::function<void(const TArray<FString>&)>;
using FConsoleCommandWithWorldDelegate = std::function<void(UWorld*)>;
using FConsoleCommandWithWorldAndArgsDelegate = std::function<void(const TArray<FString>&, UWorld*)>;
using FConsoleCommandWithOutputDeviceDelegate = std::function<void(FOutputDevice&)>;
using FConsoleCommandWithArgsAndOutputDeviceDelegate = std::function<void(const TArray<FString>&, FOutputDevice&)>;
using FConsoleCommandWithWorldArgsAndOutputDeviceDelegate =
    std::function<void(const TArray<FString>&, UWorld*, FOutputDevice&)>;

class IConsoleCommand : public IConsoleObject {
 public:
  IConsoleCommand* AsCommand() override { return this; }
  // Runs the command's callback; false when it has none.
  virtual bool Execute(const TArray<FString>& Args, UWorld* World, FOutputDevice& Output) = 0;
};

// Visits a console object with its registered name.
using FConsoleObjectVisitor = std::function<void(const char* Name, IConsoleObject* Object)>;

class IConsoleManager {
 public:
  // The process-wide manager; its first use registers the engine's variables.
  static IConsoleManager& Get();
  virtual ~IConsoleManager() = default;

  // Registration returns null when a registered object of that name exists, except that a
  // variable registered again with the same type returns the existing one unchanged (several
  // modules may declare the same engine variable). A name kept after unregistration is reused:
  // the new object takes over a value that was set above constructor priority.
  virtual IConsoleVariable* RegisterConsoleVariable(const char* Name, int32 Default, const char* Help,
                                                    EConsoleVariableFlags Flags = ECVF_Default) = 0;
  virtual IConsoleVariable* RegisterConsoleVariable(const char* Name, float Default, const char* Help,
                                                    EConsoleVariableFlags Flags = ECVF_Default) = 0;
  virtual IConsoleVariable* RegisterConsoleVariable(const char* Name, bool Default, const char* Help,
                                                    EConsoleVariableFlags Flags = ECVF_Default) = 0;
  virtual IConsoleVariable* RegisterConsoleVariable(const char* Name, const FString& Default, const char* Help,
                                                    EConsoleVariableFlags Flags = ECVF_Default) = 0;
  IConsoleVariable* RegisterConsoleVariable(const char* Name, const char* Default, const char* Help,
                                            EConsoleVariableFlags Flags = ECVF_Default) {
    return RegisterConsoleVariable(Name, FString(Default), Help, Flags);
  }

  // Bound to storage the caller owns, which must outlive the registration; the variable reads and
  // writes that storage directly.
  virtual IConsoleVariable* RegisterConsoleVariableRef(const char* Name, int32& Ref, const char* Help,
                                                       EConsoleVariableFlags Flags = ECVF_Default) = 0;
  virtual IConsoleVariable* RegisterConsoleVariableRef(const char* Name, float& Ref, const char* Help,
                                                       EConsoleVariableFlags Flags = ECVF_Default) = 0;
  virtual IConsoleVariable* RegisterConsoleVariableRef(const char* Name, bool& Ref, const char* Help,
                                                       EConsoleVariableFlags Flags = ECVF_Default) = 0;
  virtual IConsoleVariable* RegisterConsoleVariableRef(const char* Name, FString& Ref, const char* Help,
                                                       EConsoleVariableFlags Flags = ECVF_Default) = 0;

  virtual IConsoleCommand* RegisterConsoleCommand(const char* Name, const char* Help,
                                                  FConsoleCommandWithWorldArgsAndOutputDeviceDelegate Command,
                                                  EConsoleVariableFlags Flags = ECVF_Default) = 0;
  IConsoleCommand* RegisterConsoleCommand(const char* Name, const char* Help, FConsoleCommandDelegate Command,
                                          EConsoleVariableFlags Flags = ECVF_Default);
  IConsoleCommand* RegisterConsoleCommand(const char* Name, const char* Help, FConsoleCommandWithArgsDelegate Command,
                                          EConsoleVariableFlags Flags = ECVF_Default);
  IConsoleCommand* RegisterConsoleCommand(const char* Name, const char* Help, FConsoleCommandWithWorldDelegate Command,
                                          EConsoleVariableFlags Flags = ECVF_Default);
  IConsoleCommand* RegisterConsoleCommand(const char* Name, const char* Help,
                                          FConsoleCommandWithWorldAndArgsDelegate Command,
                                          EConsoleVariableFlags Flags = ECVF_Default);
  IConsoleCommand* RegisterConsoleCommand(const char* Name, const char* Help,
                                          FConsoleCommandWithOutputDeviceDelegate Command,
                                          EConsoleVariableFlags Flags = ECVF_Default);
  IConsoleCommand* RegisterConsoleCommand(const char* Name, const char* Help,
                                          FConsoleCommandWithArgsAndOutputDeviceDelegate Command,
                                          EConsoleVariableFlags Flags = ECVF_Default);

  // Includes objects kept with ECVF_Unregistered (callers test the flag); null when unknown.
  virtual IConsoleObject* FindConsoleObject(const char* Name) const = 0;
  // Null when unknown, unregistered or not a variable.
  virtual IConsoleVariable* FindConsoleVariable(const char* Name) const = 0;
  IConsoleVariable* FindConsoleVariable(const FString& Name) const { return FindConsoleVariable(*Name); }
  IConsoleObject* FindConsoleObject(const FString& Name) const { return FindConsoleObject(*Name); }

  // With bKeepState a variable stays findable, flagged ECVF_Unregistered, holding its value (a
  // bound variable takes a copy of its storage); commands are always removed. Objects are never
  // freed while the process runs, so pointers callers hold stay valid (and never compare equal
  // to a later registration).
  virtual void UnregisterConsoleObject(const char* Name, bool bKeepState = true) = 0;
  virtual void UnregisterConsoleObject(IConsoleObject* Object, bool bKeepState = true) = 0;

  // Visits every object, kept-unregistered ones included, sorted by name (ASCII case-insensitive).
  // The visitor runs outside the registry lock and may register or unregister.
  virtual void ForEachConsoleObject(const FConsoleObjectVisitor& Visitor) const = 0;
  virtual void ForEachConsoleObjectThatStartsWith(const FConsoleObjectVisitor& Visitor, const char* Prefix) const = 0;

  // The engine console's line input. "name" prints `name = "value"`; "name ?" prints
  // "HELP for 'name':" and the help text; "name value" sets the variable with console priority
  // after trimming, removing one pair of surrounding double quotes and then one leading "=",
  // and prints `name = "value"` (read-only variables print "Error: name is read only!").
  // A command receives the rest of the line split on white space, where a double-quoted part
  // stays one argument with its quotes, so joining the arguments with spaces gives back the
  // typed text. Returns whether a console object handled the line.
  virtual bool ProcessUserConsoleInput(const char* Line, FOutputDevice& Output, UWorld* World) = 0;

  // Every variable back to its registration value at constructor priority (test isolation).
  virtual void ResetAllVariablesToDefaults() = 0;
};

// Splits the text after a command name as the console does (see ProcessUserConsoleInput).
TArray<FString> ParseConsoleCommandArguments(std::string_view Text);

// An output device that sends each line to the log under its own category (or
// LogConsoleResponse when the category is unknown): the "write to log" target of console calls.
class FOutputDeviceToLog : public FOutputDevice {
 public:
  void Serialize(const FLogLine& Line) override;
};

// Keeps the lines written to it; the output of a console call in tests and tools.
class FOutputDeviceCapture : public FOutputDevice {
 public:
  void Serialize(const FLogLine& Line) override;
  const TArray<FString>& GetLines() const { return Lines; }
  FString GetText() const { return FString::Join(Lines, "\n"); }
  void Clear() { Lines.clear(); }

 private:
  TArray<FString> Lines;
};

// Writes one console response line to Output.
void ConsoleOutputLine(FOutputDevice& Output, const FString& Message);

// Static registration helpers. The constructor (usually run at static initialisation) only
// queues the registration with the start-up registrations (RegistrationQueue.h); it is made
// when a module loads, at type finalisation, when the console manager is asked about objects,
// or on the helper's first use, whichever comes first. The destructor unregisters, keeping
// state (also when the registration handed back a variable someone else registered first).
class FAutoConsoleObject {
 public:
  using FRegister = std::function<IConsoleObject*()>;
  // Registers now if that has not happened yet.
  IConsoleObject* AsObject() const;
  FAutoConsoleObject(const FAutoConsoleObject&) = delete;
  FAutoConsoleObject& operator=(const FAutoConsoleObject&) = delete;

 protected:
  explicit FAutoConsoleObject(FRegister InRegister);
  ~FAutoConsoleObject();

 private:
  mutable std::once_flag Once;
  mutable FRegister Register;
  mutable std::atomic<IConsoleObject*> Target{nullptr};
  mutable std::atomic<bool> bRegistered{false};
  uint64 Queued = 0;
};

class FAutoConsoleVariable : public FAutoConsoleObject {
 public:
  FAutoConsoleVariable(const char* Name, int32 Default, const char* Help, EConsoleVariableFlags Flags = ECVF_Default);
  FAutoConsoleVariable(const char* Name, float Default, const char* Help, EConsoleVariableFlags Flags = ECVF_Default);
  FAutoConsoleVariable(const char* Name, bool Default, const char* Help, EConsoleVariableFlags Flags = ECVF_Default);
  FAutoConsoleVariable(const char* Name, const char* Default, const char* Help,
                       EConsoleVariableFlags Flags = ECVF_Default);
  FAutoConsoleVariable(const char* Name, int32 Default, const char* Help, FConsoleVariableDelegate Callback,
                       EConsoleVariableFlags Flags = ECVF_Default);
  FAutoConsoleVariable(const char* Name, float Default, const char* Help, FConsoleVariableDelegate Callback,
                       EConsoleVariableFlags Flags = ECVF_Default);
  FAutoConsoleVariable(const char* Name, bool Default, const char* Help, FConsoleVariableDelegate Callback,
                       EConsoleVariableFlags Flags = ECVF_Default);
  FAutoConsoleVariable(const char* Name, const char* Default, const char* Help, FConsoleVariableDelegate Callback,
                       EConsoleVariableFlags Flags = ECVF_Default);

  IConsoleVariable* AsVariable() const {
    IConsoleObject* Object = AsObject();
    return Object ? Object->AsVariable() : nullptr;
  }
  IConsoleVariable* operator->() const { return AsVariable(); }
  IConsoleVariable& operator*() const { return *AsVariable(); }
};

class FAutoConsoleVariableRef : public FAutoConsoleObject {
 public:
  FAutoConsoleVariableRef(const char* Name, int32& Ref, const char* Help, EConsoleVariableFlags Flags = ECVF_Default);
  FAutoConsoleVariableRef(const char* Name, float& Ref, const char* Help, EConsoleVariableFlags Flags = ECVF_Default);
  FAutoConsoleVariableRef(const char* Name, bool& Ref, const char* Help, EConsoleVariableFlags Flags = ECVF_Default);
  FAutoConsoleVariableRef(const char* Name, FString& Ref, const char* Help, EConsoleVariableFlags Flags = ECVF_Default);
  FAutoConsoleVariableRef(const char* Name, int32& Ref, const char* Help, FConsoleVariableDelegate Callback,
                          EConsoleVariableFlags Flags = ECVF_Default);
  FAutoConsoleVariableRef(const char* Name, float& Ref, const char* Help, FConsoleVariableDelegate Callback,
                          EConsoleVariableFlags Flags = ECVF_Default);
  FAutoConsoleVariableRef(const char* Name, bool& Ref, const char* Help, FConsoleVariableDelegate Callback,
                          EConsoleVariableFlags Flags = ECVF_Default);

  IConsoleVariable* AsVariable() const {
    IConsoleObject* Object = AsObject();
    return Object ? Object->AsVariable() : nullptr;
  }
  IConsoleVariable* operator->() const { return AsVariable(); }
  IConsoleVariable& operator*() const { return *AsVariable(); }
};

// A typed variable with typed reads. When the name is already taken by another type the
// registration fails and reads give the default.
template <typename T>
class TAutoConsoleVariable : public FAutoConsoleObject {
  static_assert(std::is_same_v<T, int32> || std::is_same_v<T, float> || std::is_same_v<T, bool> ||
                    std::is_same_v<T, FString>,
                "console variables are int32, float, bool or FString");

 public:
  TAutoConsoleVariable(const char* Name, const T& InDefault, const char* Help,
                       EConsoleVariableFlags Flags = ECVF_Default)
      : TAutoConsoleVariable(Name, InDefault, Help, FConsoleVariableDelegate(), Flags) {}
  TAutoConsoleVariable(const char* Name, const T& InDefault, const char* Help, FConsoleVariableDelegate Callback,
                       EConsoleVariableFlags Flags = ECVF_Default)
      : FAutoConsoleObject([Name = FString(Name ? Name : ""), InDefault, Help = FString(Help ? Help : ""),
                            Callback = std::move(Callback), Flags]() mutable -> IConsoleObject* {
          IConsoleVariable* V = IConsoleManager::Get().RegisterConsoleVariable(*Name, InDefault, *Help, Flags);
          if (V && Callback) V->AddOnChangedCallback(std::move(Callback));
          return V;
        }),
        Default(InDefault) {}

  T GetValueOnGameThread() const { return Read(); }
  T GetValueOnRenderThread() const { return Read(); }
  T GetValueOnAnyThread(bool bForceGameThread = false) const { return Read(); }

  IConsoleVariable* AsVariable() const {
    IConsoleObject* Object = AsObject();
    return Object ? Object->AsVariable() : nullptr;
  }
  IConsoleVariable* operator->() const { return AsVariable(); }
  IConsoleVariable& operator*() const { return *AsVariable(); }

 private:
  T Read() const {
    const IConsoleVariable* V = AsVariable();
    if (!V) return Default;
    if constexpr (std::is_same_v<T, int32>) return V->GetInt();
    else if constexpr (std::is_same_v<T, float>) return V->GetFloat();
    else if constexpr (std::is_same_v<T, bool>) return V->GetBool();
    else return V->GetString();
  }
  T Default;
};

class FAutoConsoleCommand : public FAutoConsoleObject {
 public:
  FAutoConsoleCommand(const char* Name, const char* Help, FConsoleCommandDelegate Command,
                      EConsoleVariableFlags Flags = ECVF_Default);
  FAutoConsoleCommand(const char* Name, const char* Help, FConsoleCommandWithArgsDelegate Command,
                      EConsoleVariableFlags Flags = ECVF_Default);
  FAutoConsoleCommand(const char* Name, const char* Help, FConsoleCommandWithWorldArgsAndOutputDeviceDelegate Command,
                      EConsoleVariableFlags Flags = ECVF_Default);
};

class FAutoConsoleCommandWithWorld : public FAutoConsoleObject {
 public:
  FAutoConsoleCommandWithWorld(const char* Name, const char* Help, FConsoleCommandWithWorldDelegate Command,
                               EConsoleVariableFlags Flags = ECVF_Default);
};

class FAutoConsoleCommandWithWorldAndArgs : public FAutoConsoleObject {
 public:
  FAutoConsoleCommandWithWorldAndArgs(const char* Name, const char* Help,
                                      FConsoleCommandWithWorldAndArgsDelegate Command,
                                      EConsoleVariableFlags Flags = ECVF_Default);
};

class FAutoConsoleCommandWithOutputDevice : public FAutoConsoleObject {
 public:
  FAutoConsoleCommandWithOutputDevice(const char* Name, const char* Help,
                                      FConsoleCommandWithOutputDeviceDelegate Command,
                                      EConsoleVariableFlags Flags = ECVF_Default);
};

class FAutoConsoleCommandWithArgsAndOutputDevice : public FAutoConsoleObject {
 public:
  FAutoConsoleCommandWithArgsAndOutputDevice(const char* Name, const char* Help,
                                             FConsoleCommandWithArgsAndOutputDeviceDelegate Command,
                                             EConsoleVariableFlags Flags = ECVF_Default);
};

class FAutoConsoleCommandWithWorldArgsAndOutputDevice : public FAutoConsoleObject {
 public:
  FAutoConsoleCommandWithWorldArgsAndOutputDevice(const char* Name, const char* Help,
                                                  FConsoleCommandWithWorldArgsAndOutputDeviceDelegate Command,
                                                  EConsoleVariableFlags Flags = ECVF_Default);
};
