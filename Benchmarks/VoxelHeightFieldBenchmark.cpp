// The voxel world's height field: every chunk of a 2 km x 2 km world at the default resolution
// (1 m between samples, 32 samples a chunk side), computed on a worker pool of one thread and of
// one thread per core. Reported as chunks per second (items per second). Beside it, height
// samples per second on one core: the terrain noise alone, the default height layer through a
// layer picture, and libnoise's Perlin module with the same octave count as the anchor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Core/Threading.h"
#include "Voxel/VoxelHeightField.h"
#include "Voxel/VoxelLayerSampling.h"
#ifdef QD_HAVE_LIBNOISE
#include <libnoise/noise.h>
#endif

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

// A 1 km row of samples 1 m apart, walked along y, as a chunk's rows are.
constexpr int32 SamplesPerRow = 1000;

void BM_NoiseHeightSamples(benchmark::State& State) {
  const FVoxelTerrainNoise Noise;
  double Y = 0.0;
  for (auto _ : State) {
    for (int32 X = 0; X < SamplesPerRow; ++X) benchmark::DoNotOptimize(QD::Voxel::SampleNoiseHeight(Noise, 1234, X * 100.0, Y));
    Y += 100.0;
  }
  State.SetItemsProcessed(State.iterations() * SamplesPerRow);
  State.counters["octaves"] = Noise.Octaves;
}
BENCHMARK(BM_NoiseHeightSamples);

void BM_LayerHeightSamples(benchmark::State& State) {
  FVoxelLayers Layers;
  Layers.WorldInputs = std::make_shared<FVoxelHeightFieldInputs>(MakeDefaultWorld());
  auto* Layer = reinterpret_cast<const UVoxelLayer*>(&Layers);  // an identity only, never read
  Layers.HeightLayerUsesNoise[Layer] = true;
  FVoxelWeakStackLayer Weak;
  Weak.Layer = Layer;
  TArray<FVector2D> Positions(SamplesPerRow);
  TArray<float> Heights(SamplesPerRow);
  double Y = 0.0;
  for (auto _ : State) {
    for (int32 X = 0; X < SamplesPerRow; ++X) Positions[X] = FVector2D(X * 100.0, Y);
    Layers.SampleHeights(Weak, Positions.data(), SamplesPerRow, {}, Heights.data(), {});
    benchmark::DoNotOptimize(Heights.data());
    Y += 100.0;
  }
  State.SetItemsProcessed(State.iterations() * SamplesPerRow);
}
BENCHMARK(BM_LayerHeightSamples);

#ifdef QD_HAVE_LIBNOISE
void BM_LibnoisePerlinSamples(benchmark::State& State) {
  const FVoxelTerrainNoise Noise;
  noise::module::Perlin Perlin;
  Perlin.SetOctaveCount(Noise.Octaves);
  Perlin.SetFrequency(1.0 / Noise.Wavelength);
  Perlin.SetNoiseQuality(noise::QUALITY_STD);
  Perlin.SetSeed(1234);
  double Y = 0.0;
  for (auto _ : State) {
    for (int32 X = 0; X < SamplesPerRow; ++X) benchmark::DoNotOptimize(Noise.Amplitude * Perlin.GetValue(X * 100.0, Y, 0.0));
    Y += 100.0;
  }
  State.SetItemsProcessed(State.iterations() * SamplesPerRow);
  State.counters["octaves"] = Noise.Octaves;
}
BENCHMARK(BM_LibnoisePerlinSamples);
#endif

}  // namespace
