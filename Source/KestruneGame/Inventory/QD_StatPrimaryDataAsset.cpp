/*
 * Finds the stat asset for a gameplay tag by asking the asset manager for the primary assets of
 * one type and comparing their tags.
 */
#include "KestruneGame/Inventory/QD_StatPrimaryDataAsset.h"

#include "Framework/AssetManager.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_StatPrimaryDataAsset, KestruneGame) {
  QD_PROPERTY(R, StatTag, CPF_Edit | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, DisplayName, CPF_Edit | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, Description, CPF_Edit | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, Thumbnail, CPF_Edit | CPF_BlueprintVisible);
  QD_FUNCTION(R, GetStatDataAssetFromTag, FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Static, {"StatTag"});
}

UQD_StatPrimaryDataAsset::UQD_StatPrimaryDataAsset() { AssetName = FName("ItemStat"); }

UQD_StatPrimaryDataAsset* UQD_StatPrimaryDataAsset::GetStatDataAssetFromTag(FGameplayTag StatTag) {
  UAssetManager* AssetManager = UAssetManager::GetIfInitialized();
  const auto* Defaults = GetDefault<UQD_StatPrimaryDataAsset>();
  // The type name comes from the class defaults, where the constructor has set it, so the lookup
  // needs no instance. It must match the type name the assets are listed under.
  if (!AssetManager || !Defaults || Defaults->AssetName.IsNone()) return nullptr;
  TArray<FPrimaryAssetId> Ids;
  AssetManager->GetPrimaryAssetIdList(FPrimaryAssetType(Defaults->AssetName), Ids);
  for (const FPrimaryAssetId& Id : Ids) {
    auto* Stat = AssetManager->GetPrimaryAssetObject<UQD_StatPrimaryDataAsset>(Id);
    // Should two loaded assets share a tag, the order of the id list decides which is returned.
    if (IsValid(Stat) && Stat->StatTag == StatTag) return Stat;
  }
  return nullptr;
}
