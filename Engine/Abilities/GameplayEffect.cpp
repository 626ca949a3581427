#include "Abilities/GameplayEffect.h"

#include "Abilities/AbilitySystemComponent.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_ENUM(EGameplayEffectDurationType, GameplayAbilities) {
  E.Value("Instant", 0);
  E.Value("Infinite", 1);
  E.Value("HasDuration", 2);
}
QD_IMPLEMENT_CLASS(UGameplayEffect, GameplayAbilities) {
  QD_PROPERTY(R, DurationPolicy, CPF_Edit);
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
