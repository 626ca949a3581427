/*
 * Implements the reflection types (classes, structs, functions and enums) and the registry that
 * finds them. A native type is allocated, filled in and checked, and waits on a list until
 * FinishRegistration puts it into the lookups. The Find functions first run whatever registrations
 * are still queued, then read the lookups under a shared lock, while writers take that lock
 * exclusively. Default objects are made on demand under a separate recursive lock. Problems found
 * while types register are logged and gathered as text, so that one start can report them all.
 */
#include "Object/Class.h"

#include <cstddef>
#include <new>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "Core/RegistrationQueue.h"
#include "Object/ObjectInternals.h"
#include "Object/Reflection.h"
#include "Object/RepNotify.h"
#include "Object/UObjectGlobals.h"

DEFINE_LOG_CATEGORY_STATIC(LogClass, Log, All)

QD_IMPLEMENT_CLASS(UObject, CoreUObject) {}
QD_IMPLEMENT_CLASS(UField, CoreUObject) {}
QD_IMPLEMENT_CLASS(UStruct, CoreUObject) {}
QD_IMPLEMENT_CLASS(UScriptStruct, CoreUObject) {}
QD_IMPLEMENT_CLASS(UFunction, CoreUObject) {}
QD_IMPLEMENT_CLASS(UEnum, CoreUObject) {}
QD_IMPLEMENT_CLASS(UClass, CoreUObject) {}
QD_IMPLEMENT_CLASS(UInterface, CoreUObject) { R.ClassFlags(CLASS_Interface | CLASS_Abstract); }
QD_IMPLEMENT_CLASS(UPackage, CoreUObject) {}

namespace {
// Case-insensitive (ASCII) path keys, as script paths compare.
struct FPathHash {
  // Must fold case just as FPathEqual does: paths that compare equal but hash apart would end up
  // in separate entries.
  std::size_t operator()(const FString& Path) const { return QD::Ascii::Hash(Path); }
};
struct FPathEqual {
  bool operator()(const FString& A, const FString& B) const { return QD::Ascii::Equals(A, B); }
};
// Types by path. The spelling each path was registered with is also indexed exactly, which is
// how nearly every lookup arrives, so most cost a plain hash rather than a folded one.
template <typename T>
struct TPathIndex {
  std::unordered_map<FString, TArray<T*>, FPathHash, FPathEqual> ByPath;
  std::unordered_map<FString, const TArray<T*>*> ByExactSpelling;  // into ByPath's entries, which never move

  // A path can hold several types, kept in registration order. try_emplace leaves an existing
  // pointer alone, which stays right because paths differing only in case share one ByPath entry:
  // after adding "/Script/M.Foo" and "/Script/m.foo", both spellings lead to the same list of two.
  void Add(const FString& Path, T* Type) {
    TArray<T*>& Entry = ByPath[Path];
    Entry.push_back(Type);
    ByExactSpelling.try_emplace(Path, &Entry);
  }
  // Returns the index's own list, not a copy, so use it only while holding the registry's lock.
  // Null means the path was never added in any spelling.
  const TArray<T*>* Find(const FString& Path) const {
    auto Exact = ByExactSpelling.find(Path);
    if (Exact != ByExactSpelling.end()) return Exact->second;
    auto It = ByPath.find(Path);
    return It == ByPath.end() ? nullptr : &It->second;
  }
};

// Registered types and their lookups. Written under the exclusive lock (registration, on the
// thread that registers), read under the shared one, so lookups are safe from any thread.
struct FTypeRegistry {
  std::shared_mutex Lock;
  TArray<UClass*> Classes;
  TArray<UScriptStruct*> Structs;
  TArray<UEnum*> Enums;
  TPathIndex<UClass> ClassesByPath;
  TPathIndex<UScriptStruct> StructsByPath;
  TPathIndex<UEnum> EnumsByPath;
  // A name says nothing of the module, so classes of different modules can share an entry.
  // FinishRegistration reports it when two live ones do.
  std::unordered_map<FName, TArray<UClass*>> ClassesByName;
  // Registered but not yet in the lookups: a type is found only once it is complete.
  TArray<UField*> Unpublished;
  // Only ever appended to here, so GetRegistrationErrors returns earlier problems again along with
  // new ones.
  TArray<FString> Errors;
  static FTypeRegistry& Get() {
    // Built on first use, so that code running during static initialisation finds it constructed.
    static FTypeRegistry R;
    return R;
  }
};

// First live entry in registration order (a replaced script type stays listed as garbage).
template <typename T>
T* FirstLive(const TArray<T*>* Candidates) {
  if (!Candidates) return nullptr;
  for (T* Candidate : *Candidates) {
    if (!Candidate->IsGarbage()) return Candidate;
  }
  return nullptr;
}

template <typename T>
T* FindByPath(const TPathIndex<T>& Index, const FString& PathName) {
  return FirstLive(Index.Find(PathName));
}

std::function<void(UObject*)>& DefaultObjectHook() {
  static std::function<void(UObject*)> Hook;
  return Hook;
}

// "UMyThing" -> "MyThing", "FVector" -> "Vector"; enums keep their "E".
FString StripTypePrefix(const char* CppName, bool bKeepPrefix) {
  FString Name(CppName);
  // The letter goes only when a capital follows, so that plain words keep theirs: "AActor" becomes
  // "Actor", while "Actor" stays because its second letter is small.
  if (!bKeepPrefix && Name.size() > 1 && std::strchr("UAFIS", Name[0]) && Name[1] >= 'A' && Name[1] <= 'Z') {
    return Name.Mid(1);
  }
  return Name;
}
}  // namespace

