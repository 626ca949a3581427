#pragma once
// UKestruneGameplayEffect: the base of the game's gameplay effects, which scripts extend and
// may name; and the effect classes the game applies from code, named in
// "KestruneGameplayEffectsSettings". What each one changes belongs to the code that applies it.

#include "Abilities/GameplayEffect.h"
#include "Core/Text.h"

class UKestruneGameplayEffect : public UGameplayEffect {
  QD_CLASS(UKestruneGameplayEffect, UGameplayEffect)
 public:
  // The script's name for an applied effect; false (Text untouched) when the script names none.
  bool TryGetSpecDisplayName(const FGameplayEffectSpec& Spec, FText& Text) const {
    return OnTryGetSpecDisplayName(Spec, Text);
  }
  // Script event; the native default names nothing.
  virtual bool OnTryGetSpecDisplayName(const FGameplayEffectSpec& Spec, FText& Text) const { return false; }
};

// Stamina spent or regained, applied at once.
class UQD_GE_ModifyStamina : public UKestruneGameplayEffect {
  QD_CLASS(UQD_GE_ModifyStamina, UKestruneGameplayEffect)
};
// Marks a character while one of its attacks runs.
class UQD_GE_AttackInProgress : public UKestruneGameplayEffect {
  QD_CLASS(UQD_GE_AttackInProgress, UKestruneGameplayEffect)
 public:
  UQD_GE_AttackInProgress() { DurationPolicy = EGameplayEffectDurationType::Infinite; }
};
class UQD_GE_DealPostureDamage : public UKestruneGameplayEffect {
  QD_CLASS(UQD_GE_DealPostureDamage, UKestruneGameplayEffect)
};
class UQD_GE_DealKnockback : public UKestruneGameplayEffect {
  QD_CLASS(UQD_GE_DealKnockback, UKestruneGameplayEffect)
};
class UQD_GE_DealHitForceFeedback : public UKestruneGameplayEffect {
  QD_CLASS(UQD_GE_DealHitForceFeedback, UKestruneGameplayEffect)
};
// Gives a character its character tag for as long as it lives.
class UQD_GE_CharacterTag : public UKestruneGameplayEffect {
  QD_CLASS(UQD_GE_CharacterTag, UKestruneGameplayEffect)
 public:
  UQD_GE_CharacterTag() { DurationPolicy = EGameplayEffectDurationType::Infinite; }
};
