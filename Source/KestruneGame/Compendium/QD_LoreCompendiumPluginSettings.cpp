/*
 * Registers the lore settings and the two category description structs with the reflection system,
 * and hands out the settings class's default object. LoreAssetTypes is a config property, so
 * callers read the configured list from that shared object without creating an instance.
 */
#include "KestruneGame/Compendium/QD_LoreCompendiumPluginSettings.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_LoreCompendiumPluginSettings, KestruneGame) {
  R.Config("Game");
  QD_PROPERTY(R, LoreAssetTypes, CPF_Config | CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_FUNCTION(R, GetDefaultSettings, FUNC_Native | FUNC_Static | FUNC_BlueprintCallable);
}
QD_IMPLEMENT_STRUCT(FQD_LoreCompendiumSubCategoryInfo, KestruneGame) {
  QD_PROPERTY(R, SubCategoryTag, CPF_Edit);
  QD_PROPERTY(R, SubCategoryName, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FQD_LoreCompendiumCategoryInfo, KestruneGame) {
  QD_PROPERTY(R, CategoryAssetType, CPF_Edit);
  QD_PROPERTY(R, SubCategories, CPF_Edit);
}

const UQD_LoreCompendiumPluginSettings* UQD_LoreCompendiumPluginSettings::GetDefaultSettings() {
  return Cast<UQD_LoreCompendiumPluginSettings>(StaticClass()->GetDefaultObject());
}
