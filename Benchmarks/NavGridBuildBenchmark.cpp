// The navigation grid's analysis of every grid tile over a 1 km x 1 km terrain (the seeded
// voxel height field at its default resolution, 1 m between samples), on a pool of one thread
// per core. Beside it, the anchor: Recast builds a tiled navigation mesh of the same height
// field on as many threads, one Recast tile per grid-tile column, configured from the same
// agent profile. Each reports wall time and tiles per second (items per second); the grid's
// sample also reports the whole square's time it stands for (whole_square_ms).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>

#include <recastnavigation/DetourAlloc.h>

#include "KestruneGame/AISystem/RuzavTerrainField.h"
#include "NavBenchmarkTerrain.h"

namespace {

using namespace NavBenchmark;

void BM_GridAnalysis(benchmark::State& State) {
  FNavWorld W = CreateWorld("NavGridBenchmark");
  if (!W.Profile) {
    State.SkipWithError("the default navigation profile did not load");
    DestroyWorld(W);
    return;
  }
  const int32 Stride = int32(State.range(0));
  const TArray<FKestruneTile> Tiles = GridTilesOver(GetTerrain(), W.Profile->NavGenerationData, HalfExtent, Stride);
  FQueuedThreadPool Pool;
  Pool.Create(NumThreads(), 0x41C00, TPri_Normal, "NavGridBenchmark");
  auto Counters = std::make_shared<FRuzavWorkerCounters>();
  std::atomic<int64> WalkableTiles = 0;
  // QD_NAV_REFERENCE=1 measures the physics-traced reference instead of the height-field answers.
  const char* Reference = std::getenv("QD_NAV_REFERENCE");
  RuzavTerrain::SetPhysicsReference(Reference && std::string(Reference) == "1");
  RuzavTerrain::ResetStats();
  double Seconds = 0.0;
  for (auto _ : State) {
    const auto Start = std::chrono::steady_clock::now();
    WalkableTiles = 0;
    RunOnPool(Pool, int32(Tiles.size()), [&](int32 I) {
      FRuzavSurfaceAnalyzerWorker Worker(Counters);
      AnalyseGridTile(Worker, W, Tiles[size_t(I)]);
      int64 Count = 0;
      for (const auto& Part : Worker.GridTileParts) Count += int64(Part->PathTileMap.size());
      WalkableTiles += Count;
    });
    Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  }
  State.SetItemsProcessed(State.iterations() * int64(Tiles.size()));
  // A sample stands for the whole square: its time scaled by the share of the tiles it analysed.
  const double WholeTiles = double(GridTilesOver(GetTerrain(), W.Profile->NavGenerationData, HalfExtent, 1).size());
  State.counters["whole_square_grid_tiles"] = WholeTiles;
  State.counters["whole_square_ms"] = Tiles.empty() ? 0.0 : Seconds * 1e3 / double(State.iterations()) * WholeTiles / double(Tiles.size());
  State.SetLabel(Stride == 1 ? "whole square" : "1/" + std::to_string(Stride * Stride) + " of the square, whole_square_ms scaled");
  State.counters["grid_tiles"] = double(Tiles.size());
  State.counters["stride"] = Stride;
  State.counters["walkable_tiles"] = double(WalkableTiles.load());
  State.counters["threads"] = NumThreads();
  State.counters["reference"] = RuzavTerrain::UsesPhysicsReference() ? 1 : 0;
  // How many queries and walk tests the height field answered, of all that were asked.
  const RuzavTerrain::FStats Stats = RuzavTerrain::GetStats();
  const auto Share = [](int64 A, int64 B) { return A + B > 0 ? double(A) / double(A + B) : 0.0; };
  State.counters["queries_answered"] = Share(Stats.Answered, Stats.Physics);
  State.counters["walks_answered"] = Share(Stats.WalksAnswered, Stats.WalksPhysics);
  RuzavTerrain::SetPhysicsReference(false);
  Pool.Destroy(true);
  DestroyWorld(W);
}

// Recast's tiled navigation mesh of the same height field: one Recast tile per grid-tile
// column, the agent's capsule, slope and step from the same profile.
void BM_RecastTiledNavMesh(benchmark::State& State) {
  const FTerrain& Terrain = GetTerrain();
  const FNavGenerationData Data;
  const FRecastTerrain Input = MakeRecastTerrain(Terrain, Data);
  const int32 NumTiles = Input.TilesPerSide * Input.TilesPerSide;
  FQueuedThreadPool Pool;
  Pool.Create(NumThreads(), 256 * 1024, TPri_Normal, "RecastBenchmark");
  std::atomic<int64> Polys = 0;
  for (auto _ : State) {
    Polys = 0;
    RunOnPool(Pool, NumTiles, [&](int32 Index) {
      const FRecastTile Tile =
          BuildRecastTile(Terrain, Input, Data, Index % Input.TilesPerSide, Index / Input.TilesPerSide);
      if (Tile.Data) dtFree(Tile.Data);
      Polys += Tile.Polys;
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
