#pragma once
// String tables and localisation data assets of the game, in "Localization".

#include "Framework/DeveloperSettings.h"
#include "Framework/StringTable.h"
#include "Object/SoftObjectPath.h"

// A string table the settings name, and whether it is loaded as each world starts.
struct FQD_ReferencedStringTable {
  QD_STRUCT(FQD_ReferencedStringTable)
  FQD_ReferencedStringTable() = default;
  FQD_ReferencedStringTable(const FSoftObjectPath& InPath, bool bInPreload = false)
      : StringTable(InPath), bPreload(bInPreload) {}
  TSoftObjectPtr<UStringTable> StringTable;
  bool bPreload = false;
};

class UQD_LocalizationDeveloperSettings : public UDeveloperSettings {
  QD_CLASS(UQD_LocalizationDeveloperSettings, UDeveloperSettings)

  FName GetSectionName() const override { return FName("Kestrune Localization Settings"); }

  static const UQD_LocalizationDeveloperSettings* Get();

  // The named table when it is already loaded and is a string table; an empty reference
  // otherwise (an unknown name included). Nothing is loaded.
  TSoftObjectPtr<UStringTable> GetReferencedStringTable(FName TableName) const;
  // The id of that table; none when there is no such loaded table.
  FName GetStringTableIdFromReferencedData(FName TableName) const;

  // String-table references by name.
  TMap<FName, FQD_ReferencedStringTable> StringTableReferences;
  TArray<TSoftObjectPtr<UObject>> LocalizationDataAssets;
};
