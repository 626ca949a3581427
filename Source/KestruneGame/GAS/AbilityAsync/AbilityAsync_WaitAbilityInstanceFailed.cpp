/*
 * Tells listeners when one given ability fails to activate, and with which reason tags. The
 * factory stores the settings and Activate binds to the component's failure callback.
 * OnAbilityFailed filters by ability and broadcasts through BroadcastOnce, and EndAction unbinds
 * by handle.
 */
#include "KestruneGame/GAS/AbilityAsync/AbilityAsync_WaitAbilityInstanceFailed.h"

#include "KestruneGame/GAS/AbilityAsync/AbilityAsyncCommon.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

QD_IMPLEMENT_CLASS(UAbilityAsync_WaitAbilityInstanceFailed, KestruneGame) {
  QD_FUNCTION(R, WaitAbilityFailedFailed, FUNC_Native | FUNC_Static | FUNC_BlueprintCallable,
              {"TargetActor", "GameplayAbility", "TriggerOnce"});
}

UAbilityAsync_WaitAbilityInstanceFailed* UAbilityAsync_WaitAbilityInstanceFailed::WaitAbilityFailedFailed(
    AActor* TargetActor, const UGameplayAbility* GameplayAbility, bool TriggerOnce) {
  auto* Action = NewObject<UAbilityAsync_WaitAbilityInstanceFailed>(GetTransientPackage());
  Action->SetAbilityActor(TargetActor);
  // The weak pointer field is to a non-const ability, hence the cast; the action only compares the
  // pointer and never changes the ability through it.
  Action->Ability = const_cast<UGameplayAbility*>(GameplayAbility);
  Action->TriggerOnce = TriggerOnce;
  return Action;
}

void UAbilityAsync_WaitAbilityInstanceFailed::Activate() {
  Super::Activate();
  UAngelscriptAbilitySystemComponent* ASC = KestruneAbilityAsync::ScriptComponentOf(*this);
  if (!Ability.Get() || !ASC) {
    EndAction();
    return;
  }
  // Binding is the last step, so failures from before Activate are not reported.
  FailedHandle = ASC->AbilityFailedCallbacks.AddUObject(this, &UAbilityAsync_WaitAbilityInstanceFailed::OnAbilityFailed);
}

void UAbilityAsync_WaitAbilityInstanceFailed::OnAbilityFailed(const UGameplayAbility* FailedAbility,
                                                              const FGameplayTagContainer& FailedReasonTags) {
  // The null test matters once the watched ability is gone, as Ability.Get() is then null as well.
  if (!FailedAbility || FailedAbility != Ability.Get()) return;
  KestruneAbilityAsync::BroadcastOnce(
      *this, bBroadcasting, TriggerOnce,
      FString::Printf("UAbilityAsync_WaitAbilityInstanceFailed recursion detected. Action: %s. Applied Spec: %s. This "
                      "could cause an infinite loop! Ignoring",
                      *GetName(), *FailedAbility->GetName()),
      [&] { OnInstanceFailed.Broadcast(FailedAbility, FailedReasonTags); });
}

void UAbilityAsync_WaitAbilityInstanceFailed::EndAction() {
  if (UAbilitySystemComponent* ASC = GetAbilitySystemComponent(); ASC && FailedHandle.IsValid()) {
    ASC->AbilityFailedCallbacks.Remove(FailedHandle);
  }
  // Clearing the handle lets EndAction run twice without a second removal.
  FailedHandle = FDelegateHandle();
  Super::EndAction();
}
