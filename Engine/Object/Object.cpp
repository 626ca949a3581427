/*
 * Carries objects from construction to the garbage list and gives them names, paths, config values
 * and calls by name. A creator pushes the construction parameters, the UObject constructor reads
 * them from the top of the stack, and the creator pops them and enters the object in the name
 * hash. That hash, keyed by outer and name, serves the find functions and the check for taken
 * names; Rename moves an object within it and MarkAsGarbage takes the object out. An object built
 * before its class is known waits in a deferred map until something asks for the class or resolves
 * them all.
 */
#include "Object/Object.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "Core/Config.h"
#include "Core/Console.h"
#include "Object/Class.h"
#include "Object/ObjectInternals.h"
#include "Object/PropertyConfig.h"
#include "Object/Reflection.h"
#include "Object/ValueBuffer.h"
#include "Object/UObjectGlobals.h"

DEFINE_LOG_CATEGORY_STATIC(LogObj, Log, All)

namespace {
// A stack, because a constructor may create subobjects: each nested construction pushes its own
// entry and pops it before the outer constructor goes on. Being per thread, it never hands one
// thread's parameters to an object built on another.
thread_local TArray<FObjectConstructParams> GConstructStack;

// Objects constructed without a class, each with the function that will supply it. An entry leaves
// the map when its class is resolved or its object is destroyed.
std::unordered_map<const UObject*, UClass* (*)()>& DeferredClasses() {
  static std::unordered_map<const UObject*, UClass* (*)()> Map;
  return Map;
}

}  // namespace

// Filled by MarkAsGarbage and emptied by the purge. Each object must be listed once, since every
// entry leads to a delete.
TArray<UObject*>& FObjectInternals::PendingGarbage() {
  static TArray<UObject*> List;
  return List;
}

void FObjectInternals::PushConstruct(const FObjectConstructParams& Params) { GConstructStack.push_back(Params); }
void FObjectInternals::PopConstruct() { GConstructStack.pop_back(); }

void FObjectInternals::HashObject(UObject* Object) { FUObjectArray::Get().HashName(Object); }
void FObjectInternals::UnhashObject(UObject* Object) { FUObjectArray::Get().UnhashName(Object); }
UObject* FObjectInternals::FindInHash(const UObject* Outer, FName Name) { return FUObjectArray::Get().FindByName(Outer, Name); }

void FObjectInternals::ResolveDeferredClasses() {
  auto& Map = DeferredClasses();
  if (Map.empty()) return;
  // The map is copied and cleared before any function is called, as such a function may construct
  // objects that add entries or may lead back here. Entries added meanwhile wait for the next
  // call.
  auto Copy = Map;
  Map.clear();
  for (auto& [Object, Fn] : Copy) SetClass(const_cast<UObject*>(Object), Fn());
}

// ---- UObject -------------------------------------------------------------------------------

UObject::UObject() {
  // With an empty stack the members keep their initial values. The reference to the top entry is
  // finished with before any derived constructor body runs, so a nested push cannot invalidate it.
  if (!GConstructStack.empty()) {
    const FObjectConstructParams& P = GConstructStack.back();
    ClassPrivate = P.Class;
    NamePrivate = P.Name;
    OuterPrivate = P.Outer;
    ObjectFlags = P.Flags;
    if (!P.Class && P.DeferredClass) DeferredClasses()[this] = P.DeferredClass;
  }
  FUObjectArray& Array = FUObjectArray::Get();
  InternalIndex = Array.AllocateIndex(this);
  Array.IndexOuter(this, OuterPrivate);
  // An object whose class is deferred is left out of the class index here, which is why
  // ForEachObjectOfClass resolves deferred classes before it reads that index.
  if (ClassPrivate) Array.IndexClass(this, ClassPrivate);
}

UObject::UObject(FBootstrapTag) : UObject() {}

UObject::~UObject() {
  // An entry left behind would make a later resolve write a class into freed memory.
  DeferredClasses().erase(this);
  FObjectInternals::UnhashObject(this);
  FUObjectArray::Get().FreeIndex(InternalIndex);
}

