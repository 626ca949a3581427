// Path queries over a 1 km x 1 km terrain (the seeded voxel height field of NavGridBuildBenchmark,
// 1 m between samples). The grid is analysed once; then a fixed, seeded set of start-goal pairs
// (each pair on one world island, so a path exists) is answered by NavGridPathPlanner::PlanPath.
// Beside it, the anchor: Detour answers the same pairs with findNearestPoly, findPath and
// findStraightPath on Recast's tiled navigation mesh of the same height field. Each reports the
// median and 90th percentile per query (microseconds) and the bytes its data keeps per tile: per
// grid tile with walkable ground (every copy of a tile record counted: the grid's and its part's)
// beside Detour's per navigation-mesh tile, one grid-tile column each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include "Core/Math/RandomStream.h"
#include "KestruneGame/AISystem/KestruneNavGrid.h"
#include "KestruneGame/AISystem/KestruneNavGridPathIndex.h"
#include "KestruneGame/AISystem/KestruneNavGridPathPlanner.h"
#include "KestruneGame/AISystem/RuzavTerrainField.h"
#include "NavBenchmarkTerrain.h"
#include "Object/UObjectGlobals.h"
#include "World/World.h"

namespace {

using namespace NavBenchmark;

constexpr int32 NumPairs = 200;

// Analysing the whole square takes minutes, so by default the grid covers its central 100 m x
// 100 m (the pairs lie there; Detour still builds the whole square), which keeps a smoke run
// under a minute; QD_NAVGRID_FULL=1 analyses all of it.
double AnalysedHalfExtent() {
  const char* Full = std::getenv("QD_NAVGRID_FULL");
  return Full && std::string(Full) == "1" ? HalfExtent : HalfExtent / 10.0;
}

struct FPair {
  FVector Start;
  FVector Goal;
};

TArray<std::shared_ptr<FKestruneGridTilePart>> LiveMembers(const TSet<FWeakPartRef>& Members) {
  TArray<std::shared_ptr<FKestruneGridTilePart>> Parts;
  for (const FWeakPartRef& M : Members) {
    if (auto P = M.Pin()) Parts.push_back(P);
  }
  return Parts;
}

// The analysed grid, published into a world grid controller, and the query pairs.
struct FRuzavSetup {
  UWorld* World = nullptr;
  UQD_WorldGridController* Controller = nullptr;
  UNavGenerationDataAsset* Profile = nullptr;
  TArray<FPair> Pairs;
  double BytesPerPathTile = 0.0;
  double BytesPerGridTile = 0.0;
  int64 PathTiles = 0;
  int64 SurfaceGridTiles = 0;
  double SetupSeconds = 0.0;
};

// Bytes of one tile record with its containers.
size_t TileBytes(const FKestrunePathTileData& Data) {
  size_t Bytes = sizeof(FKestruneTile) + sizeof(FKestrunePathTileData);
  for (const auto& [Next, Links] : Data.Connections) {
    Bytes += sizeof(FKestruneTile) + sizeof(TArray<FKestrunePathConnection>) + 16;
    Bytes += Links.capacity() * sizeof(FKestrunePathConnection);
  }
  Bytes += Data.ImpactPointLocations.capacity() * sizeof(FVector);
  Bytes += Data.ImpactPointNormals.capacity() * sizeof(FVector);
  Bytes += Data.SurfaceTypes.capacity() * sizeof(ETileSurfaceType);
  Bytes += Data.ConnectedAirTiles.size() * sizeof(FKestruneOctreeTile);
  return Bytes;
}

// QD_NAV_REFERENCE=1 answers every query through the physics scene (the reference path).
bool UsesReference() {
  const char* Reference = std::getenv("QD_NAV_REFERENCE");
  return Reference && std::string(Reference) == "1";
}

const FRuzavSetup& GetRuzav() {
  static const FRuzavSetup Setup = [] {
    const auto Began = std::chrono::steady_clock::now();
    RuzavTerrain::SetPhysicsReference(UsesReference());
    FRuzavSetup S;
    FNavWorld W = CreateWorld("NavPathBenchmark");
    S.World = W.World;
    S.Profile = W.Profile;
    if (!S.Profile) return S;
    const FNavGenerationData& Data = S.Profile->NavGenerationData;
    S.Controller = NewObject<UQD_WorldGridController>(S.World);  // the planner traces in its world
    S.Controller->AddToRoot();
    S.Controller->InitializeController(Data);
    // Every grid tile over the analysed square, on all cores.
    const TArray<FKestruneTile> Tiles = GridTilesOver(GetTerrain(), Data, AnalysedHalfExtent());
    TArray<std::unique_ptr<FRuzavSurfaceAnalyzerWorker>> Workers(Tiles.size());
    auto Counters = std::make_shared<FRuzavWorkerCounters>();
    FQueuedThreadPool Pool;
    Pool.Create(NumThreads(), 0x41C00, TPri_Normal, "NavPathBenchmark");
    RunOnPool(Pool, int32(Tiles.size()), [&](int32 I) {
      auto Worker = std::make_unique<FRuzavSurfaceAnalyzerWorker>(Counters);
      AnalyseGridTile(*Worker, W, Tiles[size_t(I)]);
      Workers[size_t(I)] = std::move(Worker);
    });
    Pool.Destroy(true);
    // The grid task of every grid tile, in order, then publication as the game thread does it.
    auto Flow = std::make_shared<FWorldFlowFieldData>();
    TMap<FKestruneTile, size_t> IndexOf;
    for (size_t I = 0; I < Tiles.size(); ++I) IndexOf[Tiles[I]] = I;
    size_t Bytes = 0;
    for (size_t I = 0; I < Tiles.size(); ++I) {
      if (Workers[I]->PathTileMap) {
        for (const auto& [T, D] : *Workers[I]->PathTileMap) Bytes += TileBytes(D);
      }
      FWorldGridTaskWorker Task(std::make_shared<FRuzavWorkerCounters>());
      Task.bKeepRunning = true;
      Task.FlowFieldData = Flow;
      Task.GridTile = Tiles[I];
      Task.GridSize = Data.GridSize;
      Task.TileSize = Data.TileSize;
      Task.NewParts = Workers[I]->GridTileParts;
      // The parts of the neighbour grids, as the game thread hands them over: without them no
      // part is linked across a grid-tile face and every world island stays one part.
      for (const FKestruneTile& Offset : RuzavGrid::GetNeighborOffsets()) {
        if (auto It = IndexOf.find(Tiles[I] + Offset); It != IndexOf.end()) {
          Task.NeighbourParts.push_back(Workers[It->second]->GridTileParts);
        }
      }
      RuzavSurfaceAnalysis::RunGridTask(Task);
      for (const auto& Part : Task.TouchedParts) {
        std::lock_guard Guard(Part->Lock);
        Part->PublishedWalkLinks = Part->WalkLinks;
        Part->PublishedAirLinks = Part->AirLinks;
      }
    }
    S.Controller->PartsByGridTile = Flow->ResultPartsByGridTile;
    S.Controller->PartIslands = Flow->ResultPartIslands;
    S.Controller->IslandParts = Flow->ResultIslandParts;
    for (const auto& [GridTile, Parts] : *S.Controller->PartsByGridTile) {
      int64 Count = 0;
      for (const auto& Part : Parts) {
        Count += int64(Part->PathTileMap.size());
        for (const auto& [T, D] : Part->PathTileMap) Bytes += TileBytes(D);
      }
      S.PathTiles += Count;
      S.SurfaceGridTiles += Count > 0 ? 1 : 0;
    }
    S.BytesPerPathTile = S.PathTiles ? double(Bytes) / double(S.PathTiles) : 0.0;
    S.BytesPerGridTile = S.SurfaceGridTiles ? double(Bytes) / double(S.SurfaceGridTiles) : 0.0;
    // Seeded pairs: two inner tiles with walkable ground, drawn from the parts of one island, whose
    // ends the planner resolves to parts of that island (an end at the edge of the analysed
    // square may snap to an unanalysed grid tile; such a pair is no path on the grid).
    FRandomStream Stream(4711);
    TArray<TArray<std::shared_ptr<FKestruneGridTilePart>>> Islands;
    for (const auto& [Island, Members] : *S.Controller->IslandParts) {
      TArray<std::shared_ptr<FKestruneGridTilePart>> Parts = LiveMembers(Members);
      size_t Count = 0;
      for (const auto& P : Parts) Count += P->PathTileMap.size();
      if (Count >= 32) Islands.push_back(std::move(Parts));
    }
    auto RandomGround = [&](const TArray<std::shared_ptr<FKestruneGridTilePart>>& Parts) -> std::optional<FVector> {
      const auto& Part = Parts[size_t(Stream.RandHelper(int32(Parts.size())))];
      if (Part->PathTileMap.empty()) return std::nullopt;
      auto It = Part->PathTileMap.begin();
      std::advance(It, Stream.RandHelper(int32(Part->PathTileMap.size())));
      const FKestrunePathTileData& Tile = It->second;
      if (Tile.IsBorderTile || Tile.ImpactPointLocations.empty() || Tile.SurfaceTypes.empty() ||
          Tile.SurfaceTypes[0] != ETileSurfaceType::Walkable) {
        return std::nullopt;
      }
      return Tile.ImpactPointLocations[0] + FVector(0, 0, 10);
    };
    auto IslandOfEnd = [&](const FVector& At) -> std::optional<int32> {
      const auto End = NavGridPathPlanner::FindClosestGridTilePartAndTile(
          UTileFunctionLibrary::GetTileByWorld(At, Data.TileSize), S.Controller->PartsByGridTile.get(), Data, S.World);
      if (!End) return std::nullopt;
      const auto It = S.Controller->PartIslands->find(FWeakPartRef(End->first));
      if (It == S.Controller->PartIslands->end()) return std::nullopt;
      return It->second;
    };
    for (int32 Draw = 0; !Islands.empty() && int32(S.Pairs.size()) < NumPairs && Draw < 100 * NumPairs; ++Draw) {
      const auto& Parts = Islands[size_t(Stream.RandHelper(int32(Islands.size())))];
      const std::optional<FVector> A = RandomGround(Parts), B = RandomGround(Parts);
      if (!A || !B || FVector::Dist2D(*A, *B) <= 300.0) continue;
      const std::optional<int32> IslandA = IslandOfEnd(*A), IslandB = IslandOfEnd(*B);
      if (IslandA && IslandA == IslandB) S.Pairs.push_back({*A, *B});
    }
    S.SetupSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Began).count();
    return S;
  }();
  return Setup;
}

