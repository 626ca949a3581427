#pragma once
// The ability settings of a character kind: the ability sets granted when play begins, the
// input configurations registered when the owner hands over its input, and the ability tags
// blocked from the start.

#include "KestruneGame/Data/KestrunePrimaryDataAsset.h"
#include "Tags/GameplayTagContainer.h"

class UKestruneAbilitySet;
class UKestruneInputConfig;

class UAbilitySystemComponentDataAsset : public UCharacterComponentDataAsset {
  QD_CLASS(UAbilitySystemComponentDataAsset, UCharacterComponentDataAsset)
 public:
  TArray<TObjectPtr<UKestruneAbilitySet>> AbilitySets;
  TArray<TObjectPtr<UKestruneInputConfig>> InputConfigs;
  FGameplayTagContainer DefaultBlockTags;
  // The character's faction; read by others.
  FGameplayTag DefaultFactionTag;
};