UClass* UObject::GetClassSlow() const {
  auto& Map = DeferredClasses();
  auto It = Map.find(this);
  if (It == Map.end()) return nullptr;
  auto Fn = It->second;
  // Removed before the function runs: the function may change the map, and a nested request for
  // this same object's class then gets null instead of recursing without end.
  Map.erase(It);
  FObjectInternals::SetClass(const_cast<UObject*>(this), Fn());
  return ClassPrivate;
}

namespace {
// Decides where a path switches to ':'. True for an object directly inside a package, and for a
// type without an outer.
bool IsTopLevel(const UObject* Object) {
  const UObject* Outer = Object->GetOuter();
  if (!Outer) return Object->IsA(UField::StaticClass());  // types live in their script package
  return Outer->IsA(UPackage::StaticClass());
}
}  // namespace

// Builds the path from the outermost object inwards. With a package /Game/Map holding Level, which
// holds Actor, which holds Comp, the result is "/Game/Map.Level:Actor.Comp": ':' stands once,
// after the top-level object, and '.' everywhere else. With StopOuter set to Level the same object
// gives "Actor.Comp".
FString UObject::GetPathName(const UObject* StopOuter) const {
  if (this == StopOuter) return FString("None");
  if (!OuterPrivate) {
    if (const UField* Field = dynamic_cast<const UField*>(this)) {
      if (!Field->GetModuleName().IsNone()) return Field->GetScriptPath();
    }
    return GetName();
  }
  if (OuterPrivate == StopOuter) return GetName();
  FString Result = OuterPrivate->GetPathName(StopOuter);
  const bool bSubobject = !OuterPrivate->IsA(UPackage::StaticClass()) && IsTopLevel(OuterPrivate);
  Result += bSubobject ? ':' : '.';
  Result += GetName();
  return Result;
}

FString UObject::GetFullName() const {
  UClass* Class = GetClass();
  return (Class ? Class->GetName() : FString("None")) + " " + GetPathName();
}

UObject* UObject::GetOutermost() const {
  const UObject* Top = this;
  while (Top->OuterPrivate) Top = Top->OuterPrivate;
  return const_cast<UObject*>(Top);
}

// Null when the outermost object is not a package, as with a type that has no outer.
UPackage* UObject::GetPackage() const { return Cast<UPackage>(GetOutermost()); }

// The search starts at the outer, so an object that is itself of the target class is not returned.
UObject* UObject::GetTypedOuter(const UClass* Target) const {
  for (UObject* O = OuterPrivate; O; O = O->OuterPrivate) {
    if (O->IsA(Target)) return O;
  }
  return nullptr;
}

// Strict containment at any depth: an object is not in itself.
bool UObject::IsIn(const UObject* SomeOuter) const {
  for (UObject* O = OuterPrivate; O; O = O->OuterPrivate) {
    if (O == SomeOuter) return true;
  }
  return false;
}

// A null NewOuter keeps the present outer, and a null NewName picks a free name in the target
// outer. A clash returns false before anything has changed, while renaming an object to the name
// it already has succeeds.
bool UObject::Rename(const char* NewName, UObject* NewOuter) {
  UObject* TargetOuter = NewOuter ? NewOuter : OuterPrivate;
  const FName Target = NewName ? FName(NewName) : MakeUniqueObjectName(TargetOuter, GetClass());
  UObject* Existing = FObjectInternals::FindInHash(TargetOuter, Target);
  if (Existing && Existing != this) return false;
  // Must come before the name and outer change: UnhashObject is given just the object, so the
  // entry has to be found under the old values.
  FObjectInternals::UnhashObject(this);
  NamePrivate = Target;
  FObjectInternals::SetOuter(this, TargetOuter);
  // A garbage object has given up its name, so it is moved but not entered in the hash again.
  if (!IsGarbage()) FObjectInternals::HashObject(this);
  return true;
}

