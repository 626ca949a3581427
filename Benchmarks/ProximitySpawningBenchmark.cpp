// One update of a proximity spawn manager (UpdateCells, UpdateStreaming, CullActors) with 8
// players standing still on resolved cells, each with the same 16 active records near it, among
// 10^4, 10^5 and 10^6 records in all: the far ones sit in cells no player samples. Records are
// reached through the record grid, so the update's cost should follow the records near players.
// Also reports the heap bytes each record costs.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include "Core/Logging.h"
#include "Core/Math/RandomStream.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_ProximitySpawnManager.h"
#include "QD_ProximitySpawningSubsystem.h"
#include "QD_SpawningExtensions.h"
#include "QD_SpawningSettings.h"
#include "Tags/GameplayTagsManager.h"
#include "World/Actor.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/SceneComponent.h"
#include "World/World.h"

class ABenchCreature : public AActor {
  QD_CLASS(ABenchCreature, AActor)
  ABenchCreature() { RootComponent = CreateDefaultSubobject<USceneComponent>("Root"); }
};
class UBenchSpawnHandler : public UQD_ActorSpawnHandler {
  QD_CLASS(UBenchSpawnHandler, UQD_ActorSpawnHandler)
  void HandleSpawnRequest(const FQD_ActorSpawnRequest& Request) override {
    NotifyActorSpawned(Request, GetWorld()->SpawnActorDeferred<ABenchCreature>(ABenchCreature::StaticClass(),
                                                                             FTransform(Request.SpawnLocation)));
  }
};
class UBenchArchetype : public UQD_ActorArchetypeSettings {
  QD_CLASS(UBenchArchetype, UQD_ActorArchetypeSettings)
  UBenchArchetype() { SpawnHandler = UBenchSpawnHandler::StaticClass(); }
};
QD_IMPLEMENT_CLASS(ABenchCreature, ProximitySpawningBenchmark) {}
QD_IMPLEMENT_CLASS(UBenchSpawnHandler, ProximitySpawningBenchmark) {}
QD_IMPLEMENT_CLASS(UBenchArchetype, ProximitySpawningBenchmark) {}

namespace {
constexpr int32 NumPlayers = 8;
constexpr int32 NearPerPlayer = 16;
constexpr int32 RecordsPerFarCell = 1000;
constexpr double CellSize = 30000.0;

size_t HeapInUse() { return mallinfo2().uordblks; }

struct FBenchSpawning {
  explicit FBenchSpawning(int32 NumRecords) {
    FLogRouter::SetConsoleOutputEnabled(false);
    Engine = NewObject<UEngine>();
    Engine->AddToRoot();
    Engine->Init();
    World = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, Engine->CreateGameInstance(), "BenchMap");
    Provider = UGameplayTagsManager::Get().AddNativeGameplayTag(FName("ActorBudgetSource.Bench"));
    Type = NewObject<UQD_ActorTypeSettings>(GetTransientPackage(), UQD_ActorTypeSettings::StaticClass());
    Type->AddToRoot();
    Type->Tag = UGameplayTagsManager::Get().AddNativeGameplayTag(FName("ActorType.Bench"));
    Type->StreamingSettings = NewObject<UQD_ActorStreamingSettings>(Type);
    Type->StreamingSettings->SetSpawnDistance(10000.f);
    GetMutableDefault<UBenchArchetype>()->ActorTypeSettings = Type;
    Manager = NewObject<UQD_ProximitySpawnManager>(World, UQD_ProximitySpawnManager::StaticClass());
    Manager->AddToRoot();
    Manager->Initialize(Type);

