// World start-up on a server with a voxel world: the seed, the holds, the task collection run by
// the world creation subsystem, the generation stages, Finalize World Load and the failure road.
#include <thread>

#include <gtest/gtest.h>

#include <functional>

#include "Core/Console.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "Framework/Character.h"
#include "Framework/GameModeBase.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/Player/KestrunePlayerController.h"
#include "KestruneGame/Player/KestrunePlayerState.h"
#include "QD_PlayerSaveComponent.h"
#include "KestruneGame/Save/QD_AutoSaveComponent.h"
#include "World/TimerManager.h"
#include "Framework/AssetManager.h"
#include "Object/DataAssetLoader.h"
#include "Object/Reflection.h"
#include "Object/StrongObjectPtr.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "QD_Task.h"
#include "QD_TasksCollection.h"
#include "QD_WorldSeedSubsystemActor.h"
#include "KestruneGame/Core/KestruneConsoleVariables.h"
#include "KestruneGame/TaskSystem/QD_FinalizeWorldLoad_Task.h"
#include "KestruneGame/TaskSystem/QD_WorldCreationTasks.h"
#include "KestruneGame/TaskSystem/QD_WorldGenerationStage_Task.h"
#include "KestruneGame/TaskSystem/QD_WorldWaitTasks.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/GameThreadWork.h"
#include "Testing/NetTestFixture.h"
#include "Testing/TemporaryDirectory.h"
#include "KestruneGame/Voxel/QD_VoxelWorldSettings.h"
#include "KestruneGame/Voxel/QD_WorldCreationSubsystem.h"
#include "Voxel/VoxelWorld.h"
#include "World/ActorIterator.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "MeshBlendActivatorSubsystem.h"
#include "KestruneGame/World/QD_WorldLifecycleSubsystem.h"
#include "Core/FileManager.h"
#include "Core/Paths.h"
#include "Core/Threading.h"
#include "Framework/GameStateBase.h"
#include "KestruneGame/Save/QD_GameSaveLoadObject.h"
#include "Object/DataAssetLoader.h"
#include "QD_Location.h"
#include "QD_LocationPrimaryDataAsset.h"
#include "QD_LocationsWorldSubsystem.h"
#include "QD_SaveSessionComponent.h"
#include "QD_SaveSettings.h"
#include "QD_SaveSubsystem.h"
#include "QD_TimeOfDaySubsystemActor.h"
#include "KestruneGame/Save/QD_LocationSubsystem_SaveLoadHandler.h"
#include "KestruneGame/Save/QD_LocationsSaveSubsystem.h"
#include "World/LevelStreaming.h"

// Game state that carries the save session component. It is paired with AWorldStartTestGameMode,
// which holds the autosave component. A world started without this pair fails Load Game with "Save
// session or autosave component is missing.", and one of the failure cases relies on that.
class AWorldStartTestGameState : public AGameStateBase {
  QD_CLASS(AWorldStartTestGameState, AGameStateBase)
  AWorldStartTestGameState() { SaveSession = CreateDefaultSubobject<UQD_SaveSessionComponent>("SaveSessionComponent"); }
  TObjectPtr<UQD_SaveSessionComponent> SaveSession;
};
QD_IMPLEMENT_CLASS(AWorldStartTestGameState, KestruneGameTests) {
  QD_PROPERTY(R, SaveSession);
}

// Game mode for the tests that save, restore or autosave. Its constructor also sets
// GameStateClass, so a test that names this mode gets both save components together and can't end
// up with only one of them.
class AWorldStartTestGameMode : public AGameModeBase {
  QD_CLASS(AWorldStartTestGameMode, AGameModeBase)
  AWorldStartTestGameMode() {
    AutoSave = CreateDefaultSubobject<UQD_AutoSaveComponent>("AutoSaveComponent");
    GameStateClass = AWorldStartTestGameState::StaticClass();
  }
  TObjectPtr<UQD_AutoSaveComponent> AutoSave;
};
QD_IMPLEMENT_CLASS(AWorldStartTestGameMode, KestruneGameTests) { QD_PROPERTY(R, AutoSave); }

// The game's own player classes, whose player states keep each player's save data.
class AWorldStartTestPlayersGameMode : public AWorldStartTestGameMode {
  QD_CLASS(AWorldStartTestPlayersGameMode, AWorldStartTestGameMode)
  AWorldStartTestPlayersGameMode() {
    // Both classes are needed together: the player test reads the save component through
    // GetPlayerState<AKestrunePlayerState>(), which the plain game mode's player state wouldn't
    // satisfy.
    PlayerControllerClass = AKestrunePlayerController::StaticClass();
    PlayerStateClass = AKestrunePlayerState::StaticClass();
  }
};
QD_IMPLEMENT_CLASS(AWorldStartTestPlayersGameMode, KestruneGameTests) {}

// Holds the server's start-up until a player stands in the world, so that the player is
// already connected when the tasks after it run.
class UWorldStartTestAwaitPlayer_Task : public UQD_Task {
  QD_CLASS(UWorldStartTestAwaitPlayer_Task, UQD_Task)
  void OnStartTask() override {
    // The collection runs on clients too. A client has nothing to wait for here, so it finishes at
    // once and only the server is held.
    if (!HasAuthority()) {
      Finish();
      return;
    }
    Check();
  }
  // Looks for a player with a pawn and, if there is none, runs itself again on the next tick. It
  // has no limit of its own: without a player the start-up stays here until the frame limit of the
  // test's TickUntil runs out.
  void Check() {
    const AGameStateBase* GameState = GetWorld()->GetGameState();
    // With no game state yet, the conditional gives an empty array, so the loop is skipped and the
    // check is repeated next tick. The conditional yields a temporary, so the loop walks a copy of
    // PlayerArray that lives until the loop ends.
    for (const TObjectPtr<APlayerState>& Player : GameState ? GameState->PlayerArray : TArray<TObjectPtr<APlayerState>>()) {
      const APlayerController* Controller = IsValid(Player.Get()) ? Player->GetPlayerController() : nullptr;
      // A controller alone is not enough. The player counts only once it has a pawn, because the
      // test wants a character in the world before Load Game takes its turn.
      if (Controller && Controller->GetPawn()) {
        Finish();
        return;
      }
    }
    GetWorld()->GetTimerManager().SetTimerForNextTick(FTimerDelegate::CreateUObject(this, &UWorldStartTestAwaitPlayer_Task::Check));
  }
};
QD_IMPLEMENT_CLASS(UWorldStartTestAwaitPlayer_Task, KestruneGameTests) {}

// Takes the clock away before Load Game looks for it (once its data asset has loaded and the
// clock exists).
class UWorldStartTestStopClock_Task : public UQD_Task {
  QD_CLASS(UWorldStartTestStopClock_Task, UQD_Task)
  void OnStartTask() override { Check(); }
  void Check() {
    // The clock may not exist yet when this task starts. Finishing without having seen it would
    // let it appear later, while Load Game is looking for it, so the task polls each tick until
    // there is a clock to destroy.
    AQD_TimeOfDaySubsystemActor* Clock = AQD_TimeOfDaySubsystemActor::Get(GetWorld());
    if (!Clock) {
      GetWorld()->GetTimerManager().SetTimerForNextTick(FTimerDelegate::CreateUObject(this, &UWorldStartTestStopClock_Task::Check));
      return;
    }
    // Destroyed before Finish, so the clock is already on its way out when the collection moves on
    // to the next task.
    Clock->Destroy();
    Finish();
  }
};
QD_IMPLEMENT_CLASS(UWorldStartTestStopClock_Task, KestruneGameTests) {}

// Places the content folder's split-level watchtower at the origin and asks for its content.
class UWorldStartTestPlaceCave_Task : public UQD_Task {
  QD_CLASS(UWorldStartTestPlaceCave_Task, UQD_Task)
  void OnStartTask() override {
    auto* Tower = Cast<UQD_LocationPrimaryDataAsset>(FDataAssetLoader::LoadAsset("/Game/Locations/LA_Watchtower.LA_Watchtower"));
    if (UQD_LocationsWorldSubsystem* Locations = UQD_LocationsWorldSubsystem::Get(GetWorld())) {
      // Load only asks for the content, and the task finishes without waiting for it. The waiting
      // is left to the WaitForLocations task placed after this one, which is what its test
      // observes.
      if (UQD_Location* Cave = Locations->CreateLocation(Tower, FTransform::Identity)) Cave->Load();
    }
    Finish();
  }
};
QD_IMPLEMENT_CLASS(UWorldStartTestPlaceCave_Task, KestruneGameTests) {}

// Places the content folder's legacy camp at the origin.
class UWorldStartTestPlaceCamp_Task : public UQD_Task {
  QD_CLASS(UWorldStartTestPlaceCamp_Task, UQD_Task)
  void OnStartTask() override {
    auto* Camp = Cast<UQD_LocationPrimaryDataAsset>(FDataAssetLoader::LoadAsset("/Game/Locations/LA_OldCamp.LA_OldCamp"));
    if (UQD_LocationsWorldSubsystem* Locations = UQD_LocationsWorldSubsystem::Get(GetWorld())) {
      // Unlike the watchtower, the camp is not told to load. Its test depends on the pin made by
      // the waiting task that follows to bring the level in.
      Locations->CreateLocation(Camp, FTransform::Identity);
    }
    Finish();
  }
};
QD_IMPLEMENT_CLASS(UWorldStartTestPlaceCamp_Task, KestruneGameTests) {}

// Waits for the locations with the legacy ones pinned.
class UWorldStartTestWaitPinned_Task : public UQD_WaitForLocations_Task {
  // RegisterCollection writes only a class name for each task and no properties, so an option that
  // differs from the default needs a subclass whose constructor sets it.
  QD_CLASS(UWorldStartTestWaitPinned_Task, UQD_WaitForLocations_Task)
  UWorldStartTestWaitPinned_Task() { PinLegacyLocations = true; }
};
QD_IMPLEMENT_CLASS(UWorldStartTestWaitPinned_Task, KestruneGameTests) {}