// Lists the class at once, but the lookups by path and name do not find it until
// FinishRegistration has run.
void FObjectInternals::RegisterClass(UClass* Class) {
  FTypeRegistry& R = FTypeRegistry::Get();
  std::unique_lock Guard(R.Lock);
  R.Classes.push_back(Class);
  R.Unpublished.push_back(Class);
}

// ---- UField / UStruct -------------------------------------------------------------------------

UField::UField() = default;

void UField::SetModuleName(FName Name) {
  ModuleName = Name;
  // The cache must be emptied first: GetScriptPath returns it while the object's name is
  // unchanged, so a second call with another module would otherwise keep the old path.
  ScriptPath.clear();
  ScriptPathName = FName();
  ScriptPath = GetScriptPath();
  ScriptPathName = GetFName();
}

FString UField::GetScriptPath() const {
  // The cached path holds only for the name it was built from. After a rename the path is worked
  // out anew on each call: class Actor in module Engine gives "/Script/Engine.Actor".
  if (!ScriptPath.empty() && GetFName() == ScriptPathName) return ScriptPath;
  // A type declared by a content document lives in its package, not in a script module.
  if (ModuleName.IsNone() && GetOuter()) return GetPathName();
  return FString("/Script/") + ModuleName.ToString() + "." + GetName();
}

UStruct::UStruct() = default;

UStruct::~UStruct() {
  // AddProperty hands ownership to the struct. Inherited properties belong to the struct that
  // declares them, so only the own list is deleted.
  for (FProperty* P : OwnProperties) delete P;
}

// Builds the chain from the root down to this struct: for C below B below A it is A, B, C. The
// super's chain is copied, so the super must have its own set first, and later changes to it do
// not reach this one.
void UStruct::SetSuperStruct(UStruct* InSuper) {
  SuperStruct = InSuper;
  SuperChain.clear();
  if (InSuper) SuperChain = InSuper->SuperChain;
  SuperChain.push_back(this);
}

// Own properties come first, then those of each super in turn. The replicated list runs the other
// way, with the super's first.
TArray<FProperty*> UStruct::GetAllProperties() const {
  TArray<FProperty*> Out;
  for (const UStruct* S = this; S; S = S->SuperStruct) {
    Out.insert(Out.end(), S->OwnProperties.begin(), S->OwnProperties.end());
  }
  return Out;
}

void UStruct::ForEachProperty(const std::function<void(FProperty*)>& Visitor) const {
  for (const UStruct* S = this; S; S = S->SuperStruct) {
    for (FProperty* P : S->OwnProperties) Visitor(P);
  }
}

// The most derived declaration wins if a name is used twice along the chain, a case
// ValidateRegisteredType reports.
FProperty* UStruct::FindPropertyByName(FName Name) const {
  for (const UStruct* S = this; S; S = S->SuperStruct) {
    for (FProperty* P : S->OwnProperties) {
      if (P->GetFName() == Name) return P;
    }
  }
  return nullptr;
}

void UStruct::AddProperty(FProperty* Property) {
  Property->SetOwnerStruct(this);
  OwnProperties.push_back(Property);
}

// ---- UScriptStruct ----------------------------------------------------------------------------

UScriptStruct::UScriptStruct() = default;

void UScriptStruct::SetCppStructOps(const FCppStructOps& InOps) {
  Ops = InOps;
  // Keeps the reflected size equal to Ops.Size, which the functions below use as the step between
  // array elements.
  SetSizeAndAlignment(Ops.Size, Ops.Alignment);
}

// Dest is raw storage for ArrayDim elements laid end to end: with a size of 12, the third one
// starts at byte 24. DestroyStruct is the counterpart.
void UScriptStruct::InitializeStruct(void* Dest, int32 ArrayDim) const {
  for (int32 I = 0; I < ArrayDim; ++I) Ops.Construct(static_cast<uint8*>(Dest) + I * Ops.Size);
}

void UScriptStruct::DestroyStruct(void* Dest, int32 ArrayDim) const {
  for (int32 I = 0; I < ArrayDim; ++I) Ops.Destruct(static_cast<uint8*>(Dest) + I * Ops.Size);
}

