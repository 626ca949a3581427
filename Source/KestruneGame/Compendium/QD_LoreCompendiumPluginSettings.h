#pragma once
// The lore categories (primary asset types that hold lore entries), in "Game", and the
// category and sub-category descriptions the compendium screens' scripts read.

#include "Framework/DeveloperSettings.h"
#include "Framework/PrimaryDataAsset.h"
#include "Tags/GameplayTag.h"

class UQD_LoreCompendiumPluginSettings : public UDeveloperSettings {
  QD_CLASS(UQD_LoreCompendiumPluginSettings, UDeveloperSettings)

  // The class default object, made on first use.
  static const UQD_LoreCompendiumPluginSettings* GetDefaultSettings();

  TArray<FPrimaryAssetType> LoreAssetTypes;
};

struct FQD_LoreCompendiumSubCategoryInfo {
  QD_STRUCT(FQD_LoreCompendiumSubCategoryInfo)

  FGameplayTag SubCategoryTag;
  FText SubCategoryName;
};

struct FQD_LoreCompendiumCategoryInfo {
  QD_STRUCT(FQD_LoreCompendiumCategoryInfo)

  FPrimaryAssetType CategoryAssetType;
  TArray<FQD_LoreCompendiumSubCategoryInfo> SubCategories;
};
