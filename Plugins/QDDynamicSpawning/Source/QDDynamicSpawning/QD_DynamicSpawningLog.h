#pragma once
// The dynamic spawning module's log categories and console variables.

#include "Core/Console.h"
#include "Core/Logging.h"

DECLARE_LOG_CATEGORY_EXTERN(LogQDActorSpawnHandler, Log, All)
DECLARE_LOG_CATEGORY_EXTERN(LogQD_ActorArchetypeSettings, Log, All)
DECLARE_LOG_CATEGORY_EXTERN(LogQD_ActorRecord, Log, All)
DECLARE_LOG_CATEGORY_EXTERN(LogQD_BudgetScaler, Log, All)
DECLARE_LOG_CATEGORY_EXTERN(LogQD_DynamicSpawningBlueprintFunctionLibrary, Log, All)
DECLARE_LOG_CATEGORY_EXTERN(LogQD_ProximitySpawnManager, Log, All)
DECLARE_LOG_CATEGORY_EXTERN(LogQD_SpatialBudgetSubsystem, Log, All)
DECLARE_LOG_CATEGORY_EXTERN(LogQD_SpatialSpawnResolverSubsystem, Log, All)
DECLARE_LOG_CATEGORY_EXTERN(LogQD_SpawnActorHandlerWorldSubsystem, Log, All)

namespace QD_DynamicSpawning {
extern TAutoConsoleVariable<int32> CVarCellSize;
extern TAutoConsoleVariable<int32> CVarCellSampleRadius;
extern TAutoConsoleVariable<int32> CVarMaxSpawnAttemptsPerCell;
extern TAutoConsoleVariable<float> CVarUpdateIntervalSeconds;
extern TAutoConsoleVariable<float> CVarStallCheckInterval;
extern TAutoConsoleVariable<float> CVarStuckRequestThreshold;
extern TAutoConsoleVariable<bool> CVarDropStuckRequests;

// The cell size every cell computation uses: a typed value below 1 counts as 1.
int32 GetEffectiveCellSize();
// The sampling radius of one update: negative counts as 0, above 32 as 32, so that a typed
// value cannot ask for billions of cells.
int32 GetEffectiveCellSampleRadius();
constexpr int32 MaxCellSampleRadius = 32;
}  // namespace QD_DynamicSpawning