bool UObject::IsA(const UClass* SomeBase) const {
  if (!SomeBase) return false;
  const UClass* Class = GetClass();
  return Class && Class->IsChildOf(SomeBase);
}

// The archetype is the class's default object; the default object itself has none.
UObject* UObject::GetArchetype() const {
  UClass* Class = GetClass();
  if (!Class || HasAnyFlags(RF_ClassDefaultObject)) return nullptr;
  return Class->GetDefaultObject();
}

// An asset sits directly in a package: a public object deeper inside another object does not
// qualify.
bool UObject::IsAsset() const {
  return HasAnyFlags(RF_Public) && !HasAnyFlags(RF_Transient | RF_ClassDefaultObject) && OuterPrivate &&
         OuterPrivate->IsA(UPackage::StaticClass()) && !IsGarbage();
}

// True when at least one of the given bits is set. These flags live in the object array's item,
// not in the object.
bool UObject::HasAnyInternalFlags(EInternalObjectFlags Flags) const {
  const FUObjectItem* Item = FUObjectArray::Get().IndexToItem(InternalIndex);
  return Item && (Item->Flags & static_cast<uint32>(Flags)) != 0;
}

void UObject::AddToRoot() {
  if (FUObjectItem* Item = FUObjectArray::Get().IndexToItem(InternalIndex)) {
    Item->Flags |= static_cast<uint32>(EInternalObjectFlags::RootSet);
  }
}

void UObject::RemoveFromRoot() {
  if (FUObjectItem* Item = FUObjectArray::Get().IndexToItem(InternalIndex)) {
    Item->Flags &= ~static_cast<uint32>(EInternalObjectFlags::RootSet);
  }
}

bool UObject::IsRooted() const { return HasAnyInternalFlags(EInternalObjectFlags::RootSet); }

void UObject::MarkAsGarbage() {
  // Keeps an object from entering the pending list a second time, which would have it destroyed
  // twice.
  if (IsGarbage()) return;
  ObjectFlags |= RF_MirroredGarbage;
  if (FUObjectItem* Item = FUObjectArray::Get().IndexToItem(InternalIndex)) {
    Item->Flags |= static_cast<uint32>(EInternalObjectFlags::Garbage);
  }
  // The name is free at once, so a replacement can take it in the same frame.
  FObjectInternals::UnhashObject(this);
  FObjectInternals::PendingGarbage().push_back(this);
}


// Reads its own index first, so the memory must still be readable. It then confirms that the array
// slot still belongs to this object.
bool UObject::IsValidLowLevel() const {
  const FUObjectItem* Item = FUObjectArray::Get().IndexToItem(InternalIndex);
  return Item && Item->Object == this;
}

UWorld* UObject::GetWorld() const {
  if (HasAnyFlags(RF_ClassDefaultObject)) return nullptr;
  return OuterPrivate ? OuterPrivate->GetWorld() : nullptr;
}

bool UObject::IsNameStableForNetworking() const { return HasAnyFlags(RF_WasLoaded | RF_DefaultSubObject) || IsTemplate(); }
bool UObject::IsFullNameStableForNetworking() const {
  if (OuterPrivate && !OuterPrivate->IsNameStableForNetworking()) return false;
  return IsNameStableForNetworking();
}

UFunction* UObject::FindFunction(FName Name) const {
  UClass* Class = GetClass();
  return Class ? Class->FindFunctionByName(Name, true) : nullptr;
}

UFunction* UObject::FindFunctionChecked(FName Name) const {
  UFunction* F = FindFunction(Name);
  if (!F) UE_LOG(LogObj, Fatal, "Failed to find function %s in %s", *Name.ToString(), *GetFullName());
  return F;
}

void UObject::ProcessEvent(UFunction* Function, void* Parms) {
  // A call on a garbage object, or with a null function, is dropped silently and Parms is left as
  // it was.
  if (Function && !IsGarbage()) Function->Invoke(this, Parms);
}