void UScriptStruct::CopyScriptStruct(void* Dest, const void* Src, int32 ArrayDim) const {
  for (int32 I = 0; I < ArrayDim; ++I) {
    Ops.Copy(static_cast<uint8*>(Dest) + I * Ops.Size, static_cast<const uint8*>(Src) + I * Ops.Size);
  }
}

// Dest must hold a constructed value, and holds a fresh one afterwards. The destructor runs first
// so the old value can release what it owns. Zeroing before construction gives padding, and
// members the constructor leaves alone, a known value.
void UScriptStruct::ClearScriptStruct(void* Dest) const {
  Ops.Destruct(Dest);
  std::memset(Dest, 0, static_cast<std::size_t>(Ops.Size));
  Ops.Construct(Dest);
}

// The type's own comparison decides if it has one. Otherwise each reflected property is compared,
// inherited ones and every element of fixed arrays included. Members without a property are not
// looked at, so a struct with no properties always compares equal.
bool UScriptStruct::CompareScriptStruct(const void* A, const void* B) const {
  if (Ops.Identical) return Ops.Identical(A, B);
  for (FProperty* P : GetAllProperties()) {
    for (int32 I = 0; I < P->ArrayDim; ++I) {
      if (!P->Identical(P->ContainerPtrToValuePtr<void>(A, I), P->ContainerPtrToValuePtr<void>(B, I))) return false;
    }
  }
  return true;
}

// ---- UFunction --------------------------------------------------------------------------------

UFunction::UFunction() = default;

FProperty* UFunction::GetReturnProperty() const {
  for (FProperty* P : GetOwnProperties()) {
    if (P->HasAnyPropertyFlags(CPF_ReturnParm)) return P;
  }
  return nullptr;
}

UClass* UFunction::GetOuterUClass() const { return Cast<UClass>(GetOuter()); }

void UFunction::Invoke(UObject* Context, void* Parms) const {
  // Without a thunk the call does nothing and leaves Parms as it was.
  if (NativeThunk) NativeThunk(Context, Parms);
}

// Remembers the key's bytes together with their length, so that ResolveRepNotifies can find a
// function by key when it has no name for it.
void UFunction::SetNativeKey(const void* Bytes, std::size_t Size) {
  QD_CHECK(Size <= sizeof(NativeKey));
  std::memcpy(NativeKey, Bytes, Size);
  NativeKeySize = static_cast<uint8>(Size);
}

bool UFunction::HasNativeKey(const void* Bytes, std::size_t Size) const {
  // A stored size of zero means no key was set, and such a function matches nothing, not even an
  // empty key.
  return NativeKeySize != 0 && NativeKeySize == Size && std::memcmp(NativeKey, Bytes, Size) == 0;
}

// Constructs every parameter in place, the return value included, since it is one of the
// function's own properties. Each block set up here needs DestroyParms before its memory goes.
void UFunction::InitializeParms(void* Parms) const {
  for (FProperty* P : GetOwnProperties()) P->InitializeValue_InContainer(Parms);
}

void UFunction::DestroyParms(void* Parms) const {
  for (FProperty* P : GetOwnProperties()) P->DestroyValue_InContainer(Parms);
}


// ---- UEnum ------------------------------------------------------------------------------------

UEnum::UEnum() = default;

void UEnum::AddEntry(const char* ShortName, int64 Value, const char* AuthoredName) {
  FEntry E;
  // Entries are stored under their qualified name: Red in EColor becomes "EColor::Red". The
  // lookups by string below depend on the "::".
  E.Name = FName(GetName() + "::" + ShortName);
  E.Value = Value;
  E.AuthoredName = AuthoredName ? FString(AuthoredName) : FString(ShortName);
  Entries.push_back(E);
}

int64 UEnum::GetValueByIndex(int32 Index) const {
  // An index out of range gives INDEX_NONE, which cannot be told from an entry that has this very
  // value.
  return IsValidIndex(Entries, Index) ? Entries[static_cast<std::size_t>(Index)].Value : INDEX_NONE;
}

// When several entries share a value, the one added first is found, so the name lookups built on
// this return that entry's name.
int32 UEnum::GetIndexByValue(int64 Value) const {
  for (std::size_t I = 0; I < Entries.size(); ++I) {
    if (Entries[I].Value == Value) return static_cast<int32>(I);
  }
  return INDEX_NONE;
}

FName UEnum::GetNameByValue(int64 Value) const {
  const int32 I = GetIndexByValue(Value);
  return I == INDEX_NONE ? FName() : Entries[static_cast<std::size_t>(I)].Name;
}

