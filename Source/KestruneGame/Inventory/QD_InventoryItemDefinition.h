#pragma once
// Items: a definition class says what an item is (its class defaults carry the data, authored in
// Content/Items/<ClassName>.json); an instance is one stack's object in an inventory, with its
// own stat values and structured data.

#include "Core/Text.h"
#include "KestruneGame/Inventory/QD_GameplayTagValueContainer.h"
#include "Object/Class.h"
#include "Object/Delegates.h"
#include "Object/InstancedStruct.h"
#include "Object/Object.h"
#include "Object/SoftObjectPath.h"
#include "Object/SubclassOf.h"
#include "Framework/PrimaryDataAsset.h"
#include "Tags/GameplayTagContainer.h"

class UAssetManager;
class UQD_InventoryItemInstance;
class UQD_InventoryItemFragment;

class UQD_InventoryItemDefinition : public UObject {
  QD_CLASS(UQD_InventoryItemDefinition, UObject)

  // The class defaults read their authored values once they are made.
  void PostInitProperties() override;

  const UQD_InventoryItemFragment* FindFragmentByClass(TSubclassOf<UQD_InventoryItemFragment> FragmentClass) const;
  UQD_InventoryItemFragment* FindFragmentByClassMutable(TSubclassOf<UQD_InventoryItemFragment> FragmentClass) const;
  template <class T>
  const T* FindFragmentByClass() const {
    return static_cast<const T*>(FindFragmentByClass(T::StaticClass()));
  }

  FPrimaryAssetId GetPrimaryAssetId() const;

  bool bIsEnabled = true;
  FText DisplayName;
  FText Description;
  FText GameplayDescription;
  FText HowToAcquireDescription;
  FGameplayTagContainer ItemTags;
  TArray<TObjectPtr<UQD_InventoryItemFragment>> Fragments;

 protected:
  // Script event: an id of the script's choosing (used when both parts are set).
  virtual FPrimaryAssetId K2_GetPrimaryAssetId() const { return FPrimaryAssetId(); }
};

namespace QD_Items {
// "InventoryItemDefinition": the primary asset type of item definitions.
FPrimaryAssetType GetItemDefinitionAssetType();
// Names every item definition class to the asset manager as a primary asset of that type
// (its class defaults' id), so that item counts by id find them.
void RegisterItemDefinitionAssets(UAssetManager& Manager);
// The class defaults of a live item definition class, or none.
const UQD_InventoryItemDefinition* GetDefinitionDefaults(const UClass* ItemDefinition);
bool HasStatsFragment(const UClass* ItemDefinition);
// Every element names a struct type and holds memory, and no two share a type.
bool IsValidInstanceData(const TArray<FInstancedStruct>& InstanceData);
}  // namespace QD_Items

class UQD_InventoryItemFragment : public UObject {
  QD_CLASS(UQD_InventoryItemFragment, UObject)

  virtual void NotifyInstanceCreated(UQD_InventoryItemInstance* Instance) { ReceiveInstanceCreated(Instance); }

 protected:
  virtual void ReceiveInstanceCreated(UQD_InventoryItemInstance* Instance) {}
};

class UQD_ItemFragment_InventoryData : public UQD_InventoryItemFragment {
  QD_CLASS(UQD_ItemFragment_InventoryData, UQD_InventoryItemFragment)

  int32 MaxStackSize = 1;
  FIntPoint ItemSize = FIntPoint(1, 1);
  int32 ItemWeight = 0;
};

class UQD_InventoryFragment_Stats : public UQD_InventoryItemFragment {
  QD_CLASS(UQD_InventoryFragment_Stats, UQD_InventoryItemFragment)

  void NotifyInstanceCreated(UQD_InventoryItemInstance* Instance) override;

  float GetItemStatByTag(FGameplayTag Tag) const;
  bool HasItemStatWithTag(FGameplayTag Tag) const;
  bool HasItemStatCountWithTag(FGameplayTag Tag, float Count) const;

  TMap<FGameplayTag, float> ItemStats;
};

class UQD_InventoryFragment_WidgetAppearance : public UQD_InventoryItemFragment {
  QD_CLASS(UQD_InventoryFragment_WidgetAppearance, UQD_InventoryItemFragment)

  TSoftObjectPtr<UObject> Icon;
  bool AllowRotateToFitDiagonally = false;
};