// Runs a function from a text line: the first word is the name and the rest are arguments, matched
// to the parameters in order. False means that no permitted function was found or that an argument
// did not parse, and in both cases nothing has been called.
bool UObject::CallFunctionByNameWithArguments(const char* Command, FOutputDevice& Output, UObject* Executor,
                                               bool bForceCallWithNonExec) {
  (void)Executor;
  const FString Line = FString(Command ? Command : "").TrimStart();
  // The cast is needed because isspace is undefined for negative char values, which bytes above
  // 127 can be.
  int32 NameEnd = 0;
  while (NameEnd < Line.Len() && !std::isspace(static_cast<unsigned char>(Line[NameEnd]))) ++NameEnd;
  if (NameEnd == 0) return false;
  UFunction* Function = FindFunction(FName(Line.Left(NameEnd)));
  if (!Function || (!bForceCallWithNonExec && !Function->HasAnyFunctionFlags(FUNC_Exec))) return false;
  const FString Rest = Line.Mid(NameEnd).TrimStartAndEnd();
  const TArray<FString> Args = ParseConsoleCommandArguments(Rest);
  TArray<FProperty*> Parms;
  for (FProperty* P : Function->GetOwnProperties()) {
    if (P->HasAnyPropertyFlags(CPF_Parm) && !P->HasAnyPropertyFlags(CPF_ReturnParm)) Parms.push_back(P);
  }
  // One block laid out as the function's parameters. Parameters without a matching argument keep
  // the values the buffer starts with.
  FValueBuffer Block(Function);
  // Where each argument starts in Rest, so that a last string parameter can take the rest.
  int32 Cursor = 0;
  for (int32 Index = 0; Index < Num(Parms) && Index < Num(Args); ++Index) {
    FProperty* P = Parms[Index];
    void* Value = P->ContainerPtrToValuePtr<void>(Block.Get());
    // Searching from Cursor tells repeated arguments apart: in "5 5" the first is found at 0 and
    // moves Cursor to 1, so the second is found at 2. An argument that is not found leaves Cursor
    // where it was.
    const int32 Start = Rest.Find(Args[Index], ESearchCase::CaseSensitive, ESearchDir::FromStart, Cursor);
    Cursor = Start >= 0 ? Start + Args[Index].Len() : Cursor;
    if (P->IsA<FStrProperty>()) {
      // For an integer and a string parameter, "3 hello big world" gives the string "hello big
      // world" and not just its first word.
      FString Text = (Index == Num(Parms) - 1 && Start >= 0) ? Rest.Mid(Start) : Args[Index];
      if (Text.Len() >= 2 && Text.front() == '"' && Text.back() == '"') {
        // A quoted argument: backslash escapes of quotes and backslashes are undone.
        FString Unquoted;
        for (int32 C = 1; C < Text.Len() - 1; ++C) {
          // The bound keeps a backslash just before the closing quote from reaching it. For "a\"b"
          // in quotes as typed, the backslash is skipped, the quote after it is kept, and the
          // result is a"b.
          if (Text[C] == '\\' && C + 1 < Text.Len() - 1 && (Text[C + 1] == '"' || Text[C + 1] == '\\')) ++C;
          Unquoted.push_back(Text[C]);
        }
        Text = Unquoted;
      }
      *static_cast<FString*>(Value) = Text;
    } else if (!P->ImportText(*Args[Index], Value)) {
      ConsoleOutputLine(Output, FString::Printf("Bad argument %s for %s", *P->GetName(), *Function->GetName()));
      return false;
    }
  }
  ProcessEvent(Function, Block.Get());
  return true;
}

