#pragma once
// FAggregator: how an attribute's current value follows from its base value and the modifiers
// of the active effects on it. Each evaluation first qualifies every modifier by its tag
// requirements and the ignored handles, then lets the attribute set's evaluation metadata
// rewrite the qualified flags (a rule such as "only the strongest modifier counts"), then
// combines what qualifies: (base + adds) x multipliers / divisors, or the last override.

#include "Abilities/GameplayEffect.h"
#include "Object/Delegates.h"
#include "Object/WeakObjectPtr.h"
#include "Tags/GameplayTagContainer.h"

class FAggregator;
class UAbilitySystemComponent;

struct FAggregatorEvaluateParameters {
  const FGameplayTagContainer* SourceTags = nullptr;
  const FGameplayTagContainer* TargetTags = nullptr;
  // Modifiers of these effects do not count.
  TArray<FActiveGameplayEffectHandle> IgnoreHandles;
  // Only modifiers whose effect has all these asset tags count (none: all).
  FGameplayTagContainer AppliedSourceTagFilter;
  bool bIncludePredictiveMods = false;
};

struct FAggregatorMod {
  float EvaluatedMagnitude = 0.f;
  EGameplayModOp ModifierOp = EGameplayModOp::Additive;
  FActiveGameplayEffectHandle ActiveHandle;
  // The component holding the active effect.
  TWeakObjectPtr<UAbilitySystemComponent> OwningAbilitySystemComponent;
  FGameplayTagContainer SourceRequiredTags;
  FGameplayTagContainer TargetRequiredTags;
  bool bIsPredicted = false;
  // Set by each evaluation.
  mutable bool IsQualified = false;

  bool Qualifies() const { return IsQualified; }
  void UpdateQualifies(const FAggregatorEvaluateParameters& Parameters) const;
};

// A rule that rewrites the qualified flags of an aggregator's modifiers after their own
// qualification; shared by every aggregator that points at it.
struct FAggregatorEvaluateMetaData {
  using FQualifier = void (*)(const FAggregatorEvaluateParameters& Parameters, const FAggregator* Aggregator);
  explicit FAggregatorEvaluateMetaData(FQualifier InQualifier) : CustomQualifiesFunc(InQualifier) {}
  FQualifier CustomQualifiesFunc = nullptr;
};

DECLARE_MULTICAST_DELEGATE_OneParam(FOnAggregatorDirty, FAggregator*);

class FAggregator {
 public:
  explicit FAggregator(float InBaseValue = 0.f) : BaseValue(InBaseValue) {}

  float GetBaseValue() const { return BaseValue; }
  void SetBaseValue(float NewBaseValue);
  void AddMod(const FAggregatorMod& Mod);
  // Removes the modifiers of one active effect; whether any went.
  bool RemoveAggregatorMods(FActiveGameplayEffectHandle Handle);
  const TArray<FAggregatorMod>& GetMods() const { return Mods; }
  TArray<FAggregatorMod>& GetModsForEvaluation() const { return const_cast<FAggregator*>(this)->Mods; }

  // Qualifies every modifier (their own requirements, then the metadata's rule).
  void EvaluateQualificationForAllMods(const FAggregatorEvaluateParameters& Parameters) const;
  float Evaluate(const FAggregatorEvaluateParameters& Parameters) const { return EvaluateWithBase(BaseValue, Parameters); }
  float EvaluateWithBase(float InBaseValue, const FAggregatorEvaluateParameters& Parameters) const;
  // The value without the one effect's modifiers, for "how much does this effect contribute".
  float EvaluateContribution(const FAggregatorEvaluateParameters& Parameters, FActiveGameplayEffectHandle Handle) const;

  const FAggregatorEvaluateMetaData* EvaluationMetaData = nullptr;
  FOnAggregatorDirty OnDirty;

 private:
  void BroadcastOnDirty() { OnDirty.Broadcast(this); }
  float BaseValue = 0.f;
  TArray<FAggregatorMod> Mods;
};