FString UEnum::GetNameStringByValue(int64 Value) const {
  const int32 I = GetIndexByValue(Value);
  if (I == INDEX_NONE) return FString();
  FString Full = Entries[static_cast<std::size_t>(I)].Name.ToString();
  const int32 Sep = Full.Find("::", ESearchCase::CaseSensitive);
  // For "EColor::Red" the separator is at 6, so the text from 8 on, "Red", is returned.
  return Sep == INDEX_NONE ? Full : Full.Mid(Sep + 2);
}

FString UEnum::GetAuthoredNameStringByValue(int64 Value) const {
  const int32 I = GetIndexByValue(Value);
  return I == INDEX_NONE ? FString() : Entries[static_cast<std::size_t>(I)].AuthoredName;
}

// Takes the qualified, the short or the authored name in any case: "EColor::Red" and "red" give
// the same value. Entries are tried in order, and the first that fits by any of the three wins.
int64 UEnum::GetValueByNameString(const FString& Name, int64 NotFound) const {
  for (const FEntry& E : Entries) {
    const FString Full = E.Name.ToString();
    const FString Short = Full.Mid(Full.Find("::", ESearchCase::CaseSensitive) + 2);
    if (Name.Equals(Full, ESearchCase::IgnoreCase) || Name.Equals(Short, ESearchCase::IgnoreCase) ||
        Name.Equals(E.AuthoredName, ESearchCase::IgnoreCase)) {
      return E.Value;
    }
  }
  return NotFound;
}

int64 UEnum::GetMaxEnumValue() const {
  // Starting from 0 means an enum that is empty or has only negative values gives 0.
  int64 Max = 0;
  for (const FEntry& E : Entries) Max = std::max(Max, E.Value);
  return Max;
}

// ---- UClass -----------------------------------------------------------------------------------

UClass::UClass() = default;

FString UClass::GetPrefixCPP() const {
  const FString Cpp = GetCppName();
  // A content class carries its parent's C++ name and so gets its parent's prefix. "U" stands in
  // where no C++ name is set.
  return Cpp.empty() ? FString("U") : Cpp.Left(1);
}

void UClass::SetDefaultObjectCreatedHook(std::function<void(UObject*)> Hook) { DefaultObjectHook() = std::move(Hook); }

namespace {
// Default objects are made on first use, not at finalisation: making one reads its class's
// config, which callers may set up after start-up and before that first use. One lock for all,
// held while one is made (a default object may ask for others as it is made).
std::recursive_mutex& DefaultObjectLock() {
  static std::recursive_mutex Lock;
  return Lock;
}
}  // namespace

UObject* UClass::GetDefaultObject(bool bCreateIfNeeded) const {
  // The quick path takes no lock. The acquire pairs with the release store at the end, so a thread
  // that sees the pointer also sees the finished object.
  if (UObject* Existing = ClassDefaultObject.load(std::memory_order_acquire)) return Existing;
  // Abstract C++ types have no default object.
  if (!ClassConstructor) return nullptr;
  std::lock_guard Guard(DefaultObjectLock());
  // Another thread may have finished the object while this one waited. The mutex already orders
  // the two, so a relaxed load is enough.
  if (UObject* Existing = ClassDefaultObject.load(std::memory_order_relaxed)) return Existing;
  // Asked for by the thread making it, while it reads its config or initialises.
  if (BuildingDefaultObject || !bCreateIfNeeded) return BuildingDefaultObject;
  FObjectConstructParams P;
  P.Class = const_cast<UClass*>(this);
  P.Name = FName(FString("Default__") + GetName());
  auto* ContentPackage = Cast<UPackage>(GetOuter());
  // A content class keeps its default object in its own package, a native one in its module's:
  // class Actor of module Engine gets "Default__Actor" in "/Script/Engine".
  P.Outer = ContentPackage ? ContentPackage : CreatePackage(FString("/Script/") + GetModuleName().ToString());
  P.Flags = RF_Public | RF_ClassDefaultObject | RF_ArchetypeObject;
  // ClassConstructor takes no arguments, so the name, outer and flags are handed over by this
  // push. The pop has to follow straight after construction to keep the two paired.
  FObjectInternals::PushConstruct(P);
  UObject* Object = ClassConstructor();
  FObjectInternals::PopConstruct();
  // A content class borrows its parent's constructor, which knows nothing of the new class, so the
  // class is set explicitly.
  FObjectInternals::SetClass(Object, const_cast<UClass*>(this));
  // From here on, a request from this same thread gets the unfinished object back instead of
  // starting a second one.
  BuildingDefaultObject = Object;
  FObjectInternals::HashObject(Object);
  // Authored defaults go in before the config is loaded, so a configured value has the last word
  // over an authored one. A failure is only logged, and the object is still completed.
  if (bHasAuthoredDefaults) {
    FString Error;
    if (!ApplyAuthoredDefaults(Object, Error)) {
      UE_LOG(LogClass, Warning, "The defaults of %s do not fit: %s", *GetPathName(), *Error);
    }
  }
  Object->LoadConfig();
  Object->PostInitProperties();
  if (DefaultObjectHook()) DefaultObjectHook()(Object);
  BuildingDefaultObject = nullptr;
  // Stored last, once the hook has run, so threads on the quick path never meet a half-made
  // object.
  ClassDefaultObject.store(Object, std::memory_order_release);
  return Object;
}

