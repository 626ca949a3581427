#pragma once
// The game's tags carried by an asset (its readers decide what they mean).

#include "Framework/AssetUserData.h"
#include "Tags/GameplayTagContainer.h"

class UKestruneTagAssetUserData : public UAssetUserData {
  QD_CLASS(UKestruneTagAssetUserData, UAssetUserData)
  FGameplayTagContainer Tags;
  // Tags the asset blocks (an actor carrying them is blocked by each and by their parents).
  FGameplayTagContainer BlockingTags;
};
