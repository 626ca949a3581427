#include "KestruneGame/Settings/QD_RevelDeveloperSettings.h"

#include "KestruneGame/Settings/KestruneDeveloperSettings.h"
#include "KestruneGame/Settings/KestruneGameplayEffectsSettings.h"
#include "KestruneGame/Settings/KestruneNavigationDeveloperSettings.h"
#include "KestruneGame/Settings/KestrunePlatformEmulationSettings.h"
#include "KestruneGame/Settings/KestruneSettingsRegistrationHelpers.h"
#include "KestruneGame/Settings/KestruneTags.h"
#include "KestruneGame/Settings/QD_DeveloperLoreSettings.h"
#include "KestruneGame/Settings/QD_LocalizationDeveloperSettings.h"
#include "Object/Reflection.h"
#include "World/Engine.h"

using namespace SettingsRegistration;

QD_IMPLEMENT_CLASS(UQD_RevelDeveloperSettings, KestruneGame) {
  R.Config("Ruvir");
  R.Property("RevelActor", &UQD_RevelDeveloperSettings::RevelActor, ConfigEdit);
  R.Property("BehaviorTagToName", &UQD_RevelDeveloperSettings::BehaviorTagToName, ConfigEdit);
}
const UQD_RevelDeveloperSettings* UQD_RevelDeveloperSettings::Get() {
  return GetSettingsDefault<UQD_RevelDeveloperSettings>();
}
