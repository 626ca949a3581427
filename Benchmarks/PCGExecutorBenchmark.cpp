// The graph executor on the world-generation path: the voxel sampler over a 2 km x 2 km
// terrain at 1 m spacing (4 million points, five height samples each), a density filter and a
// transform, as a JSON graph run by the executor; beside it the same work as one plain loop
// (split over the same worker pool by rows). Goal: graph time at most 1.5 times the loop's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "Core/Math/RandomStream.h"
#include "Core/ParallelFor.h"
#include "Core/Threading.h"
#include "Object/StrongObjectPtr.h"
#include "Object/UObjectGlobals.h"
#include "PCG/PCGComponent.h"
#include "PCG/PCGGraph.h"
#include "Voxel/PCGVoxelSamplerV2.h"
#include "Voxel/VoxelLayerSampling.h"
#include "Voxel/VoxelWorld.h"
#include "World/Engine.h"
#include "World/World.h"

namespace {

// Times one graph run and one hand-written loop over the same terrain and reports points per
// second for both. The two share a single world, built on first use, and the graph benchmark also
// takes its graph and volume from it. The loop repeats by hand the spacing, seeds, density bounds
// and scale range written in the graph text, so a change to either side has to be made in both or
// the times no longer compare equal work.
constexpr double HalfSide = 100000.0;  // 1 km each way, in centimetres
constexpr float Spacing = 100.f;        // 1 m

// The box corners and DistanceBetweenPoints must match HalfSide and Spacing, since the text cannot
// refer to the constants.
const char* GraphText = R"({"Nodes": [
  {"Id": "Box", "Class": "Volume", "Min": [-100000, -100000, -1e6], "Max": [100000, 100000, 1e6]},
  {"Id": "Sample", "Class": "PCGVoxelSamplerV2Settings", "Seed": 11,
   "Settings": {"DistanceBetweenPoints": 100, "Looseness": 1,
                "Layer": {"Stack": "/Script/QDEngineVoxel.DefaultVoxelStack", "Layer": "/Script/QDEngineVoxel.Terrain"}}},
  {"Id": "Filter", "Class": "PCGDensityFilterSettings", "Settings": {"LowerBound": 0.5, "UpperBound": 1.0}},
  {"Id": "Scatter", "Class": "PCGTransformPointsSettings", "Seed": 5,
   "Settings": {"RotationMin": {"Pitch": 0, "Yaw": -180, "Roll": 0}, "RotationMax": {"Pitch": 0, "Yaw": 180, "Roll": 0},
                "ScaleMin": 0.8, "ScaleMax": 1.2}}],
  "Edges": ["Box.Out -> Sample.Bounding Shape", "Sample.Out -> Filter.In", "Filter.Out -> Scatter.In", "Scatter.Out -> Output.Points"]})";

struct FBenchWorld {
  UEngine* Engine = nullptr;
  UWorld* World = nullptr;
  AVoxelWorld* Voxel = nullptr;
  APCGVolume* Volume = nullptr;
  // A strong pointer, because the graph benchmark collects garbage after each run and still needs
  // the graph for the next one.
  TStrongObjectPtr<UPCGGraph> Graph;

  FBenchWorld() {
    // QD_BENCH_THREADS sets the worker pool's size, as "--threads" does for the game.
    if (const char* Threads = std::getenv("QD_BENCH_THREADS")) QD::SetWorkerThreadCount(std::atoi(Threads));
    FGameThreadQueue::SetGameThread();
    Engine = NewObject<UEngine>(GetTransientPackage());
    Engine->Init();
    World = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, Engine->CreateGameInstance(), FName("Bench"));
    FActorSpawnParameters Params;
    // Spawning is deferred so that the seed and the creation flag are in place before
    // FinishSpawning completes the actor.
    Params.bDeferConstruction = true;
    Voxel = World->SpawnActor<AVoxelWorld>(Params);
    Voxel->Seed = 1234;
    Voxel->SeedFunctionName = FName();
    Voxel->bCreateWorldAutomatically = false;
    Voxel->FinishSpawning(FTransform::Identity);
    Volume = World->SpawnActor<APCGVolume>();
    // Twice the Max of the graph's Box node on each axis.
    Volume->BoxExtent = FVector(2e5, 2e5, 2e6);
    FString Error;
    // A failed load leaves Graph empty, which the graph benchmark tests before its first run.
    Graph.Reset(FPCGGraphLoader::LoadGraphFromText("Bench", GraphText, Error));
  }
};

FBenchWorld& GetBenchWorld() {
  // Built once and never deleted, so no world teardown runs at exit. Both benchmarks call this
  // before their timed loop, which keeps the setup out of the results.
  static FBenchWorld* Bench = new FBenchWorld();
  return *Bench;
}

