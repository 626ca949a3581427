/*
 * Declares an async action that watches a single ability object on an actor's ability component.
 * Callers make it with the static factory and bind to OnInstanceActivated before Activate runs,
 * since Activate may broadcast at once.
 */
#pragma once
// Waits for one ability instance to be activated.

#include "Abilities/AbilityAsync.h"
#include "Abilities/GameplayAbility.h"

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FAsyncWaitAbilityInstanceActivatedDelegate, UGameplayAbility*, GameplayAbility);

class UAbilityAsync_WaitAbilityInstanceActivated : public UAbilityAsync {
  QD_CLASS(UAbilityAsync_WaitAbilityInstanceActivated, UAbilityAsync)

 public:
  static UAbilityAsync_WaitAbilityInstanceActivated* WaitAbilityActivatedActivated(AActor* TargetActor,
                                                                                   UGameplayAbility* GameplayAbility,
                                                                                   bool TriggerOnce,
                                                                                   bool TriggerIfInitiallyActivated);
  void Activate() override;
  void EndAction() override;

  FAsyncWaitAbilityInstanceActivatedDelegate OnInstanceActivated;

 private:
  void OnAbilityActivated(UGameplayAbility* ActivatedAbility);

  // Held weakly, so the wait does not keep the ability alive.
  TWeakObjectPtr<UGameplayAbility> Ability;
  bool TriggerOnce = false;
  bool TriggerIfInitiallyActivated = false;
  // True only while BroadcastOnce calls the listeners; an event arriving then is refused.
  bool bBroadcasting = false;
  // Valid only while the callback is bound.
  FDelegateHandle ActivatedHandle;
};