// Transient, default-object and archetype flags carry over from the owner. Inside a class default
// object the subobject becomes an archetype but not a default object itself: RF_ClassDefaultObject
// is copied, adds RF_ArchetypeObject, and is then masked out.
UObject* UObject::CreateDefaultSubobject(FName Name, UClass* Class, bool bTransient) {
  EObjectFlags Flags = RF_DefaultSubObject | (ObjectFlags & (RF_Transient | RF_ClassDefaultObject | RF_ArchetypeObject));
  if (bTransient) Flags |= RF_Transient;
  if (ObjectFlags & (RF_ClassDefaultObject | RF_ArchetypeObject)) Flags |= RF_ArchetypeObject;
  FStaticConstructObjectParameters Params;
  Params.Class = Class;
  Params.Outer = this;
  Params.Name = Name;
  Params.SetFlags = Flags & ~RF_ClassDefaultObject;
  // The collector looks for default subobjects only on objects with this flag. Without it, a
  // subobject that no strong property refers to would be collected under a live owner.
  if (FUObjectItem* Item = FUObjectArray::Get().IndexToItem(InternalIndex)) Item->SetHasDefaultSubobjects();
  return StaticConstructObject_Internal(Params);
}

// Looks at direct inner objects alone; subobjects of subobjects are not listed.
void UObject::GetDefaultSubobjects(TArray<UObject*>& Out) const {
  Out.clear();
  TArray<UObject*> Inner;
  GetObjectsWithOuter(this, Inner, false);
  for (UObject* O : Inner) {
    if (O->HasAnyFlags(RF_DefaultSubObject)) Out.push_back(O);
  }
}

FString UObject::GetDefaultConfigFilename() const {
  UClass* Class = GetClass();
  if (!Class || Class->GetConfigName().IsNone()) return FString();
  // A config name of Game gives "DefaultGame.ini".
  return FString("Default") + Class->GetConfigName().ToString() + ".ini";
}

namespace {
FString ConfigSectionOf(const UClass* Class) { return Class->GetPathName(); }
}  // namespace

// A null ConfigClass means the object's own class. A given one must be that class or one of its
// bases, since its properties are written straight into this object's memory.
void UObject::LoadConfig(const UClass* ConfigClass, const char* Filename) {
  const UClass* Class = ConfigClass ? ConfigClass : GetClass();
  if (!Class || Class->GetConfigName().IsNone()) return;
  const FString ConfigName = Filename ? FString(Filename) : Class->GetConfigName().ToString();
  // Every level's section is read, base first, so a derived class's section overrides.
  TArray<const UClass*> Chain;
  for (const UClass* C = Class; C; C = C->GetSuperClass()) Chain.insert(Chain.begin(), C);
  // All properties are tried against every level's section, so a derived section can also set an
  // inherited property: with 1 in the base section and 2 in the derived one, the value ends as 2.
  const TArray<FProperty*> Properties = Class->GetAllProperties();
  for (const UClass* Level : Chain) {
    if (Level->GetConfigName().IsNone()) continue;
    const FString Section = ConfigSectionOf(Level);
    if (!GConfig->DoesSectionExist(*Section, ConfigName)) continue;
    for (FProperty* Property : Properties) {
      if (!Property->HasAnyPropertyFlags(CPF_Config)) continue;
      LoadConfigProperty(Property, Property->ContainerPtrToValuePtr<void>(this), Section, ConfigName);
    }
  }
}

void UObject::SaveConfig() {
  UClass* Class = GetClass();
  if (!Class || Class->GetConfigName().IsNone()) return;
  const FString ConfigName = Class->GetConfigName().ToString();
  const FString Section = ConfigSectionOf(Class);
  {
    // Inherited config properties are written to this class's own section too. LoadConfig reads
    // that section last, so the saved values win over those of the base sections.
    for (FProperty* Property : Class->GetAllProperties()) {
      if (!Property->HasAnyPropertyFlags(CPF_Config)) continue;
      SaveConfigProperty(Property, Property->ContainerPtrToValuePtr<void>(this), Section, ConfigName);
    }
  }
  GConfig->Flush(ConfigName);
}

FString GetNameSafe(const UObject* Object) { return Object ? Object->GetName() : FString("None"); }
FString GetPathNameSafe(const UObject* Object) { return Object ? Object->GetPathName() : FString("None"); }

// ---- Creation -------------------------------------------------------------------------------

