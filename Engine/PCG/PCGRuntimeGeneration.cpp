/*
 * Defines the console variables that throttle runtime generation and the functions that read them
 * afresh on each call. CanStartGenerating combines the switch and the limit, so its callers need
 * not check either.
 */
#include "PCG/PCGRuntimeGeneration.h"

#include <algorithm>

TAutoConsoleVariable<float> CVarPCGFrameTime(
    "pcg.FrameTime", 5.0f, "Game-thread time in milliseconds the graph executor may take per frame.", ECVF_Default);
TAutoConsoleVariable<int32> CVarPCGRuntimeGenerationNumGeneratingComponents(
    "pcg.RuntimeGeneration.NumGeneratingComponents", 2,
    "How many runtime-generated components may generate at the same time.", ECVF_Default);
TAutoConsoleVariable<bool> CVarPCGRuntimeGenerationEnable(
    "pcg.RuntimeGeneration.Enable", true, "Whether the runtime-generation scheduler generates components.",
    ECVF_Default);

namespace PCGRuntimeGeneration {

bool IsEnabled() { return CVarPCGRuntimeGenerationEnable.GetValueOnGameThread(); }

int32 GetMaxGeneratingComponents() {
  // A negative console value counts as 0, which lets nothing start.
  return std::max(0, CVarPCGRuntimeGenerationNumGeneratingComponents.GetValueOnGameThread());
}

float GetFrameTimeBudgetMs() { return CVarPCGFrameTime.GetValueOnGameThread(); }

// With the default limit of 2, a count of 1 passes and a count of 2 does not.
bool CanStartGenerating(int32 NumGenerating) { return IsEnabled() && NumGenerating < GetMaxGeneratingComponents(); }

}  // namespace PCGRuntimeGeneration
