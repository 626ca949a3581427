// Population of the game: (1) the budgets and spawn points of the 72 cells around 8 players,
// each cell sampled 26 x 26 times over three biomes (the samples' evaluation into shares, the
// budget list and the spatial-point resolution; the voxel query itself is the voxel layer's
// benchmark); (2) one proximity update with 500 live creatures near the players, in a world of
// 500 and in one of 5,000 (the other 4,500 far from every player), whose cost should follow the
// near ones; (3) the biome cache while a player walks 1, 10 and 100 km: it stays at its cap.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include "Core/Logging.h"
#include "Core/Math/RandomStream.h"
#include "Framework/AssetManager.h"
#include "KestruneGame/ActorPopulation/QD_BiomeDistributionWorldSubsystem.h"
#include "KestruneGame/ActorPopulation/QD_Biome_ActorBudgetProvider.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/PCG/QD_MicroBiomeData.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_ProximitySpawnManager.h"
#include "QD_SpatialPointsWorldSubsystem.h"
#include "QD_SpawningExtensions.h"
#include "QD_SpawningSettings.h"
#include "Tags/GameplayTagsManager.h"
#include "Voxel/VoxelLayers.h"
#include "World/Actor.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/SceneComponent.h"
#include "World/World.h"

// Builds an engine, a standalone game world and small reflected types in memory, then times
// population work against them. FBenchWorld owns the engine, the world, the actor type settings
// and the player positions; FBenchBiomes and FBenchUpdate keep a reference to it, so they are
// declared after it and destroyed before it. The archetype names the spawn handler class and the
// handler spawns the creature, which is how a proximity update comes to have live actors. Fixtures
// are set up before the timed loops, and sizes are reported as counters.
class ABenchPopulationCreature : public AActor {
  QD_CLASS(ABenchPopulationCreature, AActor)
  ABenchPopulationCreature() { RootComponent = CreateDefaultSubobject<USceneComponent>("Root"); }
};
class UBenchPopulationHandler : public UQD_ActorSpawnHandler {
  QD_CLASS(UBenchPopulationHandler, UQD_ActorSpawnHandler)
  void HandleSpawnRequest(const FQD_ActorSpawnRequest& Request) override {
    // The request is answered within the same call: the new actor goes straight to
    // NotifyActorSpawned together with the request it belongs to.
    NotifyActorSpawned(Request, GetWorld()->SpawnActorDeferred<ABenchPopulationCreature>(
                                    ABenchPopulationCreature::StaticClass(), FTransform(Request.SpawnLocation)));
  }
};
// Used through its class default object, so the handler class set in the constructor is there from
// the start, while ActorTypeSettings is filled in later by FBenchWorld.
class UBenchPopulationArchetype : public UQD_ActorArchetypeSettings {
  QD_CLASS(UBenchPopulationArchetype, UQD_ActorArchetypeSettings)
  UBenchPopulationArchetype() { SpawnHandler = UBenchPopulationHandler::StaticClass(); }
};
QD_IMPLEMENT_CLASS(ABenchPopulationCreature, PopulationBenchmark) {}
QD_IMPLEMENT_CLASS(UBenchPopulationHandler, PopulationBenchmark) {}
QD_IMPLEMENT_CLASS(UBenchPopulationArchetype, PopulationBenchmark) {}

