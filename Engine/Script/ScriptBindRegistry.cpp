/*
 * Keeps the tables that expose native code to scripts: binds, types, template instances, functions
 * and property adapters. CallBinds runs the pending binds, which fill the tables through the
 * register and bind methods; the find methods then read them, and Call runs a function that was
 * found. A type id is an index into Types, and TypesByName maps a name to that id, so entries are
 * appended and keep their place. The registry is one shared instance, while the active script
 * context is kept per thread.
 */
#include "Script/ScriptBindRegistry.h"

#include <algorithm>
#include <atomic>
#include <cctype>

#include "Object/Class.h"
#include "Object/Property.h"

namespace {
// Null outside Call. Being per thread, it lets a native function raise its exception on the call
// running on its own thread.
thread_local FScriptContext* GActiveContext = nullptr;
std::atomic<bool> GGeneratingPrecompiledData{false};

// "FGameplayMessageListenerHandle RegisterListener(FGameplayTag Channel, ...)" -> "RegisterListener".
FName NameFromDeclaration(const FString& Declaration) {
  const std::string& Text = Declaration;
  const std::size_t Paren = Text.find('(');
  // A declaration without a parenthesis has no name to extract.
  if (Paren == std::string::npos) return NAME_None;
  std::size_t End = Paren;
  while (End > 0 && Text[End - 1] == ' ') --End;
  // Walks back over letters, digits and underscores, so "int Num() const" gives "Num". If no such
  // character precedes the parenthesis, Begin equals End and the name is built from empty text.
  std::size_t Begin = End;
  while (Begin > 0 && (std::isalnum(static_cast<unsigned char>(Text[Begin - 1])) || Text[Begin - 1] == '_')) --Begin;
  return FName(FString(Text.substr(Begin, End - Begin)));
}

FString TemplateNameOf(const FString& Declaration) {
  const std::string& Text = Declaration;
  // Without a '<', find returns npos and substr keeps the whole text, so "TPersistentRef" and
  // "TPersistentRef<T>" both give "TPersistentRef".
  return FString(Text.substr(0, Text.find('<')));
}

// The comma after each id keeps different lists apart: {1, 23} gives "1,23," while {12, 3} gives
// "12,3,".
FString InstanceKey(const TArray<int32>& SubTypeIds) {
  FString Key;
  for (int32 Id : SubTypeIds) Key += FString::Printf("%d,", Id);
  return Key;
}
}  // namespace

// ---- Type usages ----------------------------------------------------------------------------

UStruct* FScriptTypeUsage::GetUnrealStruct() const {
  if (!Type) return nullptr;
  if (Type->Struct) return Type->Struct;
  if (Type->Class) return Type->Class;
  return nullptr;
}

// An unknown id gives a usage whose Type is null. The recursion ends because a template instance's
// subtypes must already be registered before the instance gets its own id.
FScriptTypeUsage FScriptTypeUsage::FromTypeId(int32 TypeId) {
  FScriptTypeUsage Usage;
  Usage.Type = FScriptBindRegistry::Get().GetType(TypeId);
  if (Usage.Type) {
    for (int32 Sub : Usage.Type->SubTypeIds) Usage.SubTypes.push_back(FromTypeId(Sub));
  }
  return Usage;
}

// ---- Context --------------------------------------------------------------------------------

FScriptContext* FScriptContext::GetActive() { return GActiveContext; }

// This records the exception but does not interrupt the native function, which runs on until it
// returns by itself.
void FScriptContext::SetException(const FString& Text) {
  // The first exception stops the script; later ones are not seen.
  if (bException) return;
  bException = true;
  Exception = Text;
}

// ---- Registry -------------------------------------------------------------------------------

FScriptBindRegistry& FScriptBindRegistry::Get() {
  static FScriptBindRegistry Registry;
  return Registry;
}

