/*
 * Ties the effect class references to their config and hands them out through a read-only
 * accessor. Registration goes field by field, so a reference added to the class also needs its own
 * line here before it can be configured or edited. Nothing here loads an effect class; only the
 * soft references are registered.
 */
#include "KestruneGame/Settings/KestruneGameplayEffectsSettings.h"

#include "KestruneGame/Settings/KestruneDeveloperSettings.h"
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
  QD_PROPERTY(R, GEModifyStamina, ConfigEdit);
  QD_PROPERTY(R, GEAttackInProgress, ConfigEdit);
  QD_PROPERTY(R, GEDealPostureDamage, ConfigEdit);
  QD_PROPERTY(R, GEDealKnockback, ConfigEdit);
  QD_PROPERTY(R, GEDealHitForceFeedback, ConfigEdit);
  QD_PROPERTY(R, GECharacterTag, ConfigEdit);
}
const UKestruneGameplayEffectsSettings* UKestruneGameplayEffectsSettings::Get() {
  return GetSettingsDefault<UKestruneGameplayEffectsSettings>();
}
