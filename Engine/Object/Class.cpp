#include "Object/Class.h"

#include <cstddef>
#include <new>

#include <algorithm>
#include <cstring>

#include "Object/ObjectInternals.h"
#include "Object/Reflection.h"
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
struct FTypeRegistry {
  TArray<UClass*> Classes;
  TArray<UScriptStruct*> Structs;
  TArray<UEnum*> Enums;
  static FTypeRegistry& Get() {
    static FTypeRegistry R;
    return R;
  }
};

std::function<void(UObject*)>& DefaultObjectHook() {
  static std::function<void(UObject*)> Hook;
  return Hook;
}

// "UMyThing" -> "MyThing", "FVector" -> "Vector"; enums keep their "E".
FString StripTypePrefix(const char* CppName, bool bKeepPrefix) {
  FString Name(CppName);
  if (!bKeepPrefix && Name.size() > 1 && std::strchr("UAFIS", Name[0]) && Name[1] >= 'A' && Name[1] <= 'Z') {
    return Name.Mid(1);
  }
  return Name;
}
}  // namespace

void FObjectInternals::RegisterClass(UClass* Class) { FTypeRegistry::Get().Classes.push_back(Class); }

// ---- UField / UStruct -------------------------------------------------------------------------

UField::UField() = default;

FString UField::GetScriptPath() const { return FString("/Script/") + ModuleName.ToString() + "." + GetName(); }

UStruct::UStruct() = default;

UStruct::~UStruct() {
  for (FProperty* P : OwnProperties) delete P;
}

bool UStruct::IsChildOf(const UStruct* Other) const {
  if (!Other) return false;
  for (const UStruct* S = this; S; S = S->SuperStruct) {
    if (S == Other) return true;
  }
  return false;
}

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
  SetSizeAndAlignment(Ops.Size, Ops.Alignment);
}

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

void UScriptStruct::ClearScriptStruct(void* Dest) const {
  Ops.Destruct(Dest);
  std::memset(Dest, 0, static_cast<std::size_t>(Ops.Size));
  Ops.Construct(Dest);
}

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
  if (NativeThunk) NativeThunk(Context, Parms);
}

void UFunction::InitializeParms(void* Parms) const {
  for (FProperty* P : GetOwnProperties()) P->InitializeValue_InContainer(Parms);
}

void UFunction::DestroyParms(void* Parms) const {
  for (FProperty* P : GetOwnProperties()) P->DestroyValue_InContainer(Parms);
}

FFunctionParmsBlock::FFunctionParmsBlock(UFunction* InFunction) : Function(InFunction) {
  const std::size_t Size = static_cast<std::size_t>(Function->GetParmsSize() > 0 ? Function->GetParmsSize() : 1);
  Memory = ::operator new(Size, std::align_val_t(alignof(std::max_align_t)));
  Function->InitializeParms(Memory);
}

FFunctionParmsBlock::~FFunctionParmsBlock() {
  Function->DestroyParms(Memory);
  ::operator delete(Memory, std::align_val_t(alignof(std::max_align_t)));
}

// ---- UEnum ------------------------------------------------------------------------------------

UEnum::UEnum() = default;

void UEnum::AddEntry(const char* ShortName, int64 Value, const char* AuthoredName) {
  FEntry E;
  E.Name = FName(GetName() + "::" + ShortName);
  E.Value = Value;
  E.AuthoredName = AuthoredName ? FString(AuthoredName) : FString(ShortName);
  Entries.push_back(E);
}

int64 UEnum::GetValueByIndex(int32 Index) const {
  return IsValidIndex(Entries, Index) ? Entries[static_cast<std::size_t>(Index)].Value : INDEX_NONE;
}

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
  return Sep == INDEX_NONE ? Full : Full.Mid(Sep + 2);
}

FString UEnum::GetAuthoredNameStringByValue(int64 Value) const {
  const int32 I = GetIndexByValue(Value);
  return I == INDEX_NONE ? FString() : Entries[static_cast<std::size_t>(I)].AuthoredName;
}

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
  int64 Max = 0;
  for (const FEntry& E : Entries) Max = std::max(Max, E.Value);
  return Max;
}

// ---- UClass -----------------------------------------------------------------------------------

UClass::UClass() = default;

FString UClass::GetPrefixCPP() const {
  const FString Cpp = GetCppName();
  return Cpp.empty() ? FString("U") : Cpp.Left(1);
}

void UClass::SetDefaultObjectCreatedHook(std::function<void(UObject*)> Hook) { DefaultObjectHook() = std::move(Hook); }

UObject* UClass::GetDefaultObject(bool bCreateIfNeeded) const {
  if (ClassDefaultObject || !bCreateIfNeeded) return ClassDefaultObject;
  if (!ClassConstructor) return nullptr;  // abstract C++ types have no default object
  FObjectConstructParams P;
  P.Class = const_cast<UClass*>(this);
  P.Name = FName(FString("Default__") + GetName());
  P.Outer = CreatePackage(FString("/Script/") + GetModuleName().ToString());
  P.Flags = RF_Public | RF_ClassDefaultObject | RF_ArchetypeObject;
  FObjectInternals::PushConstruct(P);
  UObject* Object = ClassConstructor();
  FObjectInternals::PopConstruct();
  FObjectInternals::SetClass(Object, const_cast<UClass*>(this));
  ClassDefaultObject = Object;
  FObjectInternals::HashObject(Object);
  Object->LoadConfig();
  Object->PostInitProperties();
  if (DefaultObjectHook()) DefaultObjectHook()(Object);
  return Object;
}

