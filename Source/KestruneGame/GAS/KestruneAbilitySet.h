#pragma once
// A named bundle of abilities, effects and attribute sets granted together to an ability
// system component.

#include "Abilities/AttributeSet.h"
#include "Abilities/GameplayAbility.h"
#include "Abilities/GameplayEffect.h"
#include "Framework/PrimaryDataAsset.h"

class UAbilitySystemComponent;

struct FKestruneAbilitySet_GameplayAbility {
  QD_STRUCT(FKestruneAbilitySet_GameplayAbility)
  TSubclassOf<UGameplayAbility> Ability;
  int32 AbilityLevel = 1;
  FGameplayTag InputTag;
};

struct FKestruneAbilitySet_GameplayEffect {
  QD_STRUCT(FKestruneAbilitySet_GameplayEffect)
  TSubclassOf<UGameplayEffect> GameplayEffect;
  float EffectLevel = 1.f;
};

struct FKestruneAbilitySet_AttributeSet {
  QD_STRUCT(FKestruneAbilitySet_AttributeSet)
  TSubclassOf<UAttributeSet> AttributeSet;
};

// What granting gave, so that it can be taken back.
struct FKestruneAbilitySet_GrantedHandles {
  TArray<FGameplayAbilitySpecHandle> AbilitySpecHandles;
  TArray<FActiveGameplayEffectHandle> GameplayEffectHandles;
  TArray<TObjectPtr<UAttributeSet>> GrantedAttributeSets;
};

class UKestruneAbilitySet : public UPrimaryDataAsset {
  QD_CLASS(UKestruneAbilitySet, UPrimaryDataAsset)

  // Each grant runs on the authority only and skips empty entries; handles are recorded when
  // a record is given.
  void GrantGameplayAbilities(UAbilitySystemComponent* ASC, FKestruneAbilitySet_GrantedHandles* OutGrantedHandles,
                              UObject* SourceObject = nullptr) const;
  void GrantGameplayEffects(UAbilitySystemComponent* ASC, FKestruneAbilitySet_GrantedHandles* OutGrantedHandles,
                            UObject* SourceObject = nullptr) const;
  void GrantAttributes(UAbilitySystemComponent* ASC, FKestruneAbilitySet_GrantedHandles* OutGrantedHandles,
                       UObject* SourceObject = nullptr) const;

  TArray<FKestruneAbilitySet_GameplayAbility> GrantedGameplayAbilities;
  TArray<FKestruneAbilitySet_GameplayEffect> GrantedGameplayEffects;
  TArray<FKestruneAbilitySet_AttributeSet> GrantedAttributes;
};
