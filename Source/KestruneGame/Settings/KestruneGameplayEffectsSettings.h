/*
 * Holds soft class references, so having the settings in memory does not by itself load the effect
 * classes. Each reference starts out unset, so a caller has to resolve it and cope with an empty
 * result.
 */
#pragma once
// The gameplay effect classes game code applies by role, in "KestruneGameplayEffectsSettings".

#include "Abilities/GameplayEffect.h"
#include "Framework/DeveloperSettings.h"
#include "Object/SoftObjectPath.h"

class UKestruneGameplayEffectsSettings : public UDeveloperSettings {
  QD_CLASS(UKestruneGameplayEffectsSettings, UDeveloperSettings)

  static const UKestruneGameplayEffectsSettings* Get();

  TSoftClassPtr<UGameplayEffect> GEModifyStamina;
  TSoftClassPtr<UGameplayEffect> GEAttackInProgress;
  TSoftClassPtr<UGameplayEffect> GEDealPostureDamage;
  TSoftClassPtr<UGameplayEffect> GEDealKnockback;
  TSoftClassPtr<UGameplayEffect> GEDealHitForceFeedback;
  TSoftClassPtr<UGameplayEffect> GECharacterTag;
};
