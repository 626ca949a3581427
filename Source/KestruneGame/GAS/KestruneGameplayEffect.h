#pragma once
// UKestruneGameplayEffect: the base of the game's gameplay effects, which scripts extend and
// may name; and the effect classes the game applies from code, named in
// "KestruneGameplayEffectsSettings". What each one changes belongs to the code that applies it.

#include "Abilities/GameplayEffect.h"
#include "Abilities/GameplayEffectComponent.h"
#include "Core/Text.h"
#include "QD_CallbackSubsystemTypes.h"

class UKestruneGameplayEffect : public UGameplayEffect {
  QD_CLASS(UKestruneGameplayEffect, UGameplayEffect)
 public:
  // Appends to the component list as given (no check for none or a second of one class).
  void AddGEComponent(const UGameplayEffectComponent* GameplayEffectComponent) {
    GEComponents.push_back(const_cast<UGameplayEffectComponent*>(GameplayEffectComponent));
  }
  TArray<FGameplayEffectExecutionDefinition> GetExecutions() const { return Executions; }
  // The script's name for an applied effect; false (Text untouched) when the script names none.
  bool TryGetSpecDisplayName(const FGameplayEffectSpec& Spec, FText& Text) const {
    return OnTryGetSpecDisplayName(Spec, Text);
  }
  // Script event; the native default names nothing.
  virtual bool OnTryGetSpecDisplayName(const FGameplayEffectSpec& Spec, FText& Text) const { return false; }
};

// Stamina spent or regained, applied at once.
class UQD_GE_ModifyStamina : public UKestruneGameplayEffect {
  QD_CLASS(UQD_GE_ModifyStamina, UKestruneGameplayEffect)
};
// Marks a character while one of its attacks runs.
class UQD_GE_AttackInProgress : public UKestruneGameplayEffect {
  QD_CLASS(UQD_GE_AttackInProgress, UKestruneGameplayEffect)
 public:
  UQD_GE_AttackInProgress() { DurationPolicy = EGameplayEffectDurationType::Infinite; }
};
class UQD_GE_DealPostureDamage : public UKestruneGameplayEffect {
  QD_CLASS(UQD_GE_DealPostureDamage, UKestruneGameplayEffect)
};
class UQD_GE_DealKnockback : public UKestruneGameplayEffect {
  QD_CLASS(UQD_GE_DealKnockback, UKestruneGameplayEffect)
};
class UQD_GE_DealHitForceFeedback : public UKestruneGameplayEffect {
  QD_CLASS(UQD_GE_DealHitForceFeedback, UKestruneGameplayEffect)
};
// Gives a character its character tag for as long as it lives.
class UQD_GE_CharacterTag : public UKestruneGameplayEffect {
  QD_CLASS(UQD_GE_CharacterTag, UKestruneGameplayEffect)
 public:
  UQD_GE_CharacterTag() { DurationPolicy = EGameplayEffectDurationType::Infinite; }
};

// Reports on the callback bus the tags an effect grants a player's pawn, where it is applied.
class UQD_TriggerCallbackGrantedTags : public UGameplayEffectComponent {
  QD_CLASS(UQD_TriggerCallbackGrantedTags, UGameplayEffectComponent)
 public:
  void OnGameplayEffectApplied(UAbilitySystemComponent& Target, const FGameplayEffectSpec& Spec,
                               const FPredictionKey& PredictionKey) const override;
};

// An effect whose granted tags a player's applying pawn reports under "Triggers.Tags.Granted".
class UQD_BuffGameplayEffect : public UKestruneGameplayEffect {
  QD_CLASS(UQD_BuffGameplayEffect, UKestruneGameplayEffect)
 public:
  UQD_BuffGameplayEffect();
};

// The game's granted-target-tags component, with a setter scripts call.
class UKestruneTargetTagsGameplayEffectComponent : public UTargetTagsGameplayEffectComponent {
  QD_CLASS(UKestruneTargetTagsGameplayEffectComponent, UTargetTagsGameplayEffectComponent)
 public:
  void UpdateAndApplyTargetTags(const FInheritedTagContainer& TagContainerMods) const {
    const_cast<UKestruneTargetTagsGameplayEffectComponent*>(this)->SetAndApplyTargetTagChanges(TagContainerMods);
  }
};

// "Triggers.Tags.Granted": the tags an effect granted the player's pawn.
struct FTriggerPayload_Tags_Granted : public FQD_CallbackSubsystemPayloadType {
  QD_STRUCT_DERIVED(FTriggerPayload_Tags_Granted, FQD_CallbackSubsystemPayloadType)
  FGameplayTagContainer GrantedTags;
};

enum class EQD_TimedAttributeEffectIssue : uint8 {
  None = 0,
  MissingScriptParent = 1,
  InvalidDuration = 2,
  Stacking = 3,
  PeriodicOrExecutionEffect = 4,
  InvalidAttribute = 5,
  BlueprintMechanicsOverride = 6,
};
QD_DECLARE_ENUM(EQD_TimedAttributeEffectIssue)

// What a timed attribute effect whose caller gives its duration must be.
class UQD_TimedAttributeEffectContract : public UObject {
  QD_CLASS(UQD_TimedAttributeEffectContract, UObject)
 public:
  // The first rule the effect breaks: a set-by-caller duration under "Magnitudes.Effect.Duration",
  // no stacking, no executions or period, modifiers on real attributes.
  static EQD_TimedAttributeEffectIssue Validate(const UGameplayEffect* Effect);
};