// Places a split-level location whose generation level does not exist.
class UWorldStartTestPlaceBrokenTower_Task : public UQD_Task {
  QD_CLASS(UWorldStartTestPlaceBrokenTower_Task, UQD_Task)
  void OnStartTask() override {
    // The asset exists only in memory, in the transient package. It is looked up by name first, so
    // an object left by an earlier run is used again and a second one with the same name is not
    // created.
    auto* Broken = FindObject<UQD_LocationPrimaryDataAsset>(GetTransientPackage(), "LA_BrokenTower");
    if (!Broken) {
      Broken = NewObject<UQD_LocationPrimaryDataAsset>(GetTransientPackage(), UQD_LocationPrimaryDataAsset::StaticClass(),
                                                       FName("LA_BrokenTower"));
      // The path names a level that isn't in the content, so the load request is made as for a
      // real location and then fails. That gives the waiting task a failed level, which is
      // different from a location that has no generation level at all.
      Broken->GenLevel = FSoftObjectPath("/Game/Maps/Locations/Missing.Missing");
    }
    if (UQD_LocationsWorldSubsystem* Locations = UQD_LocationsWorldSubsystem::Get(GetWorld())) {
      Locations->CreateLocation(Broken, FTransform::Identity);
    }
    Finish();
  }
};
QD_IMPLEMENT_CLASS(UWorldStartTestPlaceBrokenTower_Task, KestruneGameTests) {}

// Stands in for Load Game, which restores the save and configures the autosave: marks
// persistent state restored.
class UWorldStartTestRestore_Task : public UQD_Task {
  QD_CLASS(UWorldStartTestRestore_Task, UQD_Task)
  void OnStartTask() override {
    // Only the server marks its state here. Finalize World Load checks for this mark, so a
    // collection with Finalize ahead of this task fails its start-up.
    if (HasAuthority()) UQD_RestoreBarrierSubsystem::Get(GetWorld())->MarkPersistentStateRestored();
    // The lookup gives null on clients and in worlds started with another game mode, and the
    // autosave is then left alone. The first argument is the interval of 150 seconds.
    if (auto* Mode = GetWorld()->GetAuthGameMode<AWorldStartTestGameMode>()) Mode->AutoSave->SetPendingAutoSave(150.f, "AutoSave", 3);
    ++NumStarted;
    Finish();
  }
  // Counts starts on all machines and in all worlds of the process, and no test sets it back to
  // zero. To show that nothing ran, compare it with a value read beforehand.
  static inline int32 NumStarted = 0;
};
QD_IMPLEMENT_CLASS(UWorldStartTestRestore_Task, KestruneGameTests) {}

// Stands in for another world of the process whose Begin stage holds voxel states, as a local
// client's start-up behind the host's does: the hold is one for the process.
class UWorldStartTestOtherWorldHolds_Task : public UQD_Task {
  QD_CLASS(UWorldStartTestOtherWorldHolds_Task, UQD_Task)
  void OnStartTask() override {
    UQD_WorldGenerationStage_Task::SetVoxelHoldNewStates(true);
    // The other world reaches its Before Foliage stage a little later.
    GetWorld()->GetTimerManager().SetTimer(Release, this, &UWorldStartTestOtherWorldHolds_Task::ReleaseHold, 0.25f);
    // Finishes while the hold is still set, so that Finalize begins under a hold its own world did
    // not make. The timer is 0.25 s and a frame is 0.5 s, so the hold is gone again after about
    // one frame.
    Finish();
  }
  // Clears the same process-wide hold that OnStartTask set. If it stayed set, voxel states would
  // remain held for the worlds of later tests as well.
  void ReleaseHold() { UQD_WorldGenerationStage_Task::SetVoxelHoldNewStates(false); }
  FTimerHandle Release;
};
QD_IMPLEMENT_CLASS(UWorldStartTestOtherWorldHolds_Task, KestruneGameTests) {}

// A voxel world whose state never completes.
class AWorldStartTestBusyVoxelWorld : public AVoxelWorld {
  // Reports work in progress for ever, which drives Finalize into its timeout. AwaitVoxelChunk has
  // to leave this class out, because no chunk of it will ever arrive.
  QD_CLASS(AWorldStartTestBusyVoxelWorld, AVoxelWorld)
  bool IsProcessingNewState() const override { return true; }
};
QD_IMPLEMENT_CLASS(AWorldStartTestBusyVoxelWorld, KestruneGameTests) {}

namespace {

constexpr const char* Restore = "/Script/KestruneGameTests.WorldStartTestRestore_Task";
constexpr const char* Begin = "/Script/KestruneGame.QD_WorldGenerationStageBegin_Task";
constexpr const char* BeforeFoliage = "/Script/KestruneGame.QD_WorldGenerationStageBeforeFoliage_Task";
constexpr const char* End = "/Script/KestruneGame.QD_WorldGenerationStageEnd_Task";
constexpr const char* Generate = "/Script/KestruneGame.QD_GenerateVoxelWorld_Task";
constexpr const char* Wait = "/Script/KestruneGame.QD_WaitVoxelLandscape_Task";
constexpr const char* Finalize = "/Script/KestruneGame.QD_FinalizeWorldLoad_Task";
constexpr const char* LoadGame = "/Script/KestruneGame.QD_LoadGame_Task";
constexpr const char* FinalizeIdentities = "/Script/KestruneGame.QD_FinalizeIdentityLibrary_Task";
constexpr const char* StopClock = "/Script/KestruneGameTests.WorldStartTestStopClock_Task";
constexpr const char* OtherWorldHolds = "/Script/KestruneGameTests.WorldStartTestOtherWorldHolds_Task";
constexpr const char* PlaceCave = "/Script/KestruneGameTests.WorldStartTestPlaceCave_Task";
constexpr const char* PlaceBrokenTower = "/Script/KestruneGameTests.WorldStartTestPlaceBrokenTower_Task";
constexpr const char* PlaceCamp = "/Script/KestruneGameTests.WorldStartTestPlaceCamp_Task";
constexpr const char* WaitPinned = "/Script/KestruneGameTests.WorldStartTestWaitPinned_Task";
constexpr const char* WaitForLocations = "/Script/KestruneGame.QD_WaitForLocations_Task";
constexpr const char* AwaitPlayer = "/Script/KestruneGameTests.WorldStartTestAwaitPlayer_Task";

// Describes one world to start. The tests fill it with designated initializers, which C++ accepts
// only in declaration order, so moving a field breaks the calls that name it. Fields left out keep
// the defaults given here.
struct FWorldSetup {
  TArray<const char*> Tasks;
  // Zero leaves the choice to the server, which picks a seed from 1 to 32767. A seed given here,
  // such as -77, is used as it is.
  int32 WorldInfoSeed = 0;
  bool bVoxelWorld = true;
  bool bBusyVoxelWorld = false;
  // Points the settings at an id that is not registered, so loading the collection fails. Tasks is
  // not read in this case.
  bool bCollectionMissing = false;
  // Loads the collection from the content folder and ignores Tasks. RegisterCollection tests this
  // flag before bCollectionMissing, so it wins if both are set.
  bool bShippedCollection = false;
  int32 NumClients = 0;
  UClass* GameModeClass = nullptr;
  // The current world's name on every machine.
  const char* WorldName = nullptr;
  // The world save the server's menu selected (a slot of WorldName).
  const char* SelectedSave = nullptr;
  // The server's game instance has a local player, who sees failures in a dialog.
  bool bServerLocalPlayer = false;
};

class WorldCreationTest : public ::testing::Test {
 protected:
  // The settings object is shared by the whole process and StartWorld overwrites its collection
  // id, so the id is remembered here and put back in TearDown.
  void SetUp() override { SavedCollectionId = UQD_VoxelWorldSettings::Get()->VoxelTaskCollectionId; }
  void TearDown() override {
    // The worlds go first, so that no running start-up sees the settings and console variables
    // change under it. The collection of garbage at the end can then take the objects those worlds
    // held.
    Net.reset();
    const_cast<UQD_VoxelWorldSettings*>(UQD_VoxelWorldSettings::Get())->VoxelTaskCollectionId = SavedCollectionId;
    // The hold and the probe switch belong to the process. A test that ends in the middle of a
    // start-up would otherwise pass its hold on to the next test, whose voxel world would then
    // make no new states.
    IConsoleManager::Get().FindConsoleVariable("voxel.HoldNewStates")->Set(false);
    KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_Enabled->Set(0);
    // The handler installed by StartWorld captures this fixture, so it must be gone before the
    // fixture is destroyed.
    QD_WorldStartup::SetReturnToMainMenu(nullptr);
    CollectGarbage();
  }

