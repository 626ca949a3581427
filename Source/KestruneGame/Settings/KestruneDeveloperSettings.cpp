/*
 * Registers the developer switches as editable config properties and gives the rest of the game
 * one way to reach them. Get returns a const pointer to the settings object that the shared helper
 * supplies, so callers read the switches and do not change them through it.
 */
#include "KestruneGame/Settings/KestruneDeveloperSettings.h"

#include "KestruneGame/Settings/KestruneGameplayEffectsSettings.h"
#include "KestruneGame/Settings/KestrunePlatformEmulationSettings.h"
#include "KestruneGame/Settings/KestruneSettingsRegistrationHelpers.h"
#include "KestruneGame/Settings/KestruneTags.h"
#include "KestruneGame/Settings/QD_DeveloperLoreSettings.h"
#include "KestruneGame/Settings/QD_LocalizationDeveloperSettings.h"
#include "KestruneGame/Settings/QD_RevelDeveloperSettings.h"
#include "Object/Reflection.h"
#include "World/Engine.h"

using namespace SettingsRegistration;

QD_IMPLEMENT_CLASS(UKestruneDeveloperSettings, KestruneGame) {
  R.Config("EditorPerProjectUserSettings");
  QD_PROPERTY(R, TestFullGameFlowInPIE, ConfigEdit);
  QD_PROPERTY(R, SkipLoadingCosmeticBackgroundsInPIE,
             ConfigEdit);
  QD_PROPERTY(R, DeveloperCulture, ConfigEdit);
  QD_PROPERTY(R, EnableCheatsToRun, ConfigEdit);
  QD_PROPERTY(R, CheatsToRun, ConfigEdit);
}
const UKestruneDeveloperSettings* UKestruneDeveloperSettings::Get() {
  return GetSettingsDefault<UKestruneDeveloperSettings>();
}
// Built from the project name on each call, so the category follows that name instead of a literal
// kept here.
FName UKestruneDeveloperSettings::GetCategoryName() const { return FName(FApp::GetProjectName()); }
