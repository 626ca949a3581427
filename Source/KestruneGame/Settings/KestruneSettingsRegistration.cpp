// Reflection of the game's developer settings and their Get functions.
#include "Object/Reflection.h"
#include "KestruneGame/Settings/KestruneDeveloperSettings.h"
#include "KestruneGame/Settings/KestruneGameplayEffectsSettings.h"
#include "KestruneGame/Settings/KestruneNavigationDeveloperSettings.h"
#include "KestruneGame/Settings/KestrunePlatformEmulationSettings.h"
#include "KestruneGame/Settings/KestruneTags.h"
#include "KestruneGame/Settings/QD_DeveloperLoreSettings.h"
#include "KestruneGame/Settings/QD_LocalizationDeveloperSettings.h"
#include "KestruneGame/Settings/QD_RevelDeveloperSettings.h"
#include "World/Engine.h"

namespace {
// Two bits joined: the property takes part in config loading and can be edited. The structs below
// register their fields with CPF_Edit alone, since a struct's values are stored through the class
// property that contains it.
constexpr EPropertyFlags ConfigEdit = CPF_Config | CPF_Edit;

// The class default object when it is of the class.
template <class T>
const T* GetSettingsDefault() {
  // No instance is made for the caller: each reader gets the one default object, read-only. The
  // cast gives null when that object is not a T, so a caller should test the pointer before using
  // it.
  return Cast<T>(T::StaticClass()->GetDefaultObject());
}
}  // namespace

// The quoted name is what reflection and the config know a field by. Renaming only the C++ member
// keeps existing entries working, while changing the string leaves entries under the old name
// unmatched.
QD_IMPLEMENT_CLASS(UKestruneDeveloperSettings, KestruneGame) {
  // UKestrunePlatformEmulationSettings uses the same config name, so a change of this string in
  // one class would separate the two.
  R.Config("EditorPerProjectUserSettings");
  R.Property("TestFullGameFlowInPIE", &UKestruneDeveloperSettings::TestFullGameFlowInPIE, ConfigEdit);
  R.Property("SkipLoadingCosmeticBackgroundsInPIE", &UKestruneDeveloperSettings::SkipLoadingCosmeticBackgroundsInPIE,
             ConfigEdit);
  R.Property("DeveloperCulture", &UKestruneDeveloperSettings::DeveloperCulture, ConfigEdit);
  R.Property("EnableCheatsToRun", &UKestruneDeveloperSettings::EnableCheatsToRun, ConfigEdit);
  R.Property("CheatsToRun", &UKestruneDeveloperSettings::CheatsToRun, ConfigEdit);
}
const UKestruneDeveloperSettings* UKestruneDeveloperSettings::Get() {
  return GetSettingsDefault<UKestruneDeveloperSettings>();
}
// Taken from the project name at run time, so a renamed project needs no edit here. The platform
// emulation settings answer the same, which puts both in one category.
FName UKestruneDeveloperSettings::GetCategoryName() const { return FName(FApp::GetProjectName()); }

QD_IMPLEMENT_CLASS(UKestrunePlatformEmulationSettings, KestruneGame) {
  R.Config("EditorPerProjectUserSettings");
  R.Property("AdditionalPlatformTraitsToEnable", &UKestrunePlatformEmulationSettings::AdditionalPlatformTraitsToEnable,
             ConfigEdit);
  R.Property("AdditionalPlatformTraitsToSuppress",
             &UKestrunePlatformEmulationSettings::AdditionalPlatformTraitsToSuppress, ConfigEdit);
  R.Property("PretendPlatform", &UKestrunePlatformEmulationSettings::PretendPlatform, ConfigEdit);
  R.Property("PretendBaseDeviceProfile", &UKestrunePlatformEmulationSettings::PretendBaseDeviceProfile, ConfigEdit);
  R.Property("ApplyFrameRateSettingsInPIE", &UKestrunePlatformEmulationSettings::ApplyFrameRateSettingsInPIE,
             ConfigEdit);
  R.Property("ApplyFrontEndPerformanceOptionsInPIE",
             &UKestrunePlatformEmulationSettings::ApplyFrontEndPerformanceOptionsInPIE, ConfigEdit);
  R.Property("ApplyDeviceProfilesInPIE", &UKestrunePlatformEmulationSettings::ApplyDeviceProfilesInPIE, ConfigEdit);
  // Registering these two makes them reachable by name through reflection. Without the lines they
  // could only be called from C++.
  R.Function("GetKnownPlatformIds", &UKestrunePlatformEmulationSettings::GetKnownPlatformIds);
  R.Function("GetKnownDeviceProfiles", &UKestrunePlatformEmulationSettings::GetKnownDeviceProfiles);
}
const UKestrunePlatformEmulationSettings* UKestrunePlatformEmulationSettings::Get() {
  return GetSettingsDefault<UKestrunePlatformEmulationSettings>();
}
FName UKestrunePlatformEmulationSettings::GetCategoryName() const { return FName(FApp::GetProjectName()); }
// The list is fixed in code, so a new platform id has to be added by hand.
TArray<FName> UKestrunePlatformEmulationSettings::GetKnownPlatformIds() const {
  // None first: "no pretend platform".
  return {NAME_None, FName("Linux"), FName("Windows")};
}
// Not interchangeable with the platform list: LinuxServer is offered as a device profile but not
// as a platform id. None leads here too and stands for no pretend profile.
TArray<FName> UKestrunePlatformEmulationSettings::GetKnownDeviceProfiles() const {
  return {NAME_None, FName("Linux"), FName("LinuxServer"), FName("Windows")};
}

