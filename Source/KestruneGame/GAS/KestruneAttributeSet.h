#pragma once
// The game's attribute sets. Scripts declare the attributes; these classes decide how the
// modifiers on them combine. In a best-per-definition set, copies of one effect do not stack:
// per effect definition only its strongest modifier counts (two copies of a buff give the bonus
// once, two different buffs both count), and the component hears of every change. In an
// only-best set a single modifier counts: the strongest of all.

#include "Abilities/AttributeSet.h"
#include "Abilities/GameplayEffectAggregator.h"

class UKestruneAttributeSet : public UAttributeSet {
  QD_CLASS(UKestruneAttributeSet, UAttributeSet)
};

class UQD_BestPerEffectDefModifierAttributeSet : public UKestruneAttributeSet {
  QD_CLASS(UQD_BestPerEffectDefModifierAttributeSet, UKestruneAttributeSet)
 public:
  void OnAttributeAggregatorCreated(const FGameplayAttribute& Attribute, FAggregator* NewAggregator) const override;
};

class UQD_OnlyBestModifierAttributeSet : public UKestruneAttributeSet {
  QD_CLASS(UQD_OnlyBestModifierAttributeSet, UKestruneAttributeSet)
 public:
  void OnAttributeAggregatorCreated(const FGameplayAttribute& Attribute, FAggregator* NewAggregator) const override;
};

namespace QD_AttributeAggregation {
// The two rules, shared by every aggregator of such a set.
const FAggregatorEvaluateMetaData& BestPerEffectDefinition();
const FAggregatorEvaluateMetaData& OnlyBest();
}  // namespace QD_AttributeAggregation
