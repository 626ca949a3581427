#pragma once
// The scripting plug-in's ability-system component: what scripts bind to on top of the
// engine's component (an event per given ability, attribute sets made on demand).

#include "Abilities/AbilitySystemComponent.h"

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FAngelscriptAbilityGivenSignature, const FGameplayAbilitySpec&, AbilitySpec);

class UAngelscriptAbilitySystemComponent : public UAbilitySystemComponent {
  QD_CLASS(UAngelscriptAbilitySystemComponent, UAbilitySystemComponent)

 public:
  // The held set of the class, made and added when there is none yet.
  UAttributeSet* GetOrCreateAttributeSet(TSubclassOf<UAttributeSet> AttributeSetClass);

  // Fired after each ability is given, with its spec.
  FAngelscriptAbilityGivenSignature OnAbilityGiven;

 protected:
  void OnGiveAbility(FGameplayAbilitySpec& Spec) override;
};
