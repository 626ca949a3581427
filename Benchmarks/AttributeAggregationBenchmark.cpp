// Attribute aggregation: an attribute with 1, 10 and 100 active modifiers re-evaluated after a
// change, with no rule and with the best-per-definition rule, beside the anchor: a plain loop
// summing the same magnitudes.
#include <benchmark/benchmark.h>

#include "Abilities/GameplayEffectAggregator.h"
#include "KestruneGame/GAS/KestruneAttributeSet.h"

namespace {

FAggregator MakeAggregator(int32 NumMods, const FAggregatorEvaluateMetaData* Rule) {
  FAggregator Aggregator(100.f);
  Aggregator.EvaluationMetaData = Rule;
  for (int32 I = 0; I < NumMods; ++I) {
    FAggregatorMod Mod;
    Mod.EvaluatedMagnitude = 1.f + static_cast<float>(I % 7);
    Mod.ActiveHandle.Handle = I;
    Aggregator.AddMod(Mod);
  }
  return Aggregator;
}

void BM_AggregatorEvaluate(benchmark::State& State) {
  const FAggregator Aggregator = MakeAggregator(static_cast<int32>(State.range(0)), nullptr);
  const FAggregatorEvaluateParameters Parameters;
  for (auto _ : State) benchmark::DoNotOptimize(Aggregator.Evaluate(Parameters));
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_AggregatorEvaluate)->Arg(1)->Arg(10)->Arg(100);

// Modifiers without a live component find no definition: the rule's walk without its winners.
void BM_AggregatorEvaluateBestPerDefinition(benchmark::State& State) {
  const FAggregator Aggregator =
      MakeAggregator(static_cast<int32>(State.range(0)), &QD_AttributeAggregation::BestPerEffectDefinition());
  const FAggregatorEvaluateParameters Parameters;
  for (auto _ : State) benchmark::DoNotOptimize(Aggregator.Evaluate(Parameters));
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_AggregatorEvaluateBestPerDefinition)->Arg(1)->Arg(10)->Arg(100);

void BM_AnchorPlainSum(benchmark::State& State) {
  std::vector<float> Magnitudes;
  for (int64 I = 0; I < State.range(0); ++I) Magnitudes.push_back(1.f + static_cast<float>(I % 7));
  for (auto _ : State) {
    float Sum = 100.f;
    for (float M : Magnitudes) Sum += M;
    benchmark::DoNotOptimize(Sum);
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_AnchorPlainSum)->Arg(1)->Arg(10)->Arg(100);

}  // namespace
