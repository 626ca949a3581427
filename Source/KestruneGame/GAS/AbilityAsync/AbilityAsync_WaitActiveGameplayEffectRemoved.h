/*
 * Declares a one-shot action tied to a single effect handle: the factory stores the handle,
 * Activate binds to that effect's removal event, and OnRemoved passes the removal info on before
 * the action ends.
 */
#pragma once
// Waits for one active effect to be removed.

#include "Abilities/AbilityAsync.h"
#include "Abilities/GameplayEffect.h"

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FAsyncWaitActiveGameplayEffectRemovedDelegate, const FGameplayEffectRemovalInfo&,
                                            RemovalInfo);

class UAbilityAsync_WaitActiveGameplayEffectRemoved : public UAbilityAsync {
  QD_CLASS(UAbilityAsync_WaitActiveGameplayEffectRemoved, UAbilityAsync)

 public:
  static UAbilityAsync_WaitActiveGameplayEffectRemoved* WaitActiveGameplayEffectRemovedFromActor(
      AActor* TargetActor, const FActiveGameplayEffectHandle& ActiveEffectHandle);
  void Activate() override;
  void EndAction() override;

  FAsyncWaitActiveGameplayEffectRemovedDelegate OnRemoved;

 private:
  void OnGameplayEffectRemoved(const FGameplayEffectRemovalInfo& RemovalInfo);

  FActiveGameplayEffectHandle ActiveEffectHandle;
  // Valid only while bound; EndAction relies on that to decide whether to unbind.
  FDelegateHandle RemovedHandle;
};
