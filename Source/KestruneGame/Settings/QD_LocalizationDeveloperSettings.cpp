/*
 * Registers the game's string table references for config and Blueprints and looks tables up by
 * name. GetStringTableIdFromReferencedData builds on GetReferencedStringTable, so both keep the
 * same rule: the name must be listed and its table already in memory. A miss gives an empty result
 * and starts no load, so a caller that needs the table has to see to its loading first.
 */
#include "KestruneGame/Settings/QD_LocalizationDeveloperSettings.h"

#include "KestruneGame/Settings/KestruneDeveloperSettings.h"
#include "KestruneGame/Settings/KestruneGameplayEffectsSettings.h"
#include "KestruneGame/Settings/KestrunePlatformEmulationSettings.h"
#include "KestruneGame/Settings/KestruneSettingsRegistrationHelpers.h"
#include "KestruneGame/Settings/KestruneTags.h"
#include "KestruneGame/Settings/QD_DeveloperLoreSettings.h"
#include "KestruneGame/Settings/QD_RevelDeveloperSettings.h"
#include "Object/Reflection.h"
#include "World/Engine.h"

using namespace SettingsRegistration;

QD_IMPLEMENT_STRUCT(FQD_ReferencedStringTable, KestruneGame) {
  QD_PROPERTY(R, StringTable, ConfigEdit);
  QD_PROPERTY(R, bPreload, ConfigEdit);
}

QD_IMPLEMENT_CLASS(UQD_LocalizationDeveloperSettings, KestruneGame) {
  R.Config("Localization");
  QD_PROPERTY(R, StringTableReferences, ConfigEdit);
  QD_PROPERTY(R, LocalizationDataAssets, ConfigEdit);
  QD_FUNCTION(R, Get, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, GetReferencedStringTable,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure, {"TableName"});
  QD_FUNCTION(R, GetStringTableIdFromReferencedData,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure, {"TableName"});
}
const UQD_LocalizationDeveloperSettings* UQD_LocalizationDeveloperSettings::Get() {
  return GetSettingsDefault<UQD_LocalizationDeveloperSettings>();
}

TSoftObjectPtr<UStringTable> UQD_LocalizationDeveloperSettings::GetReferencedStringTable(FName TableName) const {
  // Uses find because operator[] would add an entry for an unknown name, and could not be called
  // on the map in a const method.
  const auto It = StringTableReferences.find(TableName);
  if (It == StringTableReferences.end()) return {};
  // Get on a soft pointer resolves only an object that is in memory, so a table that is listed but
  // not loaded yields null here.
  const UStringTable* Table = It->second.StringTable.Get();
  return IsValid(Table) ? It->second.StringTable : TSoftObjectPtr<UStringTable>();
}

FName UQD_LocalizationDeveloperSettings::GetStringTableIdFromReferencedData(FName TableName) const {
  const UStringTable* Table = GetReferencedStringTable(TableName).Get();
  // Null stands for an unknown name as well as for a table that is not loaded, so the caller
  // cannot tell the two apart from NAME_None.
  return Table ? Table->GetStringTableId() : NAME_None;
}
