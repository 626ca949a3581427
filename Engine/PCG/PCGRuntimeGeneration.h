#pragma once
// The runtime-generation scheduler's throttles: the console variables that say whether runtime
// components generate at all, how many generate at once, and how much game-thread time the graph
// executor may take per frame. The scheduler reads them every frame, so a write takes effect on
// the next one.

#include "Core/Console.h"
#include "Core/CoreTypes.h"

namespace PCGRuntimeGeneration {
// "pcg.RuntimeGeneration.Enable".
bool IsEnabled();
// "pcg.RuntimeGeneration.NumGeneratingComponents", never below 0.
int32 GetMaxGeneratingComponents();
// "pcg.FrameTime" in milliseconds.
float GetFrameTimeBudgetMs();
// Whether the scheduler may start one more runtime component while NumGenerating are running.
bool CanStartGenerating(int32 NumGenerating);
}  // namespace PCGRuntimeGeneration

extern TAutoConsoleVariable<float> CVarPCGFrameTime;
extern TAutoConsoleVariable<int32> CVarPCGRuntimeGenerationNumGeneratingComponents;
extern TAutoConsoleVariable<bool> CVarPCGRuntimeGenerationEnable;
