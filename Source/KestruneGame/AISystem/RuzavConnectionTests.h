#pragma once
// Whether a character's capsule gets from one surface point to a neighbouring one: a cheap
// raised sweep with a side step and ground checks, a stepped move simulation, and the climb
// test. All run on analysis worker threads through trace-profile queries.

#include <atomic>
#include <optional>

#include "KestruneGame/AISystem/KestruneNavigationTypes.h"
#include "Physics/CollisionTypes.h"

class UWorld;
namespace RuzavTerrain {
class FTerrainSnapshot;
}

namespace RuzavConnectionTests {

// Where the tests query, and the job's keep-running flag: an asynchronous sweep gives up once
// it clears, so cancelling never waits on a game thread that is waiting for the worker.
struct FContext {
  const UWorld* World = nullptr;
  const std::atomic<bool>* KeepRunning = nullptr;
};

bool IsWalkableHit(const FHitResult& Hit, float MaxStep, float MaxSlope);
bool TestGroundAlongSegment(const FContext& Context, const FVector& A, const FVector& B, const FTraceProfile& Profile,
                            float MaxSlope, float MaxStep, float HalfHeight);
bool TestSideStep(const FContext& Context, const FVector& Start, const FVector& End, const FHitResult& Hit,
                  const FTraceProfile& Profile, float MaxSlope, float MaxStep, float Radius, float HalfHeight);
bool TestWalkableStep(const FContext& Context, const FVector& A, const FVector& B, const FTraceProfile& Profile,
                      float MaxSlope, float MaxStep, float Radius, float HalfHeight);
// StepCount -1 picks four steps per radius of straight distance (at most 1024).
bool TraceMoveSimulation(const FContext& Context, const FVector& A, const FVector& B, const FTraceProfile& Profile,
                         float DistanceThreshold, float MaxSlope, float MaxStep, float Radius, float HalfHeight,
                         int32 StepCount, bool bAsyncSweeps);
bool TestClimbTrace(const FContext& Context, TArray<FHitResult>& OutHits, const FVector& A, const FVector& B,
                    const FVector& NormalA, const FVector& NormalB, ETileSurfaceType TypeB, float Offset,
                    const FTraceProfile& Profile, FTraceShapeArgs Shape);
// The walk between two surface points over open terrain, answered from the height samples:
// true when every triangle the capsule passes over is well within the walkable slope and no
// collider but the terrain is near; unset when the physics tests must decide.
std::optional<bool> WalkOverTerrain(const RuzavTerrain::FTerrainSnapshot& Terrain, const FVector& A,
                                    const FVector& B, float MaxSlope, float MaxStep, float Radius, float HalfHeight);
// The steepest slope (degrees) of the terrain's triangles in every cell the capsule of the radius
// can pass over on its way from A to B; unset off the terrain.
std::optional<double> SteepestSlopeAlong(const RuzavTerrain::FTerrainSnapshot& Terrain, const FVector& A,
                                         const FVector& B, float Radius);

// A sweep started on the game thread and polled from the worker: in a game world it waits at
// most 1000 ms for the task to start and 1000 ms for the result, and gives up (no hit) when
// the world goes or the job is cancelled. Elsewhere it is an ordinary profile sweep.
bool SweepFromGameThread(const FContext& Context, TArray<FHitResult>& OutHits, const FVector& Start,
                         const FVector& End, const FTraceProfile& Profile, const FTraceShapeArgs& Shape);

// The earliest hit (smallest time, the first of equals); null for none.
const FHitResult* EarliestHit(const TArray<FHitResult>& Hits);

}  // namespace RuzavConnectionTests
