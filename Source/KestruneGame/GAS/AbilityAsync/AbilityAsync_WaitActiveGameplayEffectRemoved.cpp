/*
 * Lets a caller wait until one particular active effect leaves an actor's component. The factory
 * only stores the actor and the effect's handle; Activate does the binding, so listeners belong on
 * OnRemoved between the two calls. The removal handler finishes through EndAction, which uses
 * RemovedHandle to tell whether a binding is still there to undo.
 */
#include "KestruneGame/GAS/AbilityAsync/AbilityAsync_WaitActiveGameplayEffectRemoved.h"

#include "Abilities/AbilitySystemComponent.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

QD_IMPLEMENT_CLASS(UAbilityAsync_WaitActiveGameplayEffectRemoved, KestruneGame) {
  QD_FUNCTION(R, WaitActiveGameplayEffectRemovedFromActor, FUNC_Native | FUNC_Static | FUNC_BlueprintCallable,
              {"TargetActor", "ActiveEffectHandle"});
}

UAbilityAsync_WaitActiveGameplayEffectRemoved* UAbilityAsync_WaitActiveGameplayEffectRemoved::WaitActiveGameplayEffectRemovedFromActor(
    AActor* TargetActor, const FActiveGameplayEffectHandle& ActiveEffectHandle) {
  auto* Action = NewObject<UAbilityAsync_WaitActiveGameplayEffectRemoved>(GetTransientPackage());
  Action->SetAbilityActor(TargetActor);
  Action->ActiveEffectHandle = ActiveEffectHandle;
  return Action;
}

void UAbilityAsync_WaitActiveGameplayEffectRemoved::Activate() {
  Super::Activate();
  UAbilitySystemComponent* ASC = GetAbilitySystemComponent();
  // The event belongs to a single active effect, so a missing component or an unknown handle gives
  // null, and the action ends without broadcasting OnRemoved.
  FOnActiveGameplayEffectRemoved_Info* Event = ASC ? ASC->OnGameplayEffectRemoved_InfoDelegate(ActiveEffectHandle) : nullptr;
  if (!Event) {
    EndAction();
    return;
  }
  RemovedHandle = Event->AddUObject(this, &UAbilityAsync_WaitActiveGameplayEffectRemoved::OnGameplayEffectRemoved);
}

void UAbilityAsync_WaitActiveGameplayEffectRemoved::OnGameplayEffectRemoved(const FGameplayEffectRemovalInfo& RemovalInfo) {
  // The effect's event goes with the effect: nothing is left to unbind.
  RemovedHandle = FDelegateHandle();
  if (ShouldBroadcastDelegates()) OnRemoved.Broadcast(RemovalInfo);
  EndAction();
}

void UAbilityAsync_WaitActiveGameplayEffectRemoved::EndAction() {
  // Skipped after a removal, because the handler has already cleared RemovedHandle. The event is
  // looked up again instead of being kept as a pointer, since it does not outlive its effect.
  if (UAbilitySystemComponent* ASC = GetAbilitySystemComponent(); ASC && RemovedHandle.IsValid()) {
    if (FOnActiveGameplayEffectRemoved_Info* Event = ASC->OnGameplayEffectRemoved_InfoDelegate(ActiveEffectHandle)) {
      Event->Remove(RemovedHandle);
    }
  }
  RemovedHandle = FDelegateHandle();
  Super::EndAction();
}