class UQD_InventoryFragment_WorldSettings : public UQD_InventoryItemFragment {
  QD_CLASS(UQD_InventoryFragment_WorldSettings, UQD_InventoryItemFragment)

  TSoftObjectPtr<UObject> Mesh;
  TSoftObjectPtr<UObject> OverrideMaterial;
  FSoftClassPath AnimLayerClass;
  TArray<TSubclassOf<UObject>> AdditionalPickupAbilities;
};

DECLARE_DYNAMIC_MULTICAST_DELEGATE(FQD_OnItemStatsChanged);
DECLARE_DYNAMIC_MULTICAST_DELEGATE(FQD_OnItemInstanceDataChanged);
DECLARE_DYNAMIC_DELEGATE_OneParam(FQD_OnTagStackChangedDynamic, FQD_GameplayTagStack, ChangedStack);

class UQD_InventoryItemInstance : public UObject {
  QD_CLASS(UQD_InventoryItemInstance, UObject)

  UWorld* GetWorld() const override;
  // Instances replicate as sub-objects of the inventory that holds them.
  bool IsSupportedForNetworking() const override { return true; }

  TSubclassOf<UQD_InventoryItemDefinition> GetItemDefinition() const { return ItemDefinition; }
  const UQD_InventoryItemDefinition* GetClassDefaults() const;
  const UQD_InventoryItemFragment* FindFragmentByClass(TSubclassOf<UQD_InventoryItemFragment> FragmentClass) const;
  UQD_InventoryItemFragment* FindFragmentByClassMutable(TSubclassOf<UQD_InventoryItemFragment> FragmentClass) const;
  template <class T>
  const T* FindFragmentByClass() const {
    return static_cast<const T*>(FindFragmentByClass(T::StaticClass()));
  }
  bool HasAnyItemTag(const FGameplayTagContainer& InTagContainer) const;

  FInstancedStruct GetInstanceData(const UScriptStruct* DataType) const;
  const TArray<FInstancedStruct>& GetAllInstanceData() const { return InstanceData; }
  bool IsDataCompatibleWithStacking() const;

  // Authority only (the nearest actor outer's role); elsewhere a warning and no change.
  void AddStatTagStack(FGameplayTag Tag, float StackCount);
  void RemoveStatTagStack(FGameplayTag Tag, float StackCount);
  void SetStats(const TMap<FGameplayTag, float>& InStats);
  float GetStatTagStackCount(FGameplayTag Tag) const;
  bool HasStatTag(FGameplayTag Tag) const;
  const TMap<FGameplayTag, float>& GetStatsMap() const { return ItemStats.TagToCountMap; }

  void AddOnStatsChangedDelegate(const FQD_OnTagStackChangedDynamic& Delegate);
  void K2_AddOnTagStackChangedDelegate(const FQD_OnTagStackChangedDynamic& Delegate);

  void OnRep_InstanceData();
  void OnRep_ItemStats();

  // ---- Used by inventories ------------------------------------------------------------------
  void SetItemDefinition(TSubclassOf<UQD_InventoryItemDefinition> InDefinition) { ItemDefinition = InDefinition; }
  void ReplaceInstanceData(const TArray<FInstancedStruct>& Other) { InstanceData = Other; }
  // The item's world-side authority: its nearest actor outer exists, is live and is the authority.
  bool HasOwnerAuthority() const;

  FQD_OnItemStatsChanged OnStatsChanged;
  FQD_OnItemInstanceDataChanged OnInstanceDataChanged;

  TArray<FInstancedStruct> InstanceData;
  TSubclassOf<UQD_InventoryItemDefinition> ItemDefinition;
  FQD_GameplayTagValueContainer ItemStats;
};

// An item named either by an instance or by its definition, as scripts pass it around.
struct FInventoryItemParam {
  QD_STRUCT(FInventoryItemParam)

  FInventoryItemParam() = default;
  explicit FInventoryItemParam(UQD_InventoryItemInstance* InInstance);
  explicit FInventoryItemParam(const TSubclassOf<UQD_InventoryItemDefinition>& InDefinition)
      : Definition(InDefinition) {}

  TSubclassOf<UQD_InventoryItemDefinition> GetDefinition() const { return Definition; }
  UQD_InventoryItemInstance* GetInstance() const { return Instance.Get(); }

  TSubclassOf<UQD_InventoryItemDefinition> Definition;
  TObjectPtr<UQD_InventoryItemInstance> Instance;
};