void ReportPercentiles(benchmark::State& State, TArray<double>& Micros) {
  if (Micros.empty()) return;
  std::sort(Micros.begin(), Micros.end());
  State.counters["p50_us"] = Micros[Micros.size() / 2];
  State.counters["p90_us"] = Micros[std::min(Micros.size() - 1, Micros.size() * 9 / 10)];
}

void BM_RuzavPlanPath(benchmark::State& State) {
  const FRuzavSetup& S = GetRuzav();
  if (!S.Profile) {
    State.SkipWithError("the default navigation profile did not load");
    return;
  }
  // Arg 1: as the profile says (with the funnel's sweeps); 0: the searches alone.
  const bool bFunnel = S.Profile->UseFunnelSmoothing;
  S.Profile->UseFunnelSmoothing = bFunnel && State.range(0) != 0;
  TArray<double> Micros;
  int64 Found = 0;
  RuzavTerrain::SetPhysicsReference(UsesReference());
  RuzavTerrain::ResetStats();
  for (auto _ : State) {
    for (const FPair& P : S.Pairs) {
      const auto T0 = std::chrono::steady_clock::now();
      const FNavGridPathPlan Plan = NavGridPathPlanner::PlanPath(nullptr, P.Start, P.Goal, S.Profile, S.Controller);
      const auto T1 = std::chrono::steady_clock::now();
      Micros.push_back(std::chrono::duration<double, std::micro>(T1 - T0).count());
      Found += Plan.IsValidForFollowing() ? 1 : 0;
      benchmark::DoNotOptimize(Plan.TilePath.TileOrder.size());
    }
  }
  S.Profile->UseFunnelSmoothing = bFunnel;
  // The search's tile indexes, beside the tile records (made on first use; none for the reference).
  size_t IndexBytes = 0;
  if (!UsesReference()) {
    for (const auto& [GridTile, Parts] : *S.Controller->PartsByGridTile) {
      for (const auto& Part : Parts) {
        IndexBytes += NavGridPathIndex::Get(Part, S.Profile->NavGenerationData.TileSize)->GetAllocatedBytes();
      }
    }
  }
  State.counters["index_bytes_per_grid_tile"] =
      S.SurfaceGridTiles ? double(IndexBytes) / double(S.SurfaceGridTiles) : 0.0;
  const RuzavTerrain::FStats Stats = RuzavTerrain::GetStats();
  State.counters["reference"] = UsesReference() ? 1 : 0;
  State.counters["sweeps_answered"] =
      Stats.Answered + Stats.Physics > 0 ? double(Stats.Answered) / double(Stats.Answered + Stats.Physics) : 0.0;
  State.SetItemsProcessed(State.iterations() * int64(S.Pairs.size()));
  ReportPercentiles(State, Micros);
  State.counters["pairs"] = double(S.Pairs.size());
  State.counters["found"] = double(Found) / double(std::max<int64>(1, State.iterations()));
  State.counters["bytes_per_grid_tile"] = S.BytesPerGridTile;
  State.counters["bytes_per_path_tile"] = S.BytesPerPathTile;
  State.counters["grid_tiles"] = double(S.SurfaceGridTiles);
  State.counters["path_tiles"] = double(S.PathTiles);
  State.counters["setup_s"] = S.SetupSeconds;
}