void BM_GraphSamplerFilterTransform(benchmark::State& State) {
  FBenchWorld& Bench = GetBenchWorld();
  if (!Bench.Graph) {
    State.SkipWithError("the graph did not load");
    return;
  }
  FPCGGraphExecutor& Executor = UPCGSubsystem::GetInstance(Bench.World)->GetExecutor();
  int64 Points = 0;
  for (auto _ : State) {
    // The request is moved into Schedule, so each pass fills a new one.
    FPCGGraphRequest Request;
    Request.Graph = Bench.Graph.Get();
    Request.SourceComponent = Bench.Volume->GetPCGComponent();
    Request.ComponentSeed = 1;
    Request.OnComplete = [&Points](const FPCGGraphResult& Result) {
      // Empty output, or a first entry that is not point data, counts as 0 points.
      const auto* Data = Result.Output.TaggedData.empty() ? nullptr : Cast<UPCGPointData>(Result.Output.TaggedData[0].Data.Get());
      Points = Data ? Num(Data->Points) : 0;
    };
    Executor.ExecuteBlocking(Executor.Schedule(std::move(Request)));
    // Clearing up after a run is left out of the measured time.
    State.PauseTiming();
    CollectGarbage();
    State.ResumeTiming();
  }
  State.counters["points"] = static_cast<double>(Points);
  State.counters["threads"] = QD::GetWorkerThreadCount();
  State.SetItemsProcessed(State.iterations() * Points);
}

// The same grid, jitter, five heights, normal, density test and per-point transform draw.
void BM_PlainLoopSamplerFilterTransform(benchmark::State& State) {
  FBenchWorld& Bench = GetBenchWorld();
  // Made once outside the timed loop; the workers only read it.
  const std::shared_ptr<const FVoxelHeightFieldInputs> Inputs = Bench.Voxel->MakeBaseInputs();
  // -100000 / 100 to 100000 / 100 gives -1000 to 1000, both ends included: 2001 per side,
  // 4,004,001 points in all.
  const int32 Start = static_cast<int32>(std::ceil(-HalfSide / Spacing)), End = static_cast<int32>(std::floor(HalfSide / Spacing));
  const int32 N = End - Start + 1;
  // 11 and 5 are the seeds of the Sample and Scatter nodes, 1 is the request's ComponentSeed.
  const int32 SamplerSeed = PCGHelpers::ComputeSeed(11, 1), TransformSeed = PCGHelpers::ComputeSeed(5, 1);
  int64 Points = 0;
  for (auto _ : State) {
    // Each worker call writes only its own row, so no lock is needed, and joining the rows in
    // order gives the same sequence however they were scheduled.
    TArray<TArray<FPCGPoint>> Rows(static_cast<size_t>(N));
    ParallelFor(N, [&](int32 Row) {
      const int32 X = Start + Row;
      TArray<FPCGPoint>& Out = Rows[Row];
      Out.reserve(N);
      for (int32 Y = Start; Y <= End; ++Y) {
        double PX = 0, PY = 0;
        uint32 PointSeed = 0;
        PCGVoxelSamplerV2::GetJitteredPoint(SamplerSeed, X, Y, Spacing, 1.f, PX, PY, PointSeed);
        const float Z = QD::Voxel::ComputeHeight(*Inputs, PX, PY);
        const float H0 = QD::Voxel::ComputeHeight(*Inputs, PX - 50, PY), H1 = QD::Voxel::ComputeHeight(*Inputs, PX + 50, PY);
        const float H2 = QD::Voxel::ComputeHeight(*Inputs, PX, PY - 50), H3 = QD::Voxel::ComputeHeight(*Inputs, PX, PY + 50);
        FPCGPoint Point;
        // The heights lie 50 cm either side, so the difference is divided by 100. A rise of 100
        // along X gives a slope of 1 and the normal (-1, 0, 1), a 45 degree tilt.
        Point.Transform = FTransform(QD::Voxel::RotationFromZ(FVector(-(H1 - H0) / 100.0, -(H3 - H2) / 100.0, 1.0)),
                                     FVector(PX, PY, Z), FVector(1, 1, 1));
        Point.Seed = static_cast<int32>(PointSeed);
        if (Point.Density < 0.5f || Point.Density > 1.f) continue;
        // Seeded from the point itself, so the draws do not depend on which thread handles it. Yaw
        // is drawn before scale; swapping them changes both values.
        const FRandomStream Stream(PCGHelpers::ComputeSeed(TransformSeed, Point.Seed));
        const FRotator Rotation(0.0, Stream.FRandRange(-180.0, 180.0), 0.0);
        // The yaw is the right-hand factor, so it turns the point about its own up axis and keeps
        // the tilt to the slope.
        Point.Transform.SetRotation(Point.Transform.GetRotation() * FQuat(Rotation));
        Point.Transform.SetScale3D(FVector(1, 1, 1) * static_cast<double>(Stream.FRandRange(0.8f, 1.2f)));
        Out.push_back(Point);
      }
    });
    TArray<FPCGPoint> All;
    All.reserve(static_cast<size_t>(N) * N);
    for (TArray<FPCGPoint>& Row : Rows) All.insert(All.end(), Row.begin(), Row.end());
    Points = Num(All);
    benchmark::DoNotOptimize(All.data());
  }
  State.counters["points"] = static_cast<double>(Points);
  State.counters["threads"] = QD::GetWorkerThreadCount();
  State.SetItemsProcessed(State.iterations() * Points);
}

// Wall time is used because much of the work runs on pool threads, which the calling thread's CPU
// time would miss.
BENCHMARK(BM_GraphSamplerFilterTransform)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PlainLoopSamplerFilterTransform)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
