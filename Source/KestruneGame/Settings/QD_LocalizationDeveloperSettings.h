#pragma once
// String tables and localisation data assets of the game, in "Localization".

#include "Framework/DeveloperSettings.h"
#include "Object/SoftObjectPath.h"

class UQD_LocalizationDeveloperSettings : public UDeveloperSettings {
  QD_CLASS(UQD_LocalizationDeveloperSettings, UDeveloperSettings)

  FName GetSectionName() const override { return FName("Kestrune Localization Settings"); }

  static const UQD_LocalizationDeveloperSettings* Get();

  // String-table references (object paths) by name.
  TMap<FName, FSoftObjectPath> StringTableReferences;
  TArray<TSoftObjectPtr<UObject>> LocalizationDataAssets;
};
