// Path queries over a 1 km x 1 km terrain (the seeded voxel height field of NavGridBuildBenchmark,
// 1 m between samples). The grid is analysed once; then a fixed, seeded set of start-goal pairs
// (each pair on one world island, so a path exists) is answered by NavGridPathPlanner::PlanPath.
// Beside it, the anchor: Detour answers the same pairs with findNearestPoly, findPath and
// findStraightPath on Recast's tiled navigation mesh of the same height field. Each reports the
// median and 90th percentile per query (microseconds) and the bytes its data keeps per tile.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include "Core/Math/RandomStream.h"
#include "Core/Threading.h"
#include "KestruneGame/AISystem/KestruneNavGrid.h"
#include "KestruneGame/AISystem/KestruneNavGridPathPlanner.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigationSubsystem.h"
#include "KestruneGame/AISystem/RuzavSurfaceAnalysis.h"
#include "Object/DataAssetLoader.h"
#include "Object/UObjectGlobals.h"
#include "Physics/HeightFieldComponent.h"
#include "Voxel/VoxelHeightField.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/World.h"

namespace {

constexpr double HalfExtent = 50000.0;  // 1 km square
constexpr int32 NumPairs = 200;

// Analysing the whole square takes minutes, so by default the grid covers its central 200 m x
// 200 m (the pairs lie there; Detour still builds the whole square); QD_NAVGRID_FULL=1 analyses
// all of it.
double AnalysedHalfExtent() {
  const char* Full = std::getenv("QD_NAVGRID_FULL");
  return Full && std::string(Full) == "1" ? HalfExtent : HalfExtent / 5.0;
}

struct FTerrain {
  int32 NumSamples = 0;
  float Spacing = 100.f;
  TArray<float> Heights;
  float MinHeight = 0.f;
  float MaxHeight = 0.f;
};

const FTerrain& GetTerrain() {
  static const FTerrain Terrain = [] {
    FVoxelHeightFieldInputs Inputs;
    Inputs.Seed = 1234;
    Inputs.VoxelSize = 100.f;
    Inputs.ChunkSize = 32;
    Inputs.NumChunks = QD::Voxel::GetNumChunksForExtent(HalfExtent, Inputs.VoxelSize, Inputs.ChunkSize);
    FTerrain T;
    T.NumSamples = Inputs.GetNumSamples();
    T.Spacing = Inputs.VoxelSize;
    T.Heights.assign(size_t(T.NumSamples) * T.NumSamples, 0.f);
    for (int32 Y = 0; Y < Inputs.NumChunks; ++Y) {
      for (int32 X = 0; X < Inputs.NumChunks; ++X) {
        QD::Voxel::CopyChunkIntoField(Inputs, QD::Voxel::ComputeChunk(Inputs, X, Y), T.Heights);
      }
    }
    T.MinHeight = *std::min_element(T.Heights.begin(), T.Heights.end());
    T.MaxHeight = *std::max_element(T.Heights.begin(), T.Heights.end());
    return T;
  }();
  return Terrain;
}

class AHeightFieldTerrainForPaths : public AActor {
  QD_CLASS(AHeightFieldTerrainForPaths, AActor)
  AHeightFieldTerrainForPaths() { RootComponent = Field = CreateDefaultSubobject<UHeightFieldComponent>("Field"); }
  UHeightFieldComponent* Field = nullptr;
};

}  // namespace

#include "Object/Reflection.h"
QD_IMPLEMENT_CLASS(AHeightFieldTerrainForPaths, Benchmarks) {}

