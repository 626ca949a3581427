/*
 * Implements item definitions, their fragments and the per-stack instances, and registers them
 * with reflection and the script engine. Static data lives on the class defaults, filled from a
 * JSON document when they are made; an instance keeps just its definition class and reaches that
 * data through GetDefinitionDefaults. What differs between stacks, the stat values and structured
 * data, sits on the instance and is replicated and saved. Stat stacks are added and removed only
 * under an authoritative actor outer, and listeners are told by local broadcasts there and by the
 * rep notifies on receiving machines.
 */
#include "KestruneGame/Inventory/QD_InventoryItemDefinition.h"

#include <new>

#include "Core/FileManager.h"
#include "Core/Json.h"
#include "Framework/AssetManager.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Object/DataAssetLoader.h"
#include "Object/Reflection.h"
#include "Script/ScriptBindRegistry.h"
#include "World/Actor.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_InventoryItemDefinition, KestruneGame) {
  const EPropertyFlags Defaults = CPF_Edit | CPF_DisableEditOnInstance;
  QD_PROPERTY(R, bIsEnabled, Defaults | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, DisplayName, Defaults);
  QD_PROPERTY(R, Description, Defaults);
  QD_PROPERTY(R, GameplayDescription, Defaults);
  QD_PROPERTY(R, HowToAcquireDescription, Defaults);
  QD_PROPERTY(R, ItemTags, Defaults);
  // Fragments are objects instanced for their definition, not references to shared assets, hence
  // the extra flag.
  QD_PROPERTY(R, Fragments, Defaults | CPF_InstancedReference);
}

QD_IMPLEMENT_CLASS(UQD_InventoryItemFragment, KestruneGame) {}

QD_IMPLEMENT_CLASS(UQD_ItemFragment_InventoryData, KestruneGame) {
  const EPropertyFlags Flags = CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly;
  QD_PROPERTY(R, MaxStackSize, Flags);
  QD_PROPERTY(R, ItemSize, Flags);
  QD_PROPERTY(R, ItemWeight, Flags);
}

QD_IMPLEMENT_CLASS(UQD_InventoryFragment_Stats, KestruneGame) {
  QD_PROPERTY(R, ItemStats, CPF_Edit | CPF_DisableEditOnInstance);
  QD_FUNCTION(R, GetItemStatByTag, FUNC_BlueprintCallable | FUNC_BlueprintPure, {"Tag"});
  QD_FUNCTION(R, HasItemStatWithTag, FUNC_BlueprintCallable | FUNC_BlueprintPure, {"Tag"});
  QD_FUNCTION(R, HasItemStatCountWithTag, FUNC_BlueprintCallable | FUNC_BlueprintPure, {"Tag", "Count"});
}