namespace {
constexpr int32 NumPlayers = 8;
// Player positions and cell coordinates are both derived from this edge length. In the units of
// the walk below, 100 to a metre, a cell is 300 m wide.
constexpr double CellSize = 30000.0;

// Bytes malloc currently has handed out. Only the difference between two readings is used, so
// whatever the engine already holds cancels out.
size_t HeapInUse() { return mallinfo2().uordblks; }

struct FBenchWorld {
  FBenchWorld() {
    // Log lines printed during the timed loops would add console time to the results.
    FLogRouter::SetConsoleOutputEnabled(false);
    Engine = NewObject<UEngine>();
    Engine->AddToRoot();
    Engine->Init();
    World = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, Engine->CreateGameInstance(), "BenchMap");
    Type = NewObject<UQD_ActorTypeSettings>(GetTransientPackage(), UQD_ActorTypeSettings::StaticClass());
    // Nothing else here keeps the settings alive during a collection, so they are rooted until the
    // destructor releases them.
    Type->AddToRoot();
    Type->Tag = UGameplayTagsManager::Get().AddNativeGameplayTag(FName("ActorType.BenchPopulation"));
    Type->StreamingSettings = NewObject<UQD_ActorStreamingSettings>(Type);
    Type->StreamingSettings->SetSpawnDistance(10000.f);
    // The class default outlives a single fixture, so every new FBenchWorld points it at its own
    // settings.
    GetMutableDefault<UBenchPopulationArchetype>()->ActorTypeSettings = Type;
    // Players stand at cell centres ten cells apart, so their 3 x 3 blocks never share a cell: 8 x
    // 9 = 72 distinct cells. Player 3 is at X = 30.5 * 30000 = 915000, in cell (30, 0).
    for (int32 P = 0; P < NumPlayers; ++P) Players.emplace_back((10 * P + 0.5) * CellSize, 0.5 * CellSize, 0.0);
  }
  // The world goes first, while the engine is still rooted and can tick once more. The roots are
  // released before CollectGarbage, since a rooted object would survive that pass.
  ~FBenchWorld() {
    World->DestroyWorld();
    Engine->Tick(0.f);
    Engine->PreExit();
    Engine->RemoveFromRoot();
    Engine->MarkAsGarbage();
    Type->RemoveFromRoot();
    CollectGarbage();
  }
  UEngine* Engine = nullptr;
  UWorld* World = nullptr;
  UQD_ActorTypeSettings* Type = nullptr;
  TArray<FVector> Players;
};

// ---- (1) cells around the players ---------------------------------------------------------
struct FBenchBiomes {
  explicit FBenchBiomes(FBenchWorld& In) : Bench(In) {
    const char* Names[3] = {"Meadow", "Forest", "Lake"};
    for (int32 B = 0; B < 3; ++B) {
      auto* Metadata = NewObject<UVoxelFloatMetadata>(GetTransientPackage(), FName(FString("VM_Bench") + Names[B]));
      auto* Population = NewObject<UQD_MicrobiomeActorPopulationSettings>(GetTransientPackage());
      FQD_MicrobiomePopulatorEntry Entry;
      Entry.ArchetypeSettings = UBenchPopulationArchetype::StaticClass();
      // A cell covers 0.3 km x 0.3 km = 0.09 square km, so this density amounts to 3.6 actors for
      // a whole cell.
      Entry.ActorsPerKilometerSquared = 40.f;
      Population->Populators.push_back(Entry);
      auto* Biome = NewObject<UPCGMicroBiomeDataCollection>(GetTransientPackage(), FName(FString("MB_Bench") + Names[B]));
      Biome->MicroBiomeMetaData = Metadata;
      Biome->ActorPopulationSettings = Population;
      // The spawn areas added below carry these same tags, which is what ties a point to its
      // biome.
      Biome->BiomeTags.AddTag(UGameplayTagsManager::Get().AddNativeGameplayTag(FName(FString("Biome.Bench") + Names[B])));
      Biome->AddToRoot();
      UAssetManager* Assets = UAssetManager::GetIfInitialized();
      // The manager is created only if none exists yet; a later fixture reuses the one already
      // there.
      if (!Assets) Assets = UAssetManager::CreateEngineAssetManager();
      Assets->AddDynamicAsset(Biome->GetPrimaryAssetId(), FSoftObjectPath(Biome));
      Biomes.push_back(Biome);
    }
    Points = UQD_SpatialPointsWorldSubsystem::Get(Bench.World);
    // A fixed seed gives the same spawn areas on every run, so timings stay comparable.
    FRandomStream Stream(5);
    for (const FVector& Player : Bench.Players) {
      for (int32 DX = -1; DX <= 1; ++DX) {
        for (int32 DY = -1; DY <= 1; ++DY) {
          // The cast truncates toward zero, which equals the cell index here because player
          // coordinates are positive. The offset is added afterwards, so player 0 correctly gets
          // cells -1, 0 and 1.
          const FIntPoint Cell(static_cast<int32>(Player.X / CellSize) + DX, static_cast<int32>(Player.Y / CellSize) + DY);
          Cells.push_back(Cell);
          // A spawn area every 20 m or so: 200 points a cell, each of one biome.
          for (int32 I = 0; I < 200; ++I) {
            const FVector At((Cell.X + Stream.FRand()) * CellSize, (Cell.Y + Stream.FRand()) * CellSize, 0.0);
            // Each area is a box 200 units wide, and the biomes take turns: of 200 points the
            // first two biomes get 67 each and the third 66.
            Points->AddSpatialPoint(FBox(At - FVector(100), At + FVector(100)), Biomes[I % 3]->BiomeTags);
          }
        }
      }
    }
    // Per cell, 26 x 26 samples with three smoothly varying weights.
    Samples.resize(26 * 26);
    for (int32 I = 0; I < 26 * 26; ++I) {
      const float T = static_cast<float>(I) / (26 * 26);
      // The first weight falls as the second rises, and the third is present in every seventh
      // sample only. Sample 0 weighs 1, 0 and 0.5; sample 338 weighs 0.5, 0.5 and 0. The sums are
      // therefore 1 or 1.5, not normalised.
      Samples[I].Weights = {{Biomes[0]->MicroBiomeMetaData.Get(), 1.f - T},
                            {Biomes[1]->MicroBiomeMetaData.Get(), T},
                            {Biomes[2]->MicroBiomeMetaData.Get(), I % 7 == 0 ? 0.5f : 0.f}};
    }
    Resolver = NewObject<UQD_Biome_SpawnPointResolver>(Bench.World);
    Resolver->AddToRoot();
  }
  // Runs before the destructor of FBenchWorld, whose CollectGarbage can then reclaim the resolver
  // and the biomes.
  ~FBenchBiomes() {
    Resolver->RemoveFromRoot();
    for (UPCGMicroBiomeDataCollection* Biome : Biomes) Biome->RemoveFromRoot();
  }

