// World start-up on a server with a voxel world: the seed, the holds, the task collection run by
// the world creation subsystem, the generation stages, Finalize World Load and the failure road.
#include <gtest/gtest.h>

#include <functional>

#include "Core/Console.h"
#include "Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "Framework/GameModeBase.h"
#include "Save/QD_AutoSaveComponent.h"
#include "Framework/AssetManager.h"
#include "Object/DataAssetLoader.h"
#include "Object/Reflection.h"
#include "Object/StrongObjectPtr.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "QD_Task.h"
#include "QD_TasksCollection.h"
#include "QD_WorldSeedSubsystemActor.h"
#include "Core/KestruneConsoleVariables.h"
#include "TaskSystem/QD_FinalizeWorldLoad_Task.h"
#include "TaskSystem/QD_WorldCreationTasks.h"
#include "TaskSystem/QD_WorldGenerationStage_Task.h"
#include "TaskSystem/QD_WorldWaitTasks.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/NetTestFixture.h"
#include "Testing/TemporaryDirectory.h"
#include "Voxel/QD_VoxelWorldSettings.h"
#include "Voxel/QD_WorldCreationSubsystem.h"
#include "Voxel/VoxelWorld.h"
#include "World/ActorIterator.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "MeshBlendActivatorSubsystem.h"
#include "World/QD_WorldLifecycleSubsystem.h"

// Gives the server an autosave component that the restore task below can configure. Only a setup
// that names this class as its GameModeClass gets one.
class AWorldStartTestGameMode : public AGameModeBase {
  QD_CLASS(AWorldStartTestGameMode, AGameModeBase)
  AWorldStartTestGameMode() { AutoSave = CreateDefaultSubobject<UQD_AutoSaveComponent>("AutoSaveComponent"); }
  TObjectPtr<UQD_AutoSaveComponent> AutoSave;
};
QD_IMPLEMENT_CLASS(AWorldStartTestGameMode, KestruneGameTests) { R.Property("AutoSave", &AWorldStartTestGameMode::AutoSave); }

// Stands in for Load Game, which restores the save and configures the autosave: marks
// persistent state restored.
class UWorldStartTestRestore_Task : public UQD_Task {
  QD_CLASS(UWorldStartTestRestore_Task, UQD_Task)
  void OnStartTask() override {
    // The task runs on clients too, but only the server may mark the barrier.
    if (HasAuthority()) UQD_RestoreBarrierSubsystem::Get(GetWorld())->MarkPersistentStateRestored();
    // The game mode exists on the server alone, and most setups use another class, so a null
    // result is normal here. The base name "AutoSave" turns up later in the log as slot
    // "AutoSave_0".
    if (auto* Mode = GetWorld()->GetAuthGameMode<AWorldStartTestGameMode>()) Mode->AutoSave->SetPendingAutoSave(150.f, "AutoSave", 3);
    ++NumStarted;
    Finish();
  }
  // Shared by every world in the process and not reset between tests, so a test that wants to know
  // whether the task ran again compares it with a value taken earlier.
  static inline int32 NumStarted = 0;
};
QD_IMPLEMENT_CLASS(UWorldStartTestRestore_Task, KestruneGameTests) {}

// A voxel world whose state never completes.
class AWorldStartTestBusyVoxelWorld : public AVoxelWorld {
  // Finalize World Load waits for the voxel world to settle, so with this one it can only end by
  // its timeout.
  QD_CLASS(AWorldStartTestBusyVoxelWorld, AVoxelWorld)
  bool IsProcessingNewState() const override { return true; }
};
QD_IMPLEMENT_CLASS(AWorldStartTestBusyVoxelWorld, KestruneGameTests) {}

