#pragma once
// UQD_ConsoleBiomeProvider: the authored micro-biomes as biome values. Commands need the
// biome's metadata name, which the terrain's height stamps carry; the provider scans those
// stamps (2 ms, 8192 stamps) to tell whether a biome occurs in the local world, and previews a
// biome's authored content and the stamp origins where it occurs. Nothing is loaded here.

#include "QD_ConsoleValueProvider.h"

class AActor;
class UWorld;

class UQD_ConsoleBiomeProvider : public UQD_ConsolePreviewProvider {
  QD_CLASS(UQD_ConsoleBiomeProvider, UQD_ConsolePreviewProvider)
  UQD_ConsoleBiomeProvider();

  static constexpr double ScanSecondsBudget = 0.002;
  static constexpr double AuthoredSecondsBudget = 0.001;
  static constexpr int32 StampBudget = 8192;
  static constexpr int32 AuthoredRowBudget = 100;
  static constexpr int32 OriginRowBudget = 40;

  TArray<FQD_ConsoleOption> Complete(const FQD_ConsoleValueContext& Query) const override;
  FQD_ConsoleValueResult ResolveValue(const FQD_ConsoleValueContext& Query, const FString& Value) const override;
  void BuildPreview(const FQD_ConsoleValueContext& Context, const FQD_ConsoleOption& Option, UObject* Asset) override;

  // Tests shorten the scan's time budget to show a cut-short scan; unset uses ScanSecondsBudget.
  TOptional<double> ScanSecondsOverride;
};
