#include "KestruneGame/AISystem/RuzavSurfaceAnalysis.h"

#include <cmath>
#include <deque>
#include <thread>

#include "KestruneGame/AISystem/KestruneRuzavNavigationSubsystem.h"
#include "KestruneGame/AISystem/KestruneTraceProfileQueries.h"
#include "KestruneGame/Settings/KestruneNavigationDeveloperSettings.h"

namespace RuzavSurfaceAnalysis {
namespace {

constexpr int32 NumStages = 5;

FKestruneTile GridOrigin(const FRuzavSurfaceAnalyzerWorker& Worker) {
  const int32 N = Worker.GenerationData.GridSize;
  return {Worker.GridTile.X * N, Worker.GridTile.Y * N, Worker.GridTile.Z * N};
}

bool IsInsideGrid(const FRuzavSurfaceAnalyzerWorker& Worker, const FKestruneTile& Tile) {
  const FKestruneTile O = GridOrigin(Worker);
  const int32 N = Worker.GenerationData.GridSize;
  return Tile.X >= O.X && Tile.X < O.X + N && Tile.Y >= O.Y && Tile.Y < O.Y + N && Tile.Z >= O.Z && Tile.Z < O.Z + N;
}

// Stage 0: every column of the grid tile and of the ring around it, traced from the top of the
// grid tile down to its bottom; each surface met is recorded in its tile.
ERuzavStageResult TraceColumns(FJob& Job) {
  FRuzavSurfaceAnalyzerWorker& W = Job.Worker;
  const FNavGenerationData& Data = W.GenerationData;
  const int32 N = Data.GridSize;
  const int32 T = Data.TileSize;
  if (N <= 0 || T <= 0 || N > 256 || !W.NavigationWorld) return ERuzavStageResult::Abort;
  const FTraceProfile Profile = W.bHasTraceProfiles ? W.TraceProfiles.SurfaceTraceProfile : FTraceProfile();
  FTraceProfile Line = Profile;
  Line.CollisionProfile = Data.CollisionProfile;
  const FKestruneTile O = GridOrigin(W);
  const double Top = double(O.Z + N) * T;
  const double Bottom = double(O.Z) * T;
  const UWorld* World = W.NavigationWorld;
  for (int32 X = O.X - 1; X <= O.X + N; ++X) {
    for (int32 Y = O.Y - 1; Y <= O.Y + N; ++Y) {
      const double WX = (X + 0.5) * T;
      const double WY = (Y + 0.5) * T;
      double From = Top;
      // Stacked surfaces: trace again from just below each one, at most once per tile.
      for (int32 Layer = 0; Layer < N && From > Bottom; ++Layer) {
        TArray<FHitResult> Hits;
        // A little past the bottom, so that a floor exactly on it is met.
        if (!RuzavTrace::LineTraceWithTraceProfile(World, Hits, FVector(WX, WY, From), FVector(WX, WY, Bottom - 1.0),
                                                   Line)) {
          break;
        }
        const FHitResult* Block = nullptr;
        for (const FHitResult& Hit : Hits) {
          if (Hit.bBlockingHit) Block = &Hit;
        }
        if (!Block) break;
        const FVector Point = Block->ImpactPoint;
        if (Block->bStartPenetrating) {
          From -= T;
          continue;
        }
        // A point on a tile's floor belongs to the tile above the boundary.
        FKestruneTile Tile = UTileFunctionLibrary::GetTileByWorld(Point + FVector(0, 0, 0.01), T);
        Tile.X = X;
        Tile.Y = Y;
        if (Tile.Z >= O.Z && Tile.Z < O.Z + N) {
          FKestruneTileData& Record = Job.SurfaceMap[Tile];
          Record.ImpactPoints.push_back(Point);
          Record.ImpactNormals.push_back(Block->ImpactNormal);
          Record.ImpactPointTypes.push_back(EImpactPointType::FoundImpactPoint);
        }
        From = Point.Z - std::max(1.0, double(Data.CharacterCapsuleHalfHeight));
      }
    }
  }
  return Job.SurfaceMap.empty() ? ERuzavStageResult::Finished : ERuzavStageResult::Next;
}

ERuzavStageResult NoNeighborPass(FJob&) { return ERuzavStageResult::Next; }

// Stage 2: each point's surface kind, and the walkable tiles where a character's capsule fits.
ERuzavStageResult ClassifySurfaces(FJob& Job) {
  FRuzavSurfaceAnalyzerWorker& W = Job.Worker;
  const FNavGenerationData& Data = W.GenerationData;
  const UWorld* World = W.NavigationWorld;
  FTraceProfile Capsule =
      W.bHasTraceProfiles ? W.TraceProfiles.CharacterCapsuleOverlapProfile : FTraceProfile();
  Capsule.CollisionProfile = Data.CollisionProfile;
  Capsule.ShapeType = ETraceShape::Capsule;
  if (Capsule.TraceType == ETraceType::Multi || Capsule.TraceType == ETraceType::Single) {
    Capsule.TraceType = ETraceType::Blocking;
  }
  const float Radius = Data.CharacterCapsuleRadius;
  const float HalfHeight = std::max(Data.CharacterCapsuleHalfHeight, Radius);
  for (auto It = Job.SurfaceMap.begin(); It != Job.SurfaceMap.end(); ++It) {
    const FKestruneTile& Tile = It->first;
    FKestruneTileData& Record = It.value();
    Record.SurfaceTypes.clear();
    for (size_t I = 0; I < Record.ImpactPoints.size(); ++I) {
      ETileSurfaceType Type = ClassifyNormal(Record.ImpactNormals[I], Data.MaxWalkableSlopeAngle);
      if (Type == ETileSurfaceType::Walkable) {
        // Lifted by the step height so that the ground itself does not count as blocking.
        const FVector Centre = Record.ImpactPoints[I] + FVector(0, 0, HalfHeight + Data.MaxStepHeight * 0.5 + 1.0);
        TArray<FOverlapResult> Unused;
        if (RuzavTrace::OverlapWithTraceProfile(World, Unused, Centre, Capsule,
                                                RuzavTrace::MakeShapeArgs(Capsule, Radius, HalfHeight))) {
          Type = ETileSurfaceType::Obstacle;
        }
      }
      Record.SurfaceTypes.push_back(Type);
    }
    int32 Best = -1;
    for (size_t I = 0; I < Record.ImpactPoints.size(); ++I) {
      if (Record.SurfaceTypes[I] == ETileSurfaceType::Walkable &&
          (Best < 0 || Record.ImpactPoints[I].Z > Record.ImpactPoints[Best].Z)) {
        Best = int32(I);
      }
    }
    if (Best < 0) continue;
    FKestrunePathTileData& Path = Job.PathTileMap[Tile];
    Path.Tile = Tile;
    Path.TileSize = Data.TileSize;
    Path.IsBorderTile = !IsInsideGrid(W, Tile);
    Path.ImpactPointLocations.push_back(Record.ImpactPoints[Best]);
    Path.ImpactPointNormals.push_back(Record.ImpactNormals[Best]);
    Path.SurfaceTypes.push_back(ETileSurfaceType::Walkable);
  }
  for (const auto& [Tile, Path] : Job.PathTileMap) Job.ConnectionOrder.push_back(Tile);
  Job.ResumeTile = Job.ConnectionOrder.empty() ? std::nullopt : std::optional(Job.ConnectionOrder.front());
  return ERuzavStageResult::Next;
}

// Stage 3, time-sliced: links to the neighbouring walkable tiles within a step, and tile costs.
ERuzavStageResult ConnectTiles(FJob& Job) {
  FRuzavSurfaceAnalyzerWorker& W = Job.Worker;
  const FNavGenerationData& Data = W.GenerationData;
  const FNavCostConfig& Costs = UKestruneNavigationDeveloperSettings::Get()->NavCostConfig;
  // Fewer than two tiles per slice would never let a slice finish a pair of neighbours.
  const int32 Budget = std::max(2, W.StepsPerSlice);
  const auto Base = Costs.SurfaceBaseCosts.find(ETileSurfaceType::Walkable);
  const float SurfaceCost = Base != Costs.SurfaceBaseCosts.end() ? Base->second : Costs.DefaultSurfaceCost;
  const double MaxRiseOverRun = std::tan(double(Data.MaxWalkableSlopeAngle) * 3.14159265358979323846 / 180.0);
  int32 Handled = 0;
  while (Job.ConnectionIndex < int32(Job.ConnectionOrder.size()) && Handled < Budget) {
    const FKestruneTile Tile = Job.ConnectionOrder[Job.ConnectionIndex++];
    ++Handled;
    FKestrunePathTileData& From = Job.PathTileMap[Tile];
    const FVector A = From.ImpactPointLocations.front();
    for (int32 D = 0; D < NumTileDirections; ++D) {
      const FKestruneTile Offset = RuzavGrid::GetDirectionOffset(ETileDirection(D));
      auto To = Job.PathTileMap.find(Tile + Offset);
      if (To == Job.PathTileMap.end()) continue;
      const FVector B = To->second.ImpactPointLocations.front();
      // A step, or a rise no steeper than the walkable slope.
      const double Rise = std::abs(B.Z - A.Z);
      const double Run = FVector(B.X - A.X, B.Y - A.Y, 0.0).Size();
      if (Rise > std::max(double(Data.MaxStepHeight), Run * MaxRiseOverRun)) continue;
      FKestrunePathConnection Connection;
      Connection.FromPoint = A;
      Connection.ConnectingPoint = B;
      Connection.ConnectionNormal = To->second.ImpactPointNormals.front();
      Connection.ConnectionDistance = float((B - A).Size());
      Connection.NormalizedDirection = Connection.ConnectionDistance > 0.f ? (B - A) / Connection.ConnectionDistance
                                                                           : FVector::ZeroVector;
      Connection.ConnectionCost = Connection.ConnectionDistance;
      Connection.PathConnection =
          std::abs(B.Z - A.Z) > 1.0 ? EPathConnectionType::Slope : EPathConnectionType::Walkable;
      From.Connections[To->first].push_back(Connection);
    }
    From.CostToEnter = From.IsBorderTile ? Costs.BorderTileCost : SurfaceCost;
    From.NeighborCost = From.CostToEnter;
  }
  if (Job.ConnectionIndex < int32(Job.ConnectionOrder.size())) {
    Job.ResumeTile = Job.ConnectionOrder[Job.ConnectionIndex];
    return ERuzavStageResult::Again;
  }
  Job.ResumeTile.reset();
  return ERuzavStageResult::Next;
}

// Stage 4: islands by flood fill over the links inside the grid tile, the islands that reach
// each neighbouring grid tile, one part per island, and publication.
ERuzavStageResult IslandsAndOutput(FJob& Job) {
  FRuzavSurfaceAnalyzerWorker& W = Job.Worker;
  const FNavGenerationData& Data = W.GenerationData;
  int32 NextIsland = 0;
  TArray<TArray<FKestruneTile>> Islands;
  for (auto It = Job.PathTileMap.begin(); It != Job.PathTileMap.end(); ++It) {
    const FKestruneTile Start = It->first;
    FKestrunePathTileData& StartData = It.value();
    if (StartData.IsBorderTile || StartData.IslandId >= 0) continue;
    const int32 Island = NextIsland++;
    TArray<FKestruneTile>& Members = Islands.emplace_back();
    std::deque<FKestruneTile> Open{Start};
    StartData.IslandId = Island;
    while (!Open.empty()) {
      const FKestruneTile Tile = Open.front();
      Open.pop_front();
      Members.push_back(Tile);
      for (const auto& [Next, Links] : Job.PathTileMap[Tile].Connections) {
        auto It = Job.PathTileMap.find(Next);
        if (It == Job.PathTileMap.end() || It->second.IsBorderTile || It->second.IslandId >= 0) continue;
        It.value().IslandId = Island;
        Open.push_back(Next);
      }
    }
  }
  TArray<std::shared_ptr<FKestruneGridTilePart>> Parts;
  for (int32 Island = 0; Island < int32(Islands.size()); ++Island) {
    if (!W.ShouldKeepRunning()) return ERuzavStageResult::Abort;
    auto Part = std::make_shared<FKestruneGridTilePart>();
    Part->GridTile = W.GridTile;
    Part->IslandId = Island;
    for (const FKestruneTile& Tile : Islands[Island]) {
      const FKestrunePathTileData& Record = Job.PathTileMap[Tile];
      Part->PathTileMap[Tile] = Record;
      for (const auto& [Next, Links] : Record.Connections) {
        auto Outer = Job.PathTileMap.find(Next);
        if (Outer == Job.PathTileMap.end() || !Outer->second.IsBorderTile) continue;
        FKestruneBorderTile& Border = Job.BorderTileMap[Tile];
        Border.IslandId = Island;
        Border.ConnectedOuterBorderTiles.push_back(Next);
        Part->BorderTileMap[Tile] = Border;
        const FKestruneTile Neighbour = UTileFunctionLibrary::GetGridTileByTile(Next, Data.GridSize, Data.TileSize);
        TArray<int32>& Reaching = W.OutsideGridConnections[Neighbour];
        if (std::find(Reaching.begin(), Reaching.end(), Island) == Reaching.end()) Reaching.push_back(Island);
      }
    }
    Parts.push_back(std::move(Part));
  }
  W.PathTileMap = std::make_shared<const FPathTileMap>(Job.PathTileMap);
  W.BorderTileMap = std::make_shared<const FBorderTileMap>(Job.BorderTileMap);
  std::lock_guard Guard(W.Lock);
  W.AirTileMap = std::make_shared<const FAirTileMap>();
  W.GridTileParts = std::move(Parts);
  return ERuzavStageResult::Next;
}

}  // namespace

double SlopeDegrees(const FVector& Normal) {
  const FVector N = Normal.GetSafeNormal();
  return std::acos(std::clamp(N.Z, -1.0, 1.0)) * 180.0 / 3.14159265358979323846;
}

ETileSurfaceType ClassifyNormal(const FVector& Normal, float MaxWalkableSlopeAngle) {
  return SlopeDegrees(Normal) <= double(MaxWalkableSlopeAngle) + 1e-9 ? ETileSurfaceType::Walkable
                                                                      : ETileSurfaceType::Unknown;
}

const FStageTable& DefaultStages() {
  static const FStageTable Stages = {TraceColumns, NoNeighborPass, ClassifySurfaces, ConnectTiles, IslandsAndOutput};
  return Stages;
}

void RunStages(FRuzavSurfaceAnalyzerWorker& Worker, const FStageTable& Stages) {
  FJob Job{Worker};
  std::deque<ERuzavAnalysisStage> Queue;
  for (int32 S = 0; S <= NumStages; ++S) Queue.push_back(ERuzavAnalysisStage(S));
  ERuzavAnalysisStage Stage = Queue.front();
  Queue.pop_front();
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
      default:
        break;
    }
    // Other pool work gets a turn between steps.
    std::this_thread::yield();
  }
}

