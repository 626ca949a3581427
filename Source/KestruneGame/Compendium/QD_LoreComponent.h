#pragma once
// UQD_LoreComponent: the compendium's unlock state that all players of a world share, on the
// game state. Every machine loads the lore categories; the server listens on the callback bus
// for each locked entry's and slot's trigger, unlocks, replicates the lists and announces each
// unlock by multicast. Each machine keeps its own list of entries newly unlocked there and not
// yet looked at (the first-time discoveries).

#include <memory>

#include "Framework/PrimaryDataAsset.h"
#include "Object/Delegates.h"
#include "Tags/GameplayTagContainer.h"
#include "World/ActorComponent.h"

class UQD_LoreAdditionalInfoSlotWidget;
class UQD_LoreAdditionalSlotData;
class UQD_LoreComponentSaveObject;
class UQD_LoreDataAsset;
class UQD_LoreDataAssetWidget;
class UQD_CallbackObjectTriggerBase;
struct FStreamableHandle;

DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FQD_OnLoreEntryUnlocked, UQD_LoreDataAsset*, LoreDataAsset, bool,
                                             UnlockedByDefault);
DECLARE_DYNAMIC_MULTICAST_DELEGATE(FQD_OnLoreListChanged);

// A registered slot trigger: the entry that owns the slot, the slot and its tag.
struct FQD_LoreAdditionalSlotKey {
  QD_STRUCT(FQD_LoreAdditionalSlotKey)

  TObjectPtr<UQD_LoreDataAsset> LoreDataAsset;
  TObjectPtr<UQD_LoreAdditionalSlotData> AdditionalInfoSlot;
  FGameplayTag AdditionalInfoSlotTag;

  bool operator==(const FQD_LoreAdditionalSlotKey& Other) const;
};
uint32 GetTypeHash(const FQD_LoreAdditionalSlotKey& Key);

class UQD_LoreComponent : public UActorComponent {
  QD_CLASS(UQD_LoreComponent, UActorComponent)

  UQD_LoreComponent();

  // The lore component of the context's world's game state, or none.
  static UQD_LoreComponent* GetLoreComponent(const UObject* Context);

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  // ---- Queries (entries of a type: the loaded entries whose primary asset type it is) ----
  TArray<UQD_LoreDataAsset*> GetAllLoreEntries(FPrimaryAssetType Type) const;
  TArray<UQD_LoreDataAsset*> GetUnlockedLoreEntries(FPrimaryAssetType Type) const;
  TArray<UQD_LoreDataAsset*> GetLockedLoreEntries(FPrimaryAssetType Type) const;
  TArray<UQD_LoreDataAsset*> GetAllUnlockedLoreDataAssets() const;
  const TArray<FPrimaryAssetId>& GetAllUnlockedLoreEntries() const { return UnlockedLoreAssets; }
  const FGameplayTagContainer& GetAllUnlockedAdditionalSlots() const { return UnlockedAdditionalSlots; }
  int32 GetFirstTimeUnlockedCount() { return Num(FirstTimeUnlockedLoreAssets); }
  bool IsLoreEntryUnlocked(const UQD_LoreDataAsset* LoreAsset) const;
  bool IsAdditionalSlotUnlocked(const UQD_LoreAdditionalSlotData* AdditionalSlot) const;
  bool IsAdditionalSlotUnlockedByTag(FGameplayTag AdditionalSlot) const;
  bool WasLoreEntryFirstTimeUnlocked(const FPrimaryAssetId& LoreEntryId) const;
  bool HasCategoryAnyLoreAssets(FPrimaryAssetType CategoryType) const;
  bool HasCategoryAnyUnlockedLoreAssets(FPrimaryAssetType CategoryType) const;
  bool HasCategoryAnyFirstTimeDiscoveries(FPrimaryAssetType CategoryType) const;
  bool HasSubCategoryAnyLoreAssets(FPrimaryAssetType CategoryType, FGameplayTag SubCategoryTag) const;
  bool HasSubCategoryAnyUnlockedLoreAssets(FPrimaryAssetType CategoryType, FGameplayTag SubCategoryTag) const;
  bool HasSubCategoryAnyFirstTimeDiscoveries(FPrimaryAssetType CategoryType, FGameplayTag SubCategoryTag);
  bool IsLoreUnlocked(const FPrimaryAssetId& LoreAsset) const;

