#pragma once
// String tables and localisation data assets of the game, in "Localization".

#include "Framework/DeveloperSettings.h"
#include "Framework/StringTable.h"
#include "Object/SoftObjectPath.h"

class UQD_LocalizationDeveloperSettings : public UDeveloperSettings {
  QD_CLASS(UQD_LocalizationDeveloperSettings, UDeveloperSettings)

  FName GetSectionName() const override { return FName("Kestrune Localization Settings"); }

  static const UQD_LocalizationDeveloperSettings* Get();

  // The named table when it is already loaded and is a string table; an empty reference
  // otherwise (an unknown name included). Nothing is loaded.
  TSoftObjectPtr<UStringTable> GetReferencedStringTable(FName TableName) const;
  // The id of that table; none when there is no such loaded table.
  FName GetStringTableIdFromReferencedData(FName TableName) const;

  // String-table references (object paths) by name.
  TMap<FName, FSoftObjectPath> StringTableReferences;
  TArray<TSoftObjectPtr<UObject>> LocalizationDataAssets;
};