    const size_t HeapBefore = HeapInUse();
    FRandomStream Stream(3);
    // Players 10 cells apart, each at a cell centre with its records around it.
    for (int32 P = 0; P < NumPlayers; ++P) {
      const FVector At((10 * P + 0.5) * CellSize, 0.5 * CellSize, 0);
      Players.push_back(At);
      TArray<FVector> Points;
      for (int32 I = 0; I < NearPerPlayer; ++I) {
        Points.push_back(At + FVector(Stream.FRandRange(-5000.0, 5000.0), Stream.FRandRange(-5000.0, 5000.0), 0));
      }
      AddRecords(FIntPoint(10 * P, 0), Points);
      // The rest of the player's 3 x 3 block resolves empty.
      for (int32 DX = -1; DX <= 1; ++DX) {
        for (int32 DY = -1; DY <= 1; ++DY) {
          if (DX != 0 || DY != 0) AddRecords(FIntPoint(10 * P + DX, DY), {});
        }
      }
    }
    // Far records, a thousand to a cell, in rows of cells well away from every player.
    const int32 Far = NumRecords - NumPlayers * NearPerPlayer;
    for (int32 Cell = 0; Cell * RecordsPerFarCell < Far; ++Cell) {
      const FIntPoint Coords(Cell % 100, 10 + Cell / 100);
      TArray<FVector> Points;
      const int32 Count = std::min(RecordsPerFarCell, Far - Cell * RecordsPerFarCell);
      for (int32 I = 0; I < Count; ++I) {
        Points.push_back(FVector((Coords.X + Stream.FRand()) * CellSize, (Coords.Y + Stream.FRand()) * CellSize, 0));
      }
      AddRecords(Coords, Points);
    }
    BytesPerRecord = static_cast<double>(HeapInUse() - HeapBefore) / std::max(1, Manager->GetNumActorRecords());
    // The first update spawns the near records' actors; the measured ones keep them.
    Update();
  }
  ~FBenchSpawning() {
    Manager->RemoveFromRoot();
    World->DestroyWorld();
    Engine->Tick(0.f);
    Engine->PreExit();
    Engine->RemoveFromRoot();
    Engine->MarkAsGarbage();
    Type->RemoveFromRoot();
    CollectGarbage();
  }

  // A resolved cell whose one list wants exactly the given points.
  void AddRecords(const FIntPoint& Cell, const TArray<FVector>& Points) {
    FQD_CellBudget Budget;
    FQD_ArchetypeHandle Handle;
    Handle.ArchetypeHash = 1;
    Budget.Lists[Provider].Entries[Handle] =
        FQD_CellBudgetListEntry(GetMutableDefault<UBenchArchetype>(), FInstancedStruct(), std::max(1, Num(Points)));
    Manager->OnCellBudgetResolved(Cell, Budget);
    if (Points.empty()) return;
    FQD_ArchetypeSpawnPoints Spawn;
    Spawn.ArchetypeHandle = Handle;
    for (const FVector& P : Points) Spawn.SpawnTransforms.push_back(FTransform(P));
    Manager->OnSpawnPointsResolved(Cell, Provider, {Spawn});
  }

  void Update() {
    Manager->UpdateCells(Players);
    TSet<FQD_ActorRecordHandle> Keep;
    Manager->UpdateStreaming(Players, Keep);
    Manager->CullActors(Keep);
  }

  UEngine* Engine = nullptr;
  UWorld* World = nullptr;
  UQD_ActorTypeSettings* Type = nullptr;
  UQD_ProximitySpawnManager* Manager = nullptr;
  FGameplayTag Provider;
  TArray<FVector> Players;
  double BytesPerRecord = 0.0;
};
}  // namespace

static void BM_ProximitySpawningUpdate(benchmark::State& State) {
  FBenchSpawning Bench(static_cast<int32>(State.range(0)));
  for (auto _ : State) Bench.Update();
  State.counters["records"] = Bench.Manager->GetNumActorRecords();
  State.counters["active"] = Num(Bench.Manager->GetActiveActors());
  State.counters["bytes_per_record"] = Bench.BytesPerRecord;
}
BENCHMARK(BM_ProximitySpawningUpdate)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

