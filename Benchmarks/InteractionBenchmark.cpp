// Converting 1,000 grid-query hits on an instanced mesh of 100,000 instances into the
// component-to-indices map: the library's parallel path (1,000 items are above its threshold),
// its sequential path (the same hits in four calls of 250, each below the threshold), and the
// same work under a TBB parallel_for as the anchor. Reports heap bytes per hit of the result.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <tbb/parallel_for.h>
#include <tbb/spin_mutex.h>

#include <algorithm>
#include <mutex>

#include "Core/Math/RandomStream.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/Interaction/QD_InteractionFunctionLibrary.h"
#include "Object/UObjectGlobals.h"
#include "QD_GridQuerySubsystem.h"
#include "QD_InteractableFoliage.h"
#include "Tags/GameplayTagsManager.h"
#include "World/Actor.h"
#include "World/Engine.h"
#include "World/World.h"

namespace {
using FMap = TMap<UInstancedStaticMeshComponent*, FMeshInstancedSnapshots>;
constexpr int32 NumInstances = 100000;
constexpr int32 NumHits = 1000;

// Adds the bytes in mmapped chunks to those in the ordinary heap. The benchmarks take the
// difference of two calls, so other allocations made in between would count as well.
size_t HeapInUse() {
  const struct mallinfo2 Info = mallinfo2();
  return Info.uordblks + Info.hblkhd;
}

// One world, mesh and list of hits for all three benchmarks, so they convert exactly the same
// input.
struct FInteractionWorld {
  FInteractionWorld() {
    Engine = NewObject<UEngine>(GetTransientPackage());
    Engine->Init();
    World = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, Engine->CreateGameInstance(), FName("InteractionBench"));
    World->InitializeActorsForPlay();
    World->BeginPlay();
    Grid = World->GetSubsystem<UQD_GridQuerySubsystem>();
    AActor* Owner = World->SpawnActor<AActor>();
    Mesh = NewObject<UInstancedStaticMeshComponent>(Owner, FName("Foliage"));
    // All instances sit at the identity transform. The hits below are written by hand instead of
    // coming from a grid query, so the positions play no part in choosing them.
    Mesh->AddInstances(TArray<FTransform>(NumInstances, FTransform::Identity), false, false);
    const FGameplayTag Tag = UGameplayTagsManager::Get().AddNativeGameplayTag(FName("Bench.Interaction"));
    // The manager's id is stored in each hit; looking it up through the subsystem leads back to
    // the manager and its owner, this mesh.
    Manager = Grid->AddNewManager(Mesh, UQD_GridQueryManager::StaticClass(), Tag);
    // The fixed seed keeps the hits equal from run to run. An index can come up twice: 1,000 draws
    // from 100,000 give about five equal pairs on average.
    FRandomStream Random(80);
    for (int32 Hit = 0; Hit < NumHits; ++Hit) {
      FQD_GridQueryItem Item;
      // Needed for the hit to count: the anchor skips items whose class is null or not an
      // instanced mesh.
      Item.ClassType = UInstancedStaticMeshComponent::StaticClass();
      Item.ManagerID = Manager->GetManagerID();
      Item.InstanceIndex = Random.RandRange(0, NumInstances - 1);
      Items.push_back(Item);
    }
  }
  ~FInteractionWorld() {
    Grid->RemoveManager(Manager);
    World->DestroyWorld();
    Engine->PreExit();
    Engine->MarkAsGarbage();
  }
  UEngine* Engine = nullptr;
  UWorld* World = nullptr;
  UQD_GridQuerySubsystem* Grid = nullptr;
  UInstancedStaticMeshComponent* Mesh = nullptr;
  UQD_GridQueryManager* Manager = nullptr;
  TArray<FQD_GridQueryItem> Items;
};

// The world is made on the first call and the pointer is never deleted, so the fixture's
// destructor does not run among the static destructors at exit.
FInteractionWorld& Bench() {
  static FInteractionWorld* Instance = new FInteractionWorld();
  return *Instance;
}

// Bytes holds the value of the last iteration, not an average. A growth of 8,000 bytes would be
// reported as 8 per hit.
void ReportBytesPerHit(benchmark::State& State, size_t Bytes) {
  State.counters["bytes_per_hit"] = static_cast<double>(Bytes) / NumHits;
  State.SetItemsProcessed(State.iterations() * NumHits);
}

