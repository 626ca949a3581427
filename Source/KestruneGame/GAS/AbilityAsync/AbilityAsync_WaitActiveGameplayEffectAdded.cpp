/*
 * Tells listeners when an active gameplay effect is added to an actor, along with the avatar of
 * the component that applied it. Activate binds to the component's event, the handler turns the
 * event's data into what listeners take, and EndAction unbinds. There is no filter by effect, and
 * effects already active are not reported.
 */
#include "KestruneGame/GAS/AbilityAsync/AbilityAsync_WaitActiveGameplayEffectAdded.h"

#include "Abilities/AbilitySystemComponent.h"
#include "KestruneGame/GAS/AbilityAsync/AbilityAsyncCommon.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

QD_IMPLEMENT_CLASS(UAbilityAsync_WaitActiveGameplayEffectAdded, KestruneGame) {
  QD_FUNCTION(R, WaitActiveGameplayEffectAddedToActor, FUNC_Native | FUNC_Static | FUNC_BlueprintCallable,
              {"TargetActor", "TriggerOnce"});
}

UAbilityAsync_WaitActiveGameplayEffectAdded* UAbilityAsync_WaitActiveGameplayEffectAdded::WaitActiveGameplayEffectAddedToActor(
    AActor* TargetActor, bool TriggerOnce) {
  auto* Action = NewObject<UAbilityAsync_WaitActiveGameplayEffectAdded>(GetTransientPackage());
  Action->SetAbilityActor(TargetActor);
  Action->TriggerOnce = TriggerOnce;
  return Action;
}

void UAbilityAsync_WaitActiveGameplayEffectAdded::Activate() {
  Super::Activate();
  // The event is on the base component class, so the script-aware component the sibling actions
  // ask for is not needed here.
  UAbilitySystemComponent* ASC = GetAbilitySystemComponent();
  if (!ASC) {
    EndAction();
    return;
  }
  AddedHandle = ASC->OnActiveGameplayEffectAddedDelegateToSelf.AddUObject(
      this, &UAbilityAsync_WaitActiveGameplayEffectAdded::OnActiveGameplayEffectAdded);
}

void UAbilityAsync_WaitActiveGameplayEffectAdded::OnActiveGameplayEffectAdded(UAbilitySystemComponent* Applier,
                                                                              const FGameplayEffectSpec& Spec,
                                                                              FActiveGameplayEffectHandle ActiveHandle) {
  // Listeners get the applier's avatar, not the component; without an applier the source is null.
  AActor* Source = Applier ? Applier->GetAvatarActor() : nullptr;
  const FGameplayEffectSpecHandle SpecHandle(Spec);
  const UGameplayEffect* Def = Spec.Def;
  KestruneAbilityAsync::BroadcastOnce(
      *this, bBroadcasting, TriggerOnce,
      FString::Printf("WaitActiveGameplayEffectAdded recursion detected. Action: %s. Applied Spec: %s. This could cause an "
                      "infinite loop! Ignoring",
                      *GetName(), Def ? *Def->GetName() : "None"),
      [&] { OnAdded.Broadcast(Source, SpecHandle, ActiveHandle); });
}

void UAbilityAsync_WaitActiveGameplayEffectAdded::EndAction() {
  // Skipped when Activate found no component and so never bound.
  if (UAbilitySystemComponent* ASC = GetAbilitySystemComponent(); ASC && AddedHandle.IsValid()) {
    ASC->OnActiveGameplayEffectAddedDelegateToSelf.Remove(AddedHandle);
  }
  // A cleared handle marks the action as unbound for a second call.
  AddedHandle = FDelegateHandle();
  Super::EndAction();
}