FName MakeUniqueObjectName(UObject* Outer, const UClass* Class, FName BaseName) {
  // A number on BaseName is dropped, so a base of Foo_3 counts on from Foo. Without a base the
  // class name is used.
  FName Base = BaseName.IsNone() ? (Class ? Class->GetFName() : FName("Object")) : FName(BaseName, 0);
  static std::unordered_map<uint32, int32> Counters;
  // One counter per base name, shared by all outers and never turned back, so a name that has been
  // freed is not handed out again soon. The loop skips candidates already taken in this outer.
  int32& Counter = Counters[Base.GetComparisonIndex()];
  while (true) {
    FName Candidate(Base, ++Counter);  // suffix "_<Counter-1>"
    if (!FObjectInternals::FindInHash(Outer, Candidate)) return Candidate;
  }
}

namespace {
// Copies reflected properties alone, supers included. Source and Dest must both be instances of
// Struct or of something derived from it, because the same offsets are used on both sides.
void CopyPropertyValues(const UStruct* Struct, const void* Source, void* Dest) {
  for (const UStruct* Level = Struct; Level; Level = Level->GetSuperStruct()) {
    for (FProperty* P : Level->GetOwnProperties()) {
      P->CopyCompleteValue_InContainer(Dest, Source);
    }
  }
}
}  // namespace

// Returns null, without constructing anything, for a missing class, a class that cannot be
// instantiated or a name already taken in the outer. A null outer means the transient package and
// a none name gets a generated one. Values are layered in order: the constructor, then authored
// defaults, then the template, so each overrides the one before.
UObject* StaticConstructObject_Internal(const FStaticConstructObjectParameters& Params) {
  FObjectInternals::ResolveDeferredClasses();
  UClass* Class = Params.Class;
  if (!Class) return nullptr;
  if (!Class->CanBeInstantiated()) {
    UE_LOG(LogObj, Error, "NewObject: class %s is abstract or has no constructor", *Class->GetName());
    return nullptr;
  }
  UObject* Outer = Params.Outer ? Params.Outer : GetTransientPackage();
  FName Name = Params.Name;
  if (Name.IsNone()) {
    Name = MakeUniqueObjectName(Outer, Class);
  } else if (UObject* Existing = FObjectInternals::FindInHash(Outer, Name)) {
    UE_LOG(LogObj, Error, "NewObject: an object named %s already exists in %s", *Name.ToString(),
           *Outer->GetPathName());
    (void)Existing;
    return nullptr;
  }
  FObjectConstructParams P;
  P.Class = Class;
  P.Name = Name;
  P.Outer = Outer;
  P.Flags = Params.SetFlags;
  // The base constructor reads class, name, outer and flags from this entry, so it must be in
  // place before the constructor runs and gone right after it.
  FObjectInternals::PushConstruct(P);
  UObject* Object = Class->ClassConstructor();
  FObjectInternals::PopConstruct();
  // Classes registered for script stand in with the native constructor of a C++ subclass:
  // the object gets the requested class even when the constructor belongs to a base.
  FObjectInternals::SetClass(Object, Class);
  // Entered in the hash after construction, so a search by name does not find the object while its
  // own constructor is running.
  FObjectInternals::HashObject(Object);
  if (Class->HasAuthoredDefaults()) {
    FString Error;
    // Defaults that do not fit give a warning, and the object is still created.
    if (!Class->ApplyAuthoredDefaults(Object, Error)) {
      UE_LOG(LogObj, Warning, "NewObject: the defaults of %s do not fit: %s", *Class->GetPathName(), *Error);
    }
  }
  // The template's class must be the new object's class or a base of it. Copying by the template's
  // class then touches just the properties both have.
  if (Params.Template && Params.Template->GetClass() && Class->IsChildOf(Params.Template->GetClass())) {
    CopyPropertyValues(Params.Template->GetClass(), Params.Template, Object);
  }
  // Runs once all values are in place, and before listeners are told of the new object.
  Object->PostInitProperties();
  FUObjectArray::Get().NotifyCreated(Object, Object->GetInternalIndex());
  return Object;
}

