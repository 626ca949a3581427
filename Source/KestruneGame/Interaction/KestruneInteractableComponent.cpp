/*
 * Decides whether an actor can be interacted with at this moment, from a plain switch and, if the
 * owner has a usable ability system, from its abilities. The answer is worked out on each call, so
 * nothing needs a tick or a refresh.
 */
#include "KestruneGame/Interaction/KestruneInteractableComponent.h"

#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "KestruneGame/Settings/KestruneTags.h"
#include "Object/Reflection.h"
#include "World/Actor.h"

QD_IMPLEMENT_CLASS(UKestruneInteractableComponent, KestruneGame) {
  QD_FUNCTION(R, SetCanBeInteractedWith, FUNC_Native | FUNC_BlueprintCallable, {"NewValue"});
  QD_FUNCTION(R, GetCanBeInteractedWith, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const);
}

UKestruneInteractableComponent::UKestruneInteractableComponent() {
  PrimaryComponentTick.bCanEverTick = false;
}

bool UKestruneInteractableComponent::GetCanBeInteractedWith() const {
  if (!bCanBeInteractedWith) return false;
  const AActor* Owner = GetOwner();
  const auto* AbilitySystem = Owner ? Owner->FindComponentByClass<UKestruneAbilitySystemComponent>() : nullptr;
  // Without a usable ability system there are no abilities to ask, so the switch alone decides.
  if (!IsValid(AbilitySystem) || AbilitySystem->IsBeingDestroyed()) return true;
  const UKestruneTags* Tags = UKestruneTags::Get();
  // Here an ability has to confirm the interaction, and without the tags there is no trigger to
  // ask about, so the answer is no.
  if (!Tags) return false;
  return AbilitySystem->HasAbilityThatRespondsToTrigger(Tags->TagAbilities.Interactable,
                                                        EGameplayAbilityTriggerSource::GameplayEvent);
}