// Recast's tiled navigation mesh of the same height field, kept in a dtNavMesh.
struct FDetourSetup {
  dtNavMesh* Mesh = nullptr;
  dtNavMeshQuery* Query = nullptr;
  int64 Bytes = 0;
  int32 Tiles = 0;
  int64 Polys = 0;
  double SetupSeconds = 0.0;
};

const FDetourSetup& GetDetour() {
  static const FDetourSetup Setup = [] {
    const auto Began = std::chrono::steady_clock::now();
    FDetourSetup D;
    const FTerrain& Terrain = GetTerrain();
    const FNavGenerationData Data;
    const FRecastTerrain Input = MakeRecastTerrain(Terrain, Data);
    D.Mesh = dtAllocNavMesh();
    dtNavMeshParams Params{};
    Params.orig[0] = -Input.Half;
    Params.orig[1] = 0.f;
    Params.orig[2] = -Input.Half;
    Params.tileWidth = Input.TileWorld;
    Params.tileHeight = Input.TileWorld;
    Params.maxTiles = Input.TilesPerSide * Input.TilesPerSide;
    Params.maxPolys = 1 << 14;
    D.Mesh->init(&Params);
    std::mutex Lock;
    FQueuedThreadPool Pool;
    Pool.Create(NumThreads(), 256 * 1024, TPri_Normal, "DetourPathBenchmark");
    RunOnPool(Pool, Input.TilesPerSide * Input.TilesPerSide, [&](int32 Index) {
      const FRecastTile Tile =
          BuildRecastTile(Terrain, Input, Data, Index % Input.TilesPerSide, Index / Input.TilesPerSide);
      if (!Tile.Data) return;
      std::lock_guard Guard(Lock);
      if (dtStatusSucceed(D.Mesh->addTile(Tile.Data, Tile.Size, DT_TILE_FREE_DATA, 0, nullptr))) {
        D.Bytes += Tile.Size;
        ++D.Tiles;
        D.Polys += Tile.Polys;
      } else {
        dtFree(Tile.Data);
      }
    });
    Pool.Destroy(true);
    D.Query = dtAllocNavMeshQuery();
    D.Query->init(D.Mesh, 4096);
    D.SetupSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Began).count();
    return D;
  }();
  return Setup;
}

