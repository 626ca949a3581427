// The navigation grid's analysis of every grid tile over a 1 km x 1 km terrain (the seeded
// voxel height field at its default resolution, 1 m between samples), on a pool of one thread
// per core. Beside it, the anchor: Recast builds a tiled navigation mesh of the same height
// field on as many threads, one Recast tile per grid-tile column, configured from the same
// agent profile. Each reports wall time and tiles per second (items per second).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include "Core/Threading.h"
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

class AHeightFieldTerrain : public AActor {
  QD_CLASS(AHeightFieldTerrain, AActor)
  AHeightFieldTerrain() { RootComponent = Field = CreateDefaultSubobject<UHeightFieldComponent>("Field"); }
  UHeightFieldComponent* Field = nullptr;
};

}  // namespace

#include "Object/Reflection.h"
QD_IMPLEMENT_CLASS(AHeightFieldTerrain, Benchmarks) {}

namespace {

// Runs Jobs(I) for I in [0, Count) on the pool and waits for all of them.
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

// The grid tiles over the terrain: every column of the square (or every Stride-th along both
// axes, for a sample), from the lowest to the highest surface.
TArray<FKestruneTile> GridTilesOver(const FTerrain& T, const FNavGenerationData& Data, int32 Stride) {
  const double E = double(Data.GridSize) * Data.TileSize;
  const int32 Lo = int32(std::floor(-HalfExtent / E));
  const int32 Hi = int32(std::ceil(HalfExtent / E)) - 1;
  const int32 ZLo = int32(std::floor(T.MinHeight / E));
  const int32 ZHi = int32(std::floor(T.MaxHeight / E));
  TArray<FKestruneTile> Tiles;
  for (int32 X = Lo; X <= Hi; X += Stride) {
    for (int32 Y = Lo; Y <= Hi; Y += Stride) {
      for (int32 Z = ZLo; Z <= ZHi; ++Z) Tiles.emplace_back(X, Y, Z);
    }
  }
  return Tiles;
}

void BM_GridAnalysis(benchmark::State& State) {
  const FTerrain& Terrain = GetTerrain();
  FGameThreadQueue::SetGameThread();
  UEngine* Engine = NewObject<UEngine>(GetTransientPackage());
  Engine->Init();
  UGameInstance* GameInstance = Engine->CreateGameInstance();
  UWorld* World = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, GameInstance, FName("NavGridBenchmark"));
  auto* Actor = World->SpawnActor<AHeightFieldTerrain>(FVector::ZeroVector, FRotator::ZeroRotator);
  Actor->Field->SetHeights(Terrain.NumSamples, Terrain.NumSamples, Terrain.Spacing, Terrain.Heights);
  // The default agent profile and its trace profiles, as the game analyses with them.
  auto* Profile = Cast<UNavGenerationDataAsset>(
      FDataAssetLoader::LoadAsset("/Game/AISystem/Navigation/DA_NavGeneration_Default.DA_NavGeneration_Default"));
  if (!Profile || !Profile->NavGenerationData.TraceProfiles) {
    State.SkipWithError("the default navigation profile did not load");
    return;
  }
  const FNavGenerationData Data = Profile->NavGenerationData;
  const FNavTraceProfilesCopy Traces = Data.TraceProfiles->MakeAnalysisCopy(Data.CollisionProfile);
  const int32 Stride = int32(State.range(0));
  const TArray<FKestruneTile> Tiles = GridTilesOver(Terrain, Data, Stride);
  FQueuedThreadPool Pool;
  Pool.Create(NumThreads(), 0x41C00, TPri_Normal, "NavGridBenchmark");
  auto Counters = std::make_shared<FRuzavWorkerCounters>();
  std::atomic<int64> WalkableTiles = 0;
  for (auto _ : State) {
    WalkableTiles = 0;
    RunOnPool(Pool, int32(Tiles.size()), [&](int32 I) {
      FRuzavSurfaceAnalyzerWorker Worker(Counters);
      Worker.bKeepRunning = true;
      Worker.GenerationData = Data;
      Worker.GridTile = Tiles[I];
      Worker.GridCenter = UTileFunctionLibrary::GetWorldByGridTile(Tiles[I], Data.GridSize, Data.TileSize, true);
      Worker.bHasTraceProfiles = true;
      Worker.TraceProfiles = Traces;
      Worker.StepsPerSlice = Data.TileIterationsPerGameFrame;
      Worker.NavigationWorld = World;
      RuzavSurfaceAnalysis::Analyse(Worker);
      int64 Count = 0;
      for (const auto& Part : Worker.GridTileParts) Count += int64(Part->PathTileMap.size());
      WalkableTiles += Count;
    });
  }
  State.SetItemsProcessed(State.iterations() * int64(Tiles.size()));
  State.counters["grid_tiles"] = double(Tiles.size());
  State.counters["stride"] = Stride;
  State.counters["walkable_tiles"] = double(WalkableTiles.load());
  State.counters["threads"] = NumThreads();
  Pool.Destroy(true);
  World->DestroyWorld(true);
  Engine->PreExit();
  Engine->MarkAsGarbage();
  CollectGarbage();
}

