#include "Abilities/GameplayAbility.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UGameplayAbility, GameplayAbilities) {}

UGameplayAbility* FGameplayAbilitySpec::GetAbilityDefaults() const {
  return Ability ? Cast<UGameplayAbility>(Ability->GetDefaultObject()) : nullptr;
}

TArray<UGameplayAbility*> FGameplayAbilitySpec::GetAbilityInstances() const {
  TArray<UGameplayAbility*> Result;
  if (IsValid(Instance.Get())) Result.push_back(Instance.Get());
  return Result;
}
