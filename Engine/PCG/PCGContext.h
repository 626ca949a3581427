#pragma once
// The execution context of a procedural node: its settings' seed and, when a component runs
// the graph, that component's seed.

#include <optional>

#include "Core/CoreMinimal.h"
#include "Object/Class.h"

namespace PCGHelpers {
// Mixes two seeds as the procedural plug-in does.
int32 ComputeSeed(int32 A, int32 B);
}  // namespace PCGHelpers

struct FPCGContext {
  QD_STRUCT(FPCGContext)

  // The node settings' seed (the plug-in's default is 42).
  int32 SettingsSeed = 42;
  // The seed of the component that runs the graph, when there is one.
  std::optional<int32> SourceComponentSeed;

  // The settings' seed, mixed with the source component's when there is one.
  int32 GetSeed() const {
    return SourceComponentSeed ? PCGHelpers::ComputeSeed(SettingsSeed, *SourceComponentSeed) : SettingsSeed;
  }
};