// A null Outer puts the duplicate in the transient package and not beside its source; a none Name
// generates one.
UObject* StaticDuplicateObject(const UObject* Source, UObject* Outer, FName Name) {
  if (!Source) return nullptr;
  FStaticConstructObjectParameters Params;
  Params.Class = Source->GetClass();
  Params.Outer = Outer;
  Params.Name = Name;
  // A copied default-object flag would make the duplicate a root for good, and a copied garbage
  // flag would make it look dead without being on the pending list.
  Params.SetFlags = Source->GetFlags() & ~(RF_ClassDefaultObject | RF_MirroredGarbage | RF_DefaultSubObject);
  Params.Template = const_cast<UObject*>(Source);
  return StaticConstructObject_Internal(Params);
}

// Climbs from the source's class to the nearest class that the destination also derives from. If
// the source is C, derived from B, and the destination is D, also derived from B, then B's
// properties and those of its bases are copied.
void CopyPropertiesForUnrelatedObjects(const UObject* Source, UObject* Dest) {
  if (!Source || !Dest) return;
  const UClass* Common = Source->GetClass();
  while (Common && !Dest->GetClass()->IsChildOf(Common)) Common = Common->GetSuperClass();
  if (Common) CopyPropertyValues(Common, Source, Dest);
}

// ---- Finding --------------------------------------------------------------------------------

UObject* StaticFindObjectFast(const UClass* Class, const UObject* Outer, FName Name, bool bExactClass) {
  UObject* Found = FObjectInternals::FindInHash(Outer, Name);
  if (!Found || Found->IsGarbage()) return nullptr;
  if (Class) {
    // An exact search refuses derived classes; otherwise any object of the class or of a derived
    // one is accepted.
    if (bExactClass ? Found->GetClass() != Class : !Found->IsA(Class)) return nullptr;
  }
  return Found;
}

UObject* StaticFindObject(const UClass* Class, const UObject* Outer, const FString& NameOrPath, bool bExactClass) {
  if (NameOrPath.empty() || NameOrPath == "None") return nullptr;
  // With an outer the whole string is taken as one name and is not split at dots or colons.
  if (Outer) return StaticFindObjectFast(Class, Outer, FName(NameOrPath), bExactClass);
  // A full path: "/Package/Name.Object:Sub.Sub".
  if (NameOrPath.StartsWith("/Script/")) {
    // A path that names a type ends the search here, with null if the type is not of the wanted
    // class. A path that matches no type goes on to the walk below.
    if (UClass* C = FindClassByPath(NameOrPath)) return (!Class || C->IsA(Class)) ? C : nullptr;
    if (UScriptStruct* S = FindStructByPath(NameOrPath)) return (!Class || S->IsA(Class)) ? S : nullptr;
    if (UEnum* E = FindEnumByPath(NameOrPath)) return (!Class || E->IsA(Class)) ? E : nullptr;
  }
  // For "/Game/Map.Level:Actor" the first separator is at 9, so the package is "/Game/Map". The
  // loop then looks up "Level" (from 10 up to the ':' at 15) and "Actor", each inside the object
  // found before. '.' and ':' are treated alike, and a path without a separator yields the package
  // itself.
  const std::size_t Dot = NameOrPath.find_first_of(".:");
  const FString PackageName = Dot == std::string::npos ? NameOrPath : FString(NameOrPath.substr(0, Dot));
  UObject* Current = FObjectInternals::FindInHash(nullptr, FName(PackageName));
  if (!Current || Current->IsGarbage()) return nullptr;
  std::size_t Pos = Dot;
  while (Pos != std::string::npos) {
    const std::size_t Next = NameOrPath.find_first_of(".:", Pos + 1);
    const FString Part = NameOrPath.substr(Pos + 1, Next == std::string::npos ? std::string::npos : Next - Pos - 1);
    Current = FObjectInternals::FindInHash(Current, FName(Part));
    if (!Current || Current->IsGarbage()) return nullptr;
    Pos = Next;
  }
  if (Class && (bExactClass ? Current->GetClass() != Class : !Current->IsA(Class))) return nullptr;
  return Current;
}

