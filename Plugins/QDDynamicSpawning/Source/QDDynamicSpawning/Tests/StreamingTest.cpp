// Records getting and losing actors: spawn distance, bounds that follow the actor, culling that
// saves first, teardown with and without respawn, and the subsystem's updates.

#include "Core/Console.h"
#include "Core/FileManager.h"
#include "Core/FileManagerFaults.h"
#include "Framework/DebugDrawRecorder.h"
#include "Framework/HUD.h"
#include "QD_ActorSaveLoadObject.h"
#include "SpawningTestFixture.h"

namespace {

// Managers built through ManagerWithRecordAt are not driven by the subsystem, so their distance
// tests and culling run only when a test calls UpdateManager. Each such test takes its managers
// off the root set at its end.
class StreamingTest : public SpawningTest {
 protected:
  void SetUp() override {
    SpawningTest::SetUp();
    FOutputDeviceCapture Output;
    IConsoleManager::Get().ProcessUserConsoleInput("QD.ProximitySpawnManager.CellSampleRadius 0", Output, nullptr);
    // A max budget of 1 means the cell can carry a single record, so Handles(Manager)[0] is that
    // record, and a second one would show up as a wrong count.
    GSpawningTest.Entries = {{UTestWolfArchetype::StaticClass(), 1}};
  }
  // One record at Point in cell (0, 0), its cell resolved.
  UQD_ProximitySpawnManager* ManagerWithRecordAt(const FVector& Point) {
    // The points must be set before UpdateCells: the provider and its resolver answer inside that
    // call, so the record already exists when it returns. The count is checked with EXPECT because
    // gtest's ASSERT macros need a function that returns void.
    GSpawningTest.Points = {Point};
    UQD_ProximitySpawnManager* Manager = MakeManager();
    Manager->UpdateCells(PawnLocations());
    EXPECT_EQ(Manager->GetNumActorRecords(), 1);
    return Manager;
  }
};

TEST_F(StreamingTest, ARecordSpawnsOnlyStrictlyInsideTheSpawnDistance) {
  // The pawn stands at (15000, 15000); the record's centre is exactly 10000 away.
  UQD_ProximitySpawnManager* Manager = ManagerWithRecordAt(FVector(5000, 15000, 0));
  // The distance is 15000 - 5000 = 10000, so this update registers the record as out of range and
  // leaves it without an actor.
  UpdateManager(Manager);
  const FQD_ActorRecordHandle Handle = Handles(Manager)[0];
  EXPECT_EQ(ActorOf(Manager, Handle), nullptr) << "exactly at the spawn distance is not inside it";
  EXPECT_EQ(Manager->GetRecordDebugLabel(Handle), "Inactive");

  // One unit closer gives 14999 - 5000 = 9999, the first whole distance inside the limit.
  PlacePawn(0, FVector(14999, 15000, 0));
  UpdateManager(Manager);
  AActor* Actor = ActorOf(Manager, Handle);
  ASSERT_NE(Actor, nullptr);
  EXPECT_EQ(Manager->GetRecordDebugLabel(Handle), "Active");
  EXPECT_TRUE(Actor->HasFinishedSpawning());
  auto* Component = Actor->FindComponentByClass<UQD_ActorRecordComponent>();
  ASSERT_NE(Component, nullptr);
  EXPECT_EQ(Component->RecordHandle, Handle);
  EXPECT_EQ(Component->Manager.Get(), Manager);

  // The record follows its actor: its bounds, and so its distance test, are the actor's place.
  Actor->SetActorLocation(FVector(40000, 40000, 0));
  // No update runs between the move and this read, so the bounds must follow the move itself.
  // HomeLocation keeps the point the record was made at, which tells the two places apart.
  FQD_ActorRecord Record;
  ASSERT_TRUE(Manager->GetActorRecord(Handle, Record));
  EXPECT_EQ(Record.LastKnownBounds.GetCenter(), FVector(40000, 40000, 0));
  EXPECT_EQ(Record.HomeLocation, FVector(5000, 15000, 0));
  TArray<FQD_ActorRecordHandle> Found;
  // The box spans only 100 units around the new place, so a record still filed at (5000, 15000)
  // would not be found.
  Manager->QueryActorsWithinBounds(FBox(FVector(39950, 39950, 0), FVector(40050, 40050, 0)), Found);
  EXPECT_EQ(Found, TArray<FQD_ActorRecordHandle>{Handle}) << "the grid moved the record with its actor";
  Manager->RemoveFromRoot();
}

TEST_F(StreamingTest, WithoutPawnsEveryActorIsSavedToItsFileThenDestroyed) {
  UQD_ProximitySpawnManager* Manager = ManagerWithRecordAt(FVector(15000, 16000, 0));
  UpdateManager(Manager);
  const FQD_ActorRecordHandle Handle = Handles(Manager)[0];
  auto* Actor = Cast<ATestCreature>(ActorOf(Manager, Handle));
  ASSERT_NE(Actor, nullptr);
  // The value must differ from the default of 10; otherwise a fresh actor that restored nothing
  // would pass the last check too.
  Actor->Health = 3;

  RemovePawn(0);
  // Culling takes two updates. This one finds the actor out of range and starts its save, the wait
  // lets the write reach the disk, and the update after it sees the finished save and destroys the
  // actor. The record itself stays registered.
  UpdateManager(Manager);
  WaitForSaves(Manager);
  UpdateManager(Manager);  // the actor goes once its save is on disk
  EXPECT_TRUE(Manager->GetActiveActors().empty());
  EXPECT_FALSE(IsValid(Actor));
  FQD_ActorRecord Record;
  ASSERT_TRUE(Manager->GetActorRecord(Handle, Record));
  ASSERT_NE(Record.SaveLoadObject, nullptr);
  const FString Path = Record.SaveLoadObject->GetSaveFilePath();
  EXPECT_NE(Path.find("SpawnedActors/" + Record.ActorName + ".json"), FString::npos) << Path;
  EXPECT_TRUE(IFileManager::Get().FileExists(Path));

  // Back in range, the new actor restores the saved state.
  PlacePawn(0, FVector(15000, 15000, 0));
  UpdateManager(Manager);
  // The handle is still the old one but the actor is a new object, so Health can be 3 only if the
  // saved file was read back.
  auto* Again = Cast<ATestCreature>(ActorOf(Manager, Handle));
  ASSERT_NE(Again, nullptr);
  EXPECT_EQ(Again->Health, 3);
  Manager->RemoveFromRoot();
}

TEST_F(StreamingTest, AnActorWhoseSaveFailsStaysActiveUntilASaveIsWritten) {
  UQD_ProximitySpawnManager* Manager = ManagerWithRecordAt(FVector(15000, 16000, 0));
  UpdateManager(Manager);
  const FQD_ActorRecordHandle Handle = Handles(Manager)[0];
  AActor* Actor = ActorOf(Manager, Handle);
  ASSERT_NE(Actor, nullptr);
  RemovePawn(0);
  {
    FFaultInjectingFileManager Faults;
    // Writing, exchanging and moving files all fail, so a save can succeed neither by a direct
    // write nor by putting a finished temporary file in place.
    Faults.FailAllCalls(EFileManagerOp::SaveFile);
    Faults.FailAllCalls(EFileManagerOp::Exchange);
    Faults.FailAllCalls(EFileManagerOp::Move);
    FScopedFileManagerOverride Override(Faults);
    UpdateManager(Manager);
    WaitForSaves(Manager);
    // The second round shows that a failed save is not taken for a finished one at the next
    // update, which would destroy the actor and lose its state.
    UpdateManager(Manager);
    WaitForSaves(Manager);
    EXPECT_TRUE(IsValid(Actor)) << "a save that was not written keeps the actor";
    EXPECT_TRUE(Manager->GetActiveActors().contains(Handle));
  }
  // The override ended with the block above, so files can be written again. The usual sequence
  // follows: an update that saves, a wait, and an update that destroys.
  UpdateManager(Manager);
  WaitForSaves(Manager);
  UpdateManager(Manager);
  EXPECT_FALSE(IsValid(Actor)) << "culled at a later update once the save is written";
  Manager->RemoveFromRoot();
}

TEST_F(StreamingTest, TeardownRecyclesAndTheExpiryMakesRoomForAReplacement) {
  UQD_ProximitySpawnManager* Manager = ManagerWithRecordAt(FVector(15000, 16000, 0));
  UpdateManager(Manager);
  const FQD_ActorRecordHandle Handle = Handles(Manager)[0];
  AActor* Actor = ActorOf(Manager, Handle);
  ASSERT_NE(Actor, nullptr);

  // The request names only the actor; the record is found through the record component the
  // manager's actors carry.
  UQD_DynamicSpawningBlueprintFunctionLibrary::RequestActorTeardown(Actor);
  EXPECT_FALSE(Manager->GetActiveActors().contains(Handle));
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. A
  // recycled record shows a name that begins with its type tag instead of "Active" or "Inactive".
  EXPECT_EQ(Manager->GetRecordDebugLabel(Handle).rfind("ActorType.Creature_", 0), 0u);
  EXPECT_TRUE(IsValid(Actor)) << "a recycled record's actor is left to its owner";
  Actor->Destroy();
  UpdateManager(Manager);
  EXPECT_EQ(Manager->GetNumActorRecords(), 1) << "the budget unit stays spent while recycled";

  Net->Tick(1);  // RespawnTime 0 expires at the next timer run
  EXPECT_EQ(Manager->GetNumActorRecords(), 0);
  // Despite its name, the number behaves like the units in use: it reads 0 here, with no record
  // left, and 1 in the last test while the cell's record exists. That is why the next update has
  // room for a replacement.
  EXPECT_EQ(Manager->FindCellSpawnState(FIntPoint(0, 0))->Budget->GetRemainingBudget(), 0);
  UpdateManager(Manager);
  ASSERT_EQ(Manager->GetNumActorRecords(), 1) << "the next update makes a replacement";
  // The replacement gets its own handle, so one kept from the expired record does not lead to the
  // new one.
  EXPECT_NE(Handles(Manager)[0], Handle);

  // Without respawn the record and its actor go at once, and the unit stays spent.
  GSpawningTest.Entries = {{UTestBearArchetype::StaticClass(), 1}};
  // The answer for cell (0, 0) is cached per actor type, not per manager. Without clearing it the
  // second manager would get the wolf entry again and the bear archetype would never be asked for.
  Budgets()->ActorTypeBudgetCaches.clear();
  UQD_ProximitySpawnManager* Bears = ManagerWithRecordAt(FVector(15000, 16000, 0));
  UpdateManager(Bears);
  AActor* Bear = ActorOf(Bears, Handles(Bears)[0]);
  ASSERT_NE(Bear, nullptr);
  Bears->TeardownActorRecord(Handles(Bears)[0]);
  EXPECT_EQ(Bears->GetNumActorRecords(), 0);
  EXPECT_FALSE(IsValid(Bear));
  UpdateManager(Bears);
  EXPECT_EQ(Bears->GetNumActorRecords(), 0);
  Manager->RemoveFromRoot();
  Bears->RemoveFromRoot();
}

TEST_F(StreamingTest, HandlersThatCannotSpawnLeaveNoRecordStuckSpawning) {
  UQD_ProximitySpawnManager* Manager = ManagerWithRecordAt(FVector(15000, 16000, 0));
  // The handler is silenced only after the record exists, so the update asks for an actor and gets
  // no answer, which leaves the record between "Inactive" and "Active".
  GSpawningTest.bHandlerSpawns = false;
  UpdateManager(Manager);
  const FQD_ActorRecordHandle Handle = Handles(Manager)[0];
  EXPECT_EQ(Manager->GetRecordDebugLabel(Handle), "Spawning") << "a handler may answer later";
  // Teardown has to cope with a record that is still waiting for its actor, not only with an
  // active one.
  Manager->TeardownActorRecord(Handle);
  Manager->TeardownActorRecord(FQD_ActorRecordHandle(4242));  // no such record: nothing happens

  auto* Wolf = GetMutableDefault<UTestWolfArchetype>();
  // This edits the class default object, which outlives the test. It is put back right after the
  // one update that needs it, so that later tests find their handler again.
  Wolf->SpawnHandler = nullptr;
  Budgets()->ActorTypeBudgetCaches.clear();
  UQD_ProximitySpawnManager* Unset = ManagerWithRecordAt(FVector(15000, 16000, 0));
  UpdateManager(Unset);
  Wolf->SpawnHandler = UTestSpawnHandler::StaticClass();
  EXPECT_TRUE(Unset->GetActiveActors().empty()) << "an unset handler spawns nothing and keeps no handle";
  EXPECT_EQ(Log.CountAtVerbosity(ELogVerbosity::Warning), 1);
  Manager->RemoveFromRoot();
  Unset->RemoveFromRoot();
}

TEST_F(StreamingTest, StartingSpawnsAtOnceAndTheHUDShowsTheDebugText) {
  GSpawningTest.Points = {FVector(15000, 16000, 0)};
  // Type is shared by the whole fixture, so it has to be enabled again before the test ends. A
  // start that creates no manager does not count as started: the next call still creates one, and
  // only the call after that changes nothing.
  Type->Enabled = false;
  Spawning()->StartSpawning();
  EXPECT_TRUE(Spawning()->GetProximitySpawnManagers().empty()) << "a disabled type gets no manager";
  Type->Enabled = true;
  Spawning()->StartSpawning();
  Spawning()->StartSpawning();
  ASSERT_EQ(Spawning()->GetProximitySpawnManagers().size(), 1u) << "a started subsystem creates no more managers";
  UQD_ProximitySpawnManager* Manager = Spawning()->GetProximitySpawnManagers()[0].Get();
  ASSERT_EQ(Manager->GetActiveActors().size(), 1u) << "the first update runs inside StartSpawning";

  // A HUD on the server (a listen host's) shows the category, and each record's label.
  UDebugDrawRecorder::Get(Server())->SetRecordOnDedicatedServer(true);
  AHUD* HUD = Server()->SpawnActor<AHUD>();
  HUD->ShowDebug(FName("ProximitySpawning"));
  HUD->PostRender();
  const TArray<FString> Lines = HUD->GetDebugCanvas()->DisplayDebugManager.GetTexts();
  ASSERT_EQ(Lines.size(), 8u);
  EXPECT_EQ(Lines[0], "---- Proximity Spawner : ActorType.Creature ----");
  EXPECT_EQ(Lines[1], "  Cells  Resolved: 1 (1)   Resolving: 0 (0)   Unresolved: 0 (0)");
  EXPECT_EQ(Lines[2], "  Total Budget: Remaining Budget / Max Budget : 1 / 1 ");
  EXPECT_EQ(Lines[4], "  Registered Actors: 1");
  EXPECT_EQ(Lines[5], "  Active Actors: 1");
  // Nothing has been recycled yet, so both times show -1.0s.
  EXPECT_EQ(Lines[7], "  Next Recycle Check / Next Expiration: -1.0s / -1.0s");
  // Labels are drawn in the world as string shapes, not on the HUD's canvas, so they are looked
  // for in the recorder.
  bool bLabelled = false;
  for (const FDebugDrawShape& Shape : UDebugDrawRecorder::Get(Server())->GetShapes()) {
    bLabelled |= Shape.Kind == EDebugDrawKind::String && Shape.Text == "Active";
  }
  EXPECT_TRUE(bLabelled);
  HUD->Destroy();

  // Updates follow the interval; a foreign actor's teardown request changes nothing.
  AActor* Foreign = Server()->SpawnActor<ATestCreature>();
  UQD_DynamicSpawningBlueprintFunctionLibrary::RequestActorTeardown(Foreign);
  EXPECT_TRUE(Log.Contains("RequestActorTeardown: Actor does not have an ActorRecordComponent. Actor: TestCreature"));
  RemovePawn(0);
  // UpdateManager is not called here, so the cull must come from the subsystem's own timer. The
  // first run of ticks covers the update that starts the save, the second the update that destroys
  // the actor.
  Net->Tick(5 * 60 + 2);
  WaitForSaves(Manager);
  Net->Tick(5 * 60 + 2);
  EXPECT_TRUE(Manager->GetActiveActors().empty()) << "timer updates cull without pawns";
  Foreign->Destroy();
}

TEST_F(StreamingTest, AWalkThroughManyCellsKeepsCellStatesAndBudgetsAtTheirCapsAndRecordsComeBackCharged) {
  UQD_ProximitySpawnManager* Manager = ManagerWithRecordAt(FVector(15000, 16000, 0));
  UpdateManager(Manager);
  const FQD_ActorRecordHandle Handle = Handles(Manager)[0];
  ASSERT_NE(ActorOf(Manager, Handle), nullptr);
  GSpawningTest.Points.clear();  // the cells walked through stay empty

  // The reference stays on the live cache, so the sizes read in the loop are current after every
  // update.
  const FQD_ArchetypeBudgetCache& Cache = Budgets()->ActorTypeBudgetCaches[TypeTag];
  int32 MostStates = 0, MostBudgets = 0;
  for (int32 Step = 1; Step <= 3 * UQD_ProximitySpawnManager::MaxCellSpawnStates; ++Step) {
    // X grows by 30000 with each step, so no place is visited twice. Step 1 is (45000, 45000) and
    // step 7 is (225000, 15000), where the remainder has wrapped to 0.
    PlacePawn(0, FVector(15000.0 + Step * 30000.0, 15000.0 + (Step % 7) * 30000.0, 0));
    UpdateManager(Manager);
    if (Step == 1) {
      WaitForSaves(Manager);  // the record's actor leaves once its save is written
      UpdateManager(Manager);
    }
    // The peaks are taken after every update, so a cache that overshoots its cap and shrinks again
    // later still fails.
    MostStates = std::max(MostStates, Manager->GetNumCellSpawnStates());
    MostBudgets = std::max(MostBudgets, Num(Cache.ResolvedBudgets));
  }
  EXPECT_EQ(ActorOf(Manager, Handle), nullptr);
  EXPECT_LE(MostStates, UQD_ProximitySpawnManager::MaxCellSpawnStates);
  EXPECT_LE(MostBudgets, UQD_SpatialBudgetSubsystem::MaxResolvedCells);
  // Without this lower bound the two cap checks would also pass if the walk had created hardly any
  // states.
  EXPECT_GT(MostStates, UQD_ProximitySpawnManager::MaxCellSpawnStates / 2) << "the walk filled the cache";
  EXPECT_EQ(Manager->FindCellSpawnState(FIntPoint(0, 0)), nullptr) << "the first cell left";
  EXPECT_FALSE(Cache.ResolvedBudgets.contains(FIntPoint(0, 0)));

  // Back at the start the cell is resolved again, its record charges it and no second one is
  // made from the same points; the record's actor comes back.
  GSpawningTest.Points = {FVector(15000, 16000, 0)};
  // A higher count after the return proves that the budget was asked for again and not served from
  // a cache.
  const int32 CallsBefore = GSpawningTest.MainProviderCalls;
  PlacePawn(0, FVector(15000, 15000, 0));
  UpdateManager(Manager);
  EXPECT_GT(GSpawningTest.MainProviderCalls, CallsBefore);
  ASSERT_NE(Manager->FindCellSpawnState(FIntPoint(0, 0)), nullptr);
  // The surviving record charges the new budget with its one unit. With a maximum of 1 the cell is
  // then full, so the same point yields no second record.
  EXPECT_EQ(Manager->FindCellSpawnState(FIntPoint(0, 0))->Budget->GetRemainingBudget(), 1);
  EXPECT_EQ(Manager->GetNumActorRecords(), 1);
  EXPECT_NE(ActorOf(Manager, Handle), nullptr);
  Manager->RemoveFromRoot();
}

}  // namespace
