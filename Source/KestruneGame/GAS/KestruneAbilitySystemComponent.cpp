#include "GAS/KestruneAbilitySystemComponent.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UKestruneAbilitySystemComponent, KestruneGame) {}

UKestruneAbilitySystemComponent::UKestruneAbilitySystemComponent() { SetIsReplicatedByDefault(true); }

bool UKestruneAbilitySystemComponent::InitializeFromDataAssetOnce() {
  if (bInitializedFromDataAsset || GetOwnerRole() != ROLE_Authority) return false;
  bInitializedFromDataAsset = true;
  return true;
}
