#pragma once
// UAssetManagerSettings: which primary asset types the asset manager scans for, and where.
// Read from the "Game" configuration:
//
//   [/Script/Engine.AssetManagerSettings]
//   +PrimaryAssetTypesToScan=(PrimaryAssetType="TasksCollection",AssetBaseClass="/Script/QDTasks.QD_TasksCollection",Directories=((Path="/Game/Tasks")))

#include "Framework/DeveloperSettings.h"
#include "Framework/PrimaryDataAsset.h"
#include "Object/SoftObjectPath.h"

struct FDirectoryPath {
  QD_STRUCT(FDirectoryPath)
  FString Path;
};

// Whether a primary asset goes into a cooked build.
enum class EPrimaryAssetCookRule : uint8 {
  Unknown,
  NeverCook,
  DevelopmentAlwaysProductionNeverCook,
  DevelopmentAlwaysProductionUnknownCook,
  AlwaysCook,
};
QD_DECLARE_ENUM(EPrimaryAssetCookRule)

// The management rules of a primary asset type ("Rules=(CookRule=AlwaysCook)").
struct FPrimaryAssetRules {
  QD_STRUCT(FPrimaryAssetRules)

  EPrimaryAssetCookRule CookRule = EPrimaryAssetCookRule::Unknown;
};

// One rule of the scan: assets of the base class found in the directories (or named one by
// one) become primary assets of the type, named after their asset names.
struct FPrimaryAssetTypeInfo {
  QD_STRUCT(FPrimaryAssetTypeInfo)

  FPrimaryAssetTypeInfo() = default;
  FPrimaryAssetTypeInfo(FName InType, UClass* InBaseClass, bool bInHasBlueprintClasses, bool bInIsEditorOnly,
                        TArray<FDirectoryPath> InDirectories = {}, TArray<FSoftObjectPath> InSpecificAssets = {});

  FName PrimaryAssetType;
  TSoftClassPtr<UObject> AssetBaseClass;
  bool bHasBlueprintClasses = false;
  bool bIsEditorOnly = false;
  TArray<FDirectoryPath> Directories;
  TArray<FSoftObjectPath> SpecificAssets;
  FPrimaryAssetRules Rules;
  // Filled by scans: how many assets of the type the manager knows.
  int32 NumberOfAssets = 0;
};

class UAssetManagerSettings : public UDeveloperSettings {
  QD_CLASS(UAssetManagerSettings, UDeveloperSettings)

  TArray<FPrimaryAssetTypeInfo> PrimaryAssetTypesToScan;
};