void UClass::SetAuthoredDefaults(FAuthoredDefaults InDefaults) {
  AuthoredDefaults = std::move(InDefaults);
  // The flag is also set when only a super class has defaults, and it is worked out just once. The
  // super class, with its own defaults, must therefore be in place before this call.
  bHasAuthoredDefaults = AuthoredDefaults || (GetSuperClass() && GetSuperClass()->HasAuthoredDefaults());
}

// Applies from the topmost class down, so a derived class overrides its parent's values. The first
// failure stops the walk, and values already applied stay. Having nothing to apply counts as
// success.
bool UClass::ApplyAuthoredDefaults(UObject* Object, FString& OutError) const {
  if (!bHasAuthoredDefaults || !Object) return true;
  if (const UClass* Super = GetSuperClass(); Super && !Super->ApplyAuthoredDefaults(Object, OutError)) return false;
  return !AuthoredDefaults || AuthoredDefaults(Object, OutError);
}

void UClass::AddFunction(UFunction* Function) { FuncMap[Function->GetFName()] = Function; }

// Searches from this class upwards, so an override is found before what it overrides. Without
// bIncludeSuper the loop ends after this class.
UFunction* UClass::FindFunctionByName(FName Name, bool bIncludeSuper) const {
  for (const UClass* C = this; C; C = bIncludeSuper ? C->GetSuperClass() : nullptr) {
    auto It = C->FuncMap.find(Name);
    if (It != C->FuncMap.end()) return It->second;
  }
  return nullptr;
}

// Looks at the interfaces of every super class and also at what those interfaces derive from: a
// class that lists IB, itself derived from IA, implements IA too.
bool UClass::ImplementsInterface(const UClass* SomeInterface) const {
  if (!SomeInterface) return false;
  for (const UClass* C = this; C; C = C->GetSuperClass()) {
    for (const FImplementedInterface& I : C->Interfaces) {
      if (I.Class && I.Class->IsChildOf(SomeInterface)) return true;
    }
  }
  return false;
}

const TArray<FProperty*>& UClass::GetReplicatedProperties() const { return ReplicatedProperties; }

// Inherited entries come first, so a property has the same RepIndex in every subclass: below a
// parent with indexes 0 and 1, the first own one gets 2. The super's list must be built before
// this runs.
void UClass::BuildReplicatedProperties() {
  ReplicatedProperties.clear();
  if (UClass* Super = GetSuperClass()) ReplicatedProperties = Super->GetReplicatedProperties();
  for (FProperty* P : GetOwnProperties()) {
    if (P->HasAnyPropertyFlags(CPF_Net)) {
      P->RepIndex = Num(ReplicatedProperties);
      ReplicatedProperties.push_back(P);
    }
  }
}

// ---- Registry ---------------------------------------------------------------------------------

namespace {
void RecordErrors(const TArray<FString>& Errors);
}  // namespace

namespace QD::Private {
void QueueRegistration(const char* ModuleName, void* (*Register)()) {
  QueueStartupRegistration(FName(ModuleName), [Register, Module = FName(ModuleName)] {
    // Two modules that declare one C++ class name share a single StaticClass once the loader
    // binds them: the class comes back registered by the other module. Objects built to one
    // layout would then be walked with the other's, so the start must stop here.
    const auto* Class = dynamic_cast<const UClass*>(static_cast<UObject*>(Register()));
    // Structs and enums come out of the dynamic_cast as null and skip this check.
    if (Class && Class->GetModuleName() != Module) {
      RecordErrors({FString::Printf("The class %s is declared by both %s and %s.", *Class->GetName(),
                                    *Class->GetModuleName().ToString(), *Module.ToString())});
    }
  });
}

std::recursive_mutex& RegistrationLock() { return StartupRegistrationLock(); }

// Counted per thread: above zero, this thread is in the middle of registering a type.
int32& RegistrationDepth() {
  static thread_local int32 Depth = 0;
  return Depth;
}
}  // namespace QD::Private

namespace {
// Runs the queued registrations of one module (or of all, for none); see RegistrationQueue.h.
void RunQueued(FName ModuleName, bool bAll) {
  if (bAll) {
    RunAllStartupRegistrations();
  } else {
    RunStartupRegistrations(ModuleName);
  }
}

// Takes the registry's lock, which is not recursive, so a caller must not hold it.
void RecordErrors(const TArray<FString>& Errors) {
  if (Errors.empty()) return;
  FTypeRegistry& R = FTypeRegistry::Get();
  std::unique_lock Guard(R.Lock);
  for (const FString& E : Errors) {
    UE_LOG(LogClass, Error, "%s", *E);
    R.Errors.push_back(E);
  }
}
}  // namespace

