// Blend values for foliage: UMeshBlendProcessor::ProcessActor over one instanced component of
// 10^4, 10^5 and 10^6 instances at one density (100 per 10000-unit cell, boxes 100 to 300 units
// wide), so the area grows with the count. The smallest run is the anchor: the cost per
// instance should stay flat as the count grows. Reports instances per second and the bytes the
// value buckets hold per instance.

#include <benchmark/benchmark.h>

#include <cmath>

#include "Core/Logging.h"
#include "Core/Math/RandomStream.h"
#include "Framework/StaticMeshComponent.h"
#include "MeshBlendProcessor.h"
#include "Object/UObjectGlobals.h"
#include "World/Actor.h"
#include "World/Engine.h"
#include "World/World.h"

namespace {
constexpr double InstancesPerCell = 100.0;
constexpr double CellSide = 10000.0;

// Owns the engine, world, actor, instanced component and processor of one run. The constructor
// builds them in dependency order, and the destructor takes them down again, so each count starts
// with a fresh engine.
struct FBenchFoliage {
  explicit FBenchFoliage(int64 Count) {
    FLogRouter::SetConsoleOutputEnabled(false);
    Engine = NewObject<UEngine>();
    // Rooted so that a garbage collection cannot take the engine during the run; the destructor
    // has to undo this before it collects.
    Engine->AddToRoot();
    Engine->Init();
    World = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, Engine->CreateGameInstance(), "BenchMeshBlend");
    auto* Material = NewObject<UMaterialInterface>(World);
    Material->ScalarParameterPrimitiveDataIndices[FName("AutoBlendID")] = 0;
    auto* Mesh = NewObject<UStaticMesh>(World);
    Mesh->StaticMaterials.push_back({Material, FName("Slot")});
    Actor = World->SpawnActor<AActor>();
    Actor->Tags = {FName("AutoBlend_Small")};
    Component = Cast<UInstancedStaticMeshComponent>(
        Actor->AddComponentByClass(UInstancedStaticMeshComponent::StaticClass(), false, FTransform(), false));
    Component->SetStaticMesh(Mesh);
    // The square's edge follows the root of the count, which keeps the density fixed: 10,000
    // instances give sqrt(100) * 10000 = 100,000 units, 1,000,000 give 1,000,000 units.
    const double Side = std::sqrt(static_cast<double>(Count) / InstancesPerCell) * CellSide;
    // A fixed seed, so every run with the same count gets the same layout.
    FRandomStream Random(11);
    TArray<FTransform> Transforms;
    Transforms.reserve(static_cast<size_t>(Count));
    for (int64 I = 0; I < Count; ++I) {
      const FVector At(Random.FRandRange(0.0, Side), Random.FRandRange(0.0, Side), Random.FRandRange(0.0, 500.0));
      Transforms.push_back(FTransform(FQuat::Identity, At, FVector(Random.FRandRange(1.0, 3.0))));
    }
    Component->AddInstances(Transforms, false);
    Processor = NewObject<UMeshBlendProcessor>(World);
  }
  // The world goes before its engine, and the engine leaves the root set before CollectGarbage,
  // since a rooted object would survive the collection.
  ~FBenchFoliage() {
    World->DestroyWorld();
    Engine->Tick(0.f);
    Engine->PreExit();
    Engine->RemoveFromRoot();
    Engine->MarkAsGarbage();
    CollectGarbage();
  }
  // Puts the processor and both tag lists back to their starting state, so that each iteration
  // does the full work on an actor that looks unprocessed. Called with the timer paused.
  void ResetMarks() {
    Processor->Reset();
    Actor->Tags = {FName("AutoBlend_Small")};
    Component->ComponentTags.clear();
  }

  UEngine* Engine = nullptr;
  UWorld* World = nullptr;
  AActor* Actor = nullptr;
  UInstancedStaticMeshComponent* Component = nullptr;
  UMeshBlendProcessor* Processor = nullptr;
};

void BM_ProcessFoliage(benchmark::State& State) {
  const int64 Count = State.range(0);
  FBenchFoliage Bench(Count);
  double BucketBytes = 0.0;
  for (auto _ : State) {
    State.PauseTiming();
    Bench.ResetMarks();
    State.ResumeTiming();
    const bool bDone = Bench.Processor->ProcessActor(Bench.Actor, 1e300, false);
    benchmark::DoNotOptimize(bDone);
    State.PauseTiming();
    // Read before the next ResetMarks resets the processor. The value is overwritten, not summed,
    // so the counter reports the last iteration and is divided by Count alone.
    BucketBytes = static_cast<double>(Bench.Processor->GetBucketAllocatedSize());
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * Count);
  State.counters["bucket_bytes_per_instance"] = BucketBytes / static_cast<double>(Count);
}
BENCHMARK(BM_ProcessFoliage)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
}  // namespace
