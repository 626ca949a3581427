/*
 * Reports changes of a chosen list of attributes through one delegate, with a trigger mode that
 * decides how often. The factory turns the list into entries, Activate binds one handler to each
 * attribute's change delegate, and the handler finds the entry, broadcasts and decides whether the
 * action is over. EndAction undoes the bindings through the handles kept in the entries.
 */
#include "KestruneGame/GAS/AbilityAsync/AbilityAsync_WaitAttributesChanged.h"

#include "Abilities/AbilitySystemComponent.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

QD_IMPLEMENT_ENUM(EWaitAttributeTrigger, KestruneGame) {
  E.Value("Always", 0);
  E.Value("TriggerOnceInTotal", 1);
  E.Value("TriggerOncePerAttribute", 2);
}
QD_IMPLEMENT_CLASS(UAbilityAsync_WaitAttributesChanged, KestruneGame) {}

UAbilityAsync_WaitAttributesChanged* UAbilityAsync_WaitAttributesChanged::WaitForAttributesChanged(
    AActor* TargetActor, const TArray<FGameplayAttribute>& Attributes, EWaitAttributeTrigger Trigger) {
  auto* Action = NewObject<UAbilityAsync_WaitAttributesChanged>(GetTransientPackage());
  Action->SetAbilityActor(TargetActor);
  Action->Trigger = Trigger;
  for (const FGameplayAttribute& Attribute : Attributes) Action->Attributes.push_back(FWaitedAttribute{Attribute, {}, false});
  return Action;
}

void UAbilityAsync_WaitAttributesChanged::Activate() {
  Super::Activate();
  UAbilitySystemComponent* ASC = GetAbilitySystemComponent();
  if (!ASC) {
    EndAction();
    return;
  }
  for (FWaitedAttribute& Entry : Attributes) {
    Entry.Handle = ASC->GetGameplayAttributeValueChangeDelegate(Entry.Attribute)
                       .AddUObject(this, &UAbilityAsync_WaitAttributesChanged::OnAttributeChanged);
  }
}

void UAbilityAsync_WaitAttributesChanged::OnAttributeChanged(const FOnAttributeChangeData& ChangeData) {
  // An action that may no longer broadcast takes its bindings down at the first change it hears
  // of.
  if (!ShouldBroadcastDelegates()) {
    EndAction();
    return;
  }
  FWaitedAttribute* Entry = nullptr;
  for (FWaitedAttribute& Each : Attributes) {
    if (Each.Attribute == ChangeData.Attribute) {
      Entry = &Each;
      break;
    }
  }
  // In both once modes an attribute that has fired stays silent. With A and B watched once per
  // attribute, the changes A, A, B broadcast A and B, and the action ends after B.
  if (!Entry || (Trigger != EWaitAttributeTrigger::Always && Entry->bTriggered)) return;
  // Marked before the broadcast: a listener that changes the attribute again is not told twice.
  Entry->bTriggered = true;
  Changed.Broadcast(ChangeData.Attribute, ChangeData.NewValue, ChangeData.OldValue);
  // A listener may have ended the action during the broadcast, so the mode checks below must not
  // end it a second time.
  if (HasEnded()) return;
  if (Trigger == EWaitAttributeTrigger::TriggerOnceInTotal) {
    EndAction();
  } else if (Trigger == EWaitAttributeTrigger::TriggerOncePerAttribute) {
    bool bAllFired = true;
    for (const FWaitedAttribute& Each : Attributes) bAllFired = bAllFired && Each.bTriggered;
    if (bAllFired) EndAction();
  }
}

void UAbilityAsync_WaitAttributesChanged::EndAction() {
  if (UAbilitySystemComponent* ASC = GetAbilitySystemComponent()) {
    for (FWaitedAttribute& Entry : Attributes) {
      // Resetting the handle afterwards makes a repeated EndAction pass over this entry.
      if (Entry.Handle.IsValid()) ASC->GetGameplayAttributeValueChangeDelegate(Entry.Attribute).Remove(Entry.Handle);
      Entry.Handle = FDelegateHandle();
    }
  }
  Super::EndAction();
}
