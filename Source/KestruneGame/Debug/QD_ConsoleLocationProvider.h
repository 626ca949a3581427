#pragma once
// UQD_ConsoleLocationProvider: the authored locations as teleport values. Loaded definitions
// offer their location name and tell whether a placed instance exists in the local world; the
// preview lists the placed instances, where a teleport would arrive and the authored placement
// settings, under a 2 ms and 100-row budget. Nothing is loaded here.

#include "QD_ConsoleValueProvider.h"

class UClass;

class UQD_ConsoleLocationProvider : public UQD_ConsolePreviewProvider {
  QD_CLASS(UQD_ConsoleLocationProvider, UQD_ConsolePreviewProvider)
  UQD_ConsoleLocationProvider();

  static constexpr double PreviewSecondsBudget = 0.002;
  static constexpr int32 PreviewRowBudget = 100;

  TArray<FQD_ConsoleOption> Complete(const FQD_ConsoleValueContext& Query) const override;
  FQD_ConsoleValueResult ResolveValue(const FQD_ConsoleValueContext& Query, const FString& Value) const override;
  void BuildPreview(const FQD_ConsoleValueContext& Context, const FQD_ConsoleOption& Option, UObject* Asset) override;
};

namespace QD_ConsoleProviders {
// "No provider; base difficulty 0", or the class name (with its authored offset range when the
// class declares both float offsets), then " | Preview does not roll difficulty.".
FString DifficultyText(const UClass* DifficultyClass);
}  // namespace QD_ConsoleProviders
