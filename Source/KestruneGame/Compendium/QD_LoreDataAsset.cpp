/*
 * Registers the lore entry and slot classes with reflection and holds the method bodies their
 * header leaves out. An entry's identity is computed from two virtual calls, so subclasses decide
 * it by overriding those. The native versions of the virtual operations report the call and hand
 * back an empty value or false.
 */
#include "KestruneGame/Compendium/QD_LoreDataAsset.h"

#include "Core/PureVirtual.h"
#include "KestruneGame/Compendium/QD_LoreWidgets.h"
#include "Object/Reflection.h"
#include "QD_CallbackObjectTriggerBase.h"
#include "UI/Texture2D.h"

QD_IMPLEMENT_CLASS(UQD_LoreDataAsset, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  // Instanced: the trigger and the slots are sub-objects belonging to the entry.
  QD_PROPERTY(R, Trigger, CPF_Edit | CPF_InstancedReference);
  QD_PROPERTY(R, AdditionalSlots, CPF_Edit | CPF_InstancedReference);
  QD_PROPERTY(R, Name, CPF_Edit);
  QD_PROPERTY(R, SwedishName, CPF_Edit);
  QD_PROPERTY(R, SubCategory, CPF_Edit);
  QD_PROPERTY(R, DescriptionImage, CPF_Edit);
  QD_PROPERTY(R, UnlockedAssetImage, CPF_Edit);
  QD_PROPERTY(R, bUnlockedByDefault, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UQD_LoreDataAssetAngelscriptBase, KestruneGame) { R.ClassFlags(CLASS_Abstract); }
// Sets no abstract flag, unlike the two entry classes it derives from.
QD_IMPLEMENT_CLASS(UQD_KestruneLoreDataAsset, KestruneGame) {
  QD_PROPERTY(R, Category, CPF_Edit);
  QD_PROPERTY(R, WidgetClass, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UQD_LoreAdditionalSlotData, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_PROPERTY(R, AdditionalSlotTag, CPF_Edit);
  QD_PROPERTY(R, Trigger, CPF_Edit | CPF_InstancedReference);
}
QD_IMPLEMENT_CLASS(UQD_LoreAdditionalSlotDataAngelscriptBase, KestruneGame) { R.ClassFlags(CLASS_Abstract); }
QD_IMPLEMENT_CLASS(UQD_KestruneLoreAdditionalSlotData, KestruneGame) { QD_PROPERTY(R, WidgetClass, CPF_Edit); }
QD_IMPLEMENT_CLASS(UQD_LoreCompendiumWidgetNavigator, KestruneGame) { R.ClassFlags(CLASS_Abstract); }

FPrimaryAssetType UQD_LoreDataAsset::GetLorePrimaryAssetType() const {
  ReportPureVirtualCall("UQD_LoreDataAsset::GetLorePrimaryAssetType");
  return {};
}

FName UQD_LoreDataAsset::GetLorePrimaryAssetName() const {
  ReportPureVirtualCall("UQD_LoreDataAsset::GetLorePrimaryAssetName");
  return {};
}

TSoftClassPtr<UQD_LoreDataAssetWidget> UQD_LoreDataAsset::GetVisualizationWidgetType() const {
  ReportPureVirtualCall("UQD_LoreDataAsset::GetVisualizationWidgetType");
  return {};
}

bool UQD_LoreDataAsset::CompareTo(const UQD_LoreDataAsset*, FGameplayTag) const {
  ReportPureVirtualCall("UQD_LoreDataAsset::CompareTo");
  return false;
}

// Rebuilt on every call, not stored. A UQD_KestruneLoreDataAsset named DA_Pike with Category Fish
// gets type Fish and name DA_Pike. Unlocked lists and saves hold these ids, so renaming the asset
// or changing its category leaves earlier unlocks pointing at the old id.
FPrimaryAssetId UQD_LoreDataAsset::GetPrimaryAssetId() const {
  return FPrimaryAssetId(GetLorePrimaryAssetType(), GetLorePrimaryAssetName());
}

// Strict order on the display name's text: "Ant" against "Bee" gives true, the reverse false, and
// equal names give false both ways, as a sort predicate needs. A null Other gives false, and the
// compare tag is ignored. Localised names can sort differently per language.
bool UQD_KestruneLoreDataAsset::K2_CompareTo(const UQD_LoreDataAsset* Other, FGameplayTag) const {
  return Other && Name.ToString() < Other->GetLoreAssetName().ToString();
}

TSoftClassPtr<UQD_LoreAdditionalInfoSlotWidget> UQD_LoreAdditionalSlotData::GetVisualizationWidgetType() const {
  ReportPureVirtualCall("UQD_LoreAdditionalSlotData::GetVisualizationWidgetType");
  return {};
}

// Null when the entry has no trigger assigned, so callers must check.
UQD_CallbackObjectTriggerBase* UQD_LoreDataAsset::GetTrigger() const { return Trigger.Get(); }

UQD_CallbackObjectTriggerBase* UQD_LoreAdditionalSlotData::GetTrigger() const { return Trigger.Get(); }
