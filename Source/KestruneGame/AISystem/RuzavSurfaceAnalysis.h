#pragma once
// The work the Ruzav workers do on their pool threads: the surface analysis of one grid tile, a
// fixed sequence of stages stepped until done, and the grid task that numbers the profile's
// world islands.

#include <array>
#include <functional>
#include <optional>

#include "KestruneGame/AISystem/RuzavGridTypes.h"

class FRuzavSurfaceAnalyzerWorker;
class FWorldGridTaskWorker;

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

// The working sets of one job; they belong to the worker's thread while it runs.
struct FJob {
  FRuzavSurfaceAnalyzerWorker& Worker;
  // Tiles with their surface points, the grid tile's own and the ring just outside it.
  TMap<FKestruneTile, FKestruneTileData> SurfaceMap;
  FPathTileMap PathTileMap;
  FBorderTileMap BorderTileMap;
  std::optional<FKestruneTile> ResumeTile;
  TArray<FKestruneTile> ConnectionOrder;
  int32 ConnectionIndex = 0;
  int32 Steps = 0;
};

using FStageFunction = std::function<ERuzavStageResult(FJob&)>;
using FStageTable = std::array<FStageFunction, 5>;

// Runs the stages in order: Next moves on, Finished and Abort end the job, Again (or any
// unknown result) runs the stage once more. Cancellation takes effect between steps.
void RunStages(FRuzavSurfaceAnalyzerWorker& Worker, const FStageTable& Stages);
// The built-in stages.
const FStageTable& DefaultStages();

// Reads only the worker's own copies and the worker's navigation world; publishes its maps and
// parts on the worker.
void Analyse(FRuzavSurfaceAnalyzerWorker& Worker);
// Registers the grid's new parts with the profile's world data, giving each its world island,
// and leaves the results for the game thread to publish.
void RunGridTask(FWorldGridTaskWorker& Worker);

// The surface kind of a normal: Walkable up to the walkable slope (inclusive), Unknown beyond.
ETileSurfaceType ClassifyNormal(const FVector& Normal, float MaxWalkableSlopeAngle);
// The slope of a normal in degrees, from the up axis.
double SlopeDegrees(const FVector& Normal);
}  // namespace RuzavSurfaceAnalysis
