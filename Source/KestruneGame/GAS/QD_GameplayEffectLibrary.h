/*
 * Offers two kinds of help for gameplay effects: functions that edit an effect object in place and
 * return nothing, and functions that return value structures. The value side chains: a float or
 * attribute description is wrapped as a modifier magnitude, and that goes into a modifier info
 * with its attribute and operation. No function here stores a finished modifier or cue in an
 * effect, so that is left to the caller. The second class serves custom magnitude calculations.
 */
#pragma once
// Builds and adjusts gameplay effect definitions in code: tag requirements, granted and asset
// tags, blocked ability tags, additional effects and the granted-tags component, each edited in
// the effect's component of its class (made when missing); and the value structures of
// modifiers, magnitudes and cues. Static, stateless.

#include "Abilities/GameplayEffect.h"
#include "Abilities/GameplayEffectComponent.h"
#include "Object/Object.h"

class UQD_GameplayEffectLibrary : public UObject {
  QD_CLASS(UQD_GameplayEffectLibrary, UObject)
 public:
  // ---- Effect mutators (a none or dying effect: a warning, nothing changes) ----
  static void AddApplicationMustHaveTag(UGameplayEffect* GameplayEffect, FGameplayTag MustHaveTag);
  static void AddApplicationMustNotHaveTag(UGameplayEffect* GameplayEffect, FGameplayTag MustNotHaveTag);
  // Ongoing requirements are judged while the effect is active: it switches off when they fail and
  // on again when they hold, without being removed. Application requirements are judged when the
  // effect is applied.
  static void AddOngoingMustHaveTag(UGameplayEffect* GameplayEffect, FGameplayTag MustHaveTag);
  static void AddOngoingMustNotHaveTag(UGameplayEffect* GameplayEffect, FGameplayTag MustNotHaveTag);
  static void AddRemovalMustHaveTag(UGameplayEffect* GameplayEffect, FGameplayTag MustHaveTag);
  static void AddRemovalMustNotHaveTag(UGameplayEffect* GameplayEffect, FGameplayTag MustNotHaveTag);
  static void TargetTagsRequirements(UGameplayEffect* GameplayEffect, FGameplayTagContainer ApplicationTagReq_MustHave,
                                     FGameplayTagContainer ApplicationTagReq_MustNotHave,
                                     FGameplayTagContainer OngoingTagReq_MustHave, FGameplayTagContainer OngoingTagReq_MustNotHave,
                                     FGameplayTagContainer RemovalTagReq_MustHave, FGameplayTagContainer RemovalTagReq_MustNotHave);
  static void AddTagsThisEffectHas(UGameplayEffect* GameplayEffect, FGameplayTagContainer AppendToAdded,
                                   FGameplayTagContainer AppendToRemoved);
  static void SetTagsThisEffectHas(UGameplayEffect* GameplayEffect, FGameplayTagContainer Added, FGameplayTagContainer Removed);
  // The target owns these tags while the effect is active, unlike the asset tags above, which
  // describe the effect itself.
  static void AddGrantedTargetTags(UGameplayEffect* GameplayEffect, FGameplayTagContainer AppendToAdded,
                                   FGameplayTagContainer AppendToRemoved);
  static void SetGrantedTargetTags(UGameplayEffect* GameplayEffect, FGameplayTagContainer Added, FGameplayTagContainer Removed);
  static void AddBlockAbilitiesWithTag(UGameplayEffect* GameplayEffect, FGameplayTagContainer AbilitiesTagToBlock);
  // OnCompleteNormal is for an effect whose duration ran out, OnCompletePrematurely for one
  // removed early, OnCompleteAlways for both. The flag concerns the on-application effects and
  // lets them take over data such as set-by-caller magnitudes.
  static void AdditionalEffectsGameplayEffectComponent(UGameplayEffect* GameplayEffect, bool bOnApplicationCopyDataFromOriginalSpec,
                                                       TArray<FConditionalGameplayEffect> OnApplicationGameplayEffects,
                                                       TArray<TSubclassOf<UGameplayEffect>> OnCompleteAlways,
                                                       TArray<TSubclassOf<UGameplayEffect>> OnCompleteNormal,
                                                       TArray<TSubclassOf<UGameplayEffect>> OnCompletePrematurely);
  static void GrantedTagsCallbackComponent(UGameplayEffect* GameplayEffect);

