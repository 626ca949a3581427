/*
 * Registers a settings class that has no properties of its own, only a getter for its default
 * object that Blueprints can call.
 */
#include "KestruneGame/Settings/QD_DeveloperLoreSettings.h"

#include "KestruneGame/Settings/KestruneDeveloperSettings.h"
#include "KestruneGame/Settings/KestruneGameplayEffectsSettings.h"
#include "KestruneGame/Settings/KestrunePlatformEmulationSettings.h"
#include "KestruneGame/Settings/KestruneSettingsRegistrationHelpers.h"
#include "KestruneGame/Settings/KestruneTags.h"
#include "KestruneGame/Settings/QD_LocalizationDeveloperSettings.h"
#include "KestruneGame/Settings/QD_RevelDeveloperSettings.h"
#include "Object/Reflection.h"
#include "World/Engine.h"

using namespace SettingsRegistration;

QD_IMPLEMENT_CLASS(UQD_DeveloperLoreSettings, KestruneGame) {
  R.Config("Game");
  // Static, so a Blueprint needs no object to call it; pure, so the node has no execution pins and
  // may be evaluated once for each use.
  QD_FUNCTION(R, GetDefaultSettings,
             FUNC_Native | FUNC_Static | FUNC_BlueprintCallable | FUNC_BlueprintPure);
}
const UQD_DeveloperLoreSettings* UQD_DeveloperLoreSettings::GetDefaultSettings() {
  return GetSettingsDefault<UQD_DeveloperLoreSettings>();
}
