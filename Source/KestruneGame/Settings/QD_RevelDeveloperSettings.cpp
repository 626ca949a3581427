/*
 * Publishes the revel actor class and the tag-to-text map as reflected, editable config
 * properties, and gives other code the class's default instance through one static getter.
 */
#include "KestruneGame/Settings/QD_RevelDeveloperSettings.h"

#include "KestruneGame/Settings/KestruneDeveloperSettings.h"
#include "KestruneGame/Settings/KestruneGameplayEffectsSettings.h"
#include "KestruneGame/Settings/KestrunePlatformEmulationSettings.h"
#include "KestruneGame/Settings/KestruneSettingsRegistrationHelpers.h"
#include "KestruneGame/Settings/KestruneTags.h"
#include "KestruneGame/Settings/QD_DeveloperLoreSettings.h"
#include "KestruneGame/Settings/QD_LocalizationDeveloperSettings.h"
#include "Object/Reflection.h"
#include "World/Engine.h"

using namespace SettingsRegistration;

QD_IMPLEMENT_CLASS(UQD_RevelDeveloperSettings, KestruneGame) {
  // Both properties are stored under this config name, so changing it leaves values saved under
  // the old name unread.
  R.Config("Ruvir");
  QD_PROPERTY(R, RevelActor, ConfigEdit);
  QD_PROPERTY(R, BehaviorTagToName, ConfigEdit);
}
const UQD_RevelDeveloperSettings* UQD_RevelDeveloperSettings::Get() {
  return GetSettingsDefault<UQD_RevelDeveloperSettings>();
}
