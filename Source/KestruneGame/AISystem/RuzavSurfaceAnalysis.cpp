/*
 * Steps a worker's stage table over one FJob: RunStages prepares the terrain snapshot, calls the
 * stages in the order of their enum values and ends on cancellation, Finished or Abort. Stages
 * hand their results on through the job's maps, so the order of the table is part of the data
 * flow. The last stage numbers the islands before it records outside connections, which are stored
 * by island id, then builds the parts and publishes. The slope helpers turn a hit normal into the
 * surface type that the tracing passes store.
 */
#include "KestruneGame/AISystem/RuzavSurfaceAnalysis.h"

#include <cmath>
#include <deque>
#include <thread>

#include "KestruneGame/AISystem/KestruneRuzavNavigationSubsystem.h"
#include "KestruneGame/AISystem/RuzavGridTileParts.h"
#include "KestruneGame/AISystem/RuzavOctreeAnalysis.h"
#include "KestruneGame/AISystem/RuzavSurfaceTracing.h"
#include "KestruneGame/AISystem/RuzavTileConnections.h"
#include "KestruneGame/Core/KestrunePerformanceFunctionLibrary.h"

namespace RuzavSurfaceAnalysis {
namespace {

constexpr int32 NumStages = 5;

ERuzavStageResult RunIslandsAndOutput(FJob& Job) {
  if (Job.IsGridGone()) return ERuzavStageResult::Abort;
  Job.StartStageTimer("FloodFillPerformance");
  FloodFillIslands(Job.PathTileMap, Job.BorderTileMap, Job.IslandBorderTiles, Job.IslandTiles);
  Job.StopStageTimer("FloodFillPerformance");
  // Asked again between the passes, so that a grid that went away during the flood fill costs no
  // further work; the timer is already stopped by then.
  if (Job.IsGridGone()) return ERuzavStageResult::Abort;
  Job.StartStageTimer("DetermineOutsideGridConnections");
  DetermineOutsideGridConnections(Job.Worker.OutsideGridConnections, Job.IslandOutsideTiles, Job.PathTileMap,
                                  Job.OuterSurfaceMap, Job.Data);
  Job.StopStageTimer("DetermineOutsideGridConnections");
  if (BuildGridTileParts(Job) == ERuzavStageResult::Abort) return ERuzavStageResult::Abort;
  return PublishAnalysisResults(Job);
}

}  // namespace

// Data and Profiles refer into the worker rather than copying, so the job must not outlive it.
// Null Profiles is the sign by which the passes skip their queries.
FJob::FJob(FRuzavSurfaceAnalyzerWorker& InWorker)
    : Worker(InWorker),
      Data(InWorker.GenerationData),
      Profiles(InWorker.bHasTraceProfiles ? &InWorker.TraceProfiles : nullptr),
      World(InWorker.NavigationWorld),
      GridCenter(InWorker.GridCenter),
      GridTile(InWorker.GridTile),
      StepsPerSlice(InWorker.StepsPerSlice) {}

// Without a shared state nothing can report the grid gone, so the job runs on.
bool FJob::IsGridGone() const { return Worker.GridState && Worker.GridState->IsGone(); }

void FJob::StartStageTimer(FName Name) const {
  if (Worker.GridState) Worker.GridState->StartStageTimer(Name);
}

void FJob::StopStageTimer(FName Name) const {
  if (Worker.GridState && !Worker.GridState->IsGone()) Worker.GridState->StopStageTimer(Name);
}

// Expects a unit normal. Rounding can leave Z a hair above 1, for which acos gives no number,
// hence the clamp. Z = 0.5 gives 60 degrees, a zero vector 90.
double SlopeDegrees(const FVector& Normal) {
  const float Dot = float(std::clamp(Normal.Z, -1.0, 1.0));
  return double(std::acos(Dot) * 57.295776f);
}

// The NaN test comes first because every comparison with NaN is false and would end in Unknown.
// With limits 45 and 100, a slope of 45 is Walkable, 60 Climbable, 120 Hangable.
ETileSurfaceType ClassifySlope(double Slope, float MaxWalkableSlopeAngle, float MaxHangingAngle) {
  if (std::isnan(Slope) || Slope <= MaxWalkableSlopeAngle) return ETileSurfaceType::Walkable;
  if (Slope < MaxHangingAngle) return ETileSurfaceType::Climbable;
  if (Slope > MaxHangingAngle) return ETileSurfaceType::Hangable;
  return ETileSurfaceType::Unknown;
}

FVector SafeNormal(const FVector& V) {
  const double S = V.SizeSquared();
  if (S == 1.0) return V;
  if (S < 1e-8) return FVector::ZeroVector;
  return V / std::sqrt(S);
}

const FStageTable& DefaultStages() {
  // RunStages indexes this table by the enum value, so the entries must keep the order of
  // ERuzavAnalysisStage.
  static const FStageTable Stages = {RunOctreeAnalysis, RunNeighborConnectivitySecondPass, RunSurfaceTracing,
                                     RunTileConnections, RunIslandsAndOutput};
  return Stages;
}

void RunStages(FRuzavSurfaceAnalyzerWorker& Worker, const FStageTable& Stages) {
  UKestrunePerformanceFunctionLibrary::StartTimer("Everything", NAME_None);
  FJob Job(Worker);
  if (Job.Profiles && Job.World && !RuzavTerrain::UsesPhysicsReference()) {
    // Every query of the job stays within a few tiles and a capsule of the grid tile.
    const double Edge = double(Job.Data.GridSize) * Job.Data.TileSize;
    const double Margin = 4.0 * Job.Data.TileSize + 2.0 * (Job.Data.CharacterCapsuleHalfHeight + Job.Data.MaxStepHeight);
    const FVector Reach(0.5 * Edge + Margin);
    Job.Terrain.Build(Job.World, Job.Profiles->OctreeOverlapProfile.CollisionProfile,
                      {Job.GridCenter - Reach, Job.GridCenter + Reach});
    Job.Terrain.SetTileSize(Job.Data.TileSize);
  }
  // Declared after Job and so destroyed before it: the scope cannot outlive the snapshot it points
  // to.
  const RuzavTerrain::FScope TerrainScope(&Job.Terrain);
  std::deque<ERuzavAnalysisStage> Queue;
  if (Worker.ShouldKeepRunning()) {
    // Done is queued too, as the entry after the last real stage. A worker cancelled before the
    // start leaves the queue empty, yet its old maps and parts are still cleared below.
    for (int32 S = 0; S <= NumStages; ++S) Queue.push_back(ERuzavAnalysisStage(S));
  }
  Worker.PathTileMap.reset();
  Worker.BorderTileMap.reset();
  Worker.GridTileParts.clear();
  ERuzavAnalysisStage Stage = ERuzavAnalysisStage::Done;
  if (!Queue.empty()) {
    Stage = Queue.front();
    Queue.pop_front();
  }
  while (Worker.ShouldKeepRunning() && Stage != ERuzavAnalysisStage::Done) {
    const int32 Index = int32(Stage);
    const ERuzavStageResult Result =
        Index >= 0 && Index < NumStages && Stages[Index] ? Stages[Index](Job) : ERuzavStageResult::Abort;
    ++Job.Steps;
    switch (Result) {
      case ERuzavStageResult::Next:
        if (Queue.empty()) {
          Stage = ERuzavAnalysisStage::Done;
        } else {
          Stage = Queue.front();
          Queue.pop_front();
        }
        break;
      case ERuzavStageResult::Finished:
      case ERuzavStageResult::Abort:
        Queue.clear();
        Stage = ERuzavAnalysisStage::Done;
        break;
      // Stage stays as it is, so the same function runs again on the next turn.
      default:
        break;
    }
    // Other pool work gets a turn between steps.
    std::this_thread::yield();
  }
  UKestrunePerformanceFunctionLibrary::StopTimer("Everything", NAME_None);
}

void Analyse(FRuzavSurfaceAnalyzerWorker& Worker) { RunStages(Worker, DefaultStages()); }

}  // namespace RuzavSurfaceAnalysis
