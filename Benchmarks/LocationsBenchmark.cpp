// The locations subsystem's streaming update with 8 generation sources that keep the same 128
// locations in range, among 10^3, 10^4 and 10^5 registered locations: the update reaches its
// candidates through the hash grid, so its cost should follow the locations near the sources.
// And one run of the placement node over 10^4 candidate points: 20 assets of 5 instances each.

#include <benchmark/benchmark.h>

#include <cmath>

#include "Core/Logging.h"
#include "Core/Math/RandomStream.h"
#include "Object/Reflection.h"
#include "Framework/AssetManager.h"
#include "Object/UObjectGlobals.h"
#include "PCG/PCGComponent.h"
#include "PCG/PCGData.h"
#include "QD_LocationsPlacer.h"
#include "Voxel/VoxelLayers.h"
#include "QD_Location.h"
#include "QD_LocationGenSource.h"
#include "QD_LocationPrimaryDataAsset.h"
#include "QD_LocationsWorldSubsystem.h"
#include "World/Actor.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/SceneComponent.h"
#include "World/World.h"

// Carries a generation source component; the scene component as root gives the actor the position
// it is spawned at.
class ABenchLocationSource : public AActor {
  QD_CLASS(ABenchLocationSource, AActor)
  ABenchLocationSource() {
    RootComponent = CreateDefaultSubobject<USceneComponent>("Root");
    CreateDefaultSubobject<UQD_LocationGenSource>("Source");
  }
};
QD_IMPLEMENT_CLASS(ABenchLocationSource, LocationsBenchmark) {}

namespace {
// Eight sources with 16 locations each make the 128 that stay in range, whatever the total.
constexpr int32 NumSources = 8;
constexpr int32 NearPerSource = 16;
constexpr double StreamingDistance = 20000.0;

// Builds the world with its sources and locations and runs the first streaming update, so the
// timed updates start from a settled state.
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
      // The spacing is far above twice the streaming distance of 20,000, so the ranges do not
      // meet: a location of one source lies at least 82,000 from the next source.
      const FTransform Transform(At);
      World->SpawnActor(ABenchLocationSource::StaticClass(), &Transform);
      for (int32 I = 0; I < NearPerSource; ++I) {
        const double Angle = Stream.FRandRange(0.0, 6.283);
        // At most 18,000, which leaves a margin of 2,000 inside the streaming distance.
        const double Radius = Stream.FRandRange(0.0, StreamingDistance * 0.9);
        Locations->CreateLocation(Asset, FTransform(At + FVector(std::cos(Angle) * Radius, std::sin(Angle) * Radius, 0)));
      }
    }
    // The rest far from every source, over a square some 4000 km wide.
    for (int32 I = NumSources * NearPerSource; I < NumLocations; ++I) {
      FVector At(Stream.FRandRange(-2e8, 2e8), Stream.FRandRange(-2e8, 2e8), 0);
      // The sources lie on the line Y = 0, so a location too close to it is pushed outward by 1e6
      // on its own side: Y = -300 becomes -1,000,300. Without this a random location could fall
      // within reach and change the active set.
      if (std::abs(At.Y) < 1e6) At.Y += At.Y < 0 ? -1e6 : 1e6;
      Locations->CreateLocation(Asset, FTransform(At));
    }
    // The near locations become active here, outside the timing, and are then counted for the
    // "active" counter.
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
    // The asset was rooted apart from the engine, so it has to be released by itself before the
    // collection can take it.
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
  // An item is one source, so the reported rate is eight times the number of updates per second.
  State.SetItemsProcessed(State.iterations() * NumSources);
}
BENCHMARK(BM_LocationsUpdateStreaming)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

