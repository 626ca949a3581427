#pragma once
// What the navigation benchmarks share: the seeded 1 km x 1 km voxel height field (1 m between
// samples) as a standalone game world with the default agent profile, the grid analysis of one
// grid tile over it, a pool runner, and Recast's tile build of the same height field configured
// from the same profile.

#include <functional>
#include <memory>

#include "Core/Threading.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigationSubsystem.h"
#include "KestruneGame/AISystem/RuzavSurfaceAnalysis.h"

class UWorld;
class UEngine;

namespace NavBenchmark {

constexpr double HalfExtent = 50000.0;  // 1 km square

struct FTerrain {
  int32 NumSamples = 0;
  float Spacing = 100.f;
  TArray<float> Heights;
  float MinHeight = 0.f;
  float MaxHeight = 0.f;
};
// Computed once per process.
const FTerrain& GetTerrain();

// A standalone game world holding the terrain, and the default profile with a private copy of
// its trace profiles. Profile is null when the default profile did not load.
struct FNavWorld {
  UEngine* Engine = nullptr;
  UWorld* World = nullptr;
  UNavGenerationDataAsset* Profile = nullptr;
  FNavTraceProfilesCopy Traces;
};
FNavWorld CreateWorld(const char* Name);
void DestroyWorld(FNavWorld& NavWorld);

// The grid tiles over the square of half edge Half around the origin (every Stride-th column
// along both axes), from the lowest to the highest surface.
TArray<FKestruneTile> GridTilesOver(const FTerrain& Terrain, const FNavGenerationData& Data, double Half,
                                    int32 Stride = 1);

// Runs one grid tile's whole surface analysis on the calling thread.
void AnalyseGridTile(FRuzavSurfaceAnalyzerWorker& Worker, const FNavWorld& NavWorld, const FKestruneTile& GridTile);

int32 NumThreads();
// Runs Job(I) for I in [0, Count) on the pool and waits for all of them.
void RunOnPool(FQueuedThreadPool& Pool, int32 Count, const std::function<void(int32)>& Job);

// Recast's input: the height field as a Y-up triangle mesh, and the tiling of one Recast tile
// per grid-tile column.
struct FRecastTerrain {
  TArray<float> Verts;
  float Half = 0.f;
  float TileWorld = 0.f;
  float CellSize = 0.f;
  float CellHeight = 10.f;
  int32 TilesPerSide = 0;
};
FRecastTerrain MakeRecastTerrain(const FTerrain& Terrain, const FNavGenerationData& Data);

// One Recast tile's navigation mesh data (allocated by Detour; the caller frees or adds it).
struct FRecastTile {
  unsigned char* Data = nullptr;
  int32 Size = 0;
  int32 Polys = 0;
};
FRecastTile BuildRecastTile(const FTerrain& Terrain, const FRecastTerrain& Input, const FNavGenerationData& Data,
                            int32 TX, int32 TY);

}  // namespace NavBenchmark
