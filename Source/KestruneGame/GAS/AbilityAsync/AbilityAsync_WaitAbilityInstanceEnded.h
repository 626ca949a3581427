/*
 * Declares an async action that follows a single ability object until it ends. It has no option
 * for an end that came earlier, so it must be activated before the end it is to report.
 */
#pragma once
// Waits for one ability instance to end.

#include "Abilities/AbilityAsync.h"
#include "Abilities/GameplayAbility.h"

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FAsyncWaitAbilityInstanceEndedDelegate, UGameplayAbility*, GameplayAbility);

class UAbilityAsync_WaitAbilityInstanceEnded : public UAbilityAsync {
  QD_CLASS(UAbilityAsync_WaitAbilityInstanceEnded, UAbilityAsync)

 public:
  static UAbilityAsync_WaitAbilityInstanceEnded* WaitAbilityEndedEnded(AActor* TargetActor, UGameplayAbility* GameplayAbility,
                                                                       bool TriggerOnce);
  void Activate() override;
  void EndAction() override;

  FAsyncWaitAbilityInstanceEndedDelegate OnInstanceEnded;

 private:
  void OnAbilityEnded(UGameplayAbility* EndedAbility);

  // Weak, so the wait does not keep the ability from being destroyed.
  TWeakObjectPtr<UGameplayAbility> Ability;
  bool TriggerOnce = false;
  bool bBroadcasting = false;
  FDelegateHandle EndedHandle;
};
