#pragma once
// The ability settings of a character: the ability sets granted when it is set up and the
// tags that block its ability input from the start.

#include "KestruneGame/Data/KestrunePrimaryDataAsset.h"
#include "Tags/GameplayTagContainer.h"

class UKestruneAbilitySet;

class UAbilitySystemComponentDataAsset : public UCharacterComponentDataAsset {
  QD_CLASS(UAbilitySystemComponentDataAsset, UCharacterComponentDataAsset)
  TArray<TObjectPtr<UKestruneAbilitySet>> AbilitySets;
  FGameplayTagContainer DefaultBlockTags;
};