  // Starts a dedicated server (and clients) whose levels hold a small voxel world, with the
  // collection of the given tasks as the world's voxel task collection.
  void StartWorld(const FWorldSetup& Setup) {
    // Counts the returns and does not travel anywhere. The tests use the count to show that a
    // failure returns to the menu once and a good start doesn't return at all.
    QD_WorldStartup::SetReturnToMainMenu([this](UGameInstance*) { ++NumReturnsToMenu; });
    FNetTestOptions Options;
    Options.NumClients = Setup.NumClients;
    Options.GameModeClass = Setup.GameModeClass;
    // Half a second per frame lets long timeouts and the autosave interval pass quickly: 300
    // seconds of world time take 600 frames. Several tests work out their frame counts from this
    // value.
    Options.DeltaSeconds = 0.5f;
    Options.bCreateGameInstances = true;
    // Runs for the server's world and for the world of each client. Setup is captured by value
    // because the options keep this function after StartWorld has returned, when the caller's
    // temporary no longer exists.
    Options.SpawnLevelActors = [this, Setup](UWorld& World) {
      // Registered on the server's pass only. The settings are shared by all worlds of the
      // process, so a second registration for a client would move the id to a new collection while
      // the server is using the first.
      if (World.GetNetMode() != NM_Client) RegisterCollection(Setup);
      if (UQD_WorldLifecycleSubsystem* Lifecycle = UQD_WorldLifecycleSubsystem::Get(World.GetGameInstance())) {
        // Reads the whole record, changes the seed and perhaps the name, and writes it back, so
        // that the other fields keep their values.
        FQD_WorldInfo Info = Lifecycle->GetWorldInfo();
        Info.Seed = Setup.WorldInfoSeed;
        if (Setup.WorldName) Info.Name = Setup.WorldName;
        Lifecycle->SetWorldInfo(Info);
      }
      // Does what the menu does before travelling: makes a save object for the slot and sets it as
      // the outermost one, which is where Load Game finds the player's choice. Nothing is read
      // from disk by this block, so a slot that doesn't exist can be selected too.
      if (Setup.SelectedSave && World.GetNetMode() != NM_Client) {
        UQD_SaveSubsystem* Saves = UQD_SaveSubsystem::Get();
        auto* Selected = NewObject<UQD_GameSaveLoadObject>(Saves);
        Selected->Initialize(&World, Setup.SelectedSave, nullptr, FString());
        Saves->SetOutermostSaveObject(Selected);
      }
      if (Setup.bServerLocalPlayer && World.GetNetMode() != NM_Client) {
        FString Error;
        EXPECT_NE(World.GetGameInstance()->CreateLocalPlayer(0, Error), nullptr) << *Error;
      }
      // Comes after the world info, the save and the local player, so a world without voxels still
      // has them. That way its test shows that the missing voxel world alone is what stops the
      // start-up.
      if (!Setup.bVoxelWorld) return;
      FActorSpawnParameters Params;
      // Construction is put off until FinishSpawning so that the chunk size and the extent below
      // are in place first. A small world keeps the time to compute a state short.
      Params.bDeferConstruction = true;
      AVoxelWorld* Voxel = Setup.bBusyVoxelWorld ? World.SpawnActor<AWorldStartTestBusyVoxelWorld>(Params)
                                                 : World.SpawnActor<AVoxelWorld>(Params);
      Voxel->ChunkSize = 8;
      Voxel->WorldExtent = 1600.0;
      Voxel->FinishSpawning(FTransform::Identity);
    };
    // The right side is built before an old fixture in Net would be destroyed. Tests that start a
    // second world therefore reset Net themselves, so that two sets of worlds never exist at once.
    Net = std::make_unique<FNetTestFixture>(Options);
    ASSERT_TRUE(Net->Start());
  }

  void RegisterCollection(const FWorldSetup& Setup) {
    // Get returns a const object and the tests need to change it, hence the cast. The change
    // affects all worlds until TearDown.
    auto* Settings = const_cast<UQD_VoxelWorldSettings*>(UQD_VoxelWorldSettings::Get());
    // A fresh name per world: the previous world's collection may still wait for collection.
    static int32 NumCollections = 0;
    const FString Name = FString::Printf("TC_WorldStartTest%d", ++NumCollections);
    Settings->VoxelTaskCollectionId = FPrimaryAssetId("TasksCollection", FName(Name));
    if (Setup.bShippedCollection) {
      // Here the id comes from the asset itself and replaces the generated one. The asset is also
      // registered with the asset manager, so that the subsystem can find it by id just as it
      // finds the generated collections.
      Collection.Reset(Cast<UQD_TasksCollection>(FDataAssetLoader::LoadAsset("/Game/Tasks/TC_VoxelWorld.TC_VoxelWorld")));
      ASSERT_NE(Collection.Get(), nullptr);
      Settings->VoxelTaskCollectionId = Collection->GetPrimaryAssetId();
      UAssetManager::Get().AddDynamicAsset(Collection->GetPrimaryAssetId(), "/Game/Tasks/TC_VoxelWorld.TC_VoxelWorld");
      return;
    }
    if (Setup.bCollectionMissing) {
      // No asset is added under this id. The resulting log line names it as
      // 'TasksCollection:TC_NotThere', and the test compares the whole text.
      Settings->VoxelTaskCollectionId = FPrimaryAssetId("TasksCollection", "TC_NotThere");
      return;
    }
    // Builds the collection as text, in the same form as a data asset file. For the tasks Begin
    // and End the array becomes two objects, {"Class": "...Begin_Task"},{"Class": "...End_Task"},
    // in the order of the list. An empty list gives an empty array.
    FString Json = R"({"Class": "/Script/QDTasks.QD_TasksCollection", "Properties": {"Tasks": [)";
    for (size_t Index = 0; Index < Setup.Tasks.size(); ++Index) {
      // The comma goes in front of each entry except the first, so none is left at the end of the
      // list, where JSON does not allow one.
      Json += FString::Printf("%s{\"Class\": \"%s\"}", Index ? "," : "", Setup.Tasks[Index]);
    }
    Json += "]}}";
    const FString Path = "/Game/Tasks/" + Name + "." + Name;
    FString Error;
    // The strong pointer keeps the collection alive across garbage collections while its world
    // runs. A test with several worlds resets it between them, after Net, so the old collection
    // can be freed.
    Collection.Reset(Cast<UQD_TasksCollection>(FDataAssetLoader::LoadAssetFromText(Path, Json, &Error)));
    ASSERT_NE(Collection.Get(), nullptr) << *Error;
    UAssetManager::Get().AddDynamicAsset(Collection->GetPrimaryAssetId(), Path);
  }

  UWorld* Server() const { return Net->GetServerWorld(); }
  UQD_WorldCreationSubsystem* Creation(UWorld* World) const { return UQD_WorldCreationSubsystem::Get(World); }
  UQD_RestoreBarrierSubsystem* Barrier() const { return UQD_RestoreBarrierSubsystem::Get(Server()); }
  // Ticks until the server's world creation finished or failed.
  bool TickUntilSettled(int32 MaxFrames = 100000) {
    // Returns true for a failed start as well as a finished one, so a caller has to look at
    // GetStartupFailure to tell them apart. False means that neither came within MaxFrames.
    return Net->TickUntil(
        [&] {
          // Called from the condition so that it runs between frames. Without it a fast loop could
          // use up the finalize task's world time while the worker threads are still computing
          // chunks.
          AwaitVoxelChunk();
          return Creation(Server())->GetHasFinishedWorldCreation() || !Barrier()->GetStartupFailure().IsEmpty();
        },
        MaxFrames);
  }
  // A frame of these tests is half a second of game time, so the finalize task's timeout is a
  // few hundred frames: while a voxel world computes a new state, the next frame waits for one
  // of its chunks, so the game time a state takes does not depend on the machine's speed.
  void AwaitVoxelChunk() const {
    for (TActorIterator<AVoxelWorld> It(Server()); It; ++It) {
      // The busy world is left out because it claims to be working without having any work queued.
      // Its test needs the frames to run on freely until the timeout is reached.
      if (!It->IsA(AWorldStartTestBusyVoxelWorld::StaticClass()) && It->IsProcessingNewState()) {
        // Waits for one piece of work and returns, even if several voxel worlds are busy. Progress
        // is therefore tied to frames: about one chunk for each frame ticked.
        AwaitGameThreadWork();
        return;
      }
    }
  }
  // Finds the first log line whose whole text equals the message. Positions in the log serve as
  // the order of events, so tests compare two results to show that one thing happened before
  // another.
  int32 IndexOf(const std::string_view Message) const {
    const TArray<FLogLine> Lines = Log.GetLines();
    for (size_t Index = 0; Index < Lines.size(); ++Index) {
      if (Lines[Index].Message == Message) return static_cast<int32>(Index);
    }
    return INDEX_NONE;
  }

  // As IndexOf, for lines that end in something a test can't know beforehand, such as a duration,
  // a checksum or a slot's details.
  int32 IndexOfPrefix(const std::string_view Prefix) const {
    const TArray<FLogLine> Lines = Log.GetLines();
    for (size_t Index = 0; Index < Lines.size(); ++Index) {
      if (std::string_view(Lines[Index].Message).starts_with(Prefix)) return static_cast<int32>(Index);
    }
    return INDEX_NONE;
  }