void Analyse(FRuzavSurfaceAnalyzerWorker& Worker) { RunStages(Worker, DefaultStages()); }

void RunGridTask(FWorldGridTaskWorker& Worker) {
  FWorldFlowFieldData* Data = Worker.FlowFieldData.get();
  if (!Data) return;
  std::lock_guard Guard(Data->Lock);
  // Parts the grid had before are replaced by its new ones.
  auto& Parts = Data->PartsByGridTile[Worker.GridTile];
  for (const std::shared_ptr<FKestruneGridTilePart>& Old : Parts) {
    auto Island = Data->PartIslands.find(Old.get());
    if (Island == Data->PartIslands.end()) continue;
    if (auto Members = Data->IslandParts.find(Island->second); Members != Data->IslandParts.end()) {
      std::erase(Members->second, Old);
      if (Members->second.empty()) Data->IslandParts.erase(Members);
    }
    Data->PartIslands.erase(Island);
  }
  Parts = Worker.NewParts;
  for (const std::shared_ptr<FKestruneGridTilePart>& Part : Worker.NewParts) {
    if (!Worker.ShouldKeepRunning()) return;
    const int32 Island = Data->NextIslandId++;
    Data->PartIslands[Part.get()] = Island;
    Data->IslandParts[Island].push_back(Part);
    Worker.TouchedParts.push_back(Part);
  }
  Data->ResultPartsByGridTile = std::make_shared<const FWorldFlowFieldData::FPartsByGridTile>(Data->PartsByGridTile);
  Data->ResultPartIslands = std::make_shared<const FWorldFlowFieldData::FPartIslands>(Data->PartIslands);
  Data->ResultIslandParts = std::make_shared<const FWorldFlowFieldData::FIslandParts>(Data->IslandParts);
}

}  // namespace RuzavSurfaceAnalysis