namespace {

// Class paths leave out the C++ prefix: UWorldStartTestRestore_Task becomes
// WorldStartTestRestore_Task. RegisterCollection pastes these strings into the JSON of the
// collection.
constexpr const char* Restore = "/Script/KestruneGameTests.WorldStartTestRestore_Task";
constexpr const char* Begin = "/Script/KestruneGame.QD_WorldGenerationStageBegin_Task";
constexpr const char* BeforeFoliage = "/Script/KestruneGame.QD_WorldGenerationStageBeforeFoliage_Task";
constexpr const char* End = "/Script/KestruneGame.QD_WorldGenerationStageEnd_Task";
constexpr const char* Generate = "/Script/KestruneGame.QD_GenerateVoxelWorld_Task";
constexpr const char* Wait = "/Script/KestruneGame.QD_WaitVoxelLandscape_Task";
constexpr const char* Finalize = "/Script/KestruneGame.QD_FinalizeWorldLoad_Task";

// Describes one start of the world. The tests use designated initializers, which must follow the
// order of declaration, so moving a field can break them. A seed of 0 lets the server draw one.
// bShippedCollection is looked at before bCollectionMissing, and Tasks is ignored if either is
// set.
struct FWorldSetup {
  TArray<const char*> Tasks;
  int32 WorldInfoSeed = 0;
  bool bVoxelWorld = true;
  bool bBusyVoxelWorld = false;
  bool bCollectionMissing = false;
  bool bShippedCollection = false;
  int32 NumClients = 0;
  UClass* GameModeClass = nullptr;
};

class WorldCreationTest : public ::testing::Test {
 protected:
  // The settings object is shared by all tests in the process, so the id that StartWorld replaces
  // is remembered here and put back in TearDown.
  void SetUp() override { SavedCollectionId = UQD_VoxelWorldSettings::Get()->VoxelTaskCollectionId; }
  void TearDown() override {
    // The worlds go first, while the settings, console variables and menu hook they use are still
    // in place. Garbage is collected last, once nothing here holds their objects through Net.
    Net.reset();
    const_cast<UQD_VoxelWorldSettings*>(UQD_VoxelWorldSettings::Get())->VoxelTaskCollectionId = SavedCollectionId;
    // Console variables belong to the process. A hold left over from a test that stopped halfway
    // would keep the next test's voxel world from generating.
    IConsoleManager::Get().FindConsoleVariable("voxel.HoldNewStates")->Set(false);
    KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_Enabled->Set(0);
    // The hook captures this fixture, so it must not outlive it.
    QD_WorldStartup::SetReturnToMainMenu(nullptr);
    CollectGarbage();
  }

  // Starts a dedicated server (and clients) whose levels hold a small voxel world, with the
  // collection of the given tasks as the world's voxel task collection.
  void StartWorld(const FWorldSetup& Setup) {
    // Stands in for the trip to the main menu and only counts the calls.
    QD_WorldStartup::SetReturnToMainMenu([this](UGameInstance*) { ++NumReturnsToMenu; });
    FNetTestOptions Options;
    Options.NumClients = Setup.NumClients;
    Options.GameModeClass = Setup.GameModeClass;
    // Large steps keep the timeout case short: 300 seconds of game time take about 600 frames.
    Options.DeltaSeconds = 0.5f;
    Options.bCreateGameInstances = true;
    // Setup is captured by value, so the callback does not depend on the caller's object, which is
    // often a temporary.
    Options.SpawnLevelActors = [this, Setup](UWorld& World) {
      // The callback runs for client worlds as well. Registering again for a client would change
      // the shared collection id and drop the collection the server was given.
      if (World.GetNetMode() != NM_Client) RegisterCollection(Setup);
      if (UQD_WorldLifecycleSubsystem* Lifecycle = UQD_WorldLifecycleSubsystem::Get(World.GetGameInstance())) {
        // The whole record is read, changed and stored again, so the fields other than the seed
        // keep their values.
        FQD_WorldInfo Info = Lifecycle->GetWorldInfo();
        Info.Seed = Setup.WorldInfoSeed;
        Lifecycle->SetWorldInfo(Info);
      }
      if (!Setup.bVoxelWorld) return;
      FActorSpawnParameters Params;
      // Construction waits for FinishSpawning, because the chunk size and extent have to be set
      // before the voxel world is built from them.
      Params.bDeferConstruction = true;
      AVoxelWorld* Voxel = Setup.bBusyVoxelWorld ? World.SpawnActor<AWorldStartTestBusyVoxelWorld>(Params)
                                                 : World.SpawnActor<AVoxelWorld>(Params);
      Voxel->ChunkSize = 8;
      Voxel->WorldExtent = 1600.0;
      Voxel->FinishSpawning(FTransform::Identity);
    };
    Net = std::make_unique<FNetTestFixture>(Options);
    ASSERT_TRUE(Net->Start());
  }