namespace {

template <typename FJob>
void RunOnPool(FQueuedThreadPool& Pool, int32 Count, FJob&& Job) {
  std::mutex Lock;
  std::condition_variable Done;
  int32 Remaining = Count;
  for (int32 I = 0; I < Count; ++I) {
    Pool.AddQueuedWork([&, I] {
      Job(I);
      std::lock_guard Guard(Lock);
      if (--Remaining == 0) Done.notify_one();
    });
  }
  std::unique_lock Guard(Lock);
  Done.wait(Guard, [&] { return Remaining == 0; });
}

int32 NumThreads() { return std::max(1, int32(std::thread::hardware_concurrency())); }

struct FPair {
  FVector Start;
  FVector Goal;
};

// The model's published links and island members, whichever form it keeps them in.
template <typename TPart>
void PublishLinks(TPart& Part) {
  if constexpr (requires { Part.PublishedWalkLinks; }) {
    Part.PublishedWalkLinks = Part.WalkLinks;
  } else {
    Part.PublishedLinks = Part.WorkingLinks;
  }
}
std::shared_ptr<FKestruneGridTilePart> Pin(const std::shared_ptr<FKestruneGridTilePart>& Part) { return Part; }
template <typename TRef>
auto Pin(const TRef& Ref) -> decltype(Ref.Pin()) {
  return Ref.Pin();
}
template <typename TMembers>
TArray<std::shared_ptr<FKestruneGridTilePart>> LiveMembers(const TMembers& Members) {
  TArray<std::shared_ptr<FKestruneGridTilePart>> Parts;
  for (const auto& M : Members) {
    if (auto P = Pin(M)) Parts.push_back(P);
  }
  return Parts;
}

// The analysed grid, published into a world grid controller, and the query pairs.
struct FRuzavSetup {
  UWorld* World = nullptr;
  UQD_WorldGridController* Controller = nullptr;
  UNavGenerationDataAsset* Profile = nullptr;
  TArray<FPair> Pairs;
  double BytesPerTile = 0.0;
  int64 PathTiles = 0;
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

const FRuzavSetup& GetRuzav() {
  static const FRuzavSetup Setup = [] {
    FRuzavSetup S;
    const FTerrain& Terrain = GetTerrain();
    FGameThreadQueue::SetGameThread();
    UEngine* Engine = NewObject<UEngine>(GetTransientPackage());
    Engine->Init();
    UGameInstance* GameInstance = Engine->CreateGameInstance();
    S.World = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, GameInstance, FName("NavPathBenchmark"));
    auto* Actor = S.World->SpawnActor<AHeightFieldTerrainForPaths>(FVector::ZeroVector, FRotator::ZeroRotator);
    Actor->Field->SetHeights(Terrain.NumSamples, Terrain.NumSamples, Terrain.Spacing, Terrain.Heights);
    // The default agent profile and its trace profiles, as the game analyses with them.
    S.Profile = Cast<UNavGenerationDataAsset>(
        FDataAssetLoader::LoadAsset("/Game/AISystem/Navigation/DA_NavGeneration_Default.DA_NavGeneration_Default"));
    if (!S.Profile || !S.Profile->NavGenerationData.TraceProfiles) return S;
    S.Profile->AddToRoot();
    const FNavGenerationData& Data = S.Profile->NavGenerationData;
    const FNavTraceProfilesCopy Traces = Data.TraceProfiles->MakeAnalysisCopy(Data.CollisionProfile);
    S.Controller = NewObject<UQD_WorldGridController>(GetTransientPackage());
    S.Controller->AddToRoot();
    S.Controller->InitializeController(Data);
    // Every grid tile over the analysed square, on all cores.
    const double E = double(Data.GridSize) * Data.TileSize;
    const double Half = AnalysedHalfExtent();
    TArray<FKestruneTile> Tiles;
    for (int32 X = int32(std::floor(-Half / E)); X <= int32(std::ceil(Half / E)) - 1; ++X) {
      for (int32 Y = int32(std::floor(-Half / E)); Y <= int32(std::ceil(Half / E)) - 1; ++Y) {
        for (int32 Z = int32(std::floor(Terrain.MinHeight / E)); Z <= int32(std::floor(Terrain.MaxHeight / E)); ++Z) {
          Tiles.emplace_back(X, Y, Z);
        }
      }
    }
    TArray<std::unique_ptr<FRuzavSurfaceAnalyzerWorker>> Workers(Tiles.size());
    auto Counters = std::make_shared<FRuzavWorkerCounters>();
    FQueuedThreadPool Pool;
    Pool.Create(NumThreads(), 0x41C00, TPri_Normal, "NavPathBenchmark");
    RunOnPool(Pool, int32(Tiles.size()), [&](int32 I) {
      auto Worker = std::make_unique<FRuzavSurfaceAnalyzerWorker>(Counters);
      Worker->bKeepRunning = true;
      Worker->GenerationData = Data;
      Worker->GridTile = Tiles[size_t(I)];
      Worker->GridCenter = UTileFunctionLibrary::GetWorldByGridTile(Tiles[size_t(I)], Data.GridSize, Data.TileSize, true);
      Worker->bHasTraceProfiles = true;
      Worker->TraceProfiles = Traces;
      Worker->StepsPerSlice = Data.TileIterationsPerGameFrame;
      Worker->NavigationWorld = S.World;
      RuzavSurfaceAnalysis::Analyse(*Worker);
      Workers[size_t(I)] = std::move(Worker);
    });
    Pool.Destroy(true);
    // The grid task of every grid tile, in order, then publication as the game thread does it.
    auto Flow = std::make_shared<FWorldFlowFieldData>();
    size_t Bytes = 0;
    for (size_t I = 0; I < Tiles.size(); ++I) {
      if (Workers[I]->PathTileMap) {
        for (const auto& [T, D] : *Workers[I]->PathTileMap) Bytes += TileBytes(D);
      }
      FWorldGridTaskWorker Task(std::make_shared<FRuzavWorkerCounters>());
      Task.bKeepRunning = true;
      Task.FlowFieldData = Flow;
      Task.GridTile = Tiles[I];
      Task.NewParts = Workers[I]->GridTileParts;
      RuzavSurfaceAnalysis::RunGridTask(Task);
      for (const auto& Part : Task.TouchedParts) {
        std::lock_guard Guard(Part->Lock);
        PublishLinks(*Part);
      }
    }
    S.Controller->PartsByGridTile = Flow->ResultPartsByGridTile;
    S.Controller->PartIslands = Flow->ResultPartIslands;
    S.Controller->IslandParts = Flow->ResultIslandParts;
    for (const auto& [GridTile, Parts] : *S.Controller->PartsByGridTile) {
      for (const auto& Part : Parts) {
        S.PathTiles += int64(Part->PathTileMap.size());
        for (const auto& [T, D] : Part->PathTileMap) Bytes += TileBytes(D);
      }
    }
    S.BytesPerTile = S.PathTiles ? double(Bytes) / double(S.PathTiles) : 0.0;
    // Seeded pairs: two tiles of one island, drawn from its parts.
    FRandomStream Stream(4711);
    TArray<TArray<std::shared_ptr<FKestruneGridTilePart>>> Islands;
    for (const auto& [Island, Members] : *S.Controller->IslandParts) {
      TArray<std::shared_ptr<FKestruneGridTilePart>> Parts = LiveMembers(Members);
      size_t Count = 0;
      for (const auto& P : Parts) Count += P->PathTileMap.size();
      if (Count >= 32) Islands.push_back(std::move(Parts));
    }
    auto RandomTile = [&](const TArray<std::shared_ptr<FKestruneGridTilePart>>& Parts) {
      const auto& Part = Parts[size_t(Stream.RandHelper(int32(Parts.size())))];
      if (Part->PathTileMap.empty()) return FVector::ZeroVector;
      auto It = Part->PathTileMap.begin();
      std::advance(It, Stream.RandHelper(int32(Part->PathTileMap.size())));
      return It->second.ImpactPointLocations.empty() ? FVector::ZeroVector : It->second.ImpactPointLocations[0];
    };
    while (!Islands.empty() && int32(S.Pairs.size()) < NumPairs) {
      const auto& Parts = Islands[size_t(Stream.RandHelper(int32(Islands.size())))];
      const FVector A = RandomTile(Parts), B = RandomTile(Parts);
      if (FVector::Dist2D(A, B) > 300.0) S.Pairs.push_back({A + FVector(0, 0, 10), B + FVector(0, 0, 10)});
    }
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
  TArray<double> Micros;
  int64 Found = 0;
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
  State.SetItemsProcessed(State.iterations() * int64(S.Pairs.size()));
  ReportPercentiles(State, Micros);
  State.counters["pairs"] = double(S.Pairs.size());
  State.counters["found"] = double(Found) / double(std::max<int64>(1, State.iterations()));
  State.counters["bytes_per_tile"] = S.BytesPerTile;
  State.counters["path_tiles"] = double(S.PathTiles);
}

// Recast's tiled navigation mesh of the same height field, kept in a dtNavMesh.
struct FDetourSetup {
  dtNavMesh* Mesh = nullptr;
  dtNavMeshQuery* Query = nullptr;
  int64 Bytes = 0;
  int32 Tiles = 0;
  int64 Polys = 0;
};

const FDetourSetup& GetDetour() {
  static const FDetourSetup Setup = [] {
    FDetourSetup D;
    const FTerrain& Terrain = GetTerrain();
    const FNavGenerationData Data;
    const int32 N = Terrain.NumSamples;
    const float Half = 0.5f * float(N - 1) * Terrain.Spacing;
    TArray<float> Verts(size_t(N) * N * 3);
    for (int32 Y = 0; Y < N; ++Y) {
      for (int32 X = 0; X < N; ++X) {
        float* V = &Verts[(size_t(Y) * N + X) * 3];
        V[0] = -Half + X * Terrain.Spacing;
        V[1] = Terrain.Heights[size_t(Y) * N + X];
        V[2] = -Half + Y * Terrain.Spacing;
      }
    }
    const float TileWorld = float(Data.GridSize * Data.TileSize);
    const float CellSize = Data.CharacterCapsuleRadius;
    const float CellHeight = 10.f;
    const int32 TileCells = int32(TileWorld / CellSize);
    const int32 TilesPerSide = int32(std::ceil(2.0 * Half / TileWorld));
    D.Mesh = dtAllocNavMesh();
    dtNavMeshParams Params{};
    Params.orig[0] = -Half;
    Params.orig[1] = 0.f;
    Params.orig[2] = -Half;
    Params.tileWidth = TileWorld;
    Params.tileHeight = TileWorld;
    Params.maxTiles = TilesPerSide * TilesPerSide;
    Params.maxPolys = 1 << 14;
    D.Mesh->init(&Params);
    std::mutex Lock;
    FQueuedThreadPool Pool;
    Pool.Create(NumThreads(), 256 * 1024, TPri_Normal, "DetourPathBenchmark");
    RunOnPool(Pool, TilesPerSide * TilesPerSide, [&](int32 Index) {
      const int32 TX = Index % TilesPerSide;
      const int32 TY = Index / TilesPerSide;
      rcConfig Cfg{};
      Cfg.cs = CellSize;
      Cfg.ch = CellHeight;
      Cfg.walkableSlopeAngle = Data.MaxWalkableSlopeAngle;
      Cfg.walkableHeight = int(std::ceil(2.f * Data.CharacterCapsuleHalfHeight / CellHeight));
      Cfg.walkableClimb = int(std::floor(Data.MaxStepHeight / CellHeight));
      Cfg.walkableRadius = int(std::ceil(Data.CharacterCapsuleRadius / CellSize));
      Cfg.maxEdgeLen = int(1200.f / CellSize);
      Cfg.maxSimplificationError = 1.3f;
      Cfg.minRegionArea = 8 * 8;
      Cfg.mergeRegionArea = 20 * 20;
      Cfg.maxVertsPerPoly = 6;
      Cfg.tileSize = TileCells;
      Cfg.borderSize = Cfg.walkableRadius + 3;
      Cfg.width = Cfg.tileSize + Cfg.borderSize * 2;
      Cfg.height = Cfg.tileSize + Cfg.borderSize * 2;
      Cfg.detailSampleDist = CellSize * 6.f;
      Cfg.detailSampleMaxError = CellHeight;
      const float Border = Cfg.borderSize * CellSize;
      Cfg.bmin[0] = -Half + TX * TileWorld - Border;
      Cfg.bmin[1] = Terrain.MinHeight - 10.f;
      Cfg.bmin[2] = -Half + TY * TileWorld - Border;
      Cfg.bmax[0] = -Half + (TX + 1) * TileWorld + Border;
      Cfg.bmax[1] = Terrain.MaxHeight + 10.f;
      Cfg.bmax[2] = -Half + (TY + 1) * TileWorld + Border;
      const int32 X0 = std::max(0, int32(std::floor((Cfg.bmin[0] + Half) / Terrain.Spacing)));
      const int32 X1 = std::min(N - 1, int32(std::ceil((Cfg.bmax[0] + Half) / Terrain.Spacing)));
      const int32 Y0 = std::max(0, int32(std::floor((Cfg.bmin[2] + Half) / Terrain.Spacing)));
      const int32 Y1 = std::min(N - 1, int32(std::ceil((Cfg.bmax[2] + Half) / Terrain.Spacing)));
      TArray<int> Tris;
      for (int32 Y = Y0; Y < Y1; ++Y) {
        for (int32 X = X0; X < X1; ++X) {
          const int A = Y * N + X, B = A + 1, C = A + N, E = C + 1;
          Tris.insert(Tris.end(), {A, C, B, B, C, E});
        }
      }
      const int NumTris = int(Tris.size() / 3);
      rcContext Ctx(false);
      rcHeightfield* Solid = rcAllocHeightfield();
      rcCreateHeightfield(&Ctx, *Solid, Cfg.width, Cfg.height, Cfg.bmin, Cfg.bmax, Cfg.cs, Cfg.ch);
      TArray<unsigned char> Areas(size_t(NumTris), 0);
      rcMarkWalkableTriangles(&Ctx, Cfg.walkableSlopeAngle, Verts.data(), N * N, Tris.data(), NumTris, Areas.data());
      rcRasterizeTriangles(&Ctx, Verts.data(), N * N, Tris.data(), Areas.data(), NumTris, *Solid, Cfg.walkableClimb);
      rcFilterLowHangingWalkableObstacles(&Ctx, Cfg.walkableClimb, *Solid);
      rcFilterLedgeSpans(&Ctx, Cfg.walkableHeight, Cfg.walkableClimb, *Solid);
      rcFilterWalkableLowHeightSpans(&Ctx, Cfg.walkableHeight, *Solid);
      rcCompactHeightfield* Compact = rcAllocCompactHeightfield();
      rcBuildCompactHeightfield(&Ctx, Cfg.walkableHeight, Cfg.walkableClimb, *Solid, *Compact);
      rcFreeHeightField(Solid);
      rcErodeWalkableArea(&Ctx, Cfg.walkableRadius, *Compact);
      rcBuildDistanceField(&Ctx, *Compact);
      rcBuildRegions(&Ctx, *Compact, Cfg.borderSize, Cfg.minRegionArea, Cfg.mergeRegionArea);
      rcContourSet* Contours = rcAllocContourSet();
      rcBuildContours(&Ctx, *Compact, Cfg.maxSimplificationError, Cfg.maxEdgeLen, *Contours);
      rcPolyMesh* Poly = rcAllocPolyMesh();
      rcBuildPolyMesh(&Ctx, *Contours, Cfg.maxVertsPerPoly, *Poly);
      rcPolyMeshDetail* Detail = rcAllocPolyMeshDetail();
      rcBuildPolyMeshDetail(&Ctx, *Poly, *Compact, Cfg.detailSampleDist, Cfg.detailSampleMaxError, *Detail);
      if (Poly->npolys > 0) {
        for (int I = 0; I < Poly->npolys; ++I) {
          if (Poly->areas[I] == RC_WALKABLE_AREA) Poly->flags[I] = 1;
        }
        dtNavMeshCreateParams P{};
        P.verts = Poly->verts;
        P.vertCount = Poly->nverts;
        P.polys = Poly->polys;
        P.polyAreas = Poly->areas;
        P.polyFlags = Poly->flags;
        P.polyCount = Poly->npolys;
        P.nvp = Poly->nvp;
        P.detailMeshes = Detail->meshes;
        P.detailVerts = Detail->verts;
        P.detailVertsCount = Detail->nverts;
        P.detailTris = Detail->tris;
        P.detailTriCount = Detail->ntris;
        P.walkableHeight = 2.f * Data.CharacterCapsuleHalfHeight;
        P.walkableRadius = Data.CharacterCapsuleRadius;
        P.walkableClimb = Data.MaxStepHeight;
        P.tileX = TX;
        P.tileY = TY;
        rcVcopy(P.bmin, Poly->bmin);
        rcVcopy(P.bmax, Poly->bmax);
        P.cs = Cfg.cs;
        P.ch = Cfg.ch;
        P.buildBvTree = true;
        unsigned char* NavData = nullptr;
        int NavDataSize = 0;
        if (dtCreateNavMeshData(&P, &NavData, &NavDataSize)) {
          std::lock_guard Guard(Lock);
          if (dtStatusSucceed(D.Mesh->addTile(NavData, NavDataSize, DT_TILE_FREE_DATA, 0, nullptr))) {
            D.Bytes += NavDataSize;
            ++D.Tiles;
            D.Polys += Poly->npolys;
          } else {
            dtFree(NavData);
          }
        }
      }
      rcFreePolyMeshDetail(Detail);
      rcFreePolyMesh(Poly);
      rcFreeContourSet(Contours);
      rcFreeCompactHeightfield(Compact);
    });
    Pool.Destroy(true);
    D.Query = dtAllocNavMeshQuery();
    D.Query->init(D.Mesh, 4096);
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
}

BENCHMARK(BM_RuzavPlanPath)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DetourFindPath)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
