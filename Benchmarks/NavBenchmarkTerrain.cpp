/*
 * Builds the shared inputs of the navigation benchmarks and runs their two tile builders. One
 * seeded height field, computed once per process, feeds both sides: CreateWorld puts it into a
 * game world for the grid analysis, and MakeRecastTerrain turns it into vertices for Recast.
 * AnalyseGridTile and BuildRecastTile each handle a single tile and only read the shared input, so
 * RunOnPool can spread them over threads. A world from CreateWorld goes back through DestroyWorld,
 * once no job uses it any more.
 */
#include "NavBenchmarkTerrain.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include "Object/DataAssetLoader.h"
#include "Object/UObjectGlobals.h"
#include "Physics/HeightFieldComponent.h"
#include "Voxel/VoxelHeightField.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/World.h"

namespace {
class ANavBenchmarkTerrain : public AActor {
  QD_CLASS(ANavBenchmarkTerrain, AActor)
  ANavBenchmarkTerrain() { RootComponent = Field = CreateDefaultSubobject<UHeightFieldComponent>("Field"); }
  // Set by the constructor and also the root component; CreateWorld fills it with the heights
  // after the spawn.
  UHeightFieldComponent* Field = nullptr;
};
}  // namespace

#include "Object/Reflection.h"
QD_IMPLEMENT_CLASS(ANavBenchmarkTerrain, Benchmarks) {}

namespace NavBenchmark {

// The static local is initialised by the first caller while other threads wait, so the reference
// is valid from any thread and until the process ends.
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
    // The cast comes first so that the product is computed in size_t, not in int32.
    T.Heights.assign(size_t(T.NumSamples) * T.NumSamples, 0.f);
    for (int32 Y = 0; Y < Inputs.NumChunks; ++Y) {
      for (int32 X = 0; X < Inputs.NumChunks; ++X) {
        QD::Voxel::CopyChunkIntoField(Inputs, QD::Voxel::ComputeChunk(Inputs, X, Y), T.Heights);
      }
    }
    // Taken only after every chunk has been copied in; GridTilesOver and the Recast bounds rely on
    // these being the extremes of the whole field.
    T.MinHeight = *std::min_element(T.Heights.begin(), T.Heights.end());
    T.MaxHeight = *std::max_element(T.Heights.begin(), T.Heights.end());
    return T;
  }();
  return Terrain;
}

FNavWorld CreateWorld(const char* Name) {
  FNavWorld W;
  const FTerrain& Terrain = GetTerrain();
  FGameThreadQueue::SetGameThread();
  W.Engine = NewObject<UEngine>(GetTransientPackage());
  W.Engine->Init();
  UGameInstance* GameInstance = W.Engine->CreateGameInstance();
  W.World = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, GameInstance, FName(Name));
  auto* Actor = W.World->SpawnActor<ANavBenchmarkTerrain>(FVector::ZeroVector, FRotator::ZeroRotator);
  Actor->Field->SetHeights(Terrain.NumSamples, Terrain.NumSamples, Terrain.Spacing, Terrain.Heights);
  // The default agent profile and its trace profiles, as the game analyses with them.
  auto* Profile = Cast<UNavGenerationDataAsset>(
      FDataAssetLoader::LoadAsset("/Game/AISystem/Navigation/DA_NavGeneration_Default.DA_NavGeneration_Default"));
  // Returns with Engine and World set but Profile null. Callers must test Profile before they
  // analyse, and still pass the result to DestroyWorld.
  if (!Profile || !Profile->NavGenerationData.TraceProfiles) return W;
  W.Profile = Profile;
  W.Profile->AddToRoot();
  const FNavGenerationData& Data = Profile->NavGenerationData;
  W.Traces = Data.TraceProfiles->MakeAnalysisCopy(Data.CollisionProfile);
  return W;
}

void DestroyWorld(FNavWorld& W) {
  // The profile stays rooted: the asset loader hands the same object to the next world.
  if (W.World) W.World->DestroyWorld(true);
  if (W.Engine) {
    W.Engine->PreExit();
    W.Engine->MarkAsGarbage();
  }
  CollectGarbage();
  // Clears the pointers, which would otherwise dangle after the collection.
  W = FNavWorld();
}