void UClass::AddFunction(UFunction* Function) { FuncMap[Function->GetFName()] = Function; }

UFunction* UClass::FindFunctionByName(FName Name, bool bIncludeSuper) const {
  for (const UClass* C = this; C; C = bIncludeSuper ? C->GetSuperClass() : nullptr) {
    auto It = C->FuncMap.find(Name);
    if (It != C->FuncMap.end()) return It->second;
  }
  return nullptr;
}

bool UClass::ImplementsInterface(const UClass* SomeInterface) const {
  if (!SomeInterface) return false;
  for (const UClass* C = this; C; C = C->GetSuperClass()) {
    for (const FImplementedInterface& I : C->Interfaces) {
      if (I.Class && I.Class->IsChildOf(SomeInterface)) return true;
    }
  }
  return false;
}

const TArray<FProperty*>& UClass::GetReplicatedProperties() const {
  if (!bReplicatedPropertiesBuilt) {
    if (UClass* Super = GetSuperClass()) ReplicatedProperties = Super->GetReplicatedProperties();
    for (FProperty* P : GetOwnProperties()) {
      if (P->HasAnyPropertyFlags(CPF_Net)) {
        P->RepIndex = Num(ReplicatedProperties);
        ReplicatedProperties.push_back(P);
      }
    }
    bReplicatedPropertiesBuilt = true;
  }
  return ReplicatedProperties;
}

// ---- Registry ---------------------------------------------------------------------------------

const TArray<UClass*>& GetAllClasses() {
  FObjectInternals::ResolveDeferredClasses();
  return FTypeRegistry::Get().Classes;
}

void GetDerivedClasses(const UClass* Base, TArray<UClass*>& Out, bool bRecursive) {
  for (UClass* C : GetAllClasses()) {
    if (C == Base || C->IsGarbage()) continue;
    if (bRecursive ? C->IsChildOf(Base) : C->GetSuperClass() == Base) Out.push_back(C);
  }
}

UClass* FindClassByPath(const FString& PathName) {
  for (UClass* C : FTypeRegistry::Get().Classes) {
    if (!C->IsGarbage() && C->GetScriptPath().Equals(PathName, ESearchCase::IgnoreCase)) return C;
  }
  return nullptr;
}

UClass* FindClassByName(FName Name) {
  for (UClass* C : FTypeRegistry::Get().Classes) {
    if (!C->IsGarbage() && C->GetFName() == Name) return C;
  }
  return nullptr;
}

UScriptStruct* FindStructByPath(const FString& PathName) {
  for (UScriptStruct* S : FTypeRegistry::Get().Structs) {
    if (!S->IsGarbage() && S->GetScriptPath().Equals(PathName, ESearchCase::IgnoreCase)) return S;
  }
  return nullptr;
}

UEnum* FindEnumByPath(const FString& PathName) {
  for (UEnum* E : FTypeRegistry::Get().Enums) {
    if (!E->IsGarbage() && E->GetScriptPath().Equals(PathName, ESearchCase::IgnoreCase)) return E;
  }
  return nullptr;
}

// ---- Native registration ----------------------------------------------------------------------

namespace QD::Private {

namespace {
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
  Class->AddToRoot();
  FObjectInternals::RegisterClass(Class);
  return Class;
}

void FinishNativeClass(UClass* Class) {
  for (auto& [Name, Function] : Class->GetOwnFunctions()) {
    (void)Name;
    FObjectInternals::SetOuter(Function, Class);
  }
}

UScriptStruct* AllocateNativeStruct(const char* CppName, const char* ModuleName, UScriptStruct* Super,
                                    const FCppStructOps& Ops) {
  UScriptStruct* Struct = ConstructTypeObject<UScriptStruct>(StripTypePrefix(CppName, false), &UScriptStruct::StaticClass);
  Struct->SetModuleName(FName(ModuleName));
  Struct->SetCppName(CppName);
  Struct->SetSuperStruct(Super);
  Struct->SetCppStructOps(Ops);
  Struct->AddToRoot();
  FTypeRegistry::Get().Structs.push_back(Struct);
  return Struct;
}

void FinishNativeStruct(UScriptStruct* Struct) { (void)Struct; }

UEnum* AllocateNativeEnum(const char* CppName, const char* ModuleName) {
  UEnum* Enum = ConstructTypeObject<UEnum>(StripTypePrefix(CppName, true), &UEnum::StaticClass);
  Enum->SetModuleName(FName(ModuleName));
  Enum->AddToRoot();
  FTypeRegistry::Get().Enums.push_back(Enum);
  return Enum;
}

}  // namespace QD::Private

namespace QD::Reflection {
UFunction* CreateFunction(UStruct* Owner, const char* Name, EFunctionFlags Flags) {
  UFunction* Function = QD::Private::ConstructTypeObject<UFunction>(FString(Name), &UFunction::StaticClass);
  Function->FunctionFlags = Flags;
  FObjectInternals::SetOuter(Function, Owner);
  Function->AddToRoot();
  if (UClass* Class = dynamic_cast<UClass*>(Owner)) Class->AddFunction(Function);
  return Function;
}

void FinishFunction(UFunction* Function, int32 Size, int32 Align) { Function->SetSizeAndAlignment(Size, Align); }
}  // namespace QD::Reflection
