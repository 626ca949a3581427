/*
 * Gives the module's log categories and console variables their single definitions, and bounds two
 * of the variables with getters meant for the game thread, since they read the game thread's
 * value.
 */
#include "QD_DynamicSpawningLog.h"

#include <algorithm>

DEFINE_LOG_CATEGORY(LogQDActorSpawnHandler)
DEFINE_LOG_CATEGORY(LogQD_ActorArchetypeSettings)
DEFINE_LOG_CATEGORY(LogQD_ActorRecord)
DEFINE_LOG_CATEGORY(LogQD_BudgetScaler)
DEFINE_LOG_CATEGORY(LogQD_DynamicSpawningBlueprintFunctionLibrary)
DEFINE_LOG_CATEGORY(LogQD_ProximitySpawnManager)
DEFINE_LOG_CATEGORY(LogQD_SpatialBudgetSubsystem)
DEFINE_LOG_CATEGORY(LogQD_SpatialSpawnResolverSubsystem)
DEFINE_LOG_CATEGORY(LogQD_SpawnActorHandlerWorldSubsystem)

namespace QD_DynamicSpawning {
TAutoConsoleVariable<int32> CVarCellSize("QD.ProximitySpawnManager.CellSize", 30000,
                                         "Size of each cell in the proximity spawn manager's grid.");
TAutoConsoleVariable<int32> CVarCellSampleRadius(
    "QD.ProximitySpawnManager.CellSampleRadius", 1,
    "Radius in cells around the player that the proximity spawn manager will sample for spawning.");
// A negative limit, as by default, lets each point a resolver offers be tried, while 0 lets none
// be tried and so stops new records from being placed.
TAutoConsoleVariable<int32> CVarMaxSpawnAttemptsPerCell(
    "QD.ProximitySpawnManager.MaxSpawnAttemptsPerCell", -1,
    "Maximum number of spawn attempts per cell when filling with actors.");
TAutoConsoleVariable<float> CVarUpdateIntervalSeconds(
    "QD.ProximitySpawning.UpdateIntervalSeconds", 5.0f,
    "How often the proximity spawning subsystem updates which actors should be spawned based on player proximity.");
TAutoConsoleVariable<float> CVarStallCheckInterval(
    "QD.ProximitySpawning.Budget.StallCheckInterval", 2.0f,
    "How often the budget subsystem checks for stalled cell budget requests.");
TAutoConsoleVariable<float> CVarStuckRequestThreshold(
    "QD.ProximitySpawning.Budget.StuckRequestThreshold", 10.0f,
    "Cell budget requests still pending after this many seconds are considered stuck.");
TAutoConsoleVariable<bool> CVarDropStuckRequests(
    "QD.ProximitySpawning.Budget.DropStuckRequests", false,
    "If true, stuck cell budget requests are finalized instead of only being logged.");

int32 GetEffectiveCellSize() { return std::max(1, CVarCellSize.GetValueOnGameThread()); }

// A radius R samples a square of 2R + 1 cells per side around each player, so the default of 1
// gives 9 cells and the upper bound of 32 gives 65 * 65 = 4225.
int32 GetEffectiveCellSampleRadius() {
  return std::clamp(CVarCellSampleRadius.GetValueOnGameThread(), 0, MaxCellSampleRadius);
}
}  // namespace QD_DynamicSpawning
