// The voxel world's height field: every chunk of a 2 km x 2 km world at the default resolution
// (1 m between samples, 32 samples a chunk side), computed on a worker pool of one thread and of
// one thread per core. Reported as chunks per second (items per second).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Core/Threading.h"
#include "Voxel/VoxelHeightField.h"

namespace {

FVoxelHeightFieldInputs MakeDefaultWorld() {
  FVoxelHeightFieldInputs Inputs;
  Inputs.Seed = 1234;
  Inputs.VoxelSize = 100.f;
  Inputs.ChunkSize = 32;
  Inputs.NumChunks = QD::Voxel::GetNumChunksForExtent(100000.0, Inputs.VoxelSize, Inputs.ChunkSize);
  return Inputs;
}

void BM_HeightFieldChunks(benchmark::State& State) {
  const int32 Threads = static_cast<int32>(State.range(0));
  FQueuedThreadPool Pool;
  Pool.Create(Threads, 32 * 1024, TPri_Normal, "VoxelBenchmark");
  const FVoxelHeightFieldInputs Inputs = MakeDefaultWorld();
  const int32 NumChunks = Inputs.NumChunks * Inputs.NumChunks;
  for (auto _ : State) {
    std::mutex Lock;
    std::condition_variable Done;
    int32 Remaining = NumChunks;
    for (int32 Y = 0; Y < Inputs.NumChunks; ++Y) {
      for (int32 X = 0; X < Inputs.NumChunks; ++X) {
        Pool.AddQueuedWork([&, X, Y] {
          FVoxelHeightChunk Chunk = QD::Voxel::ComputeChunk(Inputs, X, Y);
          benchmark::DoNotOptimize(Chunk.Heights.data());
          std::lock_guard Guard(Lock);
          if (--Remaining == 0) Done.notify_one();
        });
      }
    }
    std::unique_lock Guard(Lock);
    Done.wait(Guard, [&] { return Remaining == 0; });
  }
  State.SetItemsProcessed(State.iterations() * NumChunks);
  State.counters["chunks"] = NumChunks;
  Pool.Destroy(true);
}

BENCHMARK(BM_HeightFieldChunks)
    ->Arg(1)
    ->Arg(std::max(1u, std::thread::hardware_concurrency()))
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