FScriptBindRegistry::FScriptBindRegistry() {
  struct FPrim {
    const char* Name;
    int32 Size;
  };
  // The order must match EPrimitiveTypeId, because AddType numbers types by position and the
  // constructor starts from an empty list: "void" gets 0, "int" 4 and "float64" 11. Inserting a
  // row in the middle would shift the ids that TypeIdOf returns as constants.
  static const FPrim Prims[] = {{"void", 0},   {"bool", 1},   {"int8", 1},   {"int16", 2},
                                {"int", 4},    {"int64", 8},  {"uint8", 1},  {"uint16", 2},
                                {"uint", 4},   {"uint64", 8}, {"float", 4},  {"float64", 8}};
  for (const FPrim& P : Prims) {
    FScriptTypeInfo Info;
    Info.Name = P.Name;
    Info.Kind = EScriptTypeKind::Primitive;
    Info.Size = P.Size;
    // "void" has size 0 but still gets alignment 1, so no primitive carries an alignment of zero.
    Info.Alignment = P.Size > 0 ? P.Size : 1;
    AddType(std::move(Info));
  }
}

int32 FScriptBindRegistry::AddType(FScriptTypeInfo Info) {
  Info.TypeId = Num(Types);
  // Saved before Info is moved from below.
  const int32 Id = Info.TypeId;
  TypesByName[Info.Name] = Id;
  // Each info has its own allocation, so pointers returned by GetType and FindType stay valid when
  // Types grows.
  Types.push_back(std::make_unique<FScriptTypeInfo>(std::move(Info)));
  return Id;
}

void FScriptBindRegistry::RegisterBind(FName Name, int32 Order, std::function<void()> Bind) {
  FBindEntry Entry;
  Entry.Info.Name = Name;
  Entry.Info.Order = Order;
  Entry.Info.Sequence = NextSequence++;
  Entry.Bind = std::move(Bind);
  BindList.push_back(std::move(Entry));
}

void FScriptBindRegistry::CallBinds() {
  // A bind that calls back into this method returns here at once, and the outer run carries on
  // with its list.
  if (bCallingBinds) return;
  // Brings queued FScriptBind declarations into BindList before the scan below, so that they take
  // part in this run.
  RunAllStartupRegistrations();
  bCallingBinds = true;
  TArray<int32> Pending;
  for (int32 I = 0; I < Num(BindList); ++I) {
    if (!BindList[I].Info.bHasRun) Pending.push_back(I);
  }
  // Pending is filled by rising index, so a stable sort leaves equal orders in registration order:
  // orders 100, 50, 100 at indexes 0, 1, 2 run as 1, 0, 2.
  std::stable_sort(Pending.begin(), Pending.end(),
                   [this](int32 A, int32 B) { return BindList[A].Info.Order < BindList[B].Info.Order; });
  for (int32 Index : Pending) {
    // Copied: a bind may register further binds and grow the list.
    std::function<void()> Bind = BindList[Index].Bind;
    // Marked and logged even when the callback is empty, so such an entry is not picked up by a
    // later run.
    BindList[Index].Info.bHasRun = true;
    RunOrder.push_back(BindList[Index].Info.Name);
    if (Bind) Bind();
  }
  bCallingBinds = false;
}

TArray<FScriptBindRegistry::FBindInfo> FScriptBindRegistry::GetBinds() const {
  // Emptying the start-up queue first makes the list include binds that were declared but had not
  // reached the registry.
  RunAllStartupRegistrations();
  TArray<FBindInfo> Out;
  for (const FBindEntry& Entry : BindList) Out.push_back(Entry.Info);
  return Out;
}

int32 FScriptBindRegistry::RegisterValueType(const FString& Name, int32 Size, int32 Alignment, UScriptStruct* Struct) {
  // A repeated name keeps its first size and alignment. Just a missing struct is filled in, so a
  // bind can name a type first and have its reflected struct attached later.
  if (auto It = TypesByName.find(Name); It != TypesByName.end()) {
    FScriptTypeInfo& Existing = *Types[It->second];
    if (Struct && !Existing.Struct) Existing.Struct = Struct;
    return It->second;
  }
  FScriptTypeInfo Info;
  Info.Name = Name;
  Info.Kind = EScriptTypeKind::Value;
  Info.Size = Size;
  Info.Alignment = Alignment;
  Info.Struct = Struct;
  return AddType(std::move(Info));
}

int32 FScriptBindRegistry::RegisterObjectType(UClass* Class) {
  if (!Class) return INDEX_NONE;
  const FString Name = Class->GetCppName().IsEmpty() ? Class->GetName() : Class->GetCppName();
  if (auto It = TypesByName.find(Name); It != TypesByName.end()) return It->second;
  FScriptTypeInfo Info;
  Info.Name = Name;
  Info.Kind = EScriptTypeKind::Object;
  // Scripts refer to an object through a pointer, so the size is a pointer's and not that of the
  // class.
  Info.Size = static_cast<int32>(sizeof(void*));
  Info.Alignment = static_cast<int32>(alignof(void*));
  Info.Class = Class;
  return AddType(std::move(Info));
}