QD_IMPLEMENT_CLASS(UQD_LocalizationDeveloperSettings, KestruneGame) {
  R.Config("Localization");
  R.Property("StringTableReferences", &UQD_LocalizationDeveloperSettings::StringTableReferences, ConfigEdit);
  R.Property("LocalizationDataAssets", &UQD_LocalizationDeveloperSettings::LocalizationDataAssets, ConfigEdit);
  // A pure Blueprint node has no execution pin and may be evaluated more than once, so functions
  // registered this way must stay free of side effects. The two lookups below carry the same
  // flags.
  R.Function("Get", &UQD_LocalizationDeveloperSettings::Get, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
  // A member function pointer carries no parameter names, so the list supplies them. Its entries
  // have to follow the order of the C++ parameters.
  R.Function("GetReferencedStringTable", &UQD_LocalizationDeveloperSettings::GetReferencedStringTable,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure, {"TableName"});
  R.Function("GetStringTableIdFromReferencedData", &UQD_LocalizationDeveloperSettings::GetStringTableIdFromReferencedData,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure, {"TableName"});
}
// The pointer is const, so a caller can run the two lookups, which are const members, but cannot
// alter the configured references.
const UQD_LocalizationDeveloperSettings* UQD_LocalizationDeveloperSettings::Get() {
  return GetSettingsDefault<UQD_LocalizationDeveloperSettings>();
}

// Finds the configured reference by name and hands it out only if it resolves to a usable string
// table. An unmapped name, an unresolved reference and an object of another type all give the same
// empty pointer, so the caller cannot tell them apart.
TSoftObjectPtr<UStringTable> UQD_LocalizationDeveloperSettings::GetReferencedStringTable(FName TableName) const {
  const auto It = StringTableReferences.find(TableName);
  // Has to come before the next line: the end iterator refers to no entry, so reading It->second
  // from it would be undefined.
  if (It == StringTableReferences.end()) return {};
  const UStringTable* Table = Cast<UStringTable>(It->second.ResolveObject());
  // Table serves only as the check on type and validity. The result is built from the stored
  // reference, so it keeps the path given in the config. A failed cast is covered as well, because
  // IsValid rejects null.
  return IsValid(Table) ? TSoftObjectPtr<UStringTable>(It->second) : TSoftObjectPtr<UStringTable>();
}

// TableName is the key in the config, while the result is the id the table reports for itself, so
// the two may differ. An unknown name runs through as empty pointer, null table, NAME_None.
FName UQD_LocalizationDeveloperSettings::GetStringTableIdFromReferencedData(FName TableName) const {
  const UStringTable* Table = GetReferencedStringTable(TableName).Get();
  return Table ? Table->GetStringTableId() : NAME_None;
}

QD_IMPLEMENT_CLASS(UQD_DeveloperLoreSettings, KestruneGame) {
  // No property is registered for this class, only its accessor. A field added later needs its own
  // R.Property line before a config value can reach it.
  R.Config("Game");
  // The static flag lets Blueprint call this without holding a settings object first.
  R.Function("GetDefaultSettings", &UQD_DeveloperLoreSettings::GetDefaultSettings,
             FUNC_Native | FUNC_Static | FUNC_BlueprintCallable | FUNC_BlueprintPure);
}
// Does the same as the Get functions of the other classes under a different name. The registered
// string carries that name, so a rename has to change both places.
const UQD_DeveloperLoreSettings* UQD_DeveloperLoreSettings::GetDefaultSettings() {
  return GetSettingsDefault<UQD_DeveloperLoreSettings>();
}

QD_IMPLEMENT_CLASS(UQD_RevelDeveloperSettings, KestruneGame) {
  // The config name is independent of the class name, so renaming the class would not move its
  // settings, but editing this string would.
  R.Config("Ruvir");
  R.Property("RevelActor", &UQD_RevelDeveloperSettings::RevelActor, ConfigEdit);
  R.Property("BehaviorTagToName", &UQD_RevelDeveloperSettings::BehaviorTagToName, ConfigEdit);
}
const UQD_RevelDeveloperSettings* UQD_RevelDeveloperSettings::Get() {
  return GetSettingsDefault<UQD_RevelDeveloperSettings>();
}

QD_IMPLEMENT_CLASS(UKestruneGameplayEffectsSettings, KestruneGame) {
  R.Config("KestruneGameplayEffectsSettings");
  // Each effect is a property of its own. A new one needs a field in the class and a line here;
  // without the line, it keeps its C++ default whatever the config says.
  R.Property("GEModifyStamina", &UKestruneGameplayEffectsSettings::GEModifyStamina, ConfigEdit);
  R.Property("GEAttackInProgress", &UKestruneGameplayEffectsSettings::GEAttackInProgress, ConfigEdit);
  R.Property("GEDealPostureDamage", &UKestruneGameplayEffectsSettings::GEDealPostureDamage, ConfigEdit);
  R.Property("GEDealKnockback", &UKestruneGameplayEffectsSettings::GEDealKnockback, ConfigEdit);
  R.Property("GEDealHitForceFeedback", &UKestruneGameplayEffectsSettings::GEDealHitForceFeedback, ConfigEdit);
  R.Property("GECharacterTag", &UKestruneGameplayEffectsSettings::GECharacterTag, ConfigEdit);
}
const UKestruneGameplayEffectsSettings* UKestruneGameplayEffectsSettings::Get() {
  return GetSettingsDefault<UKestruneGameplayEffectsSettings>();
}

// Registered as a struct of its own so that reflection can reach the single costs inside a
// property of this type. It names no config, since it is not a settings object by itself.
QD_IMPLEMENT_STRUCT(FKestruneNavCostConfig, KestruneGame) {
  R.Property("SurfaceBaseCosts", &FKestruneNavCostConfig::SurfaceBaseCosts, CPF_Edit);
  R.Property("DefaultSurfaceCost", &FKestruneNavCostConfig::DefaultSurfaceCost, CPF_Edit);
  R.Property("BorderTileCost", &FKestruneNavCostConfig::BorderTileCost, CPF_Edit);
  R.Property("ClimbableTileCost", &FKestruneNavCostConfig::ClimbableTileCost, CPF_Edit);
  R.Property("TileDirectionsConsideredAsOpenArea", &FKestruneNavCostConfig::TileDirectionsConsideredAsOpenArea,
             CPF_Edit);
  R.Property("DirectionCosts", &FKestruneNavCostConfig::DirectionCosts, CPF_Edit);
  R.Property("MinVerticalFactor", &FKestruneNavCostConfig::MinVerticalFactor, CPF_Edit);
  R.Property("MinZDistanceToAcknowledge", &FKestruneNavCostConfig::MinZDistanceToAcknowledge, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UKestruneNavigationDeveloperSettings, KestruneGame) {
  using S = UKestruneNavigationDeveloperSettings;
  R.Config("KestruneNavigation");
  // The costs are one nested value: they are read and edited as parts of NavCostConfig, not as
  // separate entries of this class.
  R.Property("NavCostConfig", &S::NavCostConfig, ConfigEdit);
  // Registration attaches no range to the numbers in this class. The code that uses a count,
  // radius or threshold has to decide what zero or a negative entry means.
  R.Property("SurfaceAnalyzeWorkerStartPoolCount", &S::SurfaceAnalyzeWorkerStartPoolCount, ConfigEdit);
  R.Property("WorldGridTaskWorkerStartPoolCount", &S::WorldGridTaskWorkerStartPoolCount, ConfigEdit);
  R.Property("NavigationInvokerGenerationRadius", &S::NavigationInvokerGenerationRadius, ConfigEdit);
  R.Property("NavigationInvokerRemovalRadius", &S::NavigationInvokerRemovalRadius, ConfigEdit);
  R.Property("VoxelLandscapeNavigationInvokerRadius", &S::VoxelLandscapeNavigationInvokerRadius, ConfigEdit);
  R.Property("VoxelLandscapeCollisionInvokerRadius", &S::VoxelLandscapeCollisionInvokerRadius, ConfigEdit);
  R.Property("PathDirectionDegreeSensitivity", &S::PathDirectionDegreeSensitivity, ConfigEdit);
  R.Property("MarkCountUntilTileRemoval", &S::MarkCountUntilTileRemoval, ConfigEdit);
  R.Property("StuckTeleportTimeThreshold", &S::StuckTeleportTimeThreshold, ConfigEdit);
  R.Property("MaxAStarLoops", &S::MaxAStarLoops, ConfigEdit);
  R.Property("PopulateClosedSet", &S::PopulateClosedSet, ConfigEdit);
  R.Property("Use2DHeuristics", &S::Use2DHeuristics, ConfigEdit);
  R.Property("PreallocateEstimations", &S::PreallocateEstimations, ConfigEdit);
  R.Property("EnableRuzavNav", &S::EnableRuzavNav, ConfigEdit);
  R.Property("DrawDebugGrid", &S::DrawDebugGrid, ConfigEdit);
  R.Property("DrawDebugPaths", &S::DrawDebugPaths, ConfigEdit);
}
// Values read through this pointer are current at the time of the read. Code that copies a number
// out keeps the old one after an edit and has to fetch it again.
const UKestruneNavigationDeveloperSettings* UKestruneNavigationDeveloperSettings::Get() {
  return GetSettingsDefault<UKestruneNavigationDeveloperSettings>();
}

// This and the following structs group tags by subject. A new tag in an existing group needs a
// field and one line in that group, with no change to UKestruneTags.
QD_IMPLEMENT_STRUCT(GameplayTags_Character, KestruneGame) {
  R.Property("CategoryCharacter", &GameplayTags_Character::CategoryCharacter, CPF_Edit);
  R.Property("Moose", &GameplayTags_Character::Moose, CPF_Edit);
  R.Property("Druvel", &GameplayTags_Character::Druvel, CPF_Edit);
  R.Property("HaslTroll", &GameplayTags_Character::HaslTroll, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(GameplayTags_Assets, KestruneGame) {
  R.Property("Climbable", &GameplayTags_Assets::Climbable, CPF_Edit);
  R.Property("ClimbSimple", &GameplayTags_Assets::ClimbSimple, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(GameplayTags_Abilities, KestruneGame) {
  R.Property("Interactable", &GameplayTags_Abilities::Interactable, CPF_Edit);
  R.Property("Stamina", &GameplayTags_Abilities::Stamina, CPF_Edit);
  R.Property("Movement", &GameplayTags_Abilities::Movement, CPF_Edit);
  R.Property("StartExternalMovement", &GameplayTags_Abilities::StartExternalMovement, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(GameplayTags_CombatStatus, KestruneGame) {
  R.Property("OutOfBalance", &GameplayTags_CombatStatus::OutOfBalance, CPF_Edit);
  R.Property("Staggered", &GameplayTags_CombatStatus::Staggered, CPF_Edit);
  R.Property("KnockedOver", &GameplayTags_CombatStatus::KnockedOver, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(GameplayTags_Attack, KestruneGame) {
  R.Property("KnockbackForceForward", &GameplayTags_Attack::KnockbackForceForward, CPF_Edit);
  R.Property("KnockbackForceUp", &GameplayTags_Attack::KnockbackForceUp, CPF_Edit);
  R.Property("MomentumKnockbackFraction", &GameplayTags_Attack::MomentumKnockbackFraction, CPF_Edit);
  R.Property("MomentumHealthDamageFraction", &GameplayTags_Attack::MomentumHealthDamageFraction, CPF_Edit);
  R.Property("MomentumStaminaDamageFraction", &GameplayTags_Attack::MomentumStaminaDamageFraction, CPF_Edit);
  R.Property("HealthDamage", &GameplayTags_Attack::HealthDamage, CPF_Edit);
  R.Property("StaminaDamage", &GameplayTags_Attack::StaminaDamage, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(GameplayTags_GridQuery, KestruneGame) {
  // The registered names repeat the prefix, so an entry has to be spelled GridQuery_Pawn, not
  // Pawn.
  R.Property("GridQuery_Pawn", &GameplayTags_GridQuery::GridQuery_Pawn, CPF_Edit);
  R.Property("GridQuery_InstancedFoliage", &GameplayTags_GridQuery::GridQuery_InstancedFoliage, CPF_Edit);
  R.Property("GridQuery_Interactable", &GameplayTags_GridQuery::GridQuery_Interactable, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UKestruneTags, KestruneGame) {
  R.Config("KestruneTags");
  // One property per group. A new group needs its own struct registration above and a line here;
  // with only the struct registered, this class would not expose it.
  R.Property("TagCharacter", &UKestruneTags::TagCharacter, ConfigEdit);
  R.Property("TagAssets", &UKestruneTags::TagAssets, ConfigEdit);
  R.Property("TagAbilities", &UKestruneTags::TagAbilities, ConfigEdit);
  R.Property("TagCombatStatus", &UKestruneTags::TagCombatStatus, ConfigEdit);
  R.Property("TagAttack", &UKestruneTags::TagAttack, ConfigEdit);
  R.Property("TagGridQuery", &UKestruneTags::TagGridQuery, ConfigEdit);
}
const UKestruneTags* UKestruneTags::Get() { return GetSettingsDefault<UKestruneTags>(); }