  void RegisterCollection(const FWorldSetup& Setup) {
    auto* Settings = const_cast<UQD_VoxelWorldSettings*>(UQD_VoxelWorldSettings::Get());
    // A fresh name per world: the previous world's collection may still wait for collection.
    static int32 NumCollections = 0;
    const FString Name = FString::Printf("TC_WorldStartTest%d", ++NumCollections);
    Settings->VoxelTaskCollectionId = FPrimaryAssetId("TasksCollection", FName(Name));
    if (Setup.bShippedCollection) {
      Collection.Reset(Cast<UQD_TasksCollection>(FDataAssetLoader::LoadAsset("/Game/Tasks/TC_VoxelWorld.TC_VoxelWorld")));
      ASSERT_NE(Collection.Get(), nullptr);
      // Replaces the generated id set above with the one the shipped asset carries.
      Settings->VoxelTaskCollectionId = Collection->GetPrimaryAssetId();
      UAssetManager::Get().AddDynamicAsset(Collection->GetPrimaryAssetId(), "/Game/Tasks/TC_VoxelWorld.TC_VoxelWorld");
      return;
    }
    if (Setup.bCollectionMissing) {
      // The id is valid in form, but no asset is registered under it, so the lookup itself fails.
      Settings->VoxelTaskCollectionId = FPrimaryAssetId("TasksCollection", "TC_NotThere");
      return;
    }
    // For Tasks = {Restore} the "Tasks" array ends up holding the one object {"Class":
    // "/Script/KestruneGameTests.WorldStartTestRestore_Task"}. The order of the array is the order
    // under test.
    FString Json = R"({"Class": "/Script/QDTasks.QD_TasksCollection", "Properties": {"Tasks": [)";
    for (size_t Index = 0; Index < Setup.Tasks.size(); ++Index) {
      // The comma goes before each entry except the first, so an empty list still gives valid
      // JSON.
      Json += FString::Printf("%s{\"Class\": \"%s\"}", Index ? "," : "", Setup.Tasks[Index]);
    }
    Json += "]}}";
    const FString Path = "/Game/Tasks/" + Name + "." + Name;
    FString Error;
    Collection.Reset(Cast<UQD_TasksCollection>(FDataAssetLoader::LoadAssetFromText(Path, Json, &Error)));
    ASSERT_NE(Collection.Get(), nullptr) << *Error;
    // Makes the id in the settings resolve to the collection just built from text.
    UAssetManager::Get().AddDynamicAsset(Collection->GetPrimaryAssetId(), Path);
  }

  UWorld* Server() const { return Net->GetServerWorld(); }
  UQD_WorldCreationSubsystem* Creation(UWorld* World) const { return UQD_WorldCreationSubsystem::Get(World); }
  UQD_RestoreBarrierSubsystem* Barrier() const { return UQD_RestoreBarrierSubsystem::Get(Server()); }
  // Ticks until the server's world creation finished or failed.
  bool TickUntilSettled(int32 MaxFrames = 100000) {
    // Ends on success and on failure alike, so a true result says only that start-up is over;
    // callers go on to check which of the two it was. The default limit is 50000 seconds of game
    // time at half a second per frame, far beyond the 300-second timeout.
    return Net->TickUntil(
        [&] { return Creation(Server())->GetHasFinishedWorldCreation() || !Barrier()->GetStartupFailure().IsEmpty(); },
        MaxFrames);
  }
  // Gives the position of the first line that equals Message, or INDEX_NONE. Positions are
  // compared to prove the order of events.
  int32 IndexOf(const std::string_view Message) const {
    const TArray<FLogLine> Lines = Log.GetLines();
    for (size_t Index = 0; Index < Lines.size(); ++Index) {
      if (Lines[Index].Message == Message) return static_cast<int32>(Index);
    }
    return INDEX_NONE;
  }

  int32 IndexOfPrefix(const std::string_view Prefix) const {
    const TArray<FLogLine> Lines = Log.GetLines();
    for (size_t Index = 0; Index < Lines.size(); ++Index) {
      if (std::string_view(Lines[Index].Message).starts_with(Prefix)) return static_cast<int32>(Index);
    }
    return INDEX_NONE;
  }