static void BM_LocationsPlacement(benchmark::State& State) {
  // Zero still creates the eight sources and their 128 near locations; the placement runs in that
  // world.
  FBenchLocations Bench(0);
  const FString BiomePath = "/Game/Bench/B_Bench";
  // The name B_Bench is used three times: for this object, for its asset id and for the point
  // attribute holding the weights. Keep them the same when renaming.
  auto* Biome = NewObject<UVoxelFloatMetadata>(CreatePackage(BiomePath), UVoxelFloatMetadata::StaticClass(), FName("B_Bench"));
  Biome->AddToRoot();
  // Tells the asset manager which path the id stands for, so the id can be resolved to the object
  // made above.
  UAssetManager::Get().AddDynamicAsset(FPrimaryAssetId("VoxelFloatMetadata", "B_Bench"), BiomePath + ".B_Bench");
  auto* Settings = NewObject<UQD_LocationsPlacer>();
  Settings->AddToRoot();
  Settings->ManuallyAddLocations = true;
  TArray<UQD_LocationPrimaryDataAsset*> Assets;
  for (int32 I = 0; I < 20; ++I) {
    const FString Name = FString::Printf("LA_Bench%d", I);
    const FString Path = "/Game/Bench/" + Name;
    auto* Asset = NewObject<UQD_LocationPrimaryDataAsset>(CreatePackage(Path), UQD_LocationPrimaryDataAsset::StaticClass(), FName(Name));
    Asset->AddToRoot();
    // With 20 assets this asks for up to 100 placements. Each asset also gets a priority of its
    // own, so there are no ties.
    Asset->MaxAmount = 5;
    Asset->Priority = I;
    Asset->LevelBounds = FBox(FVector(-2000, -2000, 0), FVector(2000, 2000, 1000));
    Asset->Biomes = {Biome};
    UAssetManager::Get().AddDynamicAsset(FPrimaryAssetId("LocationAsset", FName(Name)), Path + "." + Name);
    Settings->LocationsToPlace.push_back(FPrimaryAssetId("LocationAsset", FName(Name)));
    Assets.push_back(Asset);
  }
  auto* Points = NewObject<UPCGPointData>();
  Points->AddToRoot();
  FPCGMetadataAttribute* Weight = Points->Metadata->CreateAttribute<float>(FName("B_Bench"), 0.f, true, false);
  FRandomStream Stream(9);
  for (int32 I = 0; I < 10000; ++I) {
    FPCGPoint Point;
    Point.Transform = FTransform(FVector(Stream.FRandRange(-4e5, 4e5), Stream.FRandRange(-4e5, 4e5), 0));
    // Each point gets its own metadata entry; with a shared one, each new weight would overwrite
    // the one before.
    Point.MetadataEntry = Points->Metadata->AddEntry();
    Weight->SetValue(Point.MetadataEntry, Stream.FRand());
    Points->Points.push_back(Point);
  }
  AActor* Generator = Bench.World->SpawnActor<AActor>();
  auto* Component = NewObject<UPCGComponent>(Generator);
  Component->RegisterComponent();
  const FPCGElementPtr Element = Settings->GetElement();
  for (auto _ : State) {
    // A new context for each iteration, so no progress or output of the previous run carries over.
    std::unique_ptr<FPCGContext> Context = Element->CreateContext();
    Context->Settings = Settings;
    Context->SourceComponent = Component;
    Context->InputData.TaggedData.push_back(FPCGTaggedData{Points, {}, UQD_LocationsPlacer::PointsLabel});
    // The assets are in memory: the preparation completes at once.
    for (int32 Step = 0; Step < 4 && !Element->Execute(Context.get()); ++Step) Bench.Engine->Tick(0.f);
    // Removing what the run left on the component is not timed, and the next iteration starts from
    // a cleaned component.
    State.PauseTiming();
    Component->Cleanup();
    State.ResumeTiming();
  }
  // Bench was declared first and is destroyed last, so the collection in its destructor comes
  // after these objects have left the root set.
  for (UObject* Object : TArray<UObject*>{Biome, Settings, Points}) Object->RemoveFromRoot();
  for (UQD_LocationPrimaryDataAsset* Asset : Assets) Asset->RemoveFromRoot();
}
BENCHMARK(BM_LocationsPlacement)->Unit(benchmark::kMillisecond);