void ProcessQueuedRegistrations(FName ModuleName) { RunQueued(ModuleName, false); }

TArray<FString> FinalizeRegisteredTypes() {
  RunQueued(FName(), true);
  {
    std::lock_guard Guard(QD::Private::RegistrationLock());
    // Inside a registration this thread may have types that are only half filled in, so publishing
    // waits until the depth is back at zero.
    if (QD::Private::RegistrationDepth() == 0) QD::Private::FinishRegistration();
  }
  return GetRegistrationErrors();
}

TArray<FString> GetRegistrationErrors() {
  FTypeRegistry& R = FTypeRegistry::Get();
  std::shared_lock Guard(R.Lock);
  return R.Errors;
}

// Gathers every problem instead of stopping at the first. An empty result means none was found,
// and a null type gives none.
TArray<FString> ValidateRegisteredType(const UStruct* Type) {
  TArray<FString> Errors;
  if (!Type) return Errors;
  const FString TypeName = Type->GetName();
  TSet<FName> Own;
  for (const FProperty* P : Type->GetOwnProperties()) {
    if (P->GetFName().IsNone()) {
      Errors.push_back(FString::Printf("%s: a property is registered without a name.", *TypeName));
    } else if (!Own.insert(P->GetFName()).second) {
      Errors.push_back(FString::Printf("%s: the property name %s is registered twice.", *TypeName, *P->GetName()));
    } else if (const UStruct* Super = Type->GetSuperStruct(); Super && Super->FindPropertyByName(P->GetFName())) {
      Errors.push_back(FString::Printf("%s: the property %s hides one of %s.", *TypeName, *P->GetName(),
                                       *Super->GetName()));
    }
  }
  // Not Cast: this runs while the reflection classes themselves register.
  const UClass* Class = dynamic_cast<const UClass*>(Type);
  if (!Class) return Errors;
  for (const auto& [Name, Function] : Class->GetOwnFunctions()) {
    if (Name.IsNone()) Errors.push_back(FString::Printf("%s: a function is registered without a name.", *TypeName));
  }
  for (const FProperty* P : Class->GetOwnProperties()) {
    if (!P->HasAnyPropertyFlags(CPF_RepNotify)) continue;
    // ResolveRepNotifies leaves the name empty when no function has the handler's key, which is
    // how an unregistered handler shows up here.
    if (P->RepNotifyFunc.IsNone()) {
      Errors.push_back(FString::Printf("%s: the RepNotify handler of %s is not a registered function.", *TypeName,
                                       *P->GetName()));
      continue;
    }
    // The search includes super classes, so an inherited function may serve as handler.
    const UFunction* Notify = Class->FindFunctionByName(P->RepNotifyFunc);
    if (!Notify) {
      Errors.push_back(FString::Printf("%s: the RepNotify handler %s of %s is not a registered function.",
                                       *TypeName, *P->RepNotifyFunc.ToString(), *P->GetName()));
    } else if (!IsRepNotifySignature(Notify, P)) {
      Errors.push_back(FString::Printf("%s: the RepNotify handler %s must take nothing or the value of %s.",
                                       *TypeName, *P->RepNotifyFunc.ToString(), *P->GetName()));
    }
  }
  return Errors;
}

const TArray<UClass*>& GetAllClasses() {
  FinalizeRegisteredTypes();
  return FTypeRegistry::Get().Classes;
}

// Appends to Out without clearing it. Base itself and garbage classes are left out. Without
// bRecursive only direct children are added.
void GetDerivedClasses(const UClass* Base, TArray<UClass*>& Out, bool bRecursive) {
  for (UClass* C : GetAllClasses()) {
    if (C == Base || C->IsGarbage()) continue;
    if (bRecursive ? C->IsChildOf(Base) : C->GetSuperClass() == Base) Out.push_back(C);
  }
}

UClass* FindClassByPath(const FString& PathName) {
  // Must come before the lock is taken: registering a type needs it exclusively and would wait
  // forever on this thread's shared hold. The other Find functions keep the same order.
  RunQueued(FName(), true);
  FTypeRegistry& R = FTypeRegistry::Get();
  std::shared_lock Guard(R.Lock);
  return FindByPath(R.ClassesByPath, PathName);
}

UClass* FindClassByName(FName Name) {
  RunQueued(FName(), true);
  FTypeRegistry& R = FTypeRegistry::Get();
  std::shared_lock Guard(R.Lock);
  auto It = R.ClassesByName.find(Name);
  // With several classes of one name, the live one registered first is returned.
  return FirstLive(It == R.ClassesByName.end() ? nullptr : &It->second);
}

