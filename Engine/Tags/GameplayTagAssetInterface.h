#pragma once
// Objects that carry gameplay tags of their own answer through this interface.

#include "Tags/GameplayTagContainer.h"

class IGameplayTagAssetInterface {
 public:
  virtual ~IGameplayTagAssetInterface() = default;
  virtual void GetOwnedGameplayTags(FGameplayTagContainer& TagContainer) const = 0;

  bool HasMatchingGameplayTag(const FGameplayTag& TagToCheck) const {
    FGameplayTagContainer Owned;
    GetOwnedGameplayTags(Owned);
    return Owned.HasTag(TagToCheck);
  }
};
