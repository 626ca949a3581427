#include "GAS/KestruneAbilitySystemComponent.h"

#include "FunctionLibraries/QD_CharacterFunctionLibrary.h"
#include "GAS/AbilitySystemComponentDataAsset.h"
#include "GAS/KestruneAbilitySet.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UKestruneAbilitySystemComponent, KestruneGame) {
  R.Interface<UQD_ActorComponentInterface>();
  R.Property("AbilitySystemDataAsset", &UKestruneAbilitySystemComponent::AbilitySystemDataAsset, CPF_Transient);
}

UKestruneAbilitySystemComponent::UKestruneAbilitySystemComponent() { SetIsReplicatedByDefault(true); }

bool UKestruneAbilitySystemComponent::InitializeFromDataAssetOnce() {
  if (bInitializedFromDataAsset || GetOwnerRole() != ROLE_Authority) return false;
  bInitializedFromDataAsset = true;
  GrantDefaultAbilitySets();
  return true;
}

bool UKestruneAbilitySystemComponent::CacheAbilitySystemDataAsset() {
  if (!AbilitySystemDataAsset.Get()) {
    AbilitySystemDataAsset =
        UQD_CharacterFunctionLibrary::GetComponentDataAssetByType<UAbilitySystemComponentDataAsset>(GetOwner());
  }
  return AbilitySystemDataAsset.Get() != nullptr;
}

bool UKestruneAbilitySystemComponent::GrantDefaultAbilitySets() {
  if (bDefaultAbilitySetsGranted || GetOwnerRole() != ROLE_Authority || !CacheAbilitySystemDataAsset()) return false;
  const UAbilitySystemComponentDataAsset* DataAsset = AbilitySystemDataAsset.Get();
  for (const TObjectPtr<UKestruneAbilitySet>& Set : DataAsset->AbilitySets) {
    if (GetOwnerRole() != ROLE_Authority) break;
    if (!Set) continue;
    Set->GrantGameplayAbilities(this, nullptr, nullptr);
    Set->GrantGameplayEffects(this, nullptr, nullptr);
    Set->GrantAttributes(this, nullptr, nullptr);
  }
  DefaultBlockTags = DataAsset->DefaultBlockTags;
  for (const FGameplayTag& Tag : DefaultBlockTags) AddLooseGameplayTag(Tag);
  bDefaultAbilitySetsGranted = true;
  return true;
}