// Columns run from the tile holding -Half to the last one starting below +Half. With E = 3000 and
// Half = 50000, Lo is floor(-16.67) = -17 and Hi is ceil(16.67) - 1 = 16, so 34 columns per axis;
// a Stride of 8 leaves -17, -9, -1, 7 and 15. Layers in Z are never skipped, and every column gets
// the same ones.
TArray<FKestruneTile> GridTilesOver(const FTerrain& T, const FNavGenerationData& Data, double Half, int32 Stride) {
  const double E = double(Data.GridSize) * Data.TileSize;
  const int32 Lo = int32(std::floor(-Half / E));
  // The - 1 keeps out a column that would only touch the edge: Half = 6000 with E = 3000 gives 1,
  // not 2.
  const int32 Hi = int32(std::ceil(Half / E)) - 1;
  // floor rather than a plain cast, which would round a lowest height of -150 up into layer 0
  // instead of -1.
  const int32 ZLo = int32(std::floor(T.MinHeight / E));
  const int32 ZHi = int32(std::floor(T.MaxHeight / E));
  TArray<FKestruneTile> Tiles;
  // A Stride of 0 or less counts as 1; otherwise the loop would not advance.
  for (int32 X = Lo; X <= Hi; X += std::max(1, Stride)) {
    for (int32 Y = Lo; Y <= Hi; Y += std::max(1, Stride)) {
      for (int32 Z = ZLo; Z <= ZHi; ++Z) Tiles.emplace_back(X, Y, Z);
    }
  }
  return Tiles;
}

// Fills the worker, then runs the analysis before returning. W.Profile must not be null. Parallel
// calls share W, so each needs a worker of its own.
void AnalyseGridTile(FRuzavSurfaceAnalyzerWorker& Worker, const FNavWorld& W, const FKestruneTile& GridTile) {
  const FNavGenerationData& Data = W.Profile->NavGenerationData;
  Worker.bKeepRunning = true;
  Worker.GenerationData = Data;
  Worker.GridTile = GridTile;
  Worker.GridCenter = UTileFunctionLibrary::GetWorldByGridTile(GridTile, Data.GridSize, Data.TileSize, true);
  Worker.bHasTraceProfiles = true;
  Worker.TraceProfiles = W.Traces;
  Worker.StepsPerSlice = Data.TileIterationsPerGameFrame;
  Worker.NavigationWorld = W.World;
  RuzavSurfaceAnalysis::Analyse(Worker);
}

// hardware_concurrency may return 0 when the count is unknown; the pool still gets one thread.
int32 NumThreads() { return std::max(1, int32(std::thread::hardware_concurrency())); }

// Counts finished jobs down and blocks the caller until none remain. The queued lambdas hold
// references to these locals and to Job, which stay valid only because the function does not
// return earlier.
void RunOnPool(FQueuedThreadPool& Pool, int32 Count, const std::function<void(int32)>& Job) {
  std::mutex Lock;
  std::condition_variable Done;
  int32 Remaining = Count;
  for (int32 I = 0; I < Count; ++I) {
    Pool.AddQueuedWork([&, I] {
      Job(I);
      std::lock_guard Guard(Lock);
      // Notified while Lock is held, so the waiting caller cannot wake, return and destroy Done
      // during the call.
      if (--Remaining == 0) Done.notify_one();
    });
  }
  std::unique_lock Guard(Lock);
  // The predicate covers jobs that all finished before the wait began, and a Count of 0, which
  // returns at once.
  Done.wait(Guard, [&] { return Remaining == 0; });
}

FRecastTerrain MakeRecastTerrain(const FTerrain& Terrain, const FNavGenerationData& Data) {
  FRecastTerrain R;
  const int32 N = Terrain.NumSamples;
  // N samples span N - 1 gaps: 1001 samples at 100 units give a half edge of 50000.
  R.Half = 0.5f * float(N - 1) * Terrain.Spacing;
  // Recast is Y-up: our (X, Y, Z) is its (X, Z, Y).
  R.Verts.resize(size_t(N) * N * 3);
  for (int32 Y = 0; Y < N; ++Y) {
    for (int32 X = 0; X < N; ++X) {
      // Row by row, vertex Y * N + X; BuildRecastTile computes its triangle indices with the same
      // formula.
      float* V = &R.Verts[(size_t(Y) * N + X) * 3];
      V[0] = -R.Half + X * Terrain.Spacing;
      V[1] = Terrain.Heights[size_t(Y) * N + X];
      V[2] = -R.Half + Y * Terrain.Spacing;
    }
  }
  R.TileWorld = float(Data.GridSize * Data.TileSize);
  R.CellSize = Data.CharacterCapsuleRadius;  // the agent's radius in cells of its own size
  // Rounded up, so the last row and column of tiles may reach past the terrain.
  R.TilesPerSide = int32(std::ceil(2.0 * R.Half / R.TileWorld));
  return R;
}