int32 FScriptBindRegistry::RegisterEnumType(const FString& Name, UEnum* Enum, int32 Size) {
  if (auto It = TypesByName.find(Name); It != TypesByName.end()) return It->second;
  FScriptTypeInfo Info;
  Info.Name = Name;
  Info.Kind = EScriptTypeKind::Enum;
  Info.Size = Size;
  Info.Alignment = Size;
  (void)Enum;
  return AddType(std::move(Info));
}

int32 FScriptBindRegistry::RegisterTemplateType(const FString& Declaration, const FString& SubTypeDeclaration,
                                                int32 Size, int32 Alignment) {
  // Templates are stored under the bare name, so "TPersistentRef<class T>" is found as
  // "TPersistentRef". Registering that name again returns the first id and ignores the new
  // declaration, size and alignment.
  const FString Name = TemplateNameOf(Declaration);
  if (auto It = TypesByName.find(Name); It != TypesByName.end()) return It->second;
  FScriptTypeInfo Info;
  Info.Name = Name;
  Info.Kind = EScriptTypeKind::Template;
  Info.Size = Size;
  Info.Alignment = Alignment;
  const int32 Id = AddType(std::move(Info));
  FTemplateData& Data = Templates[Id];
  Data.Declaration = Declaration;
  Data.SubTypeDeclaration = SubTypeDeclaration;
  return Id;
}

const FScriptTypeInfo* FScriptBindRegistry::GetType(int32 TypeId) const {
  // An id outside the table gives null, which callers use as the test for a valid type.
  return IsValidIndex(Types, TypeId) ? Types[TypeId].get() : nullptr;
}

const FScriptTypeInfo* FScriptBindRegistry::FindType(const FString& Name) const {
  auto It = TypesByName.find(Name);
  return It == TypesByName.end() ? nullptr : Types[It->second].get();
}

FString FScriptBindRegistry::GetTemplateDeclaration(int32 TemplateTypeId) const {
  auto It = Templates.find(TemplateTypeId);
  return It == Templates.end() ? FString() : It->second.Declaration;
}

int32 FScriptBindRegistry::GetTypeIdOfStruct(UScriptStruct* Struct) {
  if (!Struct) return INDEX_NONE;
  // Searching by pointer first finds a struct that was registered under a script name different
  // from its own. If that fails, registration by name below may still attach the struct to an
  // entry that was bound without one.
  for (const auto& Type : Types) {
    if (Type->Struct == Struct) return Type->TypeId;
  }
  const FString Name = Struct->GetCppName().IsEmpty() ? Struct->GetName() : Struct->GetCppName();
  return RegisterValueType(Name, Struct->GetStructureSize(), Struct->GetCppStructOps().Alignment, Struct);
}

int32 FScriptBindRegistry::GetTypeIdOfClass(UClass* Class) { return RegisterObjectType(Class); }

