#include "KestruneGame/Settings/KestruneGameplayEffectsSettings.h"

#include "KestruneGame/Settings/KestruneDeveloperSettings.h"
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

QD_IMPLEMENT_CLASS(UKestruneGameplayEffectsSettings, KestruneGame) {
  R.Config("KestruneGameplayEffectsSettings");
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