void BM_ConvertParallel(benchmark::State& State) {
  FInteractionWorld& B = Bench();
  size_t Bytes = 0;
  for (auto _ : State) {
    // Read before the map exists, so the difference covers all that the map allocates. Both heap
    // reads lie inside the timed loop, here and in the other two benchmarks.
    const size_t Before = HeapInUse();
    FMap Map;
    UQD_InteractionFunctionLibrary::ConvertToInstancedComponentMapAndNormalize(B.World, Map, B.Items);
    // Must come while Map is still alive; its destructor at the end of the iteration gives the
    // memory back.
    Bytes = HeapInUse() - Before;
    benchmark::DoNotOptimize(Map);
  }
  ReportBytesPerHit(State, Bytes);
}

void BM_ConvertSequential(benchmark::State& State) {
  FInteractionWorld& B = Bench();
  const int32 Part = NumHits / 4;
  std::vector<TArray<FQD_GridQueryItem>> Parts;
  // Cuts the hits into consecutive quarters outside the timing: part 2 holds hits 500 to 749. The
  // split relies on NumHits being divisible by four, otherwise the last hits would be left out.
  for (int32 Index = 0; Index < 4; ++Index) Parts.emplace_back(B.Items.begin() + Index * Part, B.Items.begin() + (Index + 1) * Part);
  size_t Bytes = 0;
  for (auto _ : State) {
    const size_t Before = HeapInUse();
    FMap Map;
    // The four calls receive the same map, so their hits end up together under the one mesh.
    for (const TArray<FQD_GridQueryItem>& Items : Parts) {
      UQD_InteractionFunctionLibrary::ConvertToInstancedComponentMapAndNormalize(B.World, Map, Items);
    }
    Bytes = HeapInUse() - Before;
    benchmark::DoNotOptimize(Map);
  }
  ReportBytesPerHit(State, Bytes);
}

// The anchor: the same lookups, lock, map insert and normalisation under TBB.
void BM_ConvertTbbAnchor(benchmark::State& State) {
  FInteractionWorld& B = Bench();
  UClass* const MeshClass = UInstancedStaticMeshComponent::StaticClass();
  size_t Bytes = 0;
  for (auto _ : State) {
    const size_t Before = HeapInUse();
    FMap Map;
    // Guards Map and the index lists in it. The class check and the manager lookup run outside the
    // lock, so threads hold it just for the insertion.
    tbb::spin_mutex Lock;
    tbb::parallel_for(0, NumHits, [&](int32 Index) {
      const FQD_GridQueryItem& Item = B.Items[Index];
      const UClass* ItemClass = Item.ClassType.Get();
      if (!ItemClass || !ItemClass->IsChildOf(MeshClass)) return;
      const UQD_GridQueryManager* Manager = B.Grid->GetManager(Item.ManagerID);
      auto* Component = Manager ? Cast<UInstancedStaticMeshComponent>(Manager->GetOwner()) : nullptr;
      // A hit whose manager is gone, or whose owner is not a live instanced mesh, is dropped
      // without an entry.
      if (!IsValid(Component)) return;
      tbb::spin_mutex::scoped_lock Held(Lock);
      auto [It, bAdded] = Map.try_emplace(Component);
      // The first hit on a component reserves room for all 1,000, so the list does not have to
      // reallocate while other threads wait for the lock.
      if (bAdded) It.value().Indices.reserve(NumHits);
      It.value().Indices.push_back(Item.InstanceIndex);
    });
    // Runs after the parallel loop has joined, so it needs no lock. Until here the order of the
    // indices depends on how the threads were scheduled.
    for (auto It = Map.begin(); It != Map.end(); ++It) UQD_InteractionFunctionLibrary::NormalizeArray(It.value().Indices);
    Bytes = HeapInUse() - Before;
    benchmark::DoNotOptimize(Map);
  }
  ReportBytesPerHit(State, Bytes);
}
}  // namespace

// Wall-clock time, because the CPU time of the calling thread would leave out work done on worker
// threads.
BENCHMARK(BM_ConvertParallel)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ConvertSequential)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ConvertTbbAnchor)->Unit(benchmark::kMicrosecond)->UseRealTime();
