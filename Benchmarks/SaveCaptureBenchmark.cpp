// Capture and restore of a world of 10,000 actors with 3 components each: the game-thread cost
// of a world save (records, converters, identities) and of loading it into a fresh world
// (class lookups, spawns, component matching, identities). Reports objects per second. A whole
// save to disk (capture, staging, install) is timed with and without forcing it to the disk.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "Core/Logging.h"
#include "Core/Paths.h"
#include "Core/Threading.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_LevelSaveLoadObject.h"
#include "QD_SaveBatch.h"
#include "QD_SaveSettings.h"
#include "QD_SaveSubsystem.h"
#include "World/Actor.h"
#include "World/ActorComponent.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/Level.h"
#include "World/SceneComponent.h"
#include "World/World.h"

namespace {
constexpr int32 NumActors = 10000;
constexpr int32 ObjectsPerActor = 4;  // the actor and its three components
}  // namespace

class UBenchSaveStats : public UActorComponent {
  QD_CLASS(UBenchSaveStats, UActorComponent)
  int32 Health = 100;
  float Stamina = 0.5f;
  FString Label = "stats";
};

class ABenchSaveActor : public AActor {
  QD_CLASS(ABenchSaveActor, AActor)
  ABenchSaveActor() {
    Root = CreateDefaultSubobject<USceneComponent>("Root");
    SetRootComponent(Root.Get());
    StatsA = CreateDefaultSubobject<UBenchSaveStats>("StatsA");
    StatsB = CreateDefaultSubobject<UBenchSaveStats>("StatsB");
  }
  TObjectPtr<USceneComponent> Root;
  TObjectPtr<UBenchSaveStats> StatsA;
  TObjectPtr<UBenchSaveStats> StatsB;
  int32 Score = 0;
  TArray<int32> Counts = {1, 2, 3};
  FName Kind = "Tree";
};

// Exposes the two halves of a save and a load without the file in between.
class UBenchWorldSave : public UQD_LevelSaveLoadObject {
  QD_CLASS(UBenchWorldSave, UQD_LevelSaveLoadObject)
  void Capture() {
    RootObject = MakeShared<FJsonObject>();
    StructLayouts.Empty();
    PrepareSaveData();
    WriteSaveData();
  }
  void Restore(const TSharedPtr<FJsonObject>& Document, UWorld* World) {
    RootObject = Document;
    RestoredComponents.clear();
    SetWorldContext(World);
    SetLevel(World->PersistentLevel.Get());
    RestoreLoadedData();
  }
};

// A world save that replaces its whole folder, as the running game's save does.
class UBenchSnapshotSave : public UQD_LevelSaveLoadObject {
  QD_CLASS(UBenchSnapshotSave, UQD_LevelSaveLoadObject)
  bool IsSnapshotSave() const override { return true; }
};
QD_IMPLEMENT_CLASS(UBenchSnapshotSave, Benchmarks) {}

QD_IMPLEMENT_CLASS(UBenchSaveStats, Benchmarks) {
  QD_PROPERTY(R, Health, CPF_SaveGame);
  QD_PROPERTY(R, Stamina, CPF_SaveGame);
  QD_PROPERTY(R, Label, CPF_SaveGame);
}
QD_IMPLEMENT_CLASS(ABenchSaveActor, Benchmarks) {
  QD_PROPERTY(R, Score, CPF_SaveGame);
  QD_PROPERTY(R, Counts, CPF_SaveGame);
  QD_PROPERTY(R, Kind, CPF_SaveGame);
}
QD_IMPLEMENT_CLASS(UBenchWorldSave, Benchmarks) {}

