#include "Abilities/GameplayEffect.h"

#include "Abilities/AbilitySystemComponent.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_ENUM(EGameplayEffectDurationType, GameplayAbilities) {
  E.Value("Instant", 0);
  E.Value("Infinite", 1);
  E.Value("HasDuration", 2);
}
QD_IMPLEMENT_ENUM(EGameplayModOp, GameplayAbilities) {
  E.Value("Additive", 0);
  E.Value("Multiplicitive", 1);
  E.Value("Division", 2);
  E.Value("Override", 3);
}
QD_IMPLEMENT_ENUM(EGameplayEffectStackingType, GameplayAbilities) {
  E.Value("None", 0);
  E.Value("AggregateBySource", 1);
  E.Value("AggregateByTarget", 2);
}
QD_IMPLEMENT_STRUCT(FScalableFloat, GameplayAbilities) {
  QD_PROPERTY(R, Value, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UGameplayEffect, GameplayAbilities) {
  QD_PROPERTY(R, DurationPolicy, CPF_Edit);
  QD_PROPERTY(R, DurationMagnitude, CPF_Edit);
  QD_PROPERTY(R, Period, CPF_Edit);
  QD_PROPERTY(R, StackingType, CPF_Edit);
}

void FGameplayEffectSpec::SetDuration(float NewDuration, bool bLockDuration) {
  if (bDurationLocked) return;
  Duration = NewDuration;
  bDurationLocked = bLockDuration;
}

float FGameplayEffectSpec::CalculateDuration() const {
  if (!Def) return 0.f;
  switch (Def->DurationPolicy) {
    case EGameplayEffectDurationType::Instant: return 0.f;
    case EGameplayEffectDurationType::Infinite: return -1.f;
    case EGameplayEffectDurationType::HasDuration: return Def->DurationMagnitude.GetValueAtLevel(Level);
  }
  return 0.f;
}
QD_IMPLEMENT_STRUCT(FGameplayEffectContextHandle, GameplayAbilities) {}
QD_IMPLEMENT_STRUCT(FGameplayEffectSpec, GameplayAbilities) {
  QD_PROPERTY(R, Level);
}
QD_IMPLEMENT_STRUCT(FActiveGameplayEffectHandle, GameplayAbilities) {
  QD_PROPERTY(R, Handle);
}

UAbilitySystemComponent* FGameplayEffectContextHandle::GetInstigatorAbilitySystemComponent() const {
  return InstigatorAbilitySystemComponent.Get();
}

UAbilitySystemComponent* FActiveGameplayEffectHandle::GetOwningAbilitySystemComponent() const { return Owner.Get(); }