  // Members are destroyed in reverse order, so being first keeps the temporary save folder in
  // place until the log, the worlds and the collection are gone.
  FScopedTemporarySavedDir SavedDir;
  FLogCapture Log;
  std::unique_ptr<FNetTestFixture> Net;
  TStrongObjectPtr<UQD_TasksCollection> Collection;
  int32 NumReturnsToMenu = 0;
  FPrimaryAssetId SavedCollectionId;
};

TEST_F(WorldCreationTest, TheServerBuildsTheWorldThroughItsStagesAndFinishesTheBarrier) {
  // Finalize stands before End, so gameplay is declared ready while the last stage is still to
  // come. There is no identity step in this list, which is why the test finalizes the identity
  // library by hand further down.
  StartWorld({.Tasks = {Restore, Begin, Generate, Wait, BeforeFoliage, Wait, Finalize, End},
              .GameModeClass = AWorldStartTestGameMode::StaticClass()});
  ASSERT_TRUE(TickUntilSettled());
  // TickUntilSettled is also satisfied by a failure, so this check is what tells the two apart,
  // and it prints the reason if there is one.
  EXPECT_EQ(Barrier()->GetStartupFailure(), "");
  EXPECT_TRUE(Creation(Server())->GetHasFinishedWorldCreation());
  EXPECT_TRUE(Barrier()->IsWorldReady());
  EXPECT_FALSE(Creation(Server())->IsGenerationHeld());
  EXPECT_TRUE(UMeshBlendActivatorSubsystem::GetInstance(Server())->GetFullRefreshRequestCount() > 0);
  EXPECT_EQ(NumReturnsToMenu, 0);

  const int32 Seed = AQD_WorldSeedSubsystemActor::Get(Server())->GetWorldSeedValue();
  // No seed was set in the world info, so the server chose one. Its value can't be predicted, only
  // its range, and the checks below use the value read here.
  EXPECT_GE(Seed, 1);
  EXPECT_LE(Seed, 32767);
  EXPECT_TRUE(Log.Contains(*FString::Printf("World seed set to %d", Seed)));
  for (TActorIterator<AVoxelWorld> It(Server()); It; ++It) {
    EXPECT_EQ(It->GetRuntimeSeed(), Seed) << "the voxel world was rebuilt with the chosen seed";
    EXPECT_TRUE(It->IsCollisionReady());
  }

  // The positions of five log lines, listed in the order in which they have to appear. The hold
  // must be cleared after Before Foliage is announced and before the geometry is reported ready.
  const int32 Steps[] = {IndexOf("World generation stage: Begin"), IndexOf("World generation stage: BeforeFoliage"),
                         IndexOf("World generation stage: voxel.HoldNewStates cleared"),
                         IndexOf("World startup: generated geometry ready."), IndexOf("World startup: gameplay ready.")};
  for (size_t Index = 0; Index < std::size(Steps); ++Index) {
    // Presence is asserted before the order is compared. Otherwise the INDEX_NONE of a missing
    // line would enter the comparison and the failure would look like a wrong order.
    ASSERT_NE(Steps[Index], INDEX_NONE) << Index;
    if (Index) {
      EXPECT_LT(Steps[Index - 1], Steps[Index]) << Index;
    }
  }
  EXPECT_EQ(UQD_WorldCreationSubsystem::GetProceduralWorldDebugLines(Server()),
            (TArray<FString>{"---- Procedural World Debug Info ----", "Has Finished World Creation: True",
                             FString::Printf("Seed: %d", Seed)}));

  // The autosave starts on the next tick and saves once the identities are known.
  UQD_AutoSaveComponent* AutoSave = Server()->GetAuthGameMode<AWorldStartTestGameMode>()->AutoSave.Get();
  ASSERT_TRUE(UQD_GurrowIdentitySubsystem::Get(Server())->FinalizeIdentityLibrary());
  ASSERT_TRUE(Net->TickUntil([&] { return AutoSave->IsAutoSaveActive(); }, 100));
  EXPECT_GT(IndexOfPrefix("RequestAutoSave: Requested slot 'AutoSave_0'"), Steps[std::size(Steps) - 1]);

  // A later seed notification starts nothing.
  const int32 Runs = UWorldStartTestRestore_Task::NumStarted;
  // Repeats the notification that starts the task collection, for a world that has already run it.
  // The count of Restore starts must not move.
  Creation(Server())->OnWorldSeedReady(Seed, false);
  EXPECT_EQ(UWorldStartTestRestore_Task::NumStarted, Runs);
}

TEST_F(WorldCreationTest, AnotherWorldsVoxelHoldDoesNotFailThisWorldsFinalize) {
  // OtherWorldHolds comes after Before Foliage, when this world has already released its own hold.
  // Finalize then meets a set console variable and must wait for it to clear, not take it as its
  // own unreleased hold and fail.
  StartWorld({.Tasks = {Restore, Begin, BeforeFoliage, OtherWorldHolds, Finalize},
              .GameModeClass = AWorldStartTestGameMode::StaticClass()});
  ASSERT_TRUE(TickUntilSettled());
  EXPECT_EQ(Barrier()->GetStartupFailure(), "");
  EXPECT_TRUE(Creation(Server())->GetHasFinishedWorldCreation());
  EXPECT_TRUE(Barrier()->IsWorldReady());
}

TEST_F(WorldCreationTest, AWorldInfoSeedIsUsedUnchangedAndAClientStartsOnlyWithTheReplicatedSeed) {
  StartWorld({.Tasks = {Restore}, .WorldInfoSeed = -77, .NumClients = 1});
  UWorld* Client = Net->GetClientWorld(0);
  // The client's seed actor can exist before its value has arrived. The value -1 stands for that
  // state, so the wait needs both the actor and another value.
  ASSERT_TRUE(Net->TickUntil([&] { return AQD_WorldSeedSubsystemActor::Get(Client) &&
                                          AQD_WorldSeedSubsystemActor::Get(Client)->GetWorldSeedValue() != -1; }));
  EXPECT_EQ(AQD_WorldSeedSubsystemActor::Get(Server())->GetWorldSeedValue(), -77);
  EXPECT_EQ(AQD_WorldSeedSubsystemActor::Get(Client)->GetWorldSeedValue(), -77);
  EXPECT_TRUE(Net->TickUntil([&] { return UWorldStartTestRestore_Task::NumStarted >= 2; }))
      << "the collection ran on the client as well";
  // Server and client write to the same log capture. A client that chose a seed for itself would
  // add a second line, so a count of exactly one proves that only the server did.
  EXPECT_EQ(Log.Count("World seed set to -77"), 1) << "the client chooses no seed";
}

TEST_F(WorldCreationTest, AWorldWithoutVoxelWorldRunsNothing) {
  StartWorld({.Tasks = {Restore}, .bVoxelWorld = false});
  // The counter keeps its value from earlier tests, so the test remembers it after the start and
  // compares after ten frames, which is five seconds of world time.
  const int32 Runs = UWorldStartTestRestore_Task::NumStarted;
  Net->Tick(10);
  EXPECT_EQ(UWorldStartTestRestore_Task::NumStarted, Runs);
  EXPECT_FALSE(Creation(Server())->GetHasFinishedWorldCreation());
  EXPECT_FALSE(Creation(Server())->IsGenerationHeld());
  EXPECT_TRUE(Barrier()->IsWorldReady()) << "no start-up was begun";
}

// One way for a start-up to fail, with the full text the barrier must then hold. The text is
// compared exactly, so a changed message has to be changed here too.
struct FFailureCase {
  const char* Name;
  FWorldSetup Setup;
  const char* Reason;
};

TEST_F(WorldCreationTest, FailuresLeaveTheBarrierFailedAndReturnToTheMenu) {
  // Restore takes the place of Load Game in these lists. One check in Finalize covers two
  // conditions, the restored state and the released hold, so two cases expect the same text: one
  // breaks the first condition, the other the second. The shipped collection fails because this
  // setup names no game mode and so has no save components.
  const FFailureCase Cases[] = {
      {"no Finalize", {.Tasks = {Restore, Begin, BeforeFoliage, End}}, "World generation completed without Finalize World Load."},
      {"missing collection", {.bCollectionMissing = true}, "World generation task collection is missing."},
      {"Finalize before Load Game", {.Tasks = {Finalize, Restore}},
       "Finalize World Load must follow Load Game and the release of generation holds at Before Foliage."},
      {"Begin without Before Foliage", {.Tasks = {Restore, Begin, Finalize}},
       "Finalize World Load must follow Load Game and the release of generation holds at Before Foliage."},
      {"the shipped collection in a game without save components", {.bShippedCollection = true},
       "Save session or autosave component is missing."},

      {"voxel world never done", {.Tasks = {Restore, Begin, BeforeFoliage, Finalize}, .bBusyVoxelWorld = true},
       "Timed out waiting for generated collision or saved locations."},
  };
  for (const FFailureCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The log and the count of returns belong to the fixture and would otherwise carry over. A
    // line or a return from the previous case could then satisfy a check of this one.
    Log.Clear();
    NumReturnsToMenu = 0;
    StartWorld(Case.Setup);
    ASSERT_TRUE(TickUntilSettled());
    EXPECT_EQ(Barrier()->GetStartupFailure(), Case.Reason);
    EXPECT_FALSE(Creation(Server())->GetHasFinishedWorldCreation());
    // A failure can come while the hold of Begin is still set, as in the case without Before
    // Foliage. Both the subsystem's own state and the console variable must be free again, or the
    // next world in the process would be held.
    EXPECT_FALSE(Creation(Server())->IsGenerationHeld());
    EXPECT_FALSE(IConsoleManager::Get().FindConsoleVariable("voxel.HoldNewStates")->GetBool());
    EXPECT_EQ(NumReturnsToMenu, 1) << "a dedicated server returns without a dialog";
    if (Case.Setup.bCollectionMissing) {
      EXPECT_TRUE(Log.Contains("Failed to load Voxel Tasks Collection with id 'TasksCollection:TC_NotThere'!"));
    }
    if (Case.Setup.bBusyVoxelWorld) {
      // The busy world has to fail by timeout and not by an earlier check. More than 300 seconds
      // of world time means over 600 frames of half a second.
      EXPECT_GT(Server()->GetTimeSeconds(), 300.0);
    }
    // The order matters: the world goes first, then the strong pointer to its collection, and only
    // then can garbage collection free both before the next case starts.
    Net.reset();
    Collection.Reset();
    CollectGarbage();
  }
}

TEST_F(WorldCreationTest, TheTerrainProbeRepeatsForOneSeedAndChangesWithAnother) {
  // The check below expects 42 samples with the centre, extent and spacing set here. A change to
  // any of the three may alter that number, and the log lines would then no longer be found.
  KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_Enabled->Set(1);
  KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_CenterX->Set(1.f);
  KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_HalfExtentCm->Set(1500.f);
  KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_SpacingCm->Set(500.f);
  // Starts a complete world for one seed, takes the height checksum of each of the three stages
  // from the log, and removes the world again. The result has three entries in stage order, so two
  // runs can be compared entry by entry.
  auto RunCrcs = [&](int32 Seed) {
    Log.Clear();
    StartWorld({.Tasks = {Restore, Begin, Generate, BeforeFoliage, Wait, Finalize, End}, .WorldInfoSeed = Seed});
    // These are EXPECT checks because an ASSERT returns without a value, which a function that
    // returns an array doesn't allow.
    EXPECT_TRUE(TickUntilSettled());
    // The samples come back from the worker threads through the frames' game-thread queue.
    EXPECT_TRUE(Net->TickUntil([&] { return Log.ContainsSubstring("Voxel terrain probe 'stage End'"); }, 100000));
    TArray<FString> Crcs;
    for (const char* Stage : {"stage Begin", "stage BeforeFoliage", "stage End"}) {
      FString Found;
      for (const FLogLine& Line : Log.GetLines()) {
        const FString Message(Line.Message);
        if (Message.StartsWith(FString::Printf("Voxel terrain probe '%s': 42 samples", Stage))) {
          // Takes 19 characters: the ten of "height CRC" and the nine that follow, which hold the
          // value. There is no break, so if a stage logged more than one matching line, the last
          // one counts.
          Found = Message.Mid(Message.Find("height CRC"), 19);
        }
      }
      EXPECT_FALSE(Found.IsEmpty()) << Stage;
      // Added even when nothing was found, so that the entry keeps its stage's place and the
      // comparisons by index stay in step.
      Crcs.push_back(Found);
    }
    Net.reset();
    Collection.Reset();
    CollectGarbage();
    return Crcs;
  };
  const TArray<FString> First = RunCrcs(4242);
  EXPECT_EQ(RunCrcs(4242), First);
  const TArray<FString> Other = RunCrcs(4243);
  // Each stage is compared by itself. Comparing the arrays as a whole would already pass if a
  // single stage differed.
  for (size_t Index = 0; Index < First.size(); ++Index) EXPECT_NE(Other[Index], First[Index]) << Index;
  // Puts the probe's position and size back for later tests. TearDown resets only the switch that
  // enables it.
  KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_CenterX->Set(0.f);
  KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_HalfExtentCm->Set(100000.f);
  KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_SpacingCm->Set(1000.f);
}

// ---- Load Game ------------------------------------------------------------------------------

namespace {
// Finalize follows a wait for the voxel world, so that no world time passes before it is ready.
constexpr const char* LoadGameRoad[] = {Begin, LoadGame, FinalizeIdentities, Generate, BeforeFoliage, Wait, Finalize, End};

// The write runs on the save system's worker; frames of no time bring its completion back.
bool SaveAndWait(FNetTestFixture& Net, UQD_SaveLoadObject* Save) {
  Save->Save();
  // The limit is real time, because the frames below add no world time. Sixty seconds are far more
  // than a small save needs and only keep a lost completion from hanging the test.
  const double Deadline = FPlatformTime::Seconds() + 60.0;
  // Waits for two things: the future of this save and the save system's count of pending saves.
  // Both are needed before a test may read the files or remove the world.
  while ((!Save->GetLastSaveFuture().IsReady() || UQD_SaveSubsystem::Get()->GetNumPendingSaves() > 0) &&
         FPlatformTime::Seconds() < Deadline) {
    // A frame of zero length runs the queued completions without moving the world's clock, so
    // waiting for a save can't bring an autosave closer or use up a timeout.
    Net.Tick(1, 0.f);
    FPlatformProcess::YieldThread();
  }
  // Also reached when the deadline has passed, so the result is the save object's own verdict and
  // not simply the end of the wait.
  return Save->DidSaveSucceed();
}

FString SaveRoot() { return QD_SaveLoad::GetSaveGamesDirectory(); }
}  // namespace

TEST_F(WorldCreationTest, LoadGameRestoresTheSelectedSaveAndSavesTheSessionIntoTheStagingCopy) {
  // The same setup is used for both starts. Only SelectedSave changes in between, so the first
  // world is a new one and the second loads what the first wrote.
  FWorldSetup Setup{.Tasks = {std::begin(LoadGameRoad), std::end(LoadGameRoad)},
                    .GameModeClass = AWorldStartTestGameMode::StaticClass(), .WorldName = "W"};
  // A new world: nothing to restore, yet the session saves into the staging copy.
  StartWorld(Setup);
  ASSERT_TRUE(TickUntilSettled());
  ASSERT_EQ(Barrier()->GetStartupFailure(), "");
  UQD_SaveLoadObject* Staging = UQD_SaveSubsystem::Get()->GetOutermostSaveObject();
  ASSERT_NE(Staging, nullptr);
  EXPECT_TRUE(FPaths::IsSamePath(Staging->GetSaveFolderPath(), SaveRoot() + "/Staging"));
  EXPECT_EQ(Staging->GetSaveFileName(), "StagingSave");
  EXPECT_TRUE(Staging->IsA<UQD_GameSaveLoadObject>()) << "the settings name the game's world save";
  // The session takes its id from the world's name, so it is the same in each start of world W.
  EXPECT_EQ(Server()->GetGameState()->FindComponentByClass<UQD_SaveSessionComponent>()->GetSessionID(), "W");

  // Every save of a world lives in the world's folder.
  auto* First = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
  First->Initialize(Server(), "S", nullptr, FString());
  ASSERT_TRUE(SaveAndWait(*Net, First)) << *First->GetOperationError();
  const FString SelectedPath = SaveRoot() + "/W/S/S.json";
  TArray<uint8> Before;
  // The bytes on disk are kept so that the file can be compared after the second session has
  // saved. Equal bytes show that the session left the selected slot alone.
  ASSERT_TRUE(FFileHelper::LoadFileToArray(Before, SelectedPath));
  Net.reset();
  Collection.Reset();
  CollectGarbage();

  Setup.SelectedSave = "S";
  StartWorld(Setup);
  // Read before the first tick after the start. Load Game later puts the staging copy in this
  // place, and the selected save could then no longer be reached through the subsystem.
  UQD_SaveLoadObject* Selected = UQD_SaveSubsystem::Get()->GetOutermostSaveObject();
  ASSERT_TRUE(TickUntilSettled());
  ASSERT_EQ(Barrier()->GetStartupFailure(), "");
  EXPECT_TRUE(Selected->DidLoadSucceed());
  Staging = UQD_SaveSubsystem::Get()->GetOutermostSaveObject();
  ASSERT_NE(Staging, Selected);
  EXPECT_TRUE(FPaths::IsSamePath(Staging->GetSaveFolderPath(), SaveRoot() + "/Staging"));
  // A real save of the running session. Without it the final comparison would prove little, as
  // nothing would have been written that could have gone to the wrong place.
  ASSERT_TRUE(SaveAndWait(*Net, Staging)) << *Staging->GetOperationError();
  EXPECT_TRUE(FPaths::FileExists(SaveRoot() + "/Staging/StagingSave.json"));
  TArray<uint8> After;
  ASSERT_TRUE(FFileHelper::LoadFileToArray(After, SelectedPath));
  EXPECT_EQ(After, Before) << "the selected save is never written over";
}

// SaveWorld writes a slot of the current world and gives the outcome through its future; a
// world not ready to save is refused with the save system's text, at once.
TEST_F(WorldCreationTest, SaveWorldWritesTheCurrentWorldsSlotThroughItsFuture) {
  StartWorld({.Tasks = {std::begin(LoadGameRoad), std::end(LoadGameRoad)},
              .GameModeClass = AWorldStartTestGameMode::StaticClass(), .WorldName = "W"});
  FString Path;
  // Called straight after the start, before the tasks have run to their end. The refusal comes
  // through the future like any other result, so callers need only one way to handle the outcome.
  TFuture<FQD_SaveResult> Early = UQD_GameSaveLoadObject::SaveWorld(Server(), "Early", &Path);
  // Frames of no time are enough to deliver the refusal and keep the world's clock where it is.
  ASSERT_TRUE(Net->TickUntil([&] { return Early.IsReady(); }, 1000, 0.f));
  EXPECT_FALSE(Early.Get().bSucceeded) << "the start-up is still running";
  EXPECT_EQ(Early.Get().Error, "World or player initialization is incomplete; save was not written.");
  ASSERT_TRUE(TickUntilSettled());
  ASSERT_TRUE(UQD_GameSaveLoadObject::IsWorldReadyToSave(Server()));
  TFuture<FQD_SaveResult> Written = UQD_GameSaveLoadObject::SaveWorld(Server(), "S", &Path);
  // The future alone is not the end of the work. The pending count must reach zero too, so that no
  // write is under way when the file is looked for.
  ASSERT_TRUE(Net->TickUntil([&] { return Written.IsReady() && UQD_SaveSubsystem::Get()->GetNumPendingSaves() == 0; },
                             100000, 0.f));
  EXPECT_TRUE(Written.Get().bSucceeded) << *Written.Get().Error;
  EXPECT_EQ(Path, SaveRoot() + "/W/S/S.json");
  EXPECT_TRUE(FPaths::FileExists(Path));
}

// A staging copy that holds what no slot of its world holds (a player who left after the last
// save, the session's own save) is installed into the world as a dated slot before the next
// start empties it; one that holds only copies is emptied.
TEST_F(WorldCreationTest, TheNextStartKeepsWhatOnlyTheStagingCopyHolds) {
  FWorldSetup Setup{.Tasks = {std::begin(LoadGameRoad), std::end(LoadGameRoad)},
                    .GameModeClass = AWorldStartTestGameMode::StaticClass(), .WorldName = "W"};
  StartWorld(Setup);
  ASSERT_TRUE(TickUntilSettled());
  auto* First = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
  First->Initialize(Server(), "S", nullptr, FString());
  ASSERT_TRUE(SaveAndWait(*Net, First)) << *First->GetOperationError();
  // A player left after the last save: his document is only in the staging copy.
  const FString Left = "{\"left\":1}";
  // Written after slot S was saved, so no slot of world W contains it. The file is put there
  // directly and no second player has to join and leave.
  ASSERT_TRUE(FFileHelper::SaveStringToFile(Left, SaveRoot() + "/Staging/ServerPlayerData/Left.json"));
  // Ends the session and starts world W again from slot S. The staging folder stays on disk
  // between the two, and what the new start does with its contents is what this test is about.
  const auto Restart = [&] {
    Net.reset();
    Collection.Reset();
    CollectGarbage();
    Setup.SelectedSave = "S";
    StartWorld(Setup);
    ASSERT_TRUE(TickUntilSettled());
    ASSERT_EQ(Barrier()->GetStartupFailure(), "");
  };
  const auto Sessions = [] {
    TArray<FString> Found;
    // The last two arguments ask for folders and not files. The results are bare names without a
    // path, which is why they can be used as slot names below.
    IFileManager::Get().FindFiles(Found, SaveRoot() + "/W/Session-*", false, true);
    return Found;
  };
  // Player documents alone make no slot (it could not be loaded): they are kept apart, and the
  // start that loads the world takes them into its session's saves.
  const auto Kept = [] {
    TArray<FString> Found;
    IFileManager::Get().FindFiles(Found, SaveRoot() + "/W/PlayerDocuments-*", false, true);
    return Found;
  };
  Restart();
  EXPECT_EQ(Sessions().size(), 0u);
  EXPECT_EQ(Kept().size(), 0u) << "brought back whole";
  // An empty Kept list would also be the result if the documents had never been set aside. The two
  // log lines show that one was moved out and then brought back.
  EXPECT_TRUE(Log.ContainsSubstring("player documents that no slot held; kept at " + SaveRoot() + "/W/PlayerDocuments-"));
  EXPECT_TRUE(Log.ContainsSubstring("Brought 1 kept player documents back"));
  FString Text;
  ASSERT_TRUE(FFileHelper::LoadFileToString(Text, SaveRoot() + "/Staging/ServerPlayerData/Left.json"));
  EXPECT_EQ(Text, Left) << "the next save of the world takes it along";

  // The next start does the same until a save of the world holds it; no slot is made.
  Restart();
  EXPECT_EQ(Sessions().size(), 0u);
  // The document survives a second restart as well. In between no world save was made, so staging
  // was still the only place that held it.
  ASSERT_TRUE(FFileHelper::LoadFileToString(Text, SaveRoot() + "/Staging/ServerPlayerData/Left.json"));
  EXPECT_EQ(Text, Left);

  // A world save taken after a staging document was written holds it, though its own copy is
  // newer (the player was still online): nothing is kept either.
  ASSERT_TRUE(FFileHelper::SaveStringToFile("{\"online\":1}", SaveRoot() + "/Staging/ServerPlayerData/Online.json"));
  TFuture<FQD_SaveResult> Later = UQD_GameSaveLoadObject::SaveWorld(Server(), "Later");
  ASSERT_TRUE(Net->TickUntil([&] { return Later.IsReady() && UQD_SaveSubsystem::Get()->GetNumPendingSaves() == 0; },
                             100000, 0.f));
  ASSERT_TRUE(Later.Get().bSucceeded) << *Later.Get().Error;
  // Changes the slot's copy by hand, so that its content differs from the one in staging and is
  // the newer of the two. The restart must accept that the slot holds this player and not demand
  // equal contents.
  ASSERT_TRUE(FFileHelper::SaveStringToFile("{\"online\":2}", SaveRoot() + "/W/Later/ServerPlayerData/Online.json"));
  Restart();
  EXPECT_EQ(Sessions().size(), 0u);

  // The session's own save becomes a slot that loads (no autosave comes after it, which would
  // hold it).
  Server()->GetAuthGameMode<AWorldStartTestGameMode>()->AutoSave->SetPendingAutoSave(0.f, "AutoSave", 3);
  // Lets writes that were already queued finish first. One that ended later could store the
  // session in a slot, and the staging save would then no longer be the only copy.
  ASSERT_TRUE(Net->TickUntil([] { return UQD_SaveSubsystem::Get()->GetNumPendingSaves() == 0; }, 100000, 0.f));
  UQD_SaveLoadObject* Staging = UQD_SaveSubsystem::Get()->GetOutermostSaveObject();
  // This writes StagingSave.json itself. Earlier in the test only player documents were left over,
  // and those alone make no slot. With the session's own save present, the next start has
  // something that can be loaded.
  ASSERT_TRUE(SaveAndWait(*Net, Staging)) << *Staging->GetOperationError();
  ASSERT_TRUE(FPaths::FileExists(SaveRoot() + "/Staging/StagingSave.json"));
  Restart();
  ASSERT_EQ(Sessions().size(), 1u);
  const FString Slot = Sessions()[0];
  EXPECT_TRUE(Log.ContainsSubstring("Load it with: SkarnvikDruvels host --load W/" + Slot));
  auto* Reloaded = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
  Reloaded->Initialize(Server(), Slot, nullptr, FString());
  EXPECT_TRUE(Reloaded->LoadSlotFromDisk()) << *Reloaded->GetSaveFilePath();
  // The root field carries the name of the save. Copying the file under a new name is therefore
  // not enough: the field has to be renamed from StagingSave to the slot's name, or the slot would
  // not load under it.
  EXPECT_TRUE(Reloaded->GetRootObject()->HasField(std::string_view(Slot)));
  EXPECT_FALSE(Reloaded->GetRootObject()->HasField("StagingSave"));
}

TEST_F(WorldCreationTest, TheAutosaveWritesOnItsIntervalOnlyOnceTheIdentityLibraryIsReady) {
  struct FCase {
    const char* Name;
    bool bFinalizeIdentities;
  } Cases[] = {{"the start-up finalises the identity library", true}, {"no step finalises it", false}};
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TArray<const char*> Tasks = {std::begin(LoadGameRoad), std::end(LoadGameRoad)};
    // Compares pointers and not text. It works because the list was built from the same
    // FinalizeIdentities constant, and it would miss an equal string from elsewhere.
    if (!Case.bFinalizeIdentities) std::erase(Tasks, FinalizeIdentities);
    StartWorld({.Tasks = Tasks, .GameModeClass = AWorldStartTestGameMode::StaticClass(), .WorldName = "W"});
    TArray<FString> Written;
    // Collects the base names of the files written without an error. The function refers to the
    // local Written, so it has to be removed on each way out of this block.
    const FDelegateHandle Handle = UQD_SaveSubsystem::Get()->OnSaveFileWritten.AddLambda(
        [&](const FString& Path, const FString& Error) { if (Error.IsEmpty()) Written.push_back(FPaths::GetBaseFilename(Path)); });
    ASSERT_TRUE(TickUntilSettled());
    ASSERT_EQ(Barrier()->GetStartupFailure(), "");
    const int32 ReadyLine = IndexOf("World startup: gameplay ready.");
    ASSERT_NE(ReadyLine, INDEX_NONE);

    // Past the first save and one interval (150 s) of world time.
    Net->Tick(static_cast<int32>(160.0f / 0.5f));
    // The writes run on a worker thread: give it the core while waiting, however loaded the machine.
    const bool bWritten = Net->TickUntil(
        [] {
          std::this_thread::yield();
          return UQD_SaveSubsystem::Get()->GetNumPendingSaves() == 0;
        },
        2000000, 0.f);
    // The assertion on the next line leaves the test when it fails, past the regular removal
    // further down. The handler is therefore taken away first in that case.
    if (!bWritten) UQD_SaveSubsystem::Get()->OnSaveFileWritten.Remove(Handle);  // the lambda holds locals
    ASSERT_TRUE(bWritten);
    UQD_AutoSaveComponent* AutoSave = Server()->GetAuthGameMode<AWorldStartTestGameMode>()->AutoSave.Get();
    if (Case.bFinalizeIdentities) {
      EXPECT_TRUE(AutoSave->IsAutoSaveActive());
      EXPECT_GT(IndexOfPrefix("RequestAutoSave: Requested slot 'AutoSave_0'"), ReadyLine);
      // The whole list is compared, so a missing save, an extra one or a wrong order fails. The
      // number in the slot's name goes up by one with each autosave.
      EXPECT_EQ(Written, (TArray<FString>{"AutoSave_0", "AutoSave_1"})) << "at once, then after one interval";
    } else {
      // Without final identities the autosave was requested but never became active. The start-up
      // itself still succeeds, so this state brings no failure on the barrier.
      EXPECT_FALSE(AutoSave->IsAutoSaveActive()) << "the start keeps retrying";
      EXPECT_EQ(IndexOfPrefix("RequestAutoSave:"), INDEX_NONE);
      EXPECT_TRUE(Written.empty());
      auto* Refused = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
      Refused->Initialize(Server(), "S", nullptr, FString());
      EXPECT_FALSE(SaveAndWait(*Net, Refused)) << "nor does any world save pass";
    }
    UQD_SaveSubsystem::Get()->OnSaveFileWritten.Remove(Handle);
    Log.Clear();
    Net.reset();
    Collection.Reset();
    CollectGarbage();
  }
}

