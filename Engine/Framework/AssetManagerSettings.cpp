#include "Framework/AssetManagerSettings.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FDirectoryPath, CoreUObject) { R.Property("Path", &FDirectoryPath::Path, CPF_Edit); }

QD_IMPLEMENT_STRUCT(FPrimaryAssetTypeInfo, Engine) {
  R.Property("PrimaryAssetType", &FPrimaryAssetTypeInfo::PrimaryAssetType, CPF_Edit);
  R.Property("AssetBaseClass", &FPrimaryAssetTypeInfo::AssetBaseClass, CPF_Edit);
  R.Property("bHasBlueprintClasses", &FPrimaryAssetTypeInfo::bHasBlueprintClasses, CPF_Edit);
  R.Property("bIsEditorOnly", &FPrimaryAssetTypeInfo::bIsEditorOnly, CPF_Edit);
  R.Property("Directories", &FPrimaryAssetTypeInfo::Directories, CPF_Edit);
  R.Property("SpecificAssets", &FPrimaryAssetTypeInfo::SpecificAssets, CPF_Edit);
  R.Property("NumberOfAssets", &FPrimaryAssetTypeInfo::NumberOfAssets, CPF_Transient);
}

QD_IMPLEMENT_CLASS(UAssetManagerSettings, Engine) {
  R.Config("Game");
  R.Property("PrimaryAssetTypesToScan", &UAssetManagerSettings::PrimaryAssetTypesToScan, CPF_Edit | CPF_Config);
}

FPrimaryAssetTypeInfo::FPrimaryAssetTypeInfo(FName InType, UClass* InBaseClass, bool bInHasBlueprintClasses,
                                             bool bInIsEditorOnly, TArray<FDirectoryPath> InDirectories,
                                             TArray<FSoftObjectPath> InSpecificAssets)
    : PrimaryAssetType(InType),
      AssetBaseClass(InBaseClass),
      bHasBlueprintClasses(bInHasBlueprintClasses),
      bIsEditorOnly(bInIsEditorOnly),
      Directories(std::move(InDirectories)),
      SpecificAssets(std::move(InSpecificAssets)) {}
