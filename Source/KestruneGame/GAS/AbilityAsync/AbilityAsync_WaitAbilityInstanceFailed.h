/*
 * Declares an async action that reports failed activations of a single ability object together
 * with their reason tags. With TriggerOnce false it reports repeated failures until it is ended.
 */
#pragma once
// Waits for one ability instance to fail to activate.

#include "Abilities/AbilityAsync.h"
#include "Abilities/GameplayAbility.h"

// The tags are passed by reference from the component's callback, so a listener that needs them
// later should keep its own copy.
DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FAsyncWaitAbilityInstanceFailedDelegate, const UGameplayAbility*, GameplayAbility,
                                             const FGameplayTagContainer&, FailedReasonTags);

class UAbilityAsync_WaitAbilityInstanceFailed : public UAbilityAsync {
  QD_CLASS(UAbilityAsync_WaitAbilityInstanceFailed, UAbilityAsync)

 public:
  static UAbilityAsync_WaitAbilityInstanceFailed* WaitAbilityFailedFailed(AActor* TargetActor,
                                                                         const UGameplayAbility* GameplayAbility,
                                                                         bool TriggerOnce);
  void Activate() override;
  void EndAction() override;

  FAsyncWaitAbilityInstanceFailedDelegate OnInstanceFailed;

 private:
  void OnAbilityFailed(const UGameplayAbility* FailedAbility, const FGameplayTagContainer& FailedReasonTags);

  // Non-const although the factory takes a const ability; it serves only for comparison.
  TWeakObjectPtr<UGameplayAbility> Ability;
  bool TriggerOnce = false;
  bool bBroadcasting = false;
  FDelegateHandle FailedHandle;
};