  // Takes each cell through shares, budget list and point resolution in turn, and returns the
  // number of transforms the resolver delivered for all of them.
  int32 PopulateAll() {
    int32 Transforms = 0;
    for (const FIntPoint& Cell : Cells) {
      // Every cell evaluates the same samples, so the cells differ only in their coordinates and
      // in the spawn areas that lie in them.
      const FQD_BiomeDistributionResult Shares = UQD_BiomeDistributionWorldSubsystem::EvaluateSamples(Samples);
      FQD_SpawnPointRequest Request;
      Request.Cell = Cell;
      Request.ProviderTag = KestruneGameplayTags::TAG_ActorBudgetSource_Biome;
      // Each cell gets a fresh budget, so no entries carry over. Indexing Lists with the provider
      // tag creates the list that the call below fills.
      Request.Budget = std::make_shared<FQD_CellBudget>();
      UQD_Biome_ActorBudgetProvider::ComputeBiomeCellBudgetList(Bench.Type, Shares, Request.Budget->Lists[Request.ProviderTag]);
      // The callback captures a local by reference, which requires the resolver to call it before
      // this method returns.
      Request.OnResolved = [&Transforms](FIntPoint, FGameplayTag, const TArray<FQD_ArchetypeSpawnPoints>& Result) {
        for (const FQD_ArchetypeSpawnPoints& Points : Result) Transforms += Num(Points.SpawnTransforms);
      };
      Resolver->ResolveSpawnPoints(Request);
    }
    return Transforms;
  }

  FBenchWorld& Bench;
  TArray<UPCGMicroBiomeDataCollection*> Biomes;
  UQD_SpatialPointsWorldSubsystem* Points = nullptr;
  UQD_Biome_SpawnPointResolver* Resolver = nullptr;
  TArray<FIntPoint> Cells;
  TArray<FQD_BiomeSample> Samples;
};

