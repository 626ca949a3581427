#include "KestruneGame/Settings/KestruneDeveloperSettings.h"

#include "KestruneGame/Settings/KestruneGameplayEffectsSettings.h"
#include "KestruneGame/Settings/KestruneNavigationDeveloperSettings.h"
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
FName UKestruneDeveloperSettings::GetCategoryName() const { return FName(FApp::GetProjectName()); }
