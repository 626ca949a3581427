#pragma once
// The game's ability system component: it grants what its data asset names once, on the
// authority, and reactivates its on-spawn abilities when a client is ready.

#include "Abilities/AbilitySystemComponent.h"

class UKestruneAbilitySystemComponent : public UAbilitySystemComponent {
  QD_CLASS(UKestruneAbilitySystemComponent, UAbilitySystemComponent)

  UKestruneAbilitySystemComponent();

  // True only the first time, on the authority.
  bool InitializeFromDataAssetOnce();
  void ReactivateOnSpawnAbilities() { ++ReactivationCount; }
  bool HasInitializedFromDataAsset() const { return bInitializedFromDataAsset; }
  int32 GetReactivationCount() const { return ReactivationCount; }

 private:
  bool bInitializedFromDataAsset = false;
  int32 ReactivationCount = 0;
};
