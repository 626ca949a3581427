#pragma once
// UKestruneGameplayAbility: the game's ability base. Its activation policy says how input
// starts it; while its input is held the component calls the held-input hook each frame.

#include "Abilities/GameplayAbility.h"
#include "Object/Class.h"
#include "Tags/GameplayTagContainer.h"

enum class EKestruneAbilityActivationPolicy : uint8 { OnInputTriggered, WhileInputActive, OnSpawn, OnGive };
QD_DECLARE_ENUM(EKestruneAbilityActivationPolicy)

class UKestruneGameplayAbility : public UGameplayAbility {
  QD_CLASS(UKestruneGameplayAbility, UGameplayAbility)

  EKestruneAbilityActivationPolicy GetActivationPolicy() const { return ActivationPolicy; }

  // Each frame the ability's input stays held while it is active.
  virtual void InputHeld(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                         const FGameplayAbilityActivationInfo& ActivationInfo) {}
  // Script event, after InputHeld, with the input tags held now.
  virtual void OnInputHeldByTags(const FGameplayTagContainer& HeldInputTags) {}

  EKestruneAbilityActivationPolicy ActivationPolicy = EKestruneAbilityActivationPolicy::OnInputTriggered;
};
