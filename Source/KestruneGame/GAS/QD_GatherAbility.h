#pragma once
// Gathering: the Druvel's basic ability. It pays its costs (an item's stat stacks when an item
// granted it), tells the avatar's ability system that it gathered ("Triggers.Gather", which
// other abilities and quests listen for) and ends.

#include "KestruneGame/GAS/KestruneGameplayAbility.h"

class UQD_GatherAbility : public UKestruneGameplayAbility {
  QD_CLASS(UQD_GatherAbility, UKestruneGameplayAbility)

 public:
  UQD_GatherAbility();
  void ActivateAbility(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                       const FGameplayAbilityActivationInfo& ActivationInfo,
                       const FGameplayEventData* TriggerEventData) override;
};