FScriptBindRegistry::FInstantiateResult FScriptBindRegistry::InstantiateTemplate(const FString& TemplateName,
                                                                                const TArray<int32>& SubTypeIds) {
  FInstantiateResult Result;
  const FScriptTypeInfo* Template = FindType(TemplateName);
  if (!Template || Template->Kind != EScriptTypeKind::Template) {
    Result.Error = FString::Printf("Unknown template type '%s'", TemplateName.c_str());
    Errors.push_back(Result.Error);
    return Result;
  }
  // The entry exists already, because RegisterTemplateType is where types of the Template kind are
  // made and it fills Templates at the same time.
  FTemplateData& Data = Templates[Template->TypeId];
  const FString Key = InstanceKey(SubTypeIds);
  // A known subtype list returns its id without asking the callback again. Refusals are not
  // cached, so repeating a refused request runs the callback and logs its error once more.
  if (auto It = Data.Instances.find(Key); It != Data.Instances.end()) {
    Result.TypeId = It->second;
    return Result;
  }
  for (int32 Sub : SubTypeIds) {
    if (!GetType(Sub)) {
      Result.Error = "Invalid template subtype";
      Errors.push_back(Result.Error);
      return Result;
    }
  }
  // An instance is a Value type with the template's size and alignment, whatever its subtypes are;
  // TemplateTypeId is its link back. "TPersistentRef" with ids 4 and 1 would be named
  // "TPersistentRef<int,bool>".
  FScriptTypeInfo Candidate;
  FString Name = TemplateName + "<";
  for (int32 I = 0; I < Num(SubTypeIds); ++I) {
    if (I > 0) Name += ",";
    Name += GetType(SubTypeIds[I])->Name;
  }
  Name += ">";
  Candidate.Name = Name;
  Candidate.Kind = EScriptTypeKind::Value;
  Candidate.Size = Template->Size;
  Candidate.Alignment = Template->Alignment;
  Candidate.TemplateTypeId = Template->TypeId;
  Candidate.SubTypeIds = SubTypeIds;
  if (auto CbIt = TemplateCallbacks.find(TemplateName); CbIt != TemplateCallbacks.end() && CbIt->second) {
    FString Error;
    // The callback judges the candidate before AddType gives it an id, so a refusal leaves the
    // type table and the instance cache unchanged.
    if (!CbIt->second(Candidate, Error)) {
      Result.Error = Error;
      Errors.push_back(Error);
      return Result;
    }
  }
  Result.TypeId = AddType(std::move(Candidate));
  Templates[Template->TypeId].Instances[Key] = Result.TypeId;
  return Result;
}

// Appends without looking for an equal entry, so functions sharing a name become overloads in bind
// order.
void FScriptBindRegistry::BindMethod(const FString& TypeName, const FString& Declaration, FScriptNativeFunction Native) {
  auto F = std::make_unique<FScriptBoundFunction>();
  F->Owner = TypeName;
  F->Declaration = Declaration;
  F->Name = NameFromDeclaration(Declaration);
  F->Native = std::move(Native);
  Functions.push_back(std::move(F));
}

void FScriptBindRegistry::BindGlobalFunction(const FString& Namespace, const FString& Declaration,
                                             FScriptNativeFunction Native) {
  BindMethod(Namespace, Declaration, std::move(Native));
  // BindMethod has just appended the function, so back() is the one to mark; BindBehaviour relies
  // on the same order.
  Functions.back()->bGlobal = true;
}

void FScriptBindRegistry::BindBehaviour(const FString& TypeName, EScriptBehaviour Behaviour, const FString& Declaration,
                                        FScriptNativeFunction Native) {
  BindMethod(TypeName, Declaration, std::move(Native));
  Functions.back()->Behaviour = Behaviour;
}

void FScriptBindRegistry::BindTemplateCallback(const FString& TypeName, const FString& Declaration,
                                               FScriptTemplateCallback Callback) {
  const FString Name = TemplateNameOf(TypeName);
  // The callback is kept twice: here under the bare name, where InstantiateTemplate looks it up,
  // and below as a behaviour under the full TypeName, so that it can also be run through a call
  // frame.
  TemplateCallbacks[Name] = Callback;
  BindBehaviour(TypeName, EScriptBehaviour::TemplateCallback, Declaration, [Callback](FScriptGeneric& Gen) {
    const FScriptTypeInfo* Instance = Gen.GetObjectType();
    // Argument 1 is the address of the error text. When the frame has none, the text goes to Local
    // and is dropped; a missing instance type counts as a refusal.
    FString* Error = static_cast<FString*>(Gen.GetArgAddress(1));
    FString Local;
    const bool bOk = Instance && Callback(*Instance, Error ? *Error : Local);
    Gen.SetReturn<bool>(bOk);
  });
}

const FScriptBoundFunction* FScriptBindRegistry::FindMethod(const FString& TypeName, FName Name, int32 Index) const {
  for (const auto& F : Functions) {
    // Index-- stands last so that it counts down on full matches alone: with Index 1 the first
    // overload takes it to 0 and the second is returned. Namespace functions also have behaviour
    // None, so they can match here too.
    if (F->Owner == TypeName && F->Name == Name && F->Behaviour == EScriptBehaviour::None && Index-- == 0) return F.get();
  }
  return nullptr;
}

const FScriptBoundFunction* FScriptBindRegistry::FindMethodByDeclaration(const FString& TypeName,
                                                                         const FString& Declaration) const {
  for (const auto& F : Functions) {
    if (F->Owner == TypeName && F->Declaration == Declaration && F->Behaviour == EScriptBehaviour::None) return F.get();
  }
  return nullptr;
}

