#include "KestruneGame/Compendium/QD_LoreComponent.h"

#include "KestruneGame/Compendium/QD_LoreDataAsset.h"
#include "Framework/AssetManager.h"
#include "Object/Reflection.h"
#include "World/Actor.h"

QD_IMPLEMENT_CLASS(UQD_LoreDataAsset, KestruneGame) { QD_PROPERTY(R, Title, CPF_Edit); }

QD_IMPLEMENT_CLASS(UQD_LoreComponent, KestruneGame) {
  QD_PROPERTY(R, UnlockedLoreAssets, CPF_BlueprintVisible | CPF_BlueprintReadOnly)
      .RepNotify(&UQD_LoreComponent::OnRep_UnlockedLoreAssets);
  QD_PROPERTY(R, UnlockedAdditionalSlots,
             CPF_BlueprintVisible | CPF_BlueprintReadOnly)
      .RepNotify(&UQD_LoreComponent::OnRep_UnlockedAdditionalSlots);
  QD_PROPERTY(R, SaveObject, CPF_Transient);
  QD_PROPERTY(R, OnLoreChanged, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnUnlockedLoreAssetsChanged, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnLoreUnlocked, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnLoreLoaded, CPF_BlueprintAssignable);
  QD_FUNCTION(R, OnRep_UnlockedLoreAssets, FUNC_Native,
             {"PreviousUnlockedLoreAssets"});
  QD_FUNCTION(R, OnRep_UnlockedAdditionalSlots);
  QD_FUNCTION(R, UnlockLoreAsset, FUNC_Native | FUNC_BlueprintCallable,
             {"LoreAsset"});
}

QD_IMPLEMENT_CLASS(UQD_LoreComponentSaveObject, KestruneGame) {
  QD_PROPERTY(R, UnlockedLoreAssets, CPF_SaveGame);
  QD_PROPERTY(R, UnlockedAdditionalSlots, CPF_SaveGame);
}

UQD_LoreComponent::UQD_LoreComponent() { SetIsReplicatedByDefault(true); }

bool UQD_LoreComponent::UnlockLoreAsset(const FPrimaryAssetId& LoreAsset) {
  AActor* Owner = GetOwner();
  if (!IsValid(Owner) || !Owner->HasAuthority()) return false;
  UAssetManager* AssetManager = UAssetManager::GetIfInitialized();
  if (!AssetManager || !AssetManager->GetPrimaryAssetObject<UQD_LoreDataAsset>(LoreAsset)) return false;
  if (IsLoreUnlocked(LoreAsset)) return false;
  const TArray<FPrimaryAssetId> Previous = UnlockedLoreAssets;
  UnlockedLoreAssets.push_back(LoreAsset);
  OnRep_UnlockedLoreAssets(Previous);
  MC_OnLoreUnlocked(LoreAsset);
  return true;
}

bool UQD_LoreComponent::IsLoreUnlocked(const FPrimaryAssetId& LoreAsset) const {
  return Contains(UnlockedLoreAssets, LoreAsset);
}

void UQD_LoreComponent::OnRep_UnlockedLoreAssets(const TArray<FPrimaryAssetId>& PreviousUnlockedLoreAssets) {
  for (const FPrimaryAssetId& Id : UnlockedLoreAssets) {
    if (!Contains(PreviousUnlockedLoreAssets, Id)) NewlyUnlockedLore.push_back(Id);
  }
  UnlockedLoreIndex.clear();
  UnlockedLoreCountByType.clear();
  for (int32 I = 0; I < Num(UnlockedLoreAssets); ++I) {
    UnlockedLoreIndex.insert_or_assign(UnlockedLoreAssets[I], I);
    ++UnlockedLoreCountByType[UnlockedLoreAssets[I].PrimaryAssetType.GetName()];
  }
  OnUnlockedLoreAssetsChanged.Broadcast(this);
  OnLoreChanged.Broadcast(this);
}

void UQD_LoreComponent::OnRep_UnlockedAdditionalSlots() { OnLoreChanged.Broadcast(this); }

TArray<FPrimaryAssetId> UQD_LoreComponent::PopNewlyUnlockedLore() { return std::exchange(NewlyUnlockedLore, {}); }

void UQD_LoreComponent::ResetLookupTables() {
  UnlockedLoreIndex.clear();
  UnlockedLoreCountByType.clear();
}

// Every machine hears of an unlock; here the server's own listeners, the replicated list
// carries it to clients.
void UQD_LoreComponent::MC_OnLoreUnlocked(FPrimaryAssetId LoreAsset) { OnLoreUnlocked.Broadcast(LoreAsset); }