// ---- (2) one proximity update -----------------------------------------------------------------
struct FBenchUpdate {
  // Places 500 records near the players and the remainder far away, then runs one update so that
  // the timed ones start from a settled state.
  FBenchUpdate(FBenchWorld& In, int32 NumCreatures) : Bench(In) {
    Provider = UGameplayTagsManager::Get().AddNativeGameplayTag(FName("ActorBudgetSource.BenchPopulation"));
    Manager = NewObject<UQD_ProximitySpawnManager>(Bench.World, UQD_ProximitySpawnManager::StaticClass());
    Manager->AddToRoot();
    Manager->Initialize(Bench.Type);
    FRandomStream Stream(3);
    constexpr int32 Near = 500;
    for (int32 P = 0; P < NumPlayers; ++P) {
      const FVector& At = Bench.Players[P];
      TArray<FVector> Points;
      // Deals the 500 near creatures out in turn: players 0 to 3 get 63 each and players 4 to 7
      // get 62.
      for (int32 I = P; I < Near; I += NumPlayers) {
        // Offsets reach 6300 on each axis, so even a corner is about 8910 from the player: within
        // the spawn distance of 10000 and inside the player's own cell.
        Points.push_back(At + FVector(Stream.FRandRange(-9000.0, 9000.0) * 0.7, Stream.FRandRange(-9000.0, 9000.0) * 0.7, 0));
      }
      const FIntPoint Cell(10 * P, 0);
      AddRecords(Cell, Points);
      for (int32 DX = -1; DX <= 1; ++DX) {
        for (int32 DY = -1; DY <= 1; ++DY) {
          // The neighbouring cells get a budget but no points, so the whole block around a player
          // is already resolved when updates begin.
          if (DX != 0 || DY != 0) AddRecords(FIntPoint(10 * P + DX, DY), {});
        }
      }
    }
    // The far creatures: 100 to a cell, in rows well away from every player.
    const int32 Far = NumCreatures - Near;
    // With 500 creatures Far is 0 and the loop does not run. With 5,000 it fills 45 cells of row
    // 10, whose Y starts at 300000 while the players stand at 15000.
    for (int32 Cell = 0; Cell * 100 < Far; ++Cell) {
      const FIntPoint Coords(Cell % 80, 10 + Cell / 80);
      TArray<FVector> Points;
      for (int32 I = 0; I < std::min(100, Far - Cell * 100); ++I) {
        Points.push_back(FVector((Coords.X + Stream.FRand()) * CellSize, (Coords.Y + Stream.FRand()) * CellSize, 0));
      }
      AddRecords(Coords, Points);
    }
    Update();  // the near creatures get their actors; the measured updates keep them
  }
  ~FBenchUpdate() { Manager->RemoveFromRoot(); }

  void AddRecords(const FIntPoint& Cell, const TArray<FVector>& Points) {
    FQD_CellBudget Budget;
    FQD_ArchetypeHandle Handle;
    Handle.ArchetypeHash = 7;
    // The count is at least 1, so a cell without points still has an entry that wants an actor.
    Budget.Lists[Provider].Entries[Handle] =
        FQD_CellBudgetListEntry(GetMutableDefault<UBenchPopulationArchetype>(), FInstancedStruct(), std::max(1, Num(Points)));
    // The budget goes in before the points, and both use the same handle, so the points refer to
    // an entry the manager has already been given.
    Manager->OnCellBudgetResolved(Cell, Budget);
    if (Points.empty()) return;
    FQD_ArchetypeSpawnPoints Spawn;
    Spawn.ArchetypeHandle = Handle;
    for (const FVector& P : Points) Spawn.SpawnTransforms.push_back(FTransform(P));
    Manager->OnSpawnPointsResolved(Cell, Provider, {Spawn});
  }
  // Keep starts empty on every update, is passed through UpdateStreaming and then tells CullActors
  // which records to spare, so the order of the calls matters.
  void Update() {
    Manager->UpdateCells(Bench.Players);
    TSet<FQD_ActorRecordHandle> Keep;
    Manager->UpdateStreaming(Bench.Players, Keep);
    Manager->CullActors(Keep);
  }

