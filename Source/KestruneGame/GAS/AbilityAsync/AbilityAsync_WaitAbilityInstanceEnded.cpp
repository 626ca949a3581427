/*
 * Tells listeners when one given ability instance ends. The factory stores the settings, Activate
 * binds to the component's ended callback, and OnAbilityEnded passes on only the watched instance.
 * With TriggerOnce the first report ends the action; otherwise it goes on until EndAction is
 * called.
 */
#include "KestruneGame/GAS/AbilityAsync/AbilityAsync_WaitAbilityInstanceEnded.h"

#include "KestruneGame/GAS/AbilityAsync/AbilityAsyncCommon.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

QD_IMPLEMENT_CLASS(UAbilityAsync_WaitAbilityInstanceEnded, KestruneGame) {
  QD_FUNCTION(R, WaitAbilityEndedEnded, FUNC_Native | FUNC_Static | FUNC_BlueprintCallable,
              {"TargetActor", "GameplayAbility", "TriggerOnce"});
}

UAbilityAsync_WaitAbilityInstanceEnded* UAbilityAsync_WaitAbilityInstanceEnded::WaitAbilityEndedEnded(
    AActor* TargetActor, UGameplayAbility* GameplayAbility, bool TriggerOnce) {
  auto* Action = NewObject<UAbilityAsync_WaitAbilityInstanceEnded>(GetTransientPackage());
  Action->SetAbilityActor(TargetActor);
  Action->Ability = GameplayAbility;
  Action->TriggerOnce = TriggerOnce;
  return Action;
}

void UAbilityAsync_WaitAbilityInstanceEnded::Activate() {
  Super::Activate();
  UAngelscriptAbilitySystemComponent* ASC = KestruneAbilityAsync::ScriptComponentOf(*this);
  // An ability already destroyed can't end any more, so the action stops here. One that has merely
  // ended before this point is not reported; only a later end is.
  if (!Ability.Get() || !ASC) {
    EndAction();
    return;
  }
  EndedHandle = ASC->AbilityEndedCallbacks.AddUObject(this, &UAbilityAsync_WaitAbilityInstanceEnded::OnAbilityEnded);
}

void UAbilityAsync_WaitAbilityInstanceEnded::OnAbilityEnded(UGameplayAbility* EndedAbility) {
  // A null ability must be dropped first: once the watched one is gone, Ability.Get() is null too
  // and the two would match.
  if (!EndedAbility || EndedAbility != Ability.Get()) return;
  KestruneAbilityAsync::BroadcastOnce(
      *this, bBroadcasting, TriggerOnce,
      FString::Printf("UAbilityAsync_WaitAbilityInstanceEnded recursion detected. Action: %s. Applied Spec: %s. This "
                      "could cause an infinite loop! Ignoring",
                      *GetName(), *EndedAbility->GetName()),
      [&] { OnInstanceEnded.Broadcast(EndedAbility); });
}

void UAbilityAsync_WaitAbilityInstanceEnded::EndAction() {
  // The handle is invalid when Activate gave up before binding, and then nothing is removed.
  if (UAbilitySystemComponent* ASC = GetAbilitySystemComponent(); ASC && EndedHandle.IsValid()) {
    ASC->AbilityEndedCallbacks.Remove(EndedHandle);
  }
  EndedHandle = FDelegateHandle();
  Super::EndAction();
}