TEST_F(WorldCreationTest, ASelectedSaveDeletedBeforeLoadGameFailsInTheUnableToLoadDialog) {
  FText Header, Body;
  // Replaces the dialog and answers it at once, inside the call. The function refers to the local
  // texts and is process-wide, so it is taken out again at the end of the test.
  QD_WorldStartup::SetShowErrorDialog(
      [&](ULocalPlayer*, const FText& InHeader, const FText& InBody, std::function<void()> OnAnswered) {
        Header = InHeader;
        Body = InBody;
        OnAnswered();
        return true;
      });
  StartWorld({.Tasks = {std::begin(LoadGameRoad), std::end(LoadGameRoad)},
              .GameModeClass = AWorldStartTestGameMode::StaticClass(), .WorldName = "W", .SelectedSave = "Gone",
              .bServerLocalPlayer = true});
  // Kept from before the start-up runs, so that the last check can show the outermost save is
  // still the same object and no staging copy took its place.
  UQD_SaveLoadObject* Selected = UQD_SaveSubsystem::Get()->GetOutermostSaveObject();
  ASSERT_TRUE(TickUntilSettled());
  EXPECT_EQ(Barrier()->GetStartupFailure(), "The selected save no longer exists.");
  EXPECT_EQ(Header.ToString(), "Unable to load world");
  EXPECT_EQ(Body.ToString(), "The selected save no longer exists.");
  EXPECT_EQ(NumReturnsToMenu, 1);
  EXPECT_EQ(UQD_SaveSubsystem::Get()->GetOutermostSaveObject(), Selected) << "no staging copy was made";
  QD_WorldStartup::SetShowErrorDialog(nullptr);
  Server()->GetGameInstance()->RemoveLocalPlayer(Server()->GetGameInstance()->GetFirstGamePlayer());
}

