/*
 * Two rules for combining the modifiers on an attribute, and the hooks that put them on new
 * aggregators. When an aggregator is created, the attribute set points it at one of two shared
 * metadata objects, each wrapping a qualify function. That function walks the aggregator's
 * modifiers and leaves IsQualified true on the winners alone. The per-definition set also
 * subscribes the owning component to the aggregator's dirty event.
 */
#include "KestruneGame/GAS/KestruneAttributeSet.h"

#include <limits>

#include "Abilities/AbilitySystemComponent.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UKestruneAttributeSet, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_BestPerEffectDefModifierAttributeSet, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_OnlyBestModifierAttributeSet, KestruneGame) {}

namespace {
// A modifier must beat the smallest positive float: zero and negative ones never count.
constexpr float NoBest = std::numeric_limits<float>::min();

void QualifyBestPerEffectDefinition(const FAggregatorEvaluateParameters& Parameters, const FAggregator* Aggregator) {
  (void)Parameters;
  struct FBest {
    const UGameplayEffect* Definition;
    float Magnitude;
    // Stays null until a modifier of this definition has a magnitude above NoBest.
    const FAggregatorMod* Mod;
  };
  // Few definitions act on one attribute at a time: a flat list beats a map here.
  thread_local TArray<FBest> Best;
  // The list outlives the call, so entries pointing at another aggregator's modifiers must go
  // first.
  Best.clear();
  for (const FAggregatorMod& Mod : Aggregator->GetMods()) {
    if (!Mod.Qualifies()) continue;
    // Withdrawn for now; the second pass gives it back to the winners, so a modifier without a
    // definition stays out.
    Mod.IsQualified = false;
    UAbilitySystemComponent* ASC = Mod.OwningAbilitySystemComponent.Get();
    const FActiveGameplayEffect* Effect = ASC ? ASC->GetActiveGameplayEffect(Mod.ActiveHandle) : nullptr;
    const UGameplayEffect* Definition = Effect ? Effect->Spec.Def : nullptr;
    if (!Definition) continue;
    auto It = std::find_if(Best.begin(), Best.end(), [Definition](const FBest& B) { return B.Definition == Definition; });
    if (It == Best.end()) {
      Best.push_back({Definition, NoBest, nullptr});
      // push_back may move the storage, so the iterator is taken afresh.
      It = Best.end() - 1;
    }
    // The comparison is strict, so the first of equal magnitudes wins. With 10 and 15 from one
    // definition and 7 from another, 15 and 7 end up qualified.
    if (Mod.EvaluatedMagnitude > It->Magnitude) {
      It->Magnitude = Mod.EvaluatedMagnitude;
      It->Mod = &Mod;
    }
  }
  for (const FBest& Entry : Best) {
    if (Entry.Mod) Entry.Mod->IsQualified = true;
  }
}

void QualifyOnlyBest(const FAggregatorEvaluateParameters& Parameters, const FAggregator* Aggregator) {
  float BestMagnitude = NoBest;
  const FAggregatorMod* BestMod = nullptr;
  for (const FAggregatorMod& Mod : Aggregator->GetMods()) {
    // Each modifier loses its mark, so an earlier winner cannot stay qualified beside the new one.
    Mod.IsQualified = false;
    if (Mod.EvaluatedMagnitude > BestMagnitude) {
      BestMagnitude = Mod.EvaluatedMagnitude;
      BestMod = &Mod;
    }
  }
  if (!BestMod) return;
  const auto& Ignored = Parameters.IgnoreHandles;
  // The ignore list is consulted for the winner alone: if it is listed, no modifier counts and the
  // runner-up does not step in.
  if (std::find(Ignored.begin(), Ignored.end(), BestMod->ActiveHandle) == Ignored.end()) BestMod->IsQualified = true;
}
}  // namespace

const FAggregatorEvaluateMetaData& QD_AttributeAggregation::BestPerEffectDefinition() {
  // A function-local static keeps its address for the program's life, so aggregators can hold a
  // plain pointer to it.
  static const FAggregatorEvaluateMetaData MetaData(&QualifyBestPerEffectDefinition);
  return MetaData;
}

const FAggregatorEvaluateMetaData& QD_AttributeAggregation::OnlyBest() {
  static const FAggregatorEvaluateMetaData MetaData(&QualifyOnlyBest);
  return MetaData;
}

void UQD_OnlyBestModifierAttributeSet::OnAttributeAggregatorCreated(const FGameplayAttribute& Attribute,
                                                                    FAggregator* NewAggregator) const {
  (void)Attribute;
  if (NewAggregator) NewAggregator->EvaluationMetaData = &QD_AttributeAggregation::OnlyBest();
}

void UQD_BestPerEffectDefModifierAttributeSet::OnAttributeAggregatorCreated(const FGameplayAttribute& Attribute,
                                                                            FAggregator* NewAggregator) const {
  if (!NewAggregator) return;
  // Set before the cast, so the rule holds with another component type too; just the broadcast is
  // then missing.
  NewAggregator->EvaluationMetaData = &QD_AttributeAggregation::BestPerEffectDefinition();
  auto* ASC = Cast<UKestruneAbilitySystemComponent>(GetOwningAbilitySystemComponent());
  if (!ASC) return;
  // Attribute is captured by value because the reference ends with this call. The weak binding to
  // ASC keeps the raw ASC pointer from being used after the component is gone.
  NewAggregator->OnDirty.AddWeakLambda(ASC, [ASC, Attribute](FAggregator*) { ASC->OnAttributeModifiersChanged.Broadcast(Attribute); });
}
