#pragma once
// The surface analysis of one grid tile, run by its worker on a pool thread: a fixed sequence of
// stages (octree, connectivity, surface tracing, tile connections, islands and output) stepped
// until done, over working sets that belong to the job alone.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "KestruneGame/AISystem/KestruneNavigationTypes.h"
#include "KestruneGame/AISystem/RuzavGridTypes.h"
#include "KestruneGame/AISystem/RuzavTerrainField.h"

class FRuzavSurfaceAnalyzerWorker;
class FWorldGridTaskWorker;
class UWorld;
struct FNavGridSharedState;

enum class ERuzavAnalysisStage : int32 {
  OctreeAnalysis = 0,
  NeighborConnectivity = 1,
  SurfaceTracing = 2,
  TileConnections = 3,
  IslandsAndOutput = 4,
  Done = 5,
};

enum class ERuzavStageResult : int32 { Next = 0, Finished = 1, Again = 2, Abort = 3 };

namespace RuzavSurfaceAnalysis {

using FTileDataMap = TMap<FKestruneTile, FKestruneTileData>;
// Octree nodes by depth: -1 holds the root, then 0 up to the deepest level without gaps.
using FOctreeLevels = std::map<int32, TArray<FKestruneOctreeGrid>>;

// The working sets of one job and the worker's own copies it reads. Nothing here is shared with
// another thread until the results are published.
struct FJob {
  explicit FJob(FRuzavSurfaceAnalyzerWorker& InWorker);

  FRuzavSurfaceAnalyzerWorker& Worker;
  // The worker's copies.
  const FNavGenerationData& Data;
  const FNavTraceProfilesCopy* Profiles = nullptr;  // none: the profile names no trace profiles
  const UWorld* World = nullptr;
  FVector GridCenter;
  FKestruneTile GridTile;
  int32 StepsPerSlice = 10;
  // The terrain and colliders around the grid tile, gathered once at job start; invalid when
  // the physics-traced reference is asked for.
  RuzavTerrain::FTerrainSnapshot Terrain;

  // Stage 0.
  FOctreeLevels OctreeLevels;
  FAirTileMap AirTileMap;
  FTileDataMap NeighborTraceMap;
  // Stage 1.
  TSet<FKestruneTile> OverlappingTiles;
  FTileDataMap InnerNeighborTraceMap;
  FTileDataMap OuterNeighborTraceMap;
  // Stage 2.
  FTileDataMap InnerSurfaceTraceMap;
  FTileDataMap OuterSurfaceTraceMap;
  FTileDataMap FilteredOuterSurfaceTraceMap;
  FTileDataMap InnerMergedMap;
  FTileDataMap OuterMergedMap;
  FTileDataMap InnerWalkingMap;
  FTileDataMap OuterWalkingMap;
  FTileDataMap InnerSurfaceMap;
  FTileDataMap OuterSurfaceMap;
  std::optional<FKestruneTile> InnerResumeTile;
  std::optional<FKestruneTile> OuterResumeTile;
  // Stage 3.
  FPathTileMap PathTileMap;
  FBorderTileMap BorderTileMap;
  // Stage 4.
  TMap<int32, FPathTileMap> IslandTiles;
  TMap<int32, TArray<FKestruneTile>> IslandBorderTiles;
  TMap<int32, TArray<FKestruneTile>> IslandOutsideTiles;
  TArray<std::unique_ptr<FKestruneGridTilePart>> Parts;
  int32 Steps = 0;

  bool IsGridGone() const;
  void StartStageTimer(FName Name) const;
  // Skipped once the grid is gone.
  void StopStageTimer(FName Name) const;
};

using FStageFunction = std::function<ERuzavStageResult(FJob&)>;
using FStageTable = std::array<FStageFunction, 5>;

// Runs the stages in order: Next moves on, Finished and Abort end the job, Again (or any
// unknown result) runs the stage once more. Cancellation takes effect between steps.
void RunStages(FRuzavSurfaceAnalyzerWorker& Worker, const FStageTable& Stages);
// The built-in stages.
const FStageTable& DefaultStages();

// The whole job of a surface worker: reads only the worker's own copies and its navigation
// world; publishes its maps and parts on the worker.
void Analyse(FRuzavSurfaceAnalyzerWorker& Worker);
// Links a freshly analysed grid's parts to its neighbours, numbers the profile's world islands
// and computes the parts' flow fields; leaves the results for the game thread to publish.
void RunGridTask(FWorldGridTaskWorker& Worker);

// The slope of a normal in degrees from the up axis, from the clamped dot product.
double SlopeDegrees(const FVector& Normal);
// Walkable up to the walkable slope (inclusive); Climbable below the hanging angle, Hangable
// above it; exactly the hanging angle stays Unknown. A slope that is not a number is Walkable.
ETileSurfaceType ClassifySlope(double Slope, float MaxWalkableSlopeAngle, float MaxHangingAngle);
// A vector of squared length exactly 1 unchanged, below 1e-8 zero, else divided by its length.
FVector SafeNormal(const FVector& V);
}  // namespace RuzavSurfaceAnalysis
