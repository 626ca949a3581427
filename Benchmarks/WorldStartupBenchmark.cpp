// World start-up of a saved world: a server world with a voxel world hosts a save of 10,000
// saved actors and runs its start-up collection (Load Game restores the save into the world and
// moves saving to the staging copy). Reports the time from begin play to "gameplay ready".
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "Core/Logging.h"
#include "Core/Threading.h"
#include "Framework/AssetManager.h"
#include "Framework/GameModeBase.h"
#include "Framework/GameStateBase.h"
#include "Object/DataAssetLoader.h"
#include "Object/Reflection.h"
#include "Object/StrongObjectPtr.h"
#include "Object/UObjectGlobals.h"
#include "KestruneGame/Save/QD_GameSaveLoadObject.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "QD_SaveSessionComponent.h"
#include "QD_SaveSettings.h"
#include "QD_SaveSubsystem.h"
#include "QD_TasksCollection.h"
#include "KestruneGame/Save/QD_AutoSaveComponent.h"
#include "Testing/NetTestFixture.h"
#include "Testing/TemporaryDirectory.h"
#include "KestruneGame/Voxel/QD_VoxelWorldSettings.h"
#include "KestruneGame/Voxel/QD_WorldCreationSubsystem.h"
#include "Voxel/VoxelWorld.h"
#include "World/GameInstance.h"
#include "KestruneGame/World/QD_WorldLifecycleSubsystem.h"
#include "World/World.h"

namespace {
// Runs in two phases that share one temporary saved directory. First a server starts a new world,
// spawns the actors and saves them as "S"; then each iteration builds a fresh server that selects
// "S" and is timed until the world creation subsystem reports that it has finished. MakeServer
// sets up both kinds with the same world name, seed and task collection, and they differ only in
// whether a save object is installed. SaveClasses runs ahead of both phases, as it fills the save
// settings with the classes to save.
constexpr int32 NumSavedActors = 10000;
}  // namespace

// The actor that fills the save. Score is the one property it registers with CPF_SaveGame, and the
// root component gives it a transform to be placed by.
class ABenchStartupActor : public AActor {
  QD_CLASS(ABenchStartupActor, AActor)
  ABenchStartupActor() {
    Root = CreateDefaultSubobject<USceneComponent>("Root");
    SetRootComponent(Root.Get());
  }
  TObjectPtr<USceneComponent> Root;
  int32 Score = 0;
};
QD_IMPLEMENT_CLASS(ABenchStartupActor, Benchmarks) { QD_PROPERTY(R, Score, CPF_SaveGame); }

class ABenchStartupGameState : public AGameStateBase {
  QD_CLASS(ABenchStartupGameState, AGameStateBase)
  ABenchStartupGameState() { SaveSession = CreateDefaultSubobject<UQD_SaveSessionComponent>("SaveSessionComponent"); }
  TObjectPtr<UQD_SaveSessionComponent> SaveSession;
};
QD_IMPLEMENT_CLASS(ABenchStartupGameState, Benchmarks) { QD_PROPERTY(R, SaveSession); }

// Names the game state class above, so a server started with this mode gets both the auto-save
// component and the save session component.
class ABenchStartupGameMode : public AGameModeBase {
  QD_CLASS(ABenchStartupGameMode, AGameModeBase)
  ABenchStartupGameMode() {
    AutoSave = CreateDefaultSubobject<UQD_AutoSaveComponent>("AutoSaveComponent");
    GameStateClass = ABenchStartupGameState::StaticClass();
  }
  TObjectPtr<UQD_AutoSaveComponent> AutoSave;
};
QD_IMPLEMENT_CLASS(ABenchStartupGameMode, Benchmarks) { QD_PROPERTY(R, AutoSave); }

namespace {
constexpr const char* CollectionPath = "/Game/Tasks/TC_BenchStartup.TC_BenchStartup";
constexpr const char* CollectionJson = R"({"Class": "/Script/QDTasks.QD_TasksCollection", "Properties": {"Tasks": [
  {"Class": "/Script/KestruneGame.QD_WorldGenerationStageBegin_Task"},
  {"Class": "/Script/KestruneGame.QD_LoadGame_Task"},
  {"Class": "/Script/KestruneGame.QD_FinalizeIdentityLibrary_Task"},
  {"Class": "/Script/KestruneGame.QD_WorldGenerationStageBeforeFoliage_Task"},
  {"Class": "/Script/KestruneGame.QD_WaitVoxelLandscape_Task"},
  {"Class": "/Script/KestruneGame.QD_FinalizeWorldLoad_Task"},
  {"Class": "/Script/KestruneGame.QD_WorldGenerationStageEnd_Task"}]}})";