  FBenchWorld& Bench;
  FGameplayTag Provider;
  UQD_ProximitySpawnManager* Manager = nullptr;
};
}  // namespace

static void BM_PopulateCellsAroundEightPlayers(benchmark::State& State) {
  FBenchWorld Bench;
  FBenchBiomes Biomes(Bench);
  int32 Transforms = 0;
  // Transforms is assigned, not added up, so the candidates counter shows one pass over the cells
  // however many iterations run.
  for (auto _ : State) benchmark::DoNotOptimize(Transforms = Biomes.PopulateAll());
  State.counters["cells"] = Num(Biomes.Cells);
  State.counters["samples_per_cell"] = Num(Biomes.Samples);
  State.counters["candidates"] = Transforms;
}
BENCHMARK(BM_PopulateCellsAroundEightPlayers)->Unit(benchmark::kMillisecond);

static void BM_ProximityUpdateWith500NearPlayers(benchmark::State& State) {
  FBenchWorld Bench;
  FBenchUpdate Update(Bench, static_cast<int32>(State.range(0)));
  for (auto _ : State) Update.Update();
  // Creatures counts all records, near and far, while live counts only the active actors;
  // comparing them shows whether the far records stayed without actors.
  State.counters["creatures"] = Update.Manager->GetNumActorRecords();
  State.counters["live"] = Num(Update.Manager->GetActiveActors());
}
BENCHMARK(BM_ProximityUpdateWith500NearPlayers)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

static void BM_BiomeCacheWhileAPlayerWalks(benchmark::State& State) {
  FBenchWorld Bench;
  auto* Cache = UQD_BiomeDistributionWorldSubsystem::Get(Bench.World);
  auto* Metadata = NewObject<UVoxelFloatMetadata>();
  FQD_BiomeDistributionResult Result;
  Result.BiomeDistribution[Metadata] = 1.f;
  // Steps are 100 m, so 1 km makes 10 steps and 90 lookups, and 100 km makes 1,000 steps and 9,000
  // lookups.
  const double Metres = static_cast<double>(State.range(0)) * 1000.0;
  size_t Growth = 0;
  for (auto _ : State) {
    const size_t Before = HeapInUse();
    // A serpentine walk, 3 x 3 cells around the player asked for every 100 m.
    for (double Walked = 0.0; Walked < Metres; Walked += 100.0) {
      const double Row = std::floor(Walked / 10000.0);
      const double Along = std::fmod(Walked, 10000.0);
      // Even rows run forward and odd rows back. At 12,300 m the row is 1 and Along is 2,300, so X
      // is 7,700 * 100 = 770000, in cell column 25.
      const double X = (static_cast<int64>(Row) % 2 == 0 ? Along : 10000.0 - Along) * 100.0;
      // Rows lie 10 km apart, about 33 cells, so the blocks asked for in one row never overlap
      // those of the next.
      const FIntPoint Centre(static_cast<int32>(X / CellSize), static_cast<int32>(Row * 1000000.0 / CellSize));
      for (int32 DX = -1; DX <= 1; ++DX) {
        for (int32 DY = -1; DY <= 1; ++DY) {
          const FIntPoint Cell(Centre.X + DX, Centre.Y + DY);
          // A step is a third of a cell, so successive blocks overlap heavily; storing only on a
          // miss keeps a cell from being stored again while it is cached.
          if (!Cache->FindCachedResult(Cell)) Cache->StoreDistributionResult(Result, Cell, nullptr);
        }
      }
    }
    Growth = HeapInUse() - Before;
  }
  State.counters["cached_cells"] = Cache->GetNumCachedResults();
  State.counters["cap"] = UQD_BiomeDistributionWorldSubsystem::MaxCachedCells;
  State.counters["heap_growth_bytes"] = static_cast<double>(Growth);
}
// One iteration only: the cache lives in the world made outside the loop, so a second walk would
// start with the cells left by the first.
BENCHMARK(BM_BiomeCacheWhileAPlayerWalks)->Arg(1)->Arg(10)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);
