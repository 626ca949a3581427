/*
 * Folds the qualified modifiers over a base value on request and stores no result. Each evaluation
 * rewrites the mutable flags inside the modifiers and then reads them, so even const calls on one
 * aggregator share state and must not overlap. SetBaseValue, AddMod and a successful removal
 * broadcast OnDirty, which leaves recomputing to the listeners.
 */
#include "Abilities/GameplayEffectAggregator.h"

void FAggregatorMod::UpdateQualifies(const FAggregatorEvaluateParameters& Parameters) const {
  // Starts from true so that a flag cleared by an earlier evaluation or by the metadata's rule
  // does not linger.
  IsQualified = true;
  if (bIsPredicted && !Parameters.bIncludePredictiveMods) IsQualified = false;
  if (std::find(Parameters.IgnoreHandles.begin(), Parameters.IgnoreHandles.end(), ActiveHandle) !=
      Parameters.IgnoreHandles.end()) {
    IsQualified = false;
  }
  static const FGameplayTagContainer Empty;
  // Null tags count as none: a modifier that requires tags then fails, one without requirements
  // can still pass.
  const FGameplayTagContainer& Source = Parameters.SourceTags ? *Parameters.SourceTags : Empty;
  const FGameplayTagContainer& Target = Parameters.TargetTags ? *Parameters.TargetTags : Empty;
  if (!SourceRequiredTags.IsEmpty() && !Source.HasAll(SourceRequiredTags)) IsQualified = false;
  if (!TargetRequiredTags.IsEmpty() && !Target.HasAll(TargetRequiredTags)) IsQualified = false;
}

void FAggregator::SetBaseValue(float NewBaseValue) {
  BaseValue = NewBaseValue;
  BroadcastOnDirty();
}

void FAggregator::AddMod(const FAggregatorMod& Mod) {
  Mods.push_back(Mod);
  BroadcastOnDirty();
}

bool FAggregator::RemoveAggregatorMods(FActiveGameplayEffectHandle Handle) {
  const size_t Before = Mods.size();
  std::erase_if(Mods, [Handle](const FAggregatorMod& Mod) { return Mod.ActiveHandle == Handle; });
  if (Mods.size() == Before) return false;
  BroadcastOnDirty();
  return true;
}

void FAggregator::EvaluateQualificationForAllMods(const FAggregatorEvaluateParameters& Parameters) const {
  for (const FAggregatorMod& Mod : Mods) Mod.UpdateQualifies(Parameters);
  if (EvaluationMetaData && EvaluationMetaData->CustomQualifiesFunc) EvaluationMetaData->CustomQualifiesFunc(Parameters, this);
}

float FAggregator::EvaluateWithBase(float InBaseValue, const FAggregatorEvaluateParameters& Parameters) const {
  EvaluateQualificationForAllMods(Parameters);
  // Factors add up their distance from 1 instead of compounding: 1.5 and 1.2 give 1.7, not 1.8.
  // With base 100, an add of 20 and a divisor of 2, the result is 120 * 1.7 / 2 = 102.
  float Add = 0.f, Multiply = 1.f, Divide = 1.f;
  const FAggregatorMod* Override = nullptr;
  for (const FAggregatorMod& Mod : Mods) {
    if (!Mod.Qualifies()) continue;
    switch (Mod.ModifierOp) {
      case EGameplayModOp::Additive: Add += Mod.EvaluatedMagnitude; break;
      case EGameplayModOp::Multiplicitive: Multiply += Mod.EvaluatedMagnitude - 1.f; break;
      case EGameplayModOp::Division: Divide += Mod.EvaluatedMagnitude - 1.f; break;
      case EGameplayModOp::Override: Override = &Mod; break;
    }
  }
  if (Override) return Override->EvaluatedMagnitude;
  if (Divide == 0.f) Divide = 1.f;  // a divisor summing to zero divides by nothing
  return (InBaseValue + Add) * Multiply / Divide;
}

// The difference depends on the other modifiers: with base 100, this effect's add of 20 and
// another's factor of 1.5, it is 180 - 150 = 30. The flags are left as the evaluation without
// Handle set them.
float FAggregator::EvaluateContribution(const FAggregatorEvaluateParameters& Parameters,
                                        FActiveGameplayEffectHandle Handle) const {
  const float With = Evaluate(Parameters);
  FAggregatorEvaluateParameters Without = Parameters;
  Without.IgnoreHandles.push_back(Handle);
  return With - Evaluate(Without);
}
