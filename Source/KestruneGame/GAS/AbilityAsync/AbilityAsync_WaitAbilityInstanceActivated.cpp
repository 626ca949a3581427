/*
 * Tells listeners when one given ability instance is activated. After the factory has stored the
 * settings, Activate can report an instance that is already active and then binds to the
 * component's callback. OnAbilityActivated drops other abilities and broadcasts the rest under the
 * re-entrancy flag, and EndAction removes the binding by its handle.
 */
#include "KestruneGame/GAS/AbilityAsync/AbilityAsync_WaitAbilityInstanceActivated.h"

#include "KestruneGame/GAS/AbilityAsync/AbilityAsyncCommon.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

QD_IMPLEMENT_CLASS(UAbilityAsync_WaitAbilityInstanceActivated, KestruneGame) {
  QD_FUNCTION(R, WaitAbilityActivatedActivated, FUNC_Native | FUNC_Static | FUNC_BlueprintCallable,
              {"TargetActor", "GameplayAbility", "TriggerOnce", "TriggerIfInitiallyActivated"});
}

UAbilityAsync_WaitAbilityInstanceActivated* UAbilityAsync_WaitAbilityInstanceActivated::WaitAbilityActivatedActivated(
    AActor* TargetActor, UGameplayAbility* GameplayAbility, bool TriggerOnce, bool TriggerIfInitiallyActivated) {
  auto* Action = NewObject<UAbilityAsync_WaitAbilityInstanceActivated>(GetTransientPackage());
  Action->SetAbilityActor(TargetActor);
  Action->Ability = GameplayAbility;
  Action->TriggerOnce = TriggerOnce;
  Action->TriggerIfInitiallyActivated = TriggerIfInitiallyActivated;
  return Action;
}

void UAbilityAsync_WaitAbilityInstanceActivated::Activate() {
  Super::Activate();
  UGameplayAbility* Watched = Ability.Get();
  UAngelscriptAbilitySystemComponent* ASC = KestruneAbilityAsync::ScriptComponentOf(*this);
  // Without a live ability or a script-aware component there is nothing to wait for, so the action
  // ends without a broadcast.
  if (!IsValid(Watched) || !ASC) {
    EndAction();
    return;
  }
  if (TriggerIfInitiallyActivated && Watched->IsActive()) {
    // The callback is not bound yet, so a listener that activates the ability again does not cause
    // a second broadcast here.
    OnInstanceActivated.Broadcast(Watched);
    if (TriggerOnce) {
      EndAction();
      return;
    }
  }
  // The listener may have ended the action, and a callback added now would outlive that EndAction.
  if (HasEnded()) return;
  ActivatedHandle = ASC->AbilityActivatedCallbacks.AddUObject(this, &UAbilityAsync_WaitAbilityInstanceActivated::OnAbilityActivated);
}

void UAbilityAsync_WaitAbilityInstanceActivated::OnAbilityActivated(UGameplayAbility* ActivatedAbility) {
  // Compares instances, not classes: another instance of the same ability class is ignored.
  if (!ActivatedAbility || ActivatedAbility != Ability.Get()) return;
  KestruneAbilityAsync::BroadcastOnce(
      *this, bBroadcasting, TriggerOnce,
      FString::Printf("UAbilityAsync_WaitAbilityInstanceActivated recursion detected. Action: %s. Applied Spec: %s. This "
                      "could cause an infinite loop! Ignoring",
                      *GetName(), *ActivatedAbility->GetName()),
      [&] { OnInstanceActivated.Broadcast(ActivatedAbility); });
}

void UAbilityAsync_WaitAbilityInstanceActivated::EndAction() {
  if (UAbilitySystemComponent* ASC = GetAbilitySystemComponent(); ASC && ActivatedHandle.IsValid()) {
    ASC->AbilityActivatedCallbacks.Remove(ActivatedHandle);
  }
  // With the handle cleared, a second EndAction skips the removal, as when a listener ends the
  // action and BroadcastOnce then ends it again for TriggerOnce.
  ActivatedHandle = FDelegateHandle();
  Super::EndAction();
}
