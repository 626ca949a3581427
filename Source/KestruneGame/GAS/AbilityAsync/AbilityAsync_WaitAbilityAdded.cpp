/*
 * Tells listeners when an actor's ability component is given an ability of one class. The factory
 * only stores the settings; Activate reports an ability already owned, if asked to, and then binds
 * to the component's event. Later events pass the class filter and go out through BroadcastOnce.
 * EndAction undoes the binding.
 */
#include "KestruneGame/GAS/AbilityAsync/AbilityAsync_WaitAbilityAdded.h"

#include "KestruneGame/GAS/AbilityAsync/AbilityAsyncCommon.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

QD_IMPLEMENT_CLASS(UAbilityAsync_WaitAbilityAdded, KestruneGame) {
  QD_FUNCTION(R, WaitAbilityAddedToActor, FUNC_Native | FUNC_Static | FUNC_BlueprintCallable,
              {"TargetActor", "abilityClass", "TriggerOnce", "TriggerIfInitiallyOwned"});
  QD_FUNCTION(R, OnAbilityAddedCallback, FUNC_Native, {"AbilitySpec"});
}

namespace {
// A spec without a class and with handle 7 reads "None (handle 7)".
FString DescribeSpec(const FGameplayAbilitySpec& Spec) {
  const UClass* Class = Spec.Ability.Get();
  return FString::Printf("%s (handle %d)", Class ? *Class->GetName() : "None", Spec.Handle.Handle);
}
}  // namespace

UAbilityAsync_WaitAbilityAdded* UAbilityAsync_WaitAbilityAdded::WaitAbilityAddedToActor(
    AActor* TargetActor, const TSubclassOf<UGameplayAbility>& abilityClass, bool TriggerOnce, bool TriggerIfInitiallyOwned) {
  auto* Action = NewObject<UAbilityAsync_WaitAbilityAdded>(GetTransientPackage());
  Action->SetAbilityActor(TargetActor);
  Action->AbilityClass = abilityClass;
  Action->TriggerOnce = TriggerOnce;
  Action->TriggerIfInitiallyOwned = TriggerIfInitiallyOwned;
  return Action;
}

void UAbilityAsync_WaitAbilityAdded::Activate() {
  Super::Activate();
  UAngelscriptAbilitySystemComponent* ASC = KestruneAbilityAsync::ScriptComponentOf(*this);
  if (!ASC) {
    EndAction();
    return;
  }
  if (TriggerIfInitiallyOwned) {
    // A copy of the ability spec found: a listener may give abilities and move the list.
    const FGameplayAbilitySpec* Owned = nullptr;
    for (const FGameplayAbilitySpec& Spec : ASC->GetActivatableAbilities()) {
      // The class must be the same one; a subclass does not match. The first match is enough, so
      // two owned specs of the class still give one broadcast.
      if (Spec.Ability.Get() == AbilityClass.Get()) {
        Owned = &Spec;
        break;
      }
    }
    if (Owned) {
      const FGameplayAbilitySpec Found = *Owned;
      // Nothing is bound until after this broadcast, so abilities that a listener gives during it
      // are not reported.
      OnAdded.Broadcast(Found);
      if (TriggerOnce) {
        EndAction();
        return;
      }
    }
  }
  // A listener may have ended the action during the broadcast; binding now would leave a binding
  // that EndAction has already passed by.
  if (HasEnded()) return;
  ASC->OnAbilityGiven.AddUniqueDynamic(this, &UAbilityAsync_WaitAbilityAdded::OnAbilityAddedCallback);
}

// The spec comes by value, so it stays usable if a listener changes the component's list.
void UAbilityAsync_WaitAbilityAdded::OnAbilityAddedCallback(FGameplayAbilitySpec AbilitySpec) {
  if (AbilitySpec.Ability.Get() != AbilityClass.Get()) return;
  KestruneAbilityAsync::BroadcastOnce(
      *this, bBroadcasting, TriggerOnce,
      FString::Printf("UAbilityAsync_WaitAbilityAdded recursion detected. Action: %s. Applied Spec: %s. This could cause "
                      "an infinite loop! Ignoring",
                      *GetName(), *DescribeSpec(AbilitySpec)),
      [&] { OnAdded.Broadcast(AbilitySpec); });
}

// Also reached from Activate before anything is bound.
void UAbilityAsync_WaitAbilityAdded::EndAction() {
  if (UAngelscriptAbilitySystemComponent* ASC = KestruneAbilityAsync::ScriptComponentOf(*this)) {
    ASC->OnAbilityGiven.RemoveDynamic(this, &UAbilityAsync_WaitAbilityAdded::OnAbilityAddedCallback);
  }
  Super::EndAction();
}