TEST_F(WorldCreationTest, LoadGameKeepsTheSelectedSaveWhenStagingWouldPutItAtRisk) {
  // Two ways in which preparing the staging folder would put the selected save in danger or can't
  // succeed. Both must end in the same failure, with the selected file unchanged.
  struct FCase {
    const char* Name;
    const char* WorldName;
    const char* Slot;
    // Makes the staging folder impossible to prepare, after the selected save was written.
    bool bStagingIsAFile;
  };
  const FCase Cases[] = {
      {"the selected save is the staging copy itself", nullptr, "Staging", false},
      {"a stale staging folder that cannot be replaced", "W", "S", true},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    FWorldSetup Setup{.Tasks = {std::begin(LoadGameRoad), std::end(LoadGameRoad)},
                      .GameModeClass = AWorldStartTestGameMode::StaticClass(), .WorldName = Case.WorldName};
    StartWorld(Setup);
    ASSERT_TRUE(TickUntilSettled());
    auto* Selected = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
    Selected->Initialize(Server(), Case.Slot, nullptr, FString());
    // The first of two starts exists only to produce a real save. The second one then selects it.
    ASSERT_TRUE(SaveAndWait(*Net, Selected)) << *Selected->GetOperationError();
    const FString SelectedPath = Selected->GetSaveFilePath();
    TArray<uint8> Before;
    ASSERT_TRUE(FFileHelper::LoadFileToArray(Before, SelectedPath));
    Net.reset();
    Collection.Reset();
    CollectGarbage();
    const FString StagingPath = SaveRoot() + "/Staging";
    if (Case.bStagingIsAFile) {
      // The folder is removed and a plain file put under its name, so a directory can't be created
      // there. This has to wait until the first world is gone, since that world still used the
      // folder.
      ASSERT_TRUE(IFileManager::Get().DeleteDirectory(StagingPath, false, true));
      ASSERT_TRUE(FFileHelper::SaveStringToFile("in the way", StagingPath));
    }

    Setup.SelectedSave = Case.Slot;
    StartWorld(Setup);
    ASSERT_TRUE(TickUntilSettled());
    EXPECT_EQ(Barrier()->GetStartupFailure(), "Could not prepare staging; the selected save has been retained.");
    TArray<uint8> After;
    ASSERT_TRUE(FFileHelper::LoadFileToArray(After, SelectedPath));
    // The start-up fails before it has changed anything in the selected save, and the bytes taken
    // before the second start are the proof.
    EXPECT_EQ(After, Before);
    Net.reset();
    Collection.Reset();
    CollectGarbage();
    IFileManager::Get().Delete(StagingPath);
  }
}