// A server world of the world "Bench" with a small voxel world; Selected names the save to host.
std::unique_ptr<FNetTestFixture> MakeServer(const char* Selected) {
  FNetTestOptions Options;
  Options.NumClients = 0;
  Options.GameModeClass = ABenchStartupGameMode::StaticClass();
  Options.bCreateGameInstances = true;
  Options.DeltaSeconds = 0.5f;
  // Selected is captured as a bare pointer and read when the fixture calls this, so its string
  // must outlive MakeServer; the callers pass a literal or null.
  Options.SpawnLevelActors = [Selected](UWorld& World) {
    // Loaded once; each engine's asset manager learns of it again.
    static UQD_TasksCollection* Collection = [] {
      FString Error;
      auto* Loaded = Cast<UQD_TasksCollection>(FDataAssetLoader::LoadAssetFromText(CollectionPath, CollectionJson, &Error));
      // The root reference keeps the collection alive for the servers that follow, since the
      // static pointer alone would not hold off garbage collection.
      if (Loaded) Loaded->AddToRoot();
      return Loaded;
    }();
    if (Collection) {
      const_cast<UQD_VoxelWorldSettings*>(UQD_VoxelWorldSettings::Get())->VoxelTaskCollectionId = Collection->GetPrimaryAssetId();
      UAssetManager::Get().AddDynamicAsset(Collection->GetPrimaryAssetId(), CollectionPath);
    }
    if (UQD_WorldLifecycleSubsystem* Lifecycle = UQD_WorldLifecycleSubsystem::Get(World.GetGameInstance())) {
      // Changed on a copy and written back, so the other fields keep their values. Both phases get
      // the same name, so the second one looks at the world that the first one saved.
      FQD_WorldInfo Info = Lifecycle->GetWorldInfo();
      Info.Name = "Bench";
      Info.Seed = 7;
      Lifecycle->SetWorldInfo(Info);
    }
    if (Selected) {
      auto* Save = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
      Save->Initialize(&World, Selected, nullptr, FString());
      UQD_SaveSubsystem::Get()->SetOutermostSaveObject(Save);
    }
    FActorSpawnParameters Params;
    // Construction is deferred so that the chunk size and extent are set before FinishSpawning
    // completes the actor.
    Params.bDeferConstruction = true;
    AVoxelWorld* Voxel = World.SpawnActor<AVoxelWorld>(Params);
    Voxel->ChunkSize = 8;
    Voxel->WorldExtent = 1600.0;
    Voxel->FinishSpawning(FTransform::Identity);
  };
  return std::make_unique<FNetTestFixture>(Options);
}

bool IsGameplayReady(UWorld* World) {
  const UQD_WorldCreationSubsystem* Creation = UQD_WorldCreationSubsystem::Get(World);
  // A missing subsystem counts as not ready, so polling may begin before there is one.
  return Creation && Creation->GetHasFinishedWorldCreation();
}

void SaveClasses() {
  UQD_SaveSettings* Settings = UQD_SaveSettings::Get();
  Settings->ClassesToSave.clear();
  // USceneComponent is listed beside the actor class because the actor's root is one. The handler
  // cache is rebuilt last, once the set is complete.
  for (UClass* Class : {ABenchStartupActor::StaticClass(), USceneComponent::StaticClass()}) {
    FSaveLoadHandlerInfo Info;
    Info.Class = TSoftClassPtr<UObject>(Class);
    Settings->ClassesToSave.insert(Info);
  }
  Settings->RebuildHandlerCache();
}
}  // namespace

static void HostSavedWorldToGameplayReady(benchmark::State& State) {
  // Any value of QD_BENCH_LOG turns console output on, even 0, as only its presence is tested.
  FLogRouter::SetConsoleOutputEnabled(getenv("QD_BENCH_LOG") != nullptr);
  // Declared before any server, so it is destroyed after them and the files of "S" last through
  // all iterations.
  FScopedTemporarySavedDir SavedDir;
  SaveClasses();
  {
    // The save: a new world's start-up, then its actors saved as "S" of the world.
    std::unique_ptr<FNetTestFixture> Server = MakeServer(nullptr);
    if (!Server->Start() || !Server->TickUntil([&] { return IsGameplayReady(Server->GetServerWorld()); }, 10000)) {
      State.SkipWithError("the new world did not start");
      return;
    }
    UWorld* World = Server->GetServerWorld();
    for (int32 I = 0; I < NumSavedActors; ++I) {
      auto* Actor = World->SpawnActor<ABenchStartupActor>(FVector(I * 10.0, 0.0, 0.0), FRotator::ZeroRotator);
      Actor->Score = I;
    }
    auto* Save = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
    Save->Initialize(World, "S", nullptr, FString());
    Save->Save();
    // The save may still be under way when Save() returns, so the server keeps ticking with a zero
    // time step until the future is ready and no save is pending; only then is DidSaveSucceed
    // asked. Yielding gives other threads a chance to run.
    while (!Save->GetLastSaveFuture().IsReady() || UQD_SaveSubsystem::Get()->GetNumPendingSaves() > 0) {
      Server->Tick(1, 0.f);
      FPlatformProcess::YieldThread();
    }
    if (!Save->DidSaveSucceed()) {
      State.SkipWithError("the world could not be saved");
      return;
    }
  }
  for (auto _ : State) {
    std::unique_ptr<FNetTestFixture> Server = MakeServer("S");
    // Building the fixture is left out of the measure, but Start() is in it. The server is
    // destroyed at the end of the iteration, after End is taken.
    const auto Start = std::chrono::steady_clock::now();
    const bool bReady =
        Server->Start() && Server->TickUntil([&] { return IsGameplayReady(Server->GetServerWorld()); }, 100000);
    const auto End = std::chrono::steady_clock::now();
    State.SetIterationTime(std::chrono::duration<double>(End - Start).count());
    if (!bReady) {
      const UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(Server->GetServerWorld());
      const std::string Reason = Barrier ? *Barrier->GetStartupFailure() : "no server world";
      State.SkipWithError(("the saved world did not reach gameplay ready: " + Reason).c_str());
      break;
    }
  }
  State.counters["saved actors"] = NumSavedActors;
}
BENCHMARK(HostSavedWorldToGameplayReady)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