UScriptStruct* FindStructByPath(const FString& PathName) {
  RunQueued(FName(), true);
  FTypeRegistry& R = FTypeRegistry::Get();
  std::shared_lock Guard(R.Lock);
  return FindByPath(R.StructsByPath, PathName);
}

UEnum* FindEnumByPath(const FString& PathName) {
  RunQueued(FName(), true);
  FTypeRegistry& R = FTypeRegistry::Get();
  std::shared_lock Guard(R.Lock);
  return FindByPath(R.EnumsByPath, PathName);
}

// ---- Native registration ----------------------------------------------------------------------

namespace QD::Private {

namespace {
// Makes a type object before its own class need exist. The class is passed as a function and not
// called here, because UClass itself is built this way; ResolveDeferredClasses fills it in later.
template <typename T>
T* ConstructTypeObject(const FString& Name, UClass* (*ClassFn)()) {
  FObjectConstructParams P;
  P.Name = FName(Name);
  P.Flags = RF_Public | RF_Standalone;
  P.DeferredClass = ClassFn;  // resolved once the type's own class exists
  FObjectInternals::PushConstruct(P);
  T* Object = new T();
  FObjectInternals::PopConstruct();
  return Object;
}
}  // namespace

// SuperClass must already be set up, since its chain, config name and flags are copied here. The
// caller still has to add properties and functions, and FinishNativeClass then checks them.
UClass* AllocateNativeClass(const char* CppName, const char* ModuleName, UClass* SuperClass, int32 Size, int32 Align,
                            UClass::FClassConstructor Constructor, bool bRuntime) {
  UClass* Class = ConstructTypeObject<UClass>(StripTypePrefix(CppName, false), &UClass::StaticClass);
  Class->SetModuleName(FName(ModuleName));
  Class->SetCppName(CppName);
  Class->SetSuperStruct(SuperClass);
  Class->SetSizeAndAlignment(Size, Align);
  Class->ClassConstructor = Constructor;
  Class->AddClassFlags(bRuntime ? CLASS_CompiledFromBlueprint : CLASS_Native);
  if (SuperClass) {
    // Config names and the transient flag are inherited, as the engine's class flags are.
    if (!SuperClass->GetConfigName().IsNone()) Class->SetConfigName(SuperClass->GetConfigName());
    if (SuperClass->HasAnyClassFlags(CLASS_Transient)) Class->AddClassFlags(CLASS_Transient);
    if (SuperClass->HasAnyClassFlags(CLASS_Config)) Class->AddClassFlags(CLASS_Config);
  }
  // Rooted because the registry's plain pointers would not keep the class alive.
  Class->AddToRoot();
  FObjectInternals::RegisterClass(Class);
  return Class;
}

}  // namespace QD::Private

UClass* CreateContentClass(UPackage* Package, FName Name, UClass* Parent) {
  // Refuses parents that cannot be instantiated (those without a constructor, and interfaces) as
  // well as the reflection types themselves.
  if (!Package || Name.IsNone() || !Parent || !Parent->ClassConstructor ||
      Parent->HasAnyClassFlags(CLASS_Interface) || Parent->IsChildOf(UField::StaticClass())) {
    return nullptr;
  }
  UClass* Class = NewObject<UClass>(Package, Name, RF_Public | RF_Standalone);
  if (!Class) return nullptr;
  // The new class has no C++ type of its own, so its instances are built with the parent's
  // constructor and have the parent's size and layout.
  Class->SetCppName(Parent->GetCppName());
  Class->SetSuperStruct(Parent);
  Class->SetSizeAndAlignment(Parent->GetPropertiesSize(), Parent->GetMinAlignment());
  Class->ClassConstructor = Parent->ClassConstructor;
  Class->AddClassFlags(CLASS_CompiledFromBlueprint);
  if (!Parent->GetConfigName().IsNone()) Class->SetConfigName(Parent->GetConfigName());
  Class->AddClassFlags(static_cast<EClassFlags>(Parent->GetClassFlags() & (CLASS_Transient | CLASS_Config)));
  // Passing none still marks the class as having defaults if its parent does. It reads the super
  // class, so it has to come after SetSuperStruct.
  Class->SetAuthoredDefaults(nullptr);
  Class->BuildReplicatedProperties();
  Class->AddToRoot();
  return Class;
}

// Separate from CreateContentClass so that a class can be completed before anyone finds it. This
// publishes every type still waiting, not just this one.
void RegisterContentClass(UClass* Class) {
  if (!Class) return;
  FObjectInternals::RegisterClass(Class);
  QD::Private::FinishRegistration();
}