TEST_F(WorldCreationTest, AClientsLoadGameOnlyMarksPersistentStateRestored) {
  StartWorld({.Tasks = {std::begin(LoadGameRoad), std::end(LoadGameRoad)}, .NumClients = 1,
              .GameModeClass = AWorldStartTestGameMode::StaticClass(), .WorldName = "W"});
  UWorld* Client = Net->GetClientWorld(0);
  // The client is awaited first, on its own. It has no save to restore and doesn't depend on the
  // server's start-up being over, which is only waited for afterwards.
  ASSERT_TRUE(Net->TickUntil([&] { return Creation(Client)->GetHasFinishedWorldCreation(); }, 1000));
  EXPECT_TRUE(UQD_RestoreBarrierSubsystem::Get(Client)->IsWorldReady());
  ASSERT_TRUE(TickUntilSettled());
  EXPECT_EQ(Barrier()->GetStartupFailure(), "");
}

TEST_F(WorldCreationTest, LoadGameGivesAPlayerConnectedBeforeItTheStagingCopyOfANewWorld) {
  // Players and their characters are saved.
  UQD_SaveSettings* Settings = UQD_SaveSettings::Get();
  // The list of saved classes is global, so a copy is taken before player states and characters
  // are added to it.
  const auto PreviousClasses = Settings->ClassesToSave;
  for (UClass* Class : {static_cast<UClass*>(AKestrunePlayerState::StaticClass()), static_cast<UClass*>(ACharacter::StaticClass())}) {
    FSaveLoadHandlerInfo Info;
    Info.Class = TSoftClassPtr<UObject>(Class);
    Settings->ClassesToSave.insert(Info);
  }
  // The save system looks handlers up in a cache, so a change to the list takes effect only after
  // this call. The same is true when the old list is put back.
  Settings->RebuildHandlerCache();
  // Puts the list back in its destructor, which also runs when an ASSERT leaves the test early.
  // Otherwise later tests would save players and characters too.
  struct FRestoreClasses {
    UQD_SaveSettings* Settings;
    decltype(Settings->ClassesToSave) Classes;
    ~FRestoreClasses() {
      Settings->ClassesToSave = Classes;
      Settings->RebuildHandlerCache();
    }
  } RestoreClasses{Settings, PreviousClasses};

  // AwaitPlayer comes first and holds the server, so that the player is in place when Load Game
  // runs. The test is about a player who was there before, as opposed to one who joins a finished
  // world.
  StartWorld({.Tasks = {AwaitPlayer, Begin, LoadGame, FinalizeIdentities, Generate, BeforeFoliage, Wait, Finalize, End},
              .NumClients = 1,
              .GameModeClass = AWorldStartTestPlayersGameMode::StaticClass(),
              .WorldName = "W"});
  // The client's player stands in the server's world before Load Game's turn.
  APlayerController* Controller = Net->GetServerPlayerController(0);
  ASSERT_NE(Controller, nullptr);
  auto* Character = Server()->SpawnActor<ACharacter>(FVector(10, 20, 30), FRotator::ZeroRotator);
  // Gives the controller its pawn, and with it AwaitPlayer finishes at its next check. This
  // happens after the start but before the test begins to tick.
  Controller->Possess(Character);
  ASSERT_TRUE(TickUntilSettled());
  ASSERT_EQ(Barrier()->GetStartupFailure(), "");

  UQD_SaveLoadObject* Staging = UQD_SaveSubsystem::Get()->GetOutermostSaveObject();
  ASSERT_NE(Staging, nullptr);
  EXPECT_TRUE(FPaths::IsSamePath(Staging->GetSaveFolderPath(), SaveRoot() + "/Staging"));
  UQD_PlayerSaveComponent* PlayerSave = Controller->GetPlayerState<AKestrunePlayerState>()->GetPlayerSaveComponent();
  UQD_SaveLoadObject* PlayerData = PlayerSave->GetServerPlayerDataObject();
  ASSERT_NE(PlayerData, nullptr) << "the connected player's data is attached to the staging copy";
  // The player's data must hang below the staging copy. It is then saved along with the session,
  // which the file check at the end confirms.
  EXPECT_EQ(PlayerData->GetParentSaveLoadObject(), Staging);
  // The session's save writes that player into the staging copy.
  ASSERT_TRUE(SaveAndWait(*Net, Staging)) << *Staging->GetOperationError();
  EXPECT_TRUE(FPaths::FileExists(SaveRoot() + "/Staging/ServerPlayerData/" + PlayerSave->GetPlayerKey() + ".json"));
}

// The limit is on the high-resolution clock: frames that add no world time still time out, and
// world time alone does not.
TEST_F(WorldCreationTest, LoadGameGivesUpOnAClockThatNeverStartsAfterItsTimeout) {
  // Stops the high-resolution clock at a fixed value, and does so before the world starts, so that
  // Load Game also takes its starting time from it. The destructor brings the real clock back,
  // even after a failed assertion.
  struct FFakeClock {
    FFakeClock() { FPlatformTime::SetFakeTimeForTesting(1000.0); }
    ~FFakeClock() { FPlatformTime::ClearFakeTimeForTesting(); }
  } Clock;
  // StopClock runs ahead of Load Game, which then waits for a clock that was taken away. The tasks
  // after it are never reached.
  StartWorld({.Tasks = {StopClock, LoadGame, Begin, BeforeFoliage, Finalize},
              .GameModeClass = AWorldStartTestGameMode::StaticClass()});
  // Ninety seconds of world time on a clock that stands still: still waiting.
  Net->Tick(180, 0.5f);
  EXPECT_EQ(Barrier()->GetStartupFailure(), "");
  const double WorldTime = Server()->GetTimeSeconds();
  double Waited = 0.0;
  // The opposite of the ticks above: the fake clock moves on by half a second each round while the
  // world gets frames of no time. The bound of 120 seconds, or 240 rounds, ends the loop if the
  // failure never comes.
  while (Barrier()->GetStartupFailure().IsEmpty() && Waited < 120.0) {
    FPlatformTime::AdvanceFakeTimeForTesting(0.5);
    Waited += 0.5;
    Net->Tick(1, 0.f);
  }
  EXPECT_EQ(Barrier()->GetStartupFailure(), "Time of day did not initialize before save restoration.");
  // With steps of half a second, the bounds admit 60.5, 61.0 and 61.5. That allows for a limit of
  // sixty seconds and a frame or two until the check runs.
  EXPECT_GT(Waited, 60.0);
  EXPECT_LT(Waited, 62.0) << "the first check after the limit fails";
  EXPECT_EQ(Server()->GetTimeSeconds(), WorldTime) << "no world time passed while the clock ran";
  ASSERT_TRUE(TickUntilSettled());
  EXPECT_EQ(NumReturnsToMenu, 1);
}

