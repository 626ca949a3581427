/*
 * Registers the settings types with the reflection system, so that scan rules can be read from
 * configuration text by property name. The types nest: the settings hold a list of type rules, and
 * each rule holds its directories, single assets and cook rule.
 */
#include "Framework/AssetManagerSettings.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FDirectoryPath, CoreUObject) { QD_PROPERTY(R, Path, CPF_Edit); }

QD_IMPLEMENT_ENUM(EPrimaryAssetCookRule, Engine) {
  E.Value("EPrimaryAssetCookRule::Unknown", int64(EPrimaryAssetCookRule::Unknown));
  E.Value("EPrimaryAssetCookRule::NeverCook", int64(EPrimaryAssetCookRule::NeverCook));
  E.Value("EPrimaryAssetCookRule::DevelopmentAlwaysProductionNeverCook",
          int64(EPrimaryAssetCookRule::DevelopmentAlwaysProductionNeverCook));
  E.Value("EPrimaryAssetCookRule::DevelopmentAlwaysProductionUnknownCook",
          int64(EPrimaryAssetCookRule::DevelopmentAlwaysProductionUnknownCook));
  E.Value("EPrimaryAssetCookRule::AlwaysCook", int64(EPrimaryAssetCookRule::AlwaysCook));
}

QD_IMPLEMENT_STRUCT(FPrimaryAssetRules, Engine) { QD_PROPERTY(R, CookRule, CPF_Edit); }

QD_IMPLEMENT_STRUCT(FPrimaryAssetTypeInfo, Engine) {
  QD_PROPERTY(R, PrimaryAssetType, CPF_Edit);
  QD_PROPERTY(R, AssetBaseClass, CPF_Edit);
  QD_PROPERTY(R, bHasBlueprintClasses, CPF_Edit);
  QD_PROPERTY(R, bIsEditorOnly, CPF_Edit);
  QD_PROPERTY(R, Directories, CPF_Edit);
  QD_PROPERTY(R, SpecificAssets, CPF_Edit);
  QD_PROPERTY(R, Rules, CPF_Edit);
  // Transient because scans compute this count; it is a result, not part of a configured rule.
  QD_PROPERTY(R, NumberOfAssets, CPF_Transient);
}

QD_IMPLEMENT_CLASS(UAssetManagerSettings, Engine) {
  // Names the configuration for properties flagged CPF_Config, here the whole list of rules.
  R.Config("Game");
  QD_PROPERTY(R, PrimaryAssetTypesToScan, CPF_Edit | CPF_Config);
}

// Rules and NumberOfAssets are not parameters, so a rule built here starts with CookRule Unknown
// and a count of 0. The arrays arrive by value and are moved into place.
FPrimaryAssetTypeInfo::FPrimaryAssetTypeInfo(FName InType, UClass* InBaseClass, bool bInHasBlueprintClasses,
                                             bool bInIsEditorOnly, TArray<FDirectoryPath> InDirectories,
                                             TArray<FSoftObjectPath> InSpecificAssets)
    : PrimaryAssetType(InType),
      AssetBaseClass(InBaseClass),
      bHasBlueprintClasses(bInHasBlueprintClasses),
      bIsEditorOnly(bInIsEditorOnly),
      Directories(std::move(InDirectories)),
      SpecificAssets(std::move(InSpecificAssets)) {}