namespace {
struct FBenchWorld {
  FBenchWorld() {
    FLogRouter::SetConsoleOutputEnabled(false);
    Engine = NewObject<UEngine>();
    Engine->AddToRoot();
    Engine->Init();
    GameInstance = Engine->CreateGameInstance();
    UQD_SaveSettings* Settings = UQD_SaveSettings::Get();
    for (UClass* Class : {ABenchSaveActor::StaticClass(), UBenchSaveStats::StaticClass(), USceneComponent::StaticClass()}) {
      FSaveLoadHandlerInfo Info;
      Info.Class = TSoftClassPtr<UObject>(Class);
      Settings->ClassesToSave.insert(Info);
    }
    Settings->RebuildHandlerCache();
  }
  ~FBenchWorld() {
    DestroyWorld();
    Engine->PreExit();
    Engine->RemoveFromRoot();
    Engine->MarkAsGarbage();
    CollectGarbage();
  }
  UWorld* MakeWorld(bool bWithActors) {
    World = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, GameInstance, "BenchMap");
    if (bWithActors) {
      for (int32 I = 0; I < NumActors; ++I) {
        const FVector Location(I * 10.0, I * 0.5, 0.0);
        auto* Actor = World->SpawnActor<ABenchSaveActor>(Location, FRotator(0, I % 360, 0));
        Actor->Score = I;
        Actor->StatsA->Health = I % 100;
      }
    }
    return World;
  }
  void DestroyWorld() {
    if (World) World->DestroyWorld();
    World = nullptr;
    Engine->Tick(0.f);
    CollectGarbage();
  }
  UBenchWorldSave* MakeSave() {
    auto* Save = NewObject<UBenchWorldSave>(UQD_SaveSubsystem::Get());
    Save->Initialize(World, "Bench", nullptr, FString());
    return Save;
  }

  UEngine* Engine = nullptr;
  UGameInstance* GameInstance = nullptr;
  UWorld* World = nullptr;
};
}  // namespace

static void CaptureWorld(benchmark::State& State) {
  FBenchWorld Bench;
  Bench.MakeWorld(true);
  UBenchWorldSave* Save = Bench.MakeSave();
  for (auto _ : State) {
    Save->Capture();
    benchmark::DoNotOptimize(Save->GetRootObject()->Num());
  }
  State.SetItemsProcessed(State.iterations() * NumActors * ObjectsPerActor);
  State.counters["objects/s"] =
      benchmark::Counter(static_cast<double>(NumActors * ObjectsPerActor), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(CaptureWorld)->Unit(benchmark::kMillisecond);

static void RestoreWorld(benchmark::State& State) {
  FBenchWorld Bench;
  Bench.MakeWorld(true);
  UBenchWorldSave* Save = Bench.MakeSave();
  Save->Capture();
  const TSharedPtr<FJsonObject> Document = Save->GetRootObject();
  Save->AddToRoot();
  for (auto _ : State) {
    State.PauseTiming();
    Bench.DestroyWorld();
    UWorld* Fresh = Bench.MakeWorld(false);
    State.ResumeTiming();
    Save->Restore(Document, Fresh);
  }
  Save->RemoveFromRoot();
  State.SetItemsProcessed(State.iterations() * NumActors * ObjectsPerActor);
  State.counters["objects/s"] =
      benchmark::Counter(static_cast<double>(NumActors * ObjectsPerActor), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(RestoreWorld)->Unit(benchmark::kMillisecond);

// Argument 1: staged files and folders are flushed before the install and the slot's parent
// after it (the default); 0: no flushes, for the comparison.
static void SaveWorldToDisk(benchmark::State& State) {
  const std::filesystem::path Dir =
      std::filesystem::temp_directory_path() / ("qd_save_benchmark_" + std::to_string(::getpid()));
  FPaths::SetProjectSavedDirOverride(FString(Dir.string()));
  QD_SaveLoad::SetFlushSaveWrites(State.range(0) != 0);
  {
    FBenchWorld Bench;
    Bench.MakeWorld(true);
    auto* Save = NewObject<UBenchSnapshotSave>(UQD_SaveSubsystem::Get());
    Save->Initialize(Bench.World, "Bench", nullptr, FString());
    Save->AddToRoot();
    for (auto _ : State) {
      Save->Save();
      // The write runs on a worker; its result comes back through the game-thread queue.
      while (!Save->GetLastSaveFuture().IsReady()) {
        FGameThreadQueue::Get().Pump();
        FPlatformProcess::YieldThread();
      }
      if (!Save->DidSaveSucceed()) {
        State.SkipWithError(Save->GetOperationError().c_str());
        break;
      }
    }
    Save->RemoveFromRoot();
  }
  QD_SaveLoad::SetFlushSaveWrites(true);
  std::error_code Error;
  std::filesystem::remove_all(Dir, Error);
  State.SetItemsProcessed(State.iterations() * NumActors * ObjectsPerActor);
}
BENCHMARK(SaveWorldToDisk)->ArgName("flush")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