const FScriptBoundFunction* FScriptBindRegistry::FindGlobalFunction(const FString& Namespace, FName Name) const {
  for (const auto& F : Functions) {
    if (F->bGlobal && F->Owner == Namespace && F->Name == Name) return F.get();
  }
  return nullptr;
}

const FScriptBoundFunction* FScriptBindRegistry::FindBehaviour(const FString& TypeName, EScriptBehaviour Behaviour,
                                                               const FString& Declaration) const {
  for (const auto& F : Functions) {
    // An empty declaration accepts any, so the first behaviour of that kind bound to the type is
    // returned.
    if (F->Owner == TypeName && F->Behaviour == Behaviour && (Declaration.IsEmpty() || F->Declaration == Declaration)) {
      return F.get();
    }
  }
  return nullptr;
}

TArray<const FScriptBoundFunction*> FScriptBindRegistry::GetFunctions(const FString& Owner) const {
  TArray<const FScriptBoundFunction*> Out;
  for (const auto& F : Functions) {
    if (F->Owner == Owner) Out.push_back(F.get());
  }
  return Out;
}

FScriptCallResult FScriptBindRegistry::Call(const FScriptBoundFunction* Function, FScriptGeneric& Generic) const {
  FScriptCallResult Result;
  // bFound stays false for a null function or one with no native callback, which callers can tell
  // apart from a call that ran and raised an exception.
  if (!Function || !Function->Native) return Result;
  Result.bFound = true;
  FScriptContext Context;
  // Saving and restoring the previous context lets a native function use Call itself. An exception
  // raised in the inner call ends up in the inner result and does not mark the outer call.
  FScriptContext* Previous = GActiveContext;
  GActiveContext = &Context;
  Function->Native(Generic);
  GActiveContext = Previous;
  Result.bException = Context.bException;
  Result.Exception = Context.Exception;
  return Result;
}

void FScriptBindRegistry::RegisterPropertyType(std::shared_ptr<IScriptPropertyType> Type) {
  if (Type) PropertyTypes.push_back(std::move(Type));
}

const IScriptPropertyType* FScriptBindRegistry::FindPropertyType(const FScriptTypeUsage& Usage) const {
  if (!Usage.Type) return nullptr;
  // Adapters give their type name without subtypes, so an instance such as "TPersistentRef<int>"
  // is compared through its template, "TPersistentRef". The first registered adapter that also
  // accepts the usage wins.
  const FScriptTypeInfo* Base = Usage.Type->IsTemplateInstance() ? GetType(Usage.Type->TemplateTypeId) : Usage.Type;
  for (const auto& Type : PropertyTypes) {
    if (Base && Type->GetTypeName() == Base->Name && Type->MatchesUsage(Usage)) return Type.get();
  }
  return nullptr;
}

void FScriptBindRegistry::RegisterPropertyTypeResolver(FPropertyTypeResolver Resolver) {
  if (Resolver) PropertyResolvers.push_back(std::move(Resolver));
}

bool FScriptBindRegistry::ResolvePropertyType(const FProperty* Property, FScriptTypeUsage& OutUsage) const {
  // Resolvers are asked in registration order and the first to return true ends the search, so an
  // earlier one takes precedence over a later one.
  for (const auto& Resolver : PropertyResolvers) {
    if (Resolver(Property, OutUsage)) return true;
  }
  return false;
}

bool FScriptBindRegistry::IsGeneratingPrecompiledData() { return GGeneratingPrecompiledData.load(); }
void FScriptBindRegistry::SetGeneratingPrecompiledData(bool bGenerating) { GGeneratingPrecompiledData = bGenerating; }

void FScriptBindRegistry::RecordNativeMemberName(const FString& TypeName, const FString& Declaration,
                                                 const FString& NativeName) {
  // Recording the same type and declaration again replaces the earlier native name.
  NativeMemberNames[TypeName + "|" + Declaration] = NativeName;
}

namespace QD::Script {
// Asking for an id can register the type on first request, here and for classes below; a null
// pointer gives INDEX_NONE.
int32 StructTypeId(UScriptStruct* Struct) { return FScriptBindRegistry::Get().GetTypeIdOfStruct(Struct); }
int32 ClassTypeId(UClass* Class) { return FScriptBindRegistry::Get().GetTypeIdOfClass(Class); }
}  // namespace QD::Script
