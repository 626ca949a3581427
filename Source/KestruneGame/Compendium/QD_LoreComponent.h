#pragma once
// UQD_LoreComponent: the lore the players have unlocked, on the game state. The authority
// unlocks entries; clients learn them by replication. Entries that are new against the previous
// list queue up as newly unlocked, for the compendium to announce.

#include "Framework/PrimaryDataAsset.h"
#include "Object/Delegates.h"
#include "Tags/GameplayTagContainer.h"
#include "World/ActorComponent.h"

class UQD_LoreComponentSaveObject;
class UQD_LoreDataAsset;
class UQD_LoreComponent;

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FQD_OnLoreChanged, UQD_LoreComponent*, LoreComponent);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FQD_OnLoreUnlocked, FPrimaryAssetId, LoreAsset);
DECLARE_DYNAMIC_MULTICAST_DELEGATE(FQD_OnLoreLoaded);

class UQD_LoreComponent : public UActorComponent {
  QD_CLASS(UQD_LoreComponent, UActorComponent)

  UQD_LoreComponent();

  // Unlocks the entry once, on the authority, when the asset manager has the entry in memory as
  // a lore data asset. Returns whether it was unlocked now.
  bool UnlockLoreAsset(const FPrimaryAssetId& LoreAsset);
  bool IsLoreUnlocked(const FPrimaryAssetId& LoreAsset) const;

  // Queues the entries that the previous list does not hold, then raises the change events.
  void OnRep_UnlockedLoreAssets(const TArray<FPrimaryAssetId>& PreviousUnlockedLoreAssets);
  void OnRep_UnlockedAdditionalSlots();

  // Newly unlocked entries not yet taken by the compendium, oldest first.
  TArray<FPrimaryAssetId> PopNewlyUnlockedLore();
  const TArray<FPrimaryAssetId>& GetNewlyUnlockedLore() const { return NewlyUnlockedLore; }
  // Forgets the unreplicated lookup tables (seamless travel to the transition map).
  void ResetLookupTables();

  TArray<FPrimaryAssetId> UnlockedLoreAssets;
  FGameplayTagContainer UnlockedAdditionalSlots;
  // The save object last restored.
  TObjectPtr<UQD_LoreComponentSaveObject> SaveObject;

  FQD_OnLoreChanged OnLoreChanged;
  FQD_OnLoreChanged OnUnlockedLoreAssetsChanged;
  FQD_OnLoreUnlocked OnLoreUnlocked;
  FQD_OnLoreLoaded OnLoreLoaded;

  // Unreplicated lookups built from the unlocked list.
  TMap<FPrimaryAssetId, int32> UnlockedLoreIndex;
  TMap<FName, int32> UnlockedLoreCountByType;

 private:
  void MC_OnLoreUnlocked(FPrimaryAssetId LoreAsset);
  TArray<FPrimaryAssetId> NewlyUnlockedLore;
};

// What the lore save handler moves into and out of a save.
class UQD_LoreComponentSaveObject : public UObject {
  QD_CLASS(UQD_LoreComponentSaveObject, UObject)

  TArray<FPrimaryAssetId> UnlockedLoreAssets;
  FGameplayTagContainer UnlockedAdditionalSlots;
};