  // Members are destroyed in reverse order, so the saved folder and the log capture outlive the
  // worlds in Net, which may still write to both while shutting down.
  FScopedTemporarySavedDir SavedDir;
  FLogCapture Log;
  std::unique_ptr<FNetTestFixture> Net;
  // A strong reference, so garbage collection can't take the collection while a world uses it.
  TStrongObjectPtr<UQD_TasksCollection> Collection;
  int32 NumReturnsToMenu = 0;
  FPrimaryAssetId SavedCollectionId;
};

TEST_F(WorldCreationTest, TheServerBuildsTheWorldThroughItsStagesAndFinishesTheBarrier) {
  // Wait appears twice: once for the landscape generated after Begin, and once after BeforeFoliage
  // has released the holds. Finalize needs both the restore and that release behind it.
  StartWorld({.Tasks = {Restore, Begin, Generate, Wait, BeforeFoliage, Wait, Finalize, End},
              .GameModeClass = AWorldStartTestGameMode::StaticClass()});
  ASSERT_TRUE(TickUntilSettled());
  // Compared as text first, so that a failed start-up shows its reason in the test output.
  EXPECT_EQ(Barrier()->GetStartupFailure(), "");
  EXPECT_TRUE(Creation(Server())->GetHasFinishedWorldCreation());
  EXPECT_TRUE(Barrier()->IsWorldReady());
  EXPECT_FALSE(Creation(Server())->IsGenerationHeld());
  EXPECT_TRUE(UMeshBlendActivatorSubsystem::GetInstance(Server())->bWorldCreated);
  EXPECT_EQ(NumReturnsToMenu, 0);

  const int32 Seed = AQD_WorldSeedSubsystemActor::Get(Server())->GetWorldSeedValue();
  // The setup leaves the seed at 0, so the server draws one. Neither 0 nor a negative value may
  // come out of the draw.
  EXPECT_GE(Seed, 1);
  EXPECT_LE(Seed, 32767);
  EXPECT_TRUE(Log.Contains(*FString::Printf("World seed set to %d", Seed)));
  for (TActorIterator<AVoxelWorld> It(Server()); It; ++It) {
    EXPECT_EQ(It->GetRuntimeSeed(), Seed) << "the voxel world was rebuilt with the chosen seed";
    EXPECT_TRUE(It->IsCollisionReady());
  }

  const int32 Steps[] = {IndexOf("World generation stage: Begin"), IndexOf("World generation stage: BeforeFoliage"),
                         IndexOf("World generation stage: voxel.HoldNewStates cleared"),
                         IndexOf("World startup: generated geometry ready."), IndexOf("World startup: gameplay ready.")};
  for (size_t Index = 0; Index < std::size(Steps); ++Index) {
    // Fatal, because INDEX_NONE is below every real position and would pass the comparison that
    // follows.
    ASSERT_NE(Steps[Index], INDEX_NONE) << Index;
    if (Index) EXPECT_LT(Steps[Index - 1], Steps[Index]) << Index;
  }
  EXPECT_EQ(UQD_WorldCreationSubsystem::GetProceduralWorldDebugLines(Server()),
            (TArray<FString>{"---- Procedural World Debug Info ----", "Has Finished World Creation: True",
                             FString::Printf("Seed: %d", Seed)}));

  // The autosave starts on the next tick and saves once the identities are known.
  UQD_AutoSaveComponent* AutoSave = Server()->GetAuthGameMode<AWorldStartTestGameMode>()->AutoSave.Get();
  // Without this the autosave would not save, as it waits for the identities to be known.
  ASSERT_TRUE(UQD_GurrowIdentitySubsystem::Get(Server())->FinalizeIdentityLibrary());
  ASSERT_TRUE(Net->TickUntil([&] { return AutoSave->IsAutoSaveActive(); }, 100));
  // The first autosave must be requested after "gameplay ready", the last of the steps, or it
  // could store a world that is only half restored.
  EXPECT_GT(IndexOfPrefix("RequestAutoSave: Requested slot 'AutoSave_0'"), Steps[std::size(Steps) - 1]);

  // A later seed notification starts nothing.
  const int32 Runs = UWorldStartTestRestore_Task::NumStarted;
  // World creation has already finished, so a repeated notification must not run the task
  // collection a second time.
  Creation(Server())->OnWorldSeedReady(Seed, false);
  EXPECT_EQ(UWorldStartTestRestore_Task::NumStarted, Runs);
}

TEST_F(WorldCreationTest, AWorldInfoSeedIsUsedUnchangedAndAClientStartsOnlyWithTheReplicatedSeed) {
  // -77 lies outside the range of drawn seeds, 1 to 32767, so a seed that was clamped or drawn
  // anew would show.
  StartWorld({.Tasks = {Restore}, .WorldInfoSeed = -77, .NumClients = 1});
  UWorld* Client = Net->GetClientWorld(0);
  // The client's seed actor may not have arrived yet, and until replication its value is -1; both
  // have to be waited for.
  ASSERT_TRUE(Net->TickUntil([&] { return AQD_WorldSeedSubsystemActor::Get(Client) &&
                                          AQD_WorldSeedSubsystemActor::Get(Client)->GetWorldSeedValue() != -1; }));
  EXPECT_EQ(AQD_WorldSeedSubsystemActor::Get(Server())->GetWorldSeedValue(), -77);
  EXPECT_EQ(AQD_WorldSeedSubsystemActor::Get(Client)->GetWorldSeedValue(), -77);
  EXPECT_TRUE(Net->TickUntil([&] { return UWorldStartTestRestore_Task::NumStarted >= 2; }))
      << "the collection ran on the client as well";
  // The log capture holds lines from both worlds, so a count of one means that only the server set
  // a seed.
  EXPECT_EQ(Log.Count("World seed set to -77"), 1) << "the client chooses no seed";
}

TEST_F(WorldCreationTest, AWorldWithoutVoxelWorldRunsNothing) {
  StartWorld({.Tasks = {Restore}, .bVoxelWorld = false});
  const int32 Runs = UWorldStartTestRestore_Task::NumStarted;
  // Ten frames are five seconds of game time, which gives a start-up begun by mistake the chance
  // to show itself.
  Net->Tick(10);
  EXPECT_EQ(UWorldStartTestRestore_Task::NumStarted, Runs);
  EXPECT_FALSE(Creation(Server())->GetHasFinishedWorldCreation());
  EXPECT_FALSE(Creation(Server())->IsGenerationHeld());
  EXPECT_TRUE(Barrier()->IsWorldReady()) << "no start-up was begun";
}

struct FFailureCase {
  const char* Name;
  FWorldSetup Setup;
  const char* Reason;
};

TEST_F(WorldCreationTest, FailuresLeaveTheBarrierFailedAndReturnToTheMenu) {
  // The cases break the order Finalize relies on. {Finalize, Restore} fails because nothing has
  // been restored yet, and {Restore, Begin, Finalize} because the holds taken at Begin are still
  // in force. Without any Finalize the collection runs to its end and is failed there.
  const FFailureCase Cases[] = {
      {"no Finalize", {.Tasks = {Restore, Begin, BeforeFoliage, End}}, "World generation completed without Finalize World Load."},
      {"missing collection", {.bCollectionMissing = true}, "World generation task collection is missing."},
      {"Finalize before Load Game", {.Tasks = {Finalize, Restore}},
       "Finalize World Load must follow Load Game and the release of generation holds at Before Foliage."},
      {"Begin without Before Foliage", {.Tasks = {Restore, Begin, Finalize}},
       "Finalize World Load must follow Load Game and the release of generation holds at Before Foliage."},
      {"the shipped collection, which has no Load Game yet", {.bShippedCollection = true},
       "Finalize World Load must follow Load Game and the release of generation holds at Before Foliage."},
      {"voxel world never done", {.Tasks = {Restore, Begin, BeforeFoliage, Finalize}, .bBusyVoxelWorld = true},
       "Timed out waiting for generated collision or saved locations."},
  };
  for (const FFailureCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The log and the counter are shared by all cases, so they start afresh for each one;
    // otherwise the check for exactly one return to the menu would add up over the cases.
    Log.Clear();
    NumReturnsToMenu = 0;
    StartWorld(Case.Setup);
    ASSERT_TRUE(TickUntilSettled());
    EXPECT_EQ(Barrier()->GetStartupFailure(), Case.Reason);
    EXPECT_FALSE(Creation(Server())->GetHasFinishedWorldCreation());
    // A failure has to release the holds as well. The console variable outlives the world and
    // would stall the voxel world of the next case.
    EXPECT_FALSE(Creation(Server())->IsGenerationHeld());
    EXPECT_FALSE(IConsoleManager::Get().FindConsoleVariable("voxel.HoldNewStates")->GetBool());
    EXPECT_EQ(NumReturnsToMenu, 1) << "a dedicated server returns without a dialog";
    if (Case.Setup.bCollectionMissing) {
      EXPECT_TRUE(Log.Contains("Failed to load Voxel Tasks Collection with id 'TasksCollection:TC_NotThere'!"));
    }
    // Shows that the failure came from the timeout and not from an earlier check.
    if (Case.Setup.bBusyVoxelWorld) EXPECT_GT(Server()->GetTimeSeconds(), 300.0);
    // Takes this case's world down before the next StartWorld builds another, and frees its
    // collection with it.
    Net.reset();
    Collection.Reset();
    CollectGarbage();
  }
}

TEST_F(WorldCreationTest, TheTerrainProbeRepeatsForOneSeedAndChangesWithAnother) {
  KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_Enabled->Set(1);
  KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_CenterX->Set(1.f);
  KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_HalfExtentCm->Set(1500.f);
  KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_SpacingCm->Set(500.f);
  // Runs a whole start-up with the given seed and returns one checksum text per stage, in the
  // order Begin, BeforeFoliage, End. The world is torn down at the end, so equal results from two
  // runs can't come from terrain that was kept.
  auto RunCrcs = [&](int32 Seed) {
    Log.Clear();
    StartWorld({.Tasks = {Restore, Begin, Generate, BeforeFoliage, Wait, Finalize, End}, .WorldInfoSeed = Seed});
    EXPECT_TRUE(TickUntilSettled());
    // The samples come back from the worker threads through the frames' game-thread queue.
    EXPECT_TRUE(Net->TickUntil([&] { return Log.ContainsSubstring("Voxel terrain probe 'stage End'"); }, 100000));
    TArray<FString> Crcs;
    for (const char* Stage : {"stage Begin", "stage BeforeFoliage", "stage End"}) {
      FString Found;
      for (const FLogLine& Line : Log.GetLines()) {
        const FString Message(Line.Message);
        if (Message.StartsWith(FString::Printf("Voxel terrain probe '%s': 42 samples", Stage))) {
          // Takes 19 characters from "height CRC" on: the 10 of the label and the 9 after it. The
          // rest of the line is left out of the comparison.
          Found = Message.Mid(Message.Find("height CRC"), 19);
        }
      }
      EXPECT_FALSE(Found.IsEmpty()) << Stage;
      // An empty text is added too if a stage logged nothing, so the index still stands for the
      // stage.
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
  // Each stage must differ by itself, even though the seeds are neighbours.
  for (size_t Index = 0; Index < First.size(); ++Index) EXPECT_NE(Other[Index], First[Index]) << Index;
  // TearDown switches the probe off but does not touch its position and size, so these are put
  // back here for later tests.
  KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_CenterX->Set(0.f);
  KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_HalfExtentCm->Set(100000.f);
  KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_SpacingCm->Set(1000.f);
}

// The dialog a player with a local player sees; any answer returns to the main menu.
class WorldCreationDialogTest : public FEngineTestFixture {};

TEST_F(WorldCreationDialogTest, APlayerSeesTheFailureAndAnyAnswerReturnsToTheMenu) {
  FString Error;
  // The local player is what leads to a dialog; the dedicated server in the tests above has none
  // and returns to the menu directly.
  ASSERT_NE(GameInstance->CreateLocalPlayer(0, Error), nullptr) << *Error;
  int32 Returns = 0;
  // This hook and the dialog hook below capture locals by reference, so both have to be cleared
  // before the test ends.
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
    // The answer is kept and not called, which lets the test look at the state while the dialog is
    // still open.
    Answer = std::move(OnAnswered);
    return true;
  });
  // Calls the failure handler directly with an empty task handle; no task collection has to run
  // for it to report.
  UQD_WorldCreationSubsystem::Get(World)->OnWorldCreationFailed(FQD_TaskHandle(), "Something broke.");
  EXPECT_EQ(Header.ToString(), "Unable to load world");
  EXPECT_EQ(Body.ToString(), "Something broke.");
  EXPECT_EQ(Returns, 0) << "the menu waits for the answer";
  // Fatal, since calling an empty std::function would throw.
  ASSERT_TRUE(Answer);
  Answer();
  EXPECT_EQ(Returns, 1);
  // The barrier keeps the same text the player was shown.
  EXPECT_EQ(UQD_RestoreBarrierSubsystem::Get(World)->GetStartupFailure(), "Something broke.");
  QD_WorldStartup::SetShowErrorDialog(nullptr);
  QD_WorldStartup::SetReturnToMainMenu(nullptr);
  GameInstance->RemoveLocalPlayer(GameInstance->GetFirstGamePlayer());
}

}  // namespace