TEST_F(WorldCreationTest, WaitForLocationsWaitsUntilEveryRequestedLocationIsShown) {
  // The location is placed after Load Game and before the wait, so it is known when the waiting
  // task counts the levels. Generate comes later and finds the location's level already shown.
  StartWorld({.Tasks = {Begin, LoadGame, PlaceCave, WaitForLocations, Generate, BeforeFoliage, Wait, Finalize, End},
              .GameModeClass = AWorldStartTestGameMode::StaticClass()});
  ASSERT_TRUE(TickUntilSettled());
  ASSERT_EQ(Barrier()->GetStartupFailure(), "");
  const int32 Waiting = IndexOf("Wait For Locations: waiting for 1 generation levels.");
  ASSERT_NE(Waiting, INDEX_NONE);
  // The checksum at the end of this line isn't compared, hence the search by prefix. Only the
  // number of records and the position in the log count here.
  EXPECT_GT(IndexOfPrefix("Wait For Locations: 1 records placed, placement CRC "), Waiting);
  EXPECT_GT(IndexOfPrefix("Wait For Locations: every generation level shown after "), Waiting);
  TArray<UQD_Location*> Placed;
  UQD_LocationsWorldSubsystem::Get(Server())->GetAllLocations(Placed);
  ASSERT_EQ(Num(Placed), 1);
  UQD_Location* Cave = Placed[0];
  EXPECT_GT(IndexOf("Gen level shown for location LA_Watchtower_0_0"), Waiting);
  EXPECT_TRUE(Cave->IsGenLoaded());
  EXPECT_TRUE(Cave->StreamingDynamic->IsLevelVisible());
  // The barrier keeps track of each level by itself. This location has no saved state, so nothing
  // has to be restored and its level must be ready straight away.
  EXPECT_TRUE(Barrier()->IsReady(Cave->StreamingDynamic->GetLoadedLevel())) << "a location without a snapshot is restored";
}

TEST_F(WorldCreationTest, LegacyLocationsArePinnedForTheWaitAndUnpinnedAtTheEnd) {
  // PlaceCamp doesn't ask for the content, so the level appears only if the pin works. Without it
  // the wait would have no level to wait for.
  StartWorld({.Tasks = {Begin, LoadGame, PlaceCamp, WaitPinned, Generate, BeforeFoliage, Wait, Finalize, End},
              .GameModeClass = AWorldStartTestGameMode::StaticClass()});
  ASSERT_TRUE(TickUntilSettled());
  ASSERT_EQ(Barrier()->GetStartupFailure(), "");
  const int32 Pinned = IndexOf("Wait For Locations: pinned 1 legacy locations until the End stage.");
  ASSERT_NE(Pinned, INDEX_NONE);
  EXPECT_GT(IndexOf("Wait For Locations: waiting for 1 generation levels."), Pinned) << "its single level";
  TArray<UQD_Location*> Placed;
  UQD_LocationsWorldSubsystem::Get(Server())->GetAllLocations(Placed);
  ASSERT_EQ(Num(Placed), 1);
  // The End stage has run by now and has taken the pin away. The level may stay for some frames
  // more, so its unloading is awaited separately.
  EXPECT_FALSE(Placed[0]->IsPinned());
  EXPECT_TRUE(Net->TickUntil([&] { return !Placed[0]->IsLoaded(); })) << "no source keeps it once unpinned";
}

TEST_F(WorldCreationTest, WaitForLocationsDoesNotWaitForAGenerationLevelThatFailed) {
  StartWorld({.Tasks = {Begin, LoadGame, PlaceBrokenTower, WaitForLocations, Generate, BeforeFoliage, Wait, Finalize, End},
              .GameModeClass = AWorldStartTestGameMode::StaticClass()});
  ASSERT_TRUE(TickUntilSettled());
  ASSERT_EQ(Barrier()->GetStartupFailure(), "");
  // The message is compared in full, with the location's name and the level's path. The failed
  // load is reported in the log and leaves the barrier without a failure.
  const int32 Failed = IndexOf(
      "Generation level /Game/Maps/Locations/Missing of location LA_BrokenTower_0_0 failed to load; world generation "
      "continues without it");
  ASSERT_NE(Failed, INDEX_NONE);
  // The waiting task uses the same closing line when a level has failed. Its place after the
  // failure shows that the wait ended because of it.
  EXPECT_GT(IndexOfPrefix("Wait For Locations: every generation level shown after "), Failed);
}

TEST_F(WorldCreationTest, ASaveWhileALocationsRestoreFailedKeepsItsSnapshotAndFails) {
  UQD_SaveSettings* Settings = UQD_SaveSettings::Get();
  const auto SavedClasses = Settings->ClassesToSave;
  FSaveLoadHandlerInfo Locations;
  Locations.Class = TSoftClassPtr<UObject>(UQD_LocationsSaveSubsystem::StaticClass());
  Locations.Handler = TSoftClassPtr<UQD_SaveLoadHandler>(UQD_LocationSubsystem_SaveLoadHandler::StaticClass());
  // Only the locations are saved in this test, so a refused save can have no cause but the failed
  // restore.
  Settings->ClassesToSave.clear();
  Settings->ClassesToSave.insert(Locations);
  Settings->RebuildHandlerCache();

  StartWorld({.Tasks = {std::begin(LoadGameRoad), std::end(LoadGameRoad)},
              .GameModeClass = AWorldStartTestGameMode::StaticClass(), .WorldName = "W"});
  ASSERT_TRUE(TickUntilSettled());
  UQD_SaveLoadObject* Staging = UQD_SaveSubsystem::Get()->GetOutermostSaveObject();
  const FString Snapshot = SaveRoot() + "/Staging/Locations/LA_OldCamp_0_0_0.json";
  // The text isn't JSON, so reading the snapshot has to fail. It is written before the location is
  // created, because the restore looks for the file when the location's level comes in. The name
  // belongs to the camp placed at the origin.
  ASSERT_TRUE(FFileHelper::SaveStringToFile("not a save", Snapshot));

  auto* Camp = Cast<UQD_LocationPrimaryDataAsset>(FDataAssetLoader::LoadAsset("/Game/Locations/LA_OldCamp.LA_OldCamp"));
  UQD_Location* Cave = UQD_LocationsWorldSubsystem::Get(Server())->CreateLocation(Camp, FTransform::Identity);
  ASSERT_NE(Cave, nullptr);
  Cave->Load();
  ASSERT_TRUE(Net->TickUntil([&] { return Cave->StreamingDynamic->IsLevelVisible(); }));
  // The level is visible but not ready: showing it doesn't depend on the restore, while the
  // barrier does.
  EXPECT_FALSE(Barrier()->IsReady(Cave->StreamingDynamic->GetLoadedLevel())) << "its restore failed";

  // Saving now would replace the snapshot with the state of a level that was never restored. The
  // save must refuse as a whole, so the old file keeps its text and the main staging file is not
  // written either.
  EXPECT_FALSE(SaveAndWait(*Net, Staging));
  EXPECT_EQ(Staging->GetOperationError(), "Location restore failed; previous snapshot retained: LA_OldCamp_0_0_0");
  FString Text;
  EXPECT_TRUE(FFileHelper::LoadFileToString(Text, Snapshot));
  EXPECT_EQ(Text, "not a save");
  EXPECT_FALSE(FPaths::FileExists(SaveRoot() + "/Staging/StagingSave.json"));

  Settings->ClassesToSave = SavedClasses;
  Settings->RebuildHandlerCache();
}

// The dialog a player with a local player sees; any answer returns to the main menu.
class WorldCreationDialogTest : public FEngineTestFixture {};

// Calls the failure handler directly on a plain engine world, so no task collection and no voxel
// world are involved. The dialog is kept open by holding its answer, which separates the moment of
// the failure from the return to the menu.
TEST_F(WorldCreationDialogTest, APlayerSeesTheFailureAndAnyAnswerReturnsToTheMenu) {
  FString Error;
  ASSERT_NE(GameInstance->CreateLocalPlayer(0, Error), nullptr) << *Error;
  int32 Returns = 0;
  QD_WorldStartup::SetReturnToMainMenu([&](UGameInstance* Instance) {
    EXPECT_EQ(Instance, GameInstance);
    ++Returns;
  });
  FText Header, Body;
  std::function<void()> Answer;
  QD_WorldStartup::SetShowErrorDialog([&](ULocalPlayer* Player, const FText& InHeader, const FText& InBody,
                                          std::function<void()> OnAnswered) {
    EXPECT_EQ(Player, GameInstance->GetFirstGamePlayer());
    Header = InHeader;
    Body = InBody;
    // Stores the answer for later and doesn't call it, unlike the dialog in the selected save
    // test. The test can then look at the state while the dialog is still open.
    Answer = std::move(OnAnswered);
    return true;
  });
  UQD_WorldCreationSubsystem::Get(World)->OnWorldCreationFailed(FQD_TaskHandle(), "Something broke.");
  EXPECT_EQ(Header.ToString(), "Unable to load world");
  EXPECT_EQ(Body.ToString(), "Something broke.");
  EXPECT_EQ(Returns, 0) << "the menu waits for the answer";
  // An empty std::function throws when called, so its presence is asserted first. It would be
  // empty if the dialog had not been shown.
  ASSERT_TRUE(Answer);
  Answer();
  EXPECT_EQ(Returns, 1);
  EXPECT_EQ(UQD_RestoreBarrierSubsystem::Get(World)->GetStartupFailure(), "Something broke.");
  // Both hooks are process-wide and refer to locals of this test, so they are removed before those
  // go out of scope. This fixture has no TearDown of its own to do it.
  QD_WorldStartup::SetShowErrorDialog(nullptr);
  QD_WorldStartup::SetReturnToMainMenu(nullptr);
  GameInstance->RemoveLocalPlayer(GameInstance->GetFirstGamePlayer());
}

}  // namespace
