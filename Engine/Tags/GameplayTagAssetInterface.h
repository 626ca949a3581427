#pragma once
// Objects that own gameplay tags answer for them through this interface (actors, components,
// assets); the queries below are the ones every implementer gets.

#include "Tags/GameplayTagContainer.h"

class IGameplayTagAssetInterface {
 public:
  virtual ~IGameplayTagAssetInterface() = default;
  virtual void GetOwnedGameplayTags(FGameplayTagContainer& TagContainer) const = 0;

  // The tag or a child of it is owned.
  bool HasMatchingGameplayTag(FGameplayTag TagToCheck) const {
    FGameplayTagContainer Owned;
    GetOwnedGameplayTags(Owned);
    return Owned.HasTag(TagToCheck);
  }
  bool HasAllMatchingGameplayTags(const FGameplayTagContainer& TagContainer) const {
    FGameplayTagContainer Owned;
    GetOwnedGameplayTags(Owned);
    return Owned.HasAll(TagContainer);
  }
  bool HasAnyMatchingGameplayTags(const FGameplayTagContainer& TagContainer) const {
    FGameplayTagContainer Owned;
    GetOwnedGameplayTags(Owned);
    return Owned.HasAny(TagContainer);
  }
};
