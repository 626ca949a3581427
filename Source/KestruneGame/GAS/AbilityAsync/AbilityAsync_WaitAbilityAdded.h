#pragma once
// Waits for an ability of one class to be given to an actor's component.

#include "Abilities/AbilityAsync.h"
#include "Abilities/GameplayAbility.h"

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FAsyncWaitAbilityAddedDelegate, const FGameplayAbilitySpec&, AbilitySpec);

class UAbilityAsync_WaitAbilityAdded : public UAbilityAsync {
  QD_CLASS(UAbilityAsync_WaitAbilityAdded, UAbilityAsync)

 public:
  static UAbilityAsync_WaitAbilityAdded* WaitAbilityAddedToActor(AActor* TargetActor,
                                                                 const TSubclassOf<UGameplayAbility>& abilityClass,
                                                                 bool TriggerOnce, bool TriggerIfInitiallyOwned);
  void Activate() override;
  void EndAction() override;
  // Bound once, by name, to the component's given-ability event.
  void OnAbilityAddedCallback(FGameplayAbilitySpec AbilitySpec);

  FAsyncWaitAbilityAddedDelegate OnAdded;

 private:
  TSubclassOf<UGameplayAbility> AbilityClass;
  bool TriggerOnce = false;
  bool TriggerIfInitiallyOwned = false;
  bool bBroadcasting = false;
};