void BM_DetourFindPath(benchmark::State& State) {
  const FDetourSetup& D = GetDetour();
  const TArray<FPair>& Pairs = GetRuzav().Pairs;
  dtQueryFilter Filter;
  const float Extent[3] = {200.f, 400.f, 200.f};
  TArray<double> Micros;
  int64 Found = 0;
  for (auto _ : State) {
    for (const FPair& P : Pairs) {
      const float S[3] = {float(P.Start.X), float(P.Start.Z), float(P.Start.Y)};
      const float G[3] = {float(P.Goal.X), float(P.Goal.Z), float(P.Goal.Y)};
      const auto T0 = std::chrono::steady_clock::now();
      dtPolyRef StartRef = 0, GoalRef = 0;
      float StartPt[3], GoalPt[3];
      D.Query->findNearestPoly(S, Extent, &Filter, &StartRef, StartPt);
      D.Query->findNearestPoly(G, Extent, &Filter, &GoalRef, GoalPt);
      dtPolyRef Path[512];
      int PathCount = 0;
      float Straight[512 * 3];
      int StraightCount = 0;
      if (StartRef && GoalRef) {
        D.Query->findPath(StartRef, GoalRef, StartPt, GoalPt, &Filter, Path, &PathCount, 512);
        if (PathCount > 0) {
          D.Query->findStraightPath(StartPt, GoalPt, Path, PathCount, Straight, nullptr, nullptr, &StraightCount, 512);
        }
      }
      const auto T1 = std::chrono::steady_clock::now();
      Micros.push_back(std::chrono::duration<double, std::micro>(T1 - T0).count());
      Found += StraightCount > 0 ? 1 : 0;
      benchmark::DoNotOptimize(StraightCount);
    }
  }
  State.SetItemsProcessed(State.iterations() * int64(Pairs.size()));
  ReportPercentiles(State, Micros);
  State.counters["pairs"] = double(Pairs.size());
  State.counters["found"] = double(Found) / double(std::max<int64>(1, State.iterations()));
  State.counters["bytes_per_tile"] = D.Tiles ? double(D.Bytes) / double(D.Tiles) : 0.0;
  State.counters["detour_tiles"] = double(D.Tiles);
  State.counters["polys"] = double(D.Polys);
  State.counters["setup_s"] = D.SetupSeconds;
}

BENCHMARK(BM_RuzavPlanPath)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DetourFindPath)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
