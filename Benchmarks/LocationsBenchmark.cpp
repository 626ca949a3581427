// The locations subsystem's streaming update with 8 generation sources that keep the same 128
// locations in range, among 10^3, 10^4 and 10^5 registered locations: the update reaches its
// candidates through the hash grid, so its cost should follow the locations near the sources.

#include <benchmark/benchmark.h>

#include <cmath>

#include "Core/Logging.h"
#include "Core/Math/RandomStream.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_Location.h"
#include "QD_LocationGenSource.h"
#include "QD_LocationPrimaryDataAsset.h"
#include "QD_LocationsWorldSubsystem.h"
#include "World/Actor.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/SceneComponent.h"
#include "World/World.h"

class ABenchLocationSource : public AActor {
  QD_CLASS(ABenchLocationSource, AActor)
  ABenchLocationSource() {
    RootComponent = CreateDefaultSubobject<USceneComponent>("Root");
    CreateDefaultSubobject<UQD_LocationGenSource>("Source");
  }
};
QD_IMPLEMENT_CLASS(ABenchLocationSource, LocationsBenchmark) {}

namespace {
constexpr int32 NumSources = 8;
constexpr int32 NearPerSource = 16;
constexpr double StreamingDistance = 20000.0;

struct FBenchLocations {
  explicit FBenchLocations(int32 NumLocations) {
    FLogRouter::SetConsoleOutputEnabled(false);
    Engine = NewObject<UEngine>();
    Engine->AddToRoot();
    Engine->Init();
    World = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, Engine->CreateGameInstance(), "BenchMap");
    Locations = UQD_LocationsWorldSubsystem::GetForWorld(World);
    // No levels: loading a location costs its bookkeeping only.
    Asset = NewObject<UQD_LocationPrimaryDataAsset>(GetTransientPackage(), UQD_LocationPrimaryDataAsset::StaticClass(),
                                                    FName("LA_Bench"));
    Asset->AddToRoot();
    Asset->StreamingDistance = static_cast<int32>(StreamingDistance);
    Asset->LevelBounds = FBox(FVector(-2000, -2000, 0), FVector(2000, 2000, 1000));
    FRandomStream Stream(5);
    for (int32 S = 0; S < NumSources; ++S) {
      // Sources 100000 apart, each with its own locations within reach.
      const FVector At(100000.0 * S, 0, 0);
      const FTransform Transform(At);
      World->SpawnActor(ABenchLocationSource::StaticClass(), &Transform);
      for (int32 I = 0; I < NearPerSource; ++I) {
        const double Angle = Stream.FRandRange(0.0, 6.283);
        const double Radius = Stream.FRandRange(0.0, StreamingDistance * 0.9);
        Locations->CreateLocation(Asset, FTransform(At + FVector(std::cos(Angle) * Radius, std::sin(Angle) * Radius, 0)));
      }
    }
    // The rest far from every source, over a square some 4000 km wide.
    for (int32 I = NumSources * NearPerSource; I < NumLocations; ++I) {
      FVector At(Stream.FRandRange(-2e8, 2e8), Stream.FRandRange(-2e8, 2e8), 0);
      if (std::abs(At.Y) < 1e6) At.Y += At.Y < 0 ? -1e6 : 1e6;
      Locations->CreateLocation(Asset, FTransform(At));
    }
    Locations->UpdateStreaming();
    TArray<UQD_Location*> Active;
    Locations->GetActiveLocations(Active);
    ActiveCount = Num(Active);
  }
  ~FBenchLocations() {
    World->DestroyWorld();
    Engine->Tick(0.f);
    Engine->PreExit();
    Engine->RemoveFromRoot();
    Engine->MarkAsGarbage();
    Asset->RemoveFromRoot();
    Asset->MarkAsGarbage();
    CollectGarbage();
  }
  UEngine* Engine = nullptr;
  UWorld* World = nullptr;
  UQD_LocationsWorldSubsystem* Locations = nullptr;
  UQD_LocationPrimaryDataAsset* Asset = nullptr;
  int32 ActiveCount = 0;
};
}  // namespace

static void BM_LocationsUpdateStreaming(benchmark::State& State) {
  FBenchLocations Bench(static_cast<int32>(State.range(0)));
  for (auto _ : State) Bench.Locations->UpdateStreaming();
  State.counters["active"] = Bench.ActiveCount;
  State.SetItemsProcessed(State.iterations() * NumSources);
}
BENCHMARK(BM_LocationsUpdateStreaming)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