// Recast's tiled navigation mesh of the same height field: one Recast tile per grid-tile
// column, the agent's capsule, slope and step from the same profile.
void BM_RecastTiledNavMesh(benchmark::State& State) {
  const FTerrain& Terrain = GetTerrain();
  const FNavGenerationData Data;
  const int32 N = Terrain.NumSamples;
  const float Half = 0.5f * float(N - 1) * Terrain.Spacing;
  // Recast is Y-up: our (X, Y, Z) is its (X, Z, Y).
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
  const float CellSize = Data.CharacterCapsuleRadius;  // the agent's radius in cells of its own size
  const float CellHeight = 10.f;
  const int32 TileCells = int32(TileWorld / CellSize);
  const int32 TilesPerSide = int32(std::ceil(2.0 * Half / TileWorld));
  const int32 NumTiles = TilesPerSide * TilesPerSide;
  FQueuedThreadPool Pool;
  Pool.Create(NumThreads(), 256 * 1024, TPri_Normal, "RecastBenchmark");
  std::atomic<int64> Polys = 0;
  for (auto _ : State) {
    Polys = 0;
    RunOnPool(Pool, NumTiles, [&](int32 Index) {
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
      // The triangles of the samples under the tile and its border.
      const int32 X0 = std::max(0, int32(std::floor((Cfg.bmin[0] + Half) / Terrain.Spacing)));
      const int32 X1 = std::min(N - 1, int32(std::ceil((Cfg.bmax[0] + Half) / Terrain.Spacing)));
      const int32 Y0 = std::max(0, int32(std::floor((Cfg.bmin[2] + Half) / Terrain.Spacing)));
      const int32 Y1 = std::min(N - 1, int32(std::ceil((Cfg.bmax[2] + Half) / Terrain.Spacing)));
      TArray<int> Tris;
      for (int32 Y = Y0; Y < Y1; ++Y) {
        for (int32 X = X0; X < X1; ++X) {
          const int A = Y * N + X, B = A + 1, C = A + N, D = C + 1;
          Tris.insert(Tris.end(), {A, C, B, B, C, D});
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
      rcPolyMesh* Mesh = rcAllocPolyMesh();
      rcBuildPolyMesh(&Ctx, *Contours, Cfg.maxVertsPerPoly, *Mesh);
      rcPolyMeshDetail* Detail = rcAllocPolyMeshDetail();
      rcBuildPolyMeshDetail(&Ctx, *Mesh, *Compact, Cfg.detailSampleDist, Cfg.detailSampleMaxError, *Detail);
      if (Mesh->npolys > 0) {
        for (int I = 0; I < Mesh->npolys; ++I) {
          if (Mesh->areas[I] == RC_WALKABLE_AREA) Mesh->flags[I] = 1;
        }
        dtNavMeshCreateParams Params{};
        Params.verts = Mesh->verts;
        Params.vertCount = Mesh->nverts;
        Params.polys = Mesh->polys;
        Params.polyAreas = Mesh->areas;
        Params.polyFlags = Mesh->flags;
        Params.polyCount = Mesh->npolys;
        Params.nvp = Mesh->nvp;
        Params.detailMeshes = Detail->meshes;
        Params.detailVerts = Detail->verts;
        Params.detailVertsCount = Detail->nverts;
        Params.detailTris = Detail->tris;
        Params.detailTriCount = Detail->ntris;
        Params.walkableHeight = 2.f * Data.CharacterCapsuleHalfHeight;
        Params.walkableRadius = Data.CharacterCapsuleRadius;
        Params.walkableClimb = Data.MaxStepHeight;
        Params.tileX = TX;
        Params.tileY = TY;
        rcVcopy(Params.bmin, Mesh->bmin);
        rcVcopy(Params.bmax, Mesh->bmax);
        Params.cs = Cfg.cs;
        Params.ch = Cfg.ch;
        Params.buildBvTree = true;
        unsigned char* NavData = nullptr;
        int NavDataSize = 0;
        if (dtCreateNavMeshData(&Params, &NavData, &NavDataSize)) dtFree(NavData);
        Polys += Mesh->npolys;
      }
      rcFreePolyMeshDetail(Detail);
      rcFreePolyMesh(Mesh);
      rcFreeContourSet(Contours);
      rcFreeCompactHeightfield(Compact);
    });
  }
  State.SetItemsProcessed(State.iterations() * NumTiles);
  State.counters["recast_tiles"] = NumTiles;
  State.counters["polys"] = double(Polys.load());
  State.counters["threads"] = NumThreads();
  Pool.Destroy(true);
}

// Arg: every Arg-th column along both axes. By default a sixty-fourth of the square (8), so the
// smoke run stays short; QD_NAVGRID_FULL=1 adds a sixteenth (4) and the whole square (1).
void GridAnalysisArgs(benchmark::internal::Benchmark* B) {
  B->Arg(8);
  if (const char* Full = std::getenv("QD_NAVGRID_FULL"); Full && std::string(Full) == "1") B->Arg(4)->Arg(1);
}
BENCHMARK(BM_GridAnalysis)->Apply(GridAnalysisArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_RecastTiledNavMesh)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
