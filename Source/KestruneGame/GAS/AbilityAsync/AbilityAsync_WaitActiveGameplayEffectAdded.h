/*
 * Declares an async action that a static factory creates for one target actor and that reports
 * through OnAdded. Activate and EndAction override the base action's start and end, and
 * AddedHandle is the private state for a delegate binding.
 */
#pragma once
// Waits for effects with a duration to be added to an actor's component.

#include "Abilities/AbilityAsync.h"
#include "Abilities/GameplayEffect.h"

DECLARE_DYNAMIC_MULTICAST_DELEGATE_ThreeParams(FAsyncWaitActiveGameplayEffectAddedDelegate, AActor*, Source,
                                               FGameplayEffectSpecHandle, SpecHandle, FActiveGameplayEffectHandle,
                                               ActiveHandle);

class UAbilityAsync_WaitActiveGameplayEffectAdded : public UAbilityAsync {
  QD_CLASS(UAbilityAsync_WaitActiveGameplayEffectAdded, UAbilityAsync)

 public:
  static UAbilityAsync_WaitActiveGameplayEffectAdded* WaitActiveGameplayEffectAddedToActor(AActor* TargetActor,
                                                                                           bool TriggerOnce);
  void Activate() override;
  void EndAction() override;

  FAsyncWaitActiveGameplayEffectAddedDelegate OnAdded;

 private:
  // Receives the applying component and a spec by reference, while OnAdded hands listeners an
  // actor and a spec handle, so the arguments need converting before a broadcast.
  void OnActiveGameplayEffectAdded(UAbilitySystemComponent* Applier, const FGameplayEffectSpec& Spec,
                                   FActiveGameplayEffectHandle ActiveHandle);

  bool TriggerOnce = false;
  bool bBroadcasting = false;
  FDelegateHandle AddedHandle;
};
