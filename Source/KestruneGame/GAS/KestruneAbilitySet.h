#pragma once
// A named bundle of abilities (each with a level and an input tag), effects and attribute sets
// granted together to an ability system component, and taken back by the handles the grant
// recorded.

#include "Abilities/AttributeSet.h"
#include "Abilities/GameplayAbility.h"
#include "Abilities/GameplayEffect.h"
#include "Framework/PrimaryDataAsset.h"

class UAbilitySystemComponent;
class UKestruneAbilitySystemComponent;

struct FKestruneAbilitySet_GameplayAbility {
  QD_STRUCT(FKestruneAbilitySet_GameplayAbility)
  // A UKestruneGameplayAbility class; anything else is refused when granting.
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
  QD_STRUCT(FKestruneAbilitySet_GrantedHandles)
  TArray<FGameplayAbilitySpecHandle> AbilitySpecHandles;
  TArray<FActiveGameplayEffectHandle> GameplayEffectHandles;
  TArray<TObjectPtr<UAttributeSet>> GrantedAttributeSets;
};

class UKestruneAbilitySet : public UPrimaryDataAsset {
  QD_CLASS(UKestruneAbilitySet, UPrimaryDataAsset)

 public:
  // Grants abilities, then effects, then attribute sets, on the authority only; handles are
  // recorded when a record is given.
  void GiveToAbilitySystem(UAbilitySystemComponent* ASC, FKestruneAbilitySet_GrantedHandles* OutGrantedHandles,
                           UObject* SourceObject = nullptr) const;
  void K2_GiveToAbilitySystem(UKestruneAbilitySystemComponent* ASC, FKestruneAbilitySet_GrantedHandles& OutGrantedHandles,
                              UObject* SourceObject) const;
  void GrantGameplayAbilities(UAbilitySystemComponent* ASC, FKestruneAbilitySet_GrantedHandles* OutGrantedHandles,
                              UObject* SourceObject = nullptr) const;
  void GrantGameplayEffects(UAbilitySystemComponent* ASC, FKestruneAbilitySet_GrantedHandles* OutGrantedHandles) const;
  void GrantAttributes(UAbilitySystemComponent* ASC, FKestruneAbilitySet_GrantedHandles* OutGrantedHandles) const;
  void PostLoad() override;

  TArray<FKestruneAbilitySet_GameplayAbility> GrantedGameplayAbilities;
  TArray<FKestruneAbilitySet_GameplayEffect> GrantedGameplayEffects;
  TArray<FKestruneAbilitySet_AttributeSet> GrantedAttributes;
  TArray<FKestruneAbilitySet_GameplayAbility> NewCachedGrantedGameplayAbilities;
};

class UQD_GrantedAbilitySetFunctionLibrary : public UObject {
  QD_CLASS(UQD_GrantedAbilitySetFunctionLibrary, UObject)
 public:
  // Takes back exactly what the handles record, on the authority only; empties the record.
  static void TakeFromAbilitySystem(FKestruneAbilitySet_GrantedHandles& GrantedHandles, UKestruneAbilitySystemComponent* ASC);
};
