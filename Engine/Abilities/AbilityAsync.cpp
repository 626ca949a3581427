#include "Abilities/AbilityAsync.h"

#include "Abilities/AbilitySystemComponent.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UAbilityAsync, GameplayAbilities) {}

void UAbilityAsync::Activate() {
  if (bEnded || bActive) return;
  bActive = true;
  // Kept alive while it listens; nothing else holds an action started from script.
  AddToRoot();
}

void UAbilityAsync::EndAction() {
  if (bEnded) return;
  bEnded = true;
  if (bActive) RemoveFromRoot();
  bActive = false;
  MarkAsGarbage();
}

bool UAbilityAsync::ShouldBroadcastDelegates() const { return !bEnded && IsValid(AbilitySystemComponent.Get()); }

void UAbilityAsync::SetAbilityActor(AActor* InActor) { AbilitySystemComponent = GetAbilitySystemComponentFromActor(InActor); }