  // ---- Actions ----
  // Raises OnFirstTimeUnlockedEntriesChanged also when the id was not listed.
  void RemoveFirstTimeUnlockedState(const FPrimaryAssetId& LoreEntryId);
  UQD_LoreDataAssetWidget* GetLoreDataAssetWidget(UQD_LoreDataAsset* LoreAsset);
  UQD_LoreAdditionalInfoSlotWidget* GetAdditionalInfoAssetWidget(UQD_LoreAdditionalSlotData* AdditionalSlot);

  // Server only; the id must name a loaded lore entry. Returns whether it was unlocked now.
  bool UnlockLoreAsset(const FPrimaryAssetId& Id);
  // Server only; unlocking a slot also unlocks its entry.
  void UnlockAdditionalSlot(const FPrimaryAssetId& EntryId, FGameplayTag SlotTag);

  // Appends to the first-time list what the previous list lacks, then raises the change events.
  void OnRep_UnlockedLoreAssets(const TArray<FPrimaryAssetId>& PreviousUnlockedLoreAssetIds);
  void OnRep_UnlockedAdditionalSlots();

  // Forgets the unreplicated lookup tables (seamless travel to the transition map).
  void ResetLookupTables();

  FQD_OnLoreEntryUnlocked OnLoreEntryUnlocked;
  FQD_OnLoreEntryUnlocked OnLoreEntryChildSlotUnlocked;
  FQD_OnLoreListChanged OnUnlockedLoreEntriesChanged;
  FQD_OnLoreListChanged OnUnlockedAdditionalSlotsChanged;
  FQD_OnLoreListChanged OnFirstTimeUnlockedEntriesChanged;

  bool bInitialized = false;
  bool bRegisterCallbacksPostLoad = false;
  TArray<FPrimaryAssetId> UnlockedLoreAssets;
  FGameplayTagContainer UnlockedAdditionalSlots;
  TArray<FPrimaryAssetId> FirstTimeUnlockedLoreAssets;
  TArray<FPrimaryAssetType> LorePrimaryAssetTypes;
  TArray<TObjectPtr<UQD_LoreDataAsset>> LoadedLorePrimaryAssets;
  TObjectPtr<UQD_LoreComponentSaveObject> SaveObject;

  // Unreplicated lookups built from the unlocked list.
  TMap<FPrimaryAssetId, int32> UnlockedLoreIndex;
  TMap<FName, int32> UnlockedLoreCountByType;

  int32 GetRegisteredTriggerCount() const { return Num(EntryTriggers) + Num(SlotTriggers); }

 private:
  void LoadLoreAssetTypes();
  void PrimaryAssetTypeLoaded(FPrimaryAssetType AssetType);
  void RegisterUnlockTriggers(UQD_LoreDataAsset* Entry);
  void OnTriggerFired(TWeakObjectPtr<UQD_CallbackObjectTriggerBase> WeakTrigger);
  void UnregisterTrigger(const UQD_CallbackObjectTriggerBase* Trigger, FDelegateHandle Handle) const;
  UQD_LoreDataAsset* ResolveEntry(const FPrimaryAssetId& Id) const;
  void MC_OnLoreAssetUnlocked(UQD_LoreDataAsset* LoreAsset);
  void MC_OnAdditionalSlotUnlocked(UQD_LoreDataAsset* LoreAsset);

  TArray<std::shared_ptr<FStreamableHandle>> LoadHandles;
  TMap<TWeakObjectPtr<UQD_LoreDataAsset>, FDelegateHandle> EntryTriggers;
  TMap<FQD_LoreAdditionalSlotKey, FDelegateHandle> SlotTriggers;
};

// What the lore save handler moves into and out of a save.
class UQD_LoreComponentSaveObject : public UObject {
  QD_CLASS(UQD_LoreComponentSaveObject, UObject)

  TArray<FPrimaryAssetId> UnlockedLoreAssets;
  FGameplayTagContainer UnlockedAdditionalSlots;
};