namespace {
bool ByInternalIndex(const UObject* A, const UObject* B) { return A->GetInternalIndex() < B->GetInternalIndex(); }

void AppendObjectsWithOuter(const FUObjectArray& Array, const UObject* Outer, TArray<UObject*>& Out, bool bNested) {
  Array.ForEachObjectWithOuter(Outer, [&](UObject* O) {
    if (!O->IsGarbage()) Out.push_back(O);
    // Also descends into garbage objects, so a live object inside one is still listed.
    if (bNested) AppendObjectsWithOuter(Array, O, Out, true);
  });
}
}  // namespace

void GetObjectsWithOuter(const UObject* Outer, TArray<UObject*>& Out, bool bIncludeNested) {
  if (!Outer) return;
  const std::size_t First = Out.size();
  AppendObjectsWithOuter(FUObjectArray::Get(), Outer, Out, bIncludeNested);
  // Out may already hold entries, so just the part appended here is sorted. Ordering by internal
  // index makes the result independent of how the outer index stores its objects.
  std::sort(Out.begin() + static_cast<std::ptrdiff_t>(First), Out.end(), ByInternalIndex);
}

UPackage* CreatePackage(const FString& LongName) {
  if (UPackage* Existing = FindPackage(LongName)) return Existing;
  FStaticConstructObjectParameters Params;
  Params.Class = UPackage::StaticClass();
  Params.Name = FName(LongName);
  Params.SetFlags = RF_Public;
  // Packages are outermost: construct them without the transient package as outer.
  FObjectConstructParams P;
  P.Class = Params.Class;
  P.Name = Params.Name;
  P.Outer = nullptr;
  P.Flags = Params.SetFlags;
  // StaticConstructObject_Internal would replace the null outer with the transient package, and
  // that package is itself made here, so the steps are done by hand.
  FObjectInternals::PushConstruct(P);
  UObject* Object = Params.Class->ClassConstructor();
  FObjectInternals::PopConstruct();
  // Hashed under a null outer, which is where FindPackage and full-path searches look.
  FObjectInternals::HashObject(Object);
  Object->PostInitProperties();
  return static_cast<UPackage*>(Object);
}

UPackage* FindPackage(const FString& LongName) {
  UObject* O = FObjectInternals::FindInHash(nullptr, FName(LongName));
  return O && !O->IsGarbage() ? Cast<UPackage>(O) : nullptr;
}

UPackage* GetTransientPackage() {
  static UPackage* Transient = nullptr;
  if (!Transient) {
    Transient = CreatePackage("/Engine/Transient");
    // The static pointer is invisible to the collector, so the root flag is what keeps the package
    // from being collected and the pointer from dangling.
    Transient->AddToRoot();
    Transient->SetFlags(RF_Transient);
  }
  return Transient;
}

// Visits in order of internal index, across the class and its derived classes. The visitor may
// mark objects as garbage but must not purge them, since the snapshot holds plain pointers that
// are read again later.
void ForEachObjectOfClass(const UClass* Class, const std::function<void(UObject*)>& Visitor, bool bIncludeDerived,
                          bool bIncludeDefaults) {
  if (!Class) return;
  FObjectInternals::ResolveDeferredClasses();
  const FUObjectArray& Array = FUObjectArray::Get();
  // A snapshot: objects made by the visitor are not visited.
  TArray<UObject*> Objects;
  auto AddClass = [&](const UClass* C) {
    Array.ForEachObjectOfExactClass(C, [&](UObject* O) { Objects.push_back(O); });
  };
  AddClass(Class);
  if (bIncludeDerived) {
    TArray<UClass*> Derived;
    GetDerivedClasses(Class, Derived, true);
    for (const UClass* C : Derived) AddClass(C);
  }
  std::sort(Objects.begin(), Objects.end(), ByInternalIndex);
  for (UObject* O : Objects) {
    if (O->IsGarbage()) continue;  // also when the visitor marked it
    if (!bIncludeDefaults && O->HasAnyFlags(RF_ClassDefaultObject)) continue;
    Visitor(O);
  }
}