  // ---- Value builders ----
  static FScalableFloat ScalableFloatValue(float Value);
  // The number is not known here: whoever makes the spec sets a magnitude under the same Tag
  // before applying it.
  static FSetByCallerFloat SetByCallerFloat(FGameplayTag Tag);
  // The result is Coefficient * (PreMultiplyAdditiveValue + attribute) +
  // PostMultiplyAdditiveValue. An attribute of 40 with coefficient 0.5, pre 10 and post 5 gives
  // 0.5 * 50 + 5 = 30. With bSnapshot the attribute is read when the spec is made, otherwise when
  // it is applied.
  static FAttributeBasedFloat AttributeBasedFloat(const FGameplayAttribute& Attribute,
                                                  EGameplayEffectAttributeCaptureSource AttributeSource, bool bSnapshot,
                                                  const FGameplayTagContainer& SourceTagFilter,
                                                  const FGameplayTagContainer& TargetTagFilter, float Coefficient,
                                                  float PreMultiplyAdditiveValue, float PostMultiplyAdditiveValue);
  static FAttributeBasedFloat AttributeBasedFloat_Source(const FGameplayAttribute& Attribute, bool bSnapshot, float Coefficient);
  static FAttributeBasedFloat AttributeBasedFloat_Target(const FGameplayAttribute& Attribute, bool bSnapshot, float Coefficient);
  static FGameplayEffectModifierMagnitude ModifierMagnitudeScalableFloat(const FScalableFloat& Value);
  static FGameplayEffectModifierMagnitude ModifierMagnitudeAttributeBasedFloat(const FAttributeBasedFloat& Value);
  static FGameplayEffectModifierMagnitude ModifierMagnitudeCustomCalculationBasedFloat(const FCustomCalculationBasedFloat& Value);
  static FGameplayEffectModifierMagnitude ModifierMagnitudeSetByCallerFloat(const FSetByCallerFloat& Value);
  static FGameplayModifierInfo AttributeModifierInfo(const FGameplayAttribute& Attribute, EGameplayModOp Operation,
                                                     const FGameplayEffectModifierMagnitude& Modifier);
  static FGameplayModifierInfo ModifyMagnitudeCustomCalculation(const FGameplayAttribute& Attribute, EGameplayModOp ModifierOp,
                                                                TSubclassOf<UGameplayModMagnitudeCalculation> InCalculationClass,
                                                                float Coefficient);
  // The level range normalises the effect's level for the cue: with MinLevel 1 and MaxLevel 5,
  // level 3 gives (3 - 1) / (5 - 1) = 0.5.
  static FGameplayEffectCue GameplayEffectCue(const FGameplayAttribute& MagnitudeAttribute, float MinLevel, float MaxLevel,
                                              const FGameplayTagContainer& GameplayCueTags);
  // Tells whether the handle was ever given an effect, not whether that effect is still active.
  static bool IsValidGameplayEffectHandle(const FActiveGameplayEffectHandle& Handle) { return Handle.IsValid(); }
};

// Capture definitions of custom magnitude calculations.
class UQD_ModMagnitudeCalculationLibrary : public UObject {
  QD_CLASS(UQD_ModMagnitudeCalculationLibrary, UObject)
 public:
  // Attribute, side and snapshot flag together identify a capture, so a calculation must look a
  // value up with the same three it registered.
  static FGameplayEffectAttributeCaptureDefinition CaptureGameplayAttribute(const FGameplayAttribute& GameplayAttribute,
                                                                           EGameplayEffectAttributeCaptureSource InSource,
                                                                           bool bIsSnapshot);
  static FGameplayAttribute GetCaptureDefinitionGameplayAttribute(const FGameplayEffectAttributeCaptureDefinition& Definition) {
    return Definition.AttributeToCapture;
  }
};