namespace QD::Private {

// Call it once the class's properties and functions are added: both the replicated list and the
// check read them.
void FinishNativeClass(UClass* Class) {
  for (auto& [Name, Function] : Class->GetOwnFunctions()) {
    (void)Name;
    FObjectInternals::SetOuter(Function, Class);
  }
  Class->BuildReplicatedProperties();
  RecordErrors(ValidateRegisteredType(Class));
}

void FinishRegistration() {
  // Type objects made while their own class was registering get it now, before other threads
  // can find them.
  FObjectInternals::ResolveDeferredClasses();
  FTypeRegistry& R = FTypeRegistry::Get();
  TArray<FString> Duplicates;
  std::unique_lock Guard(R.Lock);
  // Going through the list in order keeps each lookup entry in registration order, which FirstLive
  // relies on.
  for (UField* Type : R.Unpublished) {
    if (auto* Class = dynamic_cast<UClass*>(Type)) {
      // Lookups by name and by save path would find only the first of two live classes.
      TArray<UClass*>& Named = R.ClassesByName[Class->GetFName()];
      // Looked up before the class joins the list, or it would find itself. Garbage on either side
      // does not count, so replacing a script type is no duplicate. A real duplicate is still
      // indexed, behind the first.
      if (const UClass* Existing = FirstLive(&Named); Existing && !Class->IsGarbage()) {
        Duplicates.push_back(FString::Printf("The class name %s is registered twice: %s and %s.", *Class->GetName(),
                                             *Existing->GetScriptPath(), *Class->GetScriptPath()));
      }
      R.ClassesByPath.Add(Class->GetScriptPath(), Class);
      Named.push_back(Class);
    } else if (auto* Struct = dynamic_cast<UScriptStruct*>(Type)) {
      R.StructsByPath.Add(Struct->GetScriptPath(), Struct);
    } else if (auto* Enum = dynamic_cast<UEnum*>(Type)) {
      R.EnumsByPath.Add(Enum->GetScriptPath(), Enum);
    }
  }
  R.Unpublished.clear();
  // Released by hand because RecordErrors takes the same lock and would block on it.
  Guard.unlock();
  RecordErrors(Duplicates);
}

UScriptStruct* AllocateNativeStruct(const char* CppName, const char* ModuleName, UScriptStruct* Super,
                                    const FCppStructOps& Ops) {
  UScriptStruct* Struct = ConstructTypeObject<UScriptStruct>(StripTypePrefix(CppName, false), &UScriptStruct::StaticClass);
  Struct->SetModuleName(FName(ModuleName));
  Struct->SetCppName(CppName);
  Struct->SetSuperStruct(Super);
  // Brings the size and alignment along, so no separate call sets them as it does for classes.
  Struct->SetCppStructOps(Ops);
  Struct->AddToRoot();
  FTypeRegistry& R = FTypeRegistry::Get();
  std::unique_lock Guard(R.Lock);
  R.Structs.push_back(Struct);
  R.Unpublished.push_back(Struct);
  return Struct;
}

void FinishNativeStruct(UScriptStruct* Struct) { RecordErrors(ValidateRegisteredType(Struct)); }

UEnum* AllocateNativeEnum(const char* CppName, const char* ModuleName) {
  // Keeps the leading "E", so entry names read "EColor::Red" rather than "Color::Red".
  UEnum* Enum = ConstructTypeObject<UEnum>(StripTypePrefix(CppName, true), &UEnum::StaticClass);
  Enum->SetModuleName(FName(ModuleName));
  Enum->AddToRoot();
  FTypeRegistry& R = FTypeRegistry::Get();
  std::unique_lock Guard(R.Lock);
  R.Enums.push_back(Enum);
  R.Unpublished.push_back(Enum);
  return Enum;
}

}  // namespace QD::Private

namespace QD::Reflection {
UFunction* CreateFunction(UStruct* Owner, const char* Name, EFunctionFlags Flags) {
  UFunction* Function = QD::Private::ConstructTypeObject<UFunction>(FString(Name), &UFunction::StaticClass);
  Function->FunctionFlags = Flags;
  FObjectInternals::SetOuter(Function, Owner);
  Function->AddToRoot();
  // Only a class keeps a function table. With any other owner, the function is reachable just
  // through the returned pointer.
  if (UClass* Class = dynamic_cast<UClass*>(Owner)) Class->AddFunction(Function);
  return Function;
}

void FinishFunction(UFunction* Function, int32 Size, int32 Align) { Function->SetSizeAndAlignment(Size, Align); }

void ResolveRepNotifies(UStruct* Owner, const TArray<FPendingRepNotify>& Pending) {
  const UClass* Class = dynamic_cast<const UClass*>(Owner);
  for (const FPendingRepNotify& Entry : Pending) {
    // Unmatched handlers keep no name; the class's check reports them.
    for (const UClass* C = Class; C && Entry.Property->RepNotifyFunc.IsNone(); C = C->GetSuperClass()) {
      for (const auto& [Name, Function] : C->GetOwnFunctions()) {
        if (Function->HasNativeKey(Entry.Key, Entry.KeySize)) {
          Entry.Property->RepNotifyFunc = Name;
          break;
        }
      }
    }
  }
}
}  // namespace QD::Reflection
