/*
 * Gives scripts attribute sets on demand and an event for each ability given, on top of the base
 * component's own handling.
 */
#include "Abilities/AngelscriptAbilitySystemComponent.h"

#include "Abilities/AngelscriptAbilityTask.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/Actor.h"

QD_IMPLEMENT_CLASS(UAngelscriptAbilitySystemComponent, GameplayAbilities) {}
QD_IMPLEMENT_CLASS(UAngelscriptAbilityTask, GameplayAbilities) { R.ClassFlags(CLASS_Abstract); }

UAttributeSet* UAngelscriptAbilitySystemComponent::GetOrCreateAttributeSet(TSubclassOf<UAttributeSet> AttributeSetClass) {
  UClass* Class = AttributeSetClass.Get();
  if (!Class) return nullptr;
  // A held set of a derived class also matches, so asking for a base class may return a more
  // specific set.
  for (const TObjectPtr<UAttributeSet>& Set : GetSpawnedAttributes()) {
    if (IsValid(Set.Get()) && Set->GetClass()->IsChildOf(Class)) return Set.Get();
  }
  // The owner actor is preferred as outer because a set looks up its component through its outer.
  auto* Set = NewObject<UAttributeSet>(GetOwner() ? static_cast<UObject*>(GetOwner()) : this, Class);
  AddAttributeSetSubobject(Set);
  return Set;
}

void UAngelscriptAbilitySystemComponent::OnGiveAbility(FGameplayAbilitySpec& Spec) {
  Super::OnGiveAbility(Spec);
  // A copy: listeners may give or clear abilities, which moves the list the ability spec lives in.
  const FGameplayAbilitySpec Given = Spec;
  OnAbilityGiven.Broadcast(Given);
}