// Runs Recast's steps from triangles to polygon mesh for one tile, then packs the result for
// Detour. TY counts along Recast's Z, which is our Y. A tile without polygons returns null Data
// and zero counts.
FRecastTile BuildRecastTile(const FTerrain& Terrain, const FRecastTerrain& In, const FNavGenerationData& Data,
                            int32 TX, int32 TY) {
  const int32 N = Terrain.NumSamples;
  rcConfig Cfg{};
  Cfg.cs = In.CellSize;
  Cfg.ch = In.CellHeight;
  Cfg.walkableSlopeAngle = Data.MaxWalkableSlopeAngle;
  // Recast wants cells here. Height and radius round up and climb rounds down, so the agent is
  // never taken as smaller or more able than it is: at 10 units a cell, a height of 176 becomes 18
  // and a step of 45 becomes 4.
  Cfg.walkableHeight = int(std::ceil(2.f * Data.CharacterCapsuleHalfHeight / In.CellHeight));
  Cfg.walkableClimb = int(std::floor(Data.MaxStepHeight / In.CellHeight));
  Cfg.walkableRadius = int(std::ceil(Data.CharacterCapsuleRadius / In.CellSize));
  Cfg.maxEdgeLen = int(1200.f / In.CellSize);
  Cfg.maxSimplificationError = 1.3f;
  Cfg.minRegionArea = 8 * 8;
  Cfg.mergeRegionArea = 20 * 20;
  Cfg.maxVertsPerPoly = 6;
  Cfg.tileSize = int(In.TileWorld / In.CellSize);
  // The cell size equals the capsule radius, so walkableRadius is 1 and the border 4 cells. The
  // border lets erosion and regions see the ground beyond the tile's edge, so neighbouring tiles
  // meet.
  Cfg.borderSize = Cfg.walkableRadius + 3;
  Cfg.width = Cfg.tileSize + Cfg.borderSize * 2;
  Cfg.height = Cfg.tileSize + Cfg.borderSize * 2;
  Cfg.detailSampleDist = In.CellSize * 6.f;
  Cfg.detailSampleMaxError = In.CellHeight;
  const float Border = Cfg.borderSize * In.CellSize;
  // With Half = 50000, tiles of 3000 and cells of 40, the border is 160 and tile 0 spans -50160 to
  // -46840.
  Cfg.bmin[0] = -In.Half + TX * In.TileWorld - Border;
  Cfg.bmin[1] = Terrain.MinHeight - 10.f;
  Cfg.bmin[2] = -In.Half + TY * In.TileWorld - Border;
  Cfg.bmax[0] = -In.Half + (TX + 1) * In.TileWorld + Border;
  Cfg.bmax[1] = Terrain.MaxHeight + 10.f;
  Cfg.bmax[2] = -In.Half + (TY + 1) * In.TileWorld + Border;
  // The triangles of the samples under the tile and its border.
  const int32 X0 = std::max(0, int32(std::floor((Cfg.bmin[0] + In.Half) / Terrain.Spacing)));
  const int32 X1 = std::min(N - 1, int32(std::ceil((Cfg.bmax[0] + In.Half) / Terrain.Spacing)));
  const int32 Y0 = std::max(0, int32(std::floor((Cfg.bmin[2] + In.Half) / Terrain.Spacing)));
  const int32 Y1 = std::min(N - 1, int32(std::ceil((Cfg.bmax[2] + In.Half) / Terrain.Spacing)));
  TArray<int> Tris;
  for (int32 Y = Y0; Y < Y1; ++Y) {
    for (int32 X = X0; X < X1; ++X) {
      const int A = Y * N + X, B = A + 1, C = A + N, D = C + 1;
      // This winding makes the normals point up in Recast's Y. Reversed, rcMarkWalkableTriangles
      // would mark nothing walkable.
      Tris.insert(Tris.end(), {A, C, B, B, C, D});
    }
  }
  const int NumTris = int(Tris.size() / 3);
  const float* Verts = In.Verts.data();
  rcContext Ctx(false);
  rcHeightfield* Solid = rcAllocHeightfield();
  rcCreateHeightfield(&Ctx, *Solid, Cfg.width, Cfg.height, Cfg.bmin, Cfg.bmax, Cfg.cs, Cfg.ch);
  TArray<unsigned char> Areas(size_t(NumTris), 0);
  rcMarkWalkableTriangles(&Ctx, Cfg.walkableSlopeAngle, Verts, N * N, Tris.data(), NumTris, Areas.data());
  rcRasterizeTriangles(&Ctx, Verts, N * N, Tris.data(), Areas.data(), NumTris, *Solid, Cfg.walkableClimb);
  // The three filters work on the solid spans, so they must run before the compact field is built
  // from them.
  rcFilterLowHangingWalkableObstacles(&Ctx, Cfg.walkableClimb, *Solid);
  rcFilterLedgeSpans(&Ctx, Cfg.walkableHeight, Cfg.walkableClimb, *Solid);
  rcFilterWalkableLowHeightSpans(&Ctx, Cfg.walkableHeight, *Solid);
  rcCompactHeightfield* Compact = rcAllocCompactHeightfield();
  rcBuildCompactHeightfield(&Ctx, Cfg.walkableHeight, Cfg.walkableClimb, *Solid, *Compact);
  rcFreeHeightField(Solid);
  // Erosion comes before the distance field and regions, so both see only ground where the agent's
  // centre fits. rcBuildRegions needs the distance field.
  rcErodeWalkableArea(&Ctx, Cfg.walkableRadius, *Compact);
  rcBuildDistanceField(&Ctx, *Compact);
  rcBuildRegions(&Ctx, *Compact, Cfg.borderSize, Cfg.minRegionArea, Cfg.mergeRegionArea);
  rcContourSet* Contours = rcAllocContourSet();
  rcBuildContours(&Ctx, *Compact, Cfg.maxSimplificationError, Cfg.maxEdgeLen, *Contours);
  rcPolyMesh* Mesh = rcAllocPolyMesh();
  rcBuildPolyMesh(&Ctx, *Contours, Cfg.maxVertsPerPoly, *Mesh);
  rcPolyMeshDetail* Detail = rcAllocPolyMeshDetail();
  rcBuildPolyMeshDetail(&Ctx, *Mesh, *Compact, Cfg.detailSampleDist, Cfg.detailSampleMaxError, *Detail);
  FRecastTile Tile;
  if (Mesh->npolys > 0) {
    for (int I = 0; I < Mesh->npolys; ++I) {
      // Recast leaves the flags at 0, and Detour's default query filter rejects polygons with no
      // flag set.
      if (Mesh->areas[I] == RC_WALKABLE_AREA) Mesh->flags[I] = 1;
    }
    dtNavMeshCreateParams P{};
    P.verts = Mesh->verts;
    P.vertCount = Mesh->nverts;
    P.polys = Mesh->polys;
    P.polyAreas = Mesh->areas;
    P.polyFlags = Mesh->flags;
    P.polyCount = Mesh->npolys;
    P.nvp = Mesh->nvp;
    P.detailMeshes = Detail->meshes;
    P.detailVerts = Detail->verts;
    P.detailVertsCount = Detail->nverts;
    P.detailTris = Detail->tris;
    P.detailTriCount = Detail->ntris;
    // These three are in world units, unlike the cell counts in Cfg.
    P.walkableHeight = 2.f * Data.CharacterCapsuleHalfHeight;
    P.walkableRadius = Data.CharacterCapsuleRadius;
    P.walkableClimb = Data.MaxStepHeight;
    P.tileX = TX;
    P.tileY = TY;
    // The mesh's own bounds, from which Recast has already removed the border; those in Cfg still
    // include it.
    rcVcopy(P.bmin, Mesh->bmin);
    rcVcopy(P.bmax, Mesh->bmax);
    P.cs = Cfg.cs;
    P.ch = Cfg.ch;
    P.buildBvTree = true;
    int Size = 0;
    if (dtCreateNavMeshData(&P, &Tile.Data, &Size)) Tile.Size = Size;
    Tile.Polys = Mesh->npolys;
  }
  // Detour has packed its own copy into Tile.Data, so the Recast structures can go while the tile
  // lives on with the caller.
  rcFreePolyMeshDetail(Detail);
  rcFreePolyMesh(Mesh);
  rcFreeContourSet(Contours);
  rcFreeCompactHeightfield(Compact);
  return Tile;
}

}  // namespace NavBenchmark