QD_IMPLEMENT_CLASS(UQD_InventoryFragment_WidgetAppearance, KestruneGame) {
  QD_PROPERTY(R, Icon, CPF_Edit);
  QD_PROPERTY(R, AllowRotateToFitDiagonally, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UQD_InventoryFragment_WorldSettings, KestruneGame) {
  QD_PROPERTY(R, Mesh, CPF_Edit);
  QD_PROPERTY(R, OverrideMaterial, CPF_Edit);
  QD_PROPERTY(R, AnimLayerClass, CPF_Edit);
  QD_PROPERTY(R, AdditionalPickupAbilities, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UQD_InventoryItemInstance, KestruneGame) {
  using C = UQD_InventoryItemInstance;
  QD_PROPERTY(R, OnStatsChanged, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnInstanceDataChanged, CPF_BlueprintAssignable);
  // These three values carry the whole state of an instance: what is not marked for saving and
  // replication here is lost on load and absent on clients.
  QD_PROPERTY(R, InstanceData, CPF_SaveGame | CPF_BlueprintVisible | CPF_BlueprintReadOnly)
      .Replicated()
      .RepNotify(&C::OnRep_InstanceData);
  QD_PROPERTY(R, ItemDefinition, CPF_SaveGame | CPF_BlueprintVisible | CPF_BlueprintReadOnly).Replicated();
  QD_PROPERTY(R, ItemStats, CPF_SaveGame).Replicated().RepNotify(&C::OnRep_ItemStats);
  QD_FUNCTION(R, OnRep_InstanceData, FUNC_Native);
  QD_FUNCTION(R, OnRep_ItemStats, FUNC_Native);
  // The authority-only flag holds back Blueprint calls; native callers are stopped by the check
  // inside the method.
  QD_FUNCTION(R, AddStatTagStack, FUNC_BlueprintCallable | FUNC_BlueprintAuthorityOnly, {"Tag", "StackCount"});
  QD_FUNCTION(R, RemoveStatTagStack, FUNC_BlueprintCallable | FUNC_BlueprintAuthorityOnly, {"Tag", "StackCount"});
  QD_FUNCTION(R, SetStats, FUNC_BlueprintCallable, {"InStats"});
  QD_FUNCTION(R, GetStatTagStackCount, FUNC_BlueprintCallable | FUNC_BlueprintPure, {"Tag"});
  QD_FUNCTION(R, HasStatTag, FUNC_BlueprintCallable | FUNC_BlueprintPure, {"Tag"});
  QD_FUNCTION(R, IsDataCompatibleWithStacking, FUNC_BlueprintCallable | FUNC_BlueprintPure);
}

QD_IMPLEMENT_STRUCT(FInventoryItemParam, KestruneGame) {
  QD_PROPERTY(R, Definition, CPF_BlueprintVisible);
  QD_PROPERTY(R, Instance, CPF_BlueprintVisible);
}

// ---- Definitions ----------------------------------------------------------------------------

void UQD_InventoryItemDefinition::PostInitProperties() {
  Super::PostInitProperties();
  // Only the class defaults read the document. Other objects of the class skip the file access.
  if (!HasAnyFlags(RF_ClassDefaultObject)) return;
  // Class defaults of a definition class are authored as a content document named after the
  // class: Content/Items/<ClassName>.json holds its properties.
  const FString Name = GetClass()->GetName();
  // A class named Sword asks for /Game/Items/Sword.Sword, the package path followed by the object
  // name.
  const FString Filename = FDataAssetLoader::GetContentFilename("/Game/Items/" + Name + "." + Name);
  FString Text;
  // A definition without a document is legitimate and silently keeps its native values; only a
  // document that fails to apply is logged.
  if (Filename.IsEmpty() || !FFileHelper::LoadFileToString(Text, Filename)) return;
  FString Error;
  if (!FDataAssetLoader::ApplyPropertiesFromText(this, Text, &Error)) {
    UE_LOG(LogKestrune, Warning, "Item definition %s: %s", *Name, *Error);
  }
}

const UQD_InventoryItemFragment* UQD_InventoryItemDefinition::FindFragmentByClass(
    TSubclassOf<UQD_InventoryItemFragment> FragmentClass) const {
  // The const lookup shares the search of the mutable one. A fragment obtained from the class
  // defaults is common to all items of that definition, so writing through the mutable variant
  // changes it for all of them.
  return FindFragmentByClassMutable(FragmentClass);
}

UQD_InventoryItemFragment* UQD_InventoryItemDefinition::FindFragmentByClassMutable(
    TSubclassOf<UQD_InventoryItemFragment> FragmentClass) const {
  const UClass* Class = FragmentClass.Get();
  if (!Class || !Class->IsChildOf(UQD_InventoryItemFragment::StaticClass())) return nullptr;
  for (const TObjectPtr<UQD_InventoryItemFragment>& Fragment : Fragments) {
    UQD_InventoryItemFragment* Live = Fragment.Get();
    // The first live match in authored order wins, and subclasses match too: asking for a base
    // class returns whichever derived fragment is listed first.
    if (IsValid(Live) && Live->IsA(Class)) return Live;
  }
  return nullptr;
}

FPrimaryAssetId UQD_InventoryItemDefinition::GetPrimaryAssetId() const {
  const FPrimaryAssetId ScriptId = K2_GetPrimaryAssetId();
  // An id from script needs both its type and name; a half-filled one falls back to the native id
  // below.
  if (ScriptId.IsValid()) return ScriptId;
  // The class defaults name the class; an instance of the class its own name.
  const FName Name = HasAnyFlags(RF_ClassDefaultObject) ? GetClass()->GetFName() : GetFName();
  return FPrimaryAssetId(QD_Items::GetItemDefinitionAssetType(), Name);
}

namespace QD_Items {
FPrimaryAssetType GetItemDefinitionAssetType() {
  static const FPrimaryAssetType Type("InventoryItemDefinition");
  return Type;
}

void RegisterItemDefinitionAssets(UAssetManager& Manager) {
  TArray<UClass*> Classes;
  GetDerivedClasses(UQD_InventoryItemDefinition::StaticClass(), Classes);
  for (UClass* Class : Classes) {
    // Abstract classes serve as bases for other definitions and are not items themselves, so they
    // get no id.
    if (Class->HasAnyClassFlags(CLASS_Abstract)) continue;
    const auto* Defaults = Class->GetDefaultObject<UQD_InventoryItemDefinition>();
    const FPrimaryAssetId Id = Defaults ? Defaults->GetPrimaryAssetId() : FPrimaryAssetId();
    // The asset path names the class, not a data object, so resolving the id leads to the
    // definition class.
    if (Id.IsValid()) Manager.AddDynamicAsset(Id, FSoftObjectPath(Class));
  }
}

const UQD_InventoryItemDefinition* GetDefinitionDefaults(const UClass* ItemDefinition) {
  // Null and unrelated classes both end as null here, which lets callers pass an unchecked class
  // and test just the result.
  if (!ItemDefinition || !ItemDefinition->IsChildOf(UQD_InventoryItemDefinition::StaticClass())) return nullptr;
  return ItemDefinition->GetDefaultObject<UQD_InventoryItemDefinition>();
}

bool HasStatsFragment(const UClass* ItemDefinition) {
  const UQD_InventoryItemDefinition* Defaults = GetDefinitionDefaults(ItemDefinition);
  return Defaults && Defaults->FindFragmentByClass<UQD_InventoryFragment_Stats>();
}

bool IsValidInstanceData(const TArray<FInstancedStruct>& InstanceData) {
  for (size_t I = 0; I < InstanceData.size(); ++I) {
    if (!InstanceData[I].IsValid()) return false;
    for (size_t J = 0; J < I; ++J) {
      // Types must be unique because GetInstanceData returns the first element of a type and would
      // hide a second. For types A, B, A the check fails at I = 2, J = 0. An empty array passes.
      if (InstanceData[J].GetScriptStruct() == InstanceData[I].GetScriptStruct()) return false;
    }
  }
  return true;
}
}  // namespace QD_Items

// ---- Fragments ------------------------------------------------------------------------------

void UQD_InventoryFragment_Stats::NotifyInstanceCreated(UQD_InventoryItemInstance* Instance) {
  if (!IsValid(Instance)) return;
  // Each call needs the instance to sit under an authoritative actor already; otherwise every stat
  // logs a warning and none is set. Listeners hear one broadcast per stat.
  for (const auto& [Tag, Value] : ItemStats) Instance->AddStatTagStack(Tag, Value);
}

float UQD_InventoryFragment_Stats::GetItemStatByTag(FGameplayTag Tag) const {
  const auto Found = ItemStats.find(Tag);
  // An absent stat reads as 0, the same as a stored 0; HasItemStatWithTag tells them apart.
  return Found != ItemStats.end() ? Found->second : 0.f;
}

bool UQD_InventoryFragment_Stats::HasItemStatWithTag(FGameplayTag Tag) const { return ItemStats.contains(Tag); }

bool UQD_InventoryFragment_Stats::HasItemStatCountWithTag(FGameplayTag Tag, float Count) const {
  const auto Found = ItemStats.find(Tag);
  // The tag must be present, so an absent stat fails even for a Count of 0. With a stored 5, a
  // Count of 5 passes and 5.5 does not.
  return Found != ItemStats.end() && Found->second >= Count;
}

// ---- Instances ------------------------------------------------------------------------------

UWorld* UQD_InventoryItemInstance::GetWorld() const {
  UObject* Outer = GetOuter();
  if (!Outer) return nullptr;
  if (Outer->IsA<UPackage>()) return Cast<UWorld>(Outer->GetOuter());
  return Outer->GetWorld();
}

const UQD_InventoryItemDefinition* UQD_InventoryItemInstance::GetClassDefaults() const {
  return QD_Items::GetDefinitionDefaults(ItemDefinition.Get());
}

const UQD_InventoryItemFragment* UQD_InventoryItemInstance::FindFragmentByClass(
    TSubclassOf<UQD_InventoryItemFragment> FragmentClass) const {
  const UQD_InventoryItemDefinition* Defaults = GetClassDefaults();
  return Defaults ? Defaults->FindFragmentByClass(FragmentClass) : nullptr;
}

UQD_InventoryItemFragment* UQD_InventoryItemInstance::FindFragmentByClassMutable(
    TSubclassOf<UQD_InventoryItemFragment> FragmentClass) const {
  const UQD_InventoryItemDefinition* Defaults = GetClassDefaults();
  return Defaults ? Defaults->FindFragmentByClassMutable(FragmentClass) : nullptr;
}

bool UQD_InventoryItemInstance::HasAnyItemTag(const FGameplayTagContainer& InTagContainer) const {
  const UQD_InventoryItemDefinition* Defaults = GetClassDefaults();
  return Defaults && Defaults->ItemTags.HasAny(InTagContainer);
}

FInstancedStruct UQD_InventoryItemInstance::GetInstanceData(const UScriptStruct* DataType) const {
  for (const FInstancedStruct& Element : InstanceData) {
    // A null type matches nothing, so the caller gets an empty struct, as for a type that is not
    // held.
    if (DataType && Element.GetScriptStruct() == DataType) return Element;
  }
  return FInstancedStruct();
}

bool UQD_InventoryItemInstance::IsDataCompatibleWithStacking() const {
  const UQD_InventoryItemDefinition* Defaults = GetClassDefaults();
  // A stack has one instance for all its items, so anything that sets an item apart rules out
  // merging. The fragment test refuses definitions with stats even when the instance's own stats
  // are empty.
  return Defaults && InstanceData.empty() && ItemStats.TagToCountMap.empty() && ItemStats.Stacks.empty() &&
         !Defaults->FindFragmentByClass<UQD_InventoryFragment_Stats>();
}

bool UQD_InventoryItemInstance::HasOwnerAuthority() const {
  const AActor* Actor = GetTypedOuter<AActor>();
  // An instance with no actor outer counts as lacking authority, and so does one whose actor is
  // being destroyed, which stops stat changes during teardown.
  return IsValid(Actor) && !Actor->IsActorBeingDestroyed() && Actor->GetLocalRole() == ROLE_Authority;
}

void UQD_InventoryItemInstance::AddStatTagStack(FGameplayTag Tag, float StackCount) {
  if (!HasOwnerAuthority()) {
    UE_LOG(LogKestrune, Warning, "AddStatTagStack was called on an item instance without authority.");
    return;
  }
  ItemStats.AddStack(Tag, StackCount);
  // The rep notify runs on machines that receive the change, so the authority has to tell its own
  // listeners here.
  OnStatsChanged.Broadcast();
}

void UQD_InventoryItemInstance::RemoveStatTagStack(FGameplayTag Tag, float StackCount) {
  if (!HasOwnerAuthority()) {
    UE_LOG(LogKestrune, Warning, "RemoveStatTagStack was called on an item instance without authority.");
    return;
  }
  ItemStats.RemoveStack(Tag, StackCount);
  OnStatsChanged.Broadcast();
}

void UQD_InventoryItemInstance::SetStats(const TMap<FGameplayTag, float>& InStats) {
  ItemStats.SetStacks(InStats);
  OnStatsChanged.Broadcast();
}

float UQD_InventoryItemInstance::GetStatTagStackCount(FGameplayTag Tag) const {
  // Truncation goes toward zero: 2.9 reads as 2 and -1.5 as -1. GetStatsMap gives the values with
  // their fractions.
  return std::trunc(ItemStats.GetValue(Tag));
}

bool UQD_InventoryItemInstance::HasStatTag(FGameplayTag Tag) const { return ItemStats.ContainsTag(Tag); }

void UQD_InventoryItemInstance::AddOnStatsChangedDelegate(const FQD_OnTagStackChangedDynamic& Delegate) {
  K2_AddOnTagStackChangedDelegate(Delegate);
}

void UQD_InventoryItemInstance::K2_AddOnTagStackChangedDelegate(const FQD_OnTagStackChangedDynamic& Delegate) {
  if (!Delegate.IsBound()) return;
  // The lambda holds its own copy of the delegate, so the caller's may go out of scope. Adding the
  // same delegate twice makes it run twice per change.
  ItemStats.OnTagStackChanged.AddLambda(
      [Delegate](const FQD_GameplayTagStack& Changed) { Delegate.ExecuteIfBound(Changed); });
}

// ReplaceInstanceData only assigns the array; this broadcast comes when the new value arrives by
// replication.
void UQD_InventoryItemInstance::OnRep_InstanceData() { OnInstanceDataChanged.Broadcast(); }
void UQD_InventoryItemInstance::OnRep_ItemStats() { OnStatsChanged.Broadcast(); }

FInventoryItemParam::FInventoryItemParam(UQD_InventoryItemInstance* InInstance) : Instance(InInstance) {
  // Copying the definition lets GetDefinition answer for both ways of naming an item. A null
  // instance leaves both members empty.
  if (IsValid(InInstance)) Definition = InInstance->ItemDefinition;
}

namespace {
FInventoryItemParam& Self(FScriptGeneric& Gen) { return *static_cast<FInventoryItemParam*>(Gen.GetObject()); }

// The item parameter as a script value type, bound with the game module's other binds.
FScriptBind GBind_InventoryItemParam(FName("InventoryItemParam"), 100, [] {
  FScriptBindRegistry& Registry = FScriptBindRegistry::Get();
  const char* Type = "FInventoryItemParam";
  // The script engine reserves storage from this size and alignment, so they are taken from the
  // C++ type and follow any member added to it.
  Registry.RegisterValueType(Type, sizeof(FInventoryItemParam), alignof(FInventoryItemParam),
                             FInventoryItemParam::StaticStruct());
  Registry.BindBehaviour(Type, EScriptBehaviour::Construct, "void f(UQD_InventoryItemInstance InInstance)",
                         [](FScriptGeneric& Gen) {
                           // The storage is raw memory at this point, so the object is built in
                           // place; assigning would use members that were never constructed. A
                           // null or unrelated object casts to null and gives an empty parameter.
                           new (Gen.GetObject()) FInventoryItemParam(Cast<UQD_InventoryItemInstance>(Gen.GetArg<UObject*>(0)));
                         });
  Registry.BindBehaviour(Type, EScriptBehaviour::Construct,
                         "void f(const TSubclassOf<UQD_InventoryItemDefinition>& InDefinition)", [](FScriptGeneric& Gen) {
                           new (Gen.GetObject())
                               FInventoryItemParam(Gen.GetArg<TSubclassOf<UQD_InventoryItemDefinition>>(0));
                         });
  Registry.BindMethod(Type, "TSubclassOf<UQD_InventoryItemDefinition> GetDefinition() const no_discard",
                      [](FScriptGeneric& Gen) { Gen.SetReturn(Self(Gen).GetDefinition()); });
  // Object handles cross the script boundary as UObject pointers, so the return type is spelled
  // out to match the argument read in the constructor.
  Registry.BindMethod(Type, "UQD_InventoryItemInstance GetInstance() const no_discard",
                      [](FScriptGeneric& Gen) { Gen.SetReturn<UObject*>(Self(Gen).GetInstance()); });
});
}  // namespace
