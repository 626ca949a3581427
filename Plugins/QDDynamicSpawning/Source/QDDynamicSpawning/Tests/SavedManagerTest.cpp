// A manager written to its save and read back: remaining respawn times survive another clock and
// do not run while the world is not ready; restored records are charged when their cell resolves.

#include "Core/Console.h"
#include "QD_JsonUtilities.h"
#include "QD_LevelSaveLoadObject.h"
#include "QD_SaveSettings.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "QD_SaveLoadObject.h"
#include "QD_SaveSubsystem.h"
#include "SpawningTestFixture.h"

namespace {

class SavedManagerTest : public SpawningTest {
 protected:
  void SetUp() override {
    SpawningTest::SetUp();
    Set("QD.ProximitySpawnManager.CellSampleRadius 0");
    Save = NewObject<UQD_SaveLoadObject>(UQD_SaveSubsystem::Get());
    Save->AddToRoot();
  }
  void TearDown() override {
    Save->RemoveFromRoot();
    SpawningTest::TearDown();
  }
  static void Set(const char* Line) {
    FOutputDeviceCapture Output;
    IConsoleManager::Get().ProcessUserConsoleInput(Line, Output, nullptr);
  }
  // The manager's saved fields as the save system writes them, read into a fresh manager.
  UQD_ProximitySpawnManager* SaveAndLoad(UQD_ProximitySpawnManager* Manager) {
    auto Json = MakeShared<FJsonObject>();
    QD_JsonUtilities::SerializeTypeToJson(UQD_ProximitySpawnManager::StaticClass(), Manager, Json, Save, CPF_SaveGame);
    auto* Loaded = NewObject<UQD_ProximitySpawnManager>(Spawning());
    Loaded->AddToRoot();
    QD_JsonUtilities::SerializeTypeFromJson(UQD_ProximitySpawnManager::StaticClass(), Loaded, Json, Save, CPF_SaveGame);
    return Loaded;
  }
  float Remaining(UQD_ProximitySpawnManager* Manager, const FQD_ActorRecordHandle& Handle) const {
    const auto& Times = Manager->GetRecycledRegistry().HandleToExpirationTime;
    const auto Found = Times.find(Handle);
    return Found == Times.end() ? -1.f : Found->second - static_cast<float>(Server()->GetTimeSeconds());
  }
  UQD_SaveLoadObject* Save = nullptr;
};

TEST_F(SavedManagerTest, RemainingRespawnTimeSurvivesAnotherClockAndPausesUntilTheWorldIsReady) {
  GSpawningTest.Points = {FVector(1000, 1000, 0)};
  GSpawningTest.Entries = {{UTestWolfArchetype::StaticClass(), 1}};
  GetMutableDefault<UTestWolfArchetype>()->RespawnTime = 30;
  UQD_ProximitySpawnManager* Manager = MakeManager();
  UpdateManager(Manager);
  const FQD_ActorRecordHandle Handle = Handles(Manager)[0];
  Manager->TeardownActorRecord(Handle);
  GetMutableDefault<UTestWolfArchetype>()->RespawnTime = 0;
  const float SavedWorldTime = static_cast<float>(Server()->GetTimeSeconds());
  EXPECT_NEAR(Remaining(Manager, Handle), 30.f, 1e-3f);
  UQD_ProximitySpawnManager* Loaded = SaveAndLoad(Manager);
  Manager->RemoveFromRoot();
  Manager->MarkAsGarbage();

  // Loaded later on a clock 100 s ahead, while the world's start-up has not finished.
  Net->Tick(100, 1.0f);
  UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(Server());
  Barrier->BeginStartup();
  Loaded->RestoreAfterLoad(SavedWorldTime);
  ASSERT_EQ(Loaded->GetNumActorRecords(), 1);
  EXPECT_NEAR(Remaining(Loaded, Handle), 30.f, 1e-3f);
  EXPECT_TRUE(Loaded->IsRecyclingPaused());
  Net->Tick(50, 1.0f);
  EXPECT_EQ(Loaded->GetNumActorRecords(), 1) << "respawn time does not run while the world is not ready";

  Barrier->MarkPersistentStateRestored();
  Barrier->MarkGeneratedGeometryReady();
  ASSERT_TRUE(Barrier->TryFinishStartup());
  EXPECT_FALSE(Loaded->IsRecyclingPaused());
  EXPECT_NEAR(Remaining(Loaded, Handle), 30.f, 1e-2f);
  Net->Tick(28, 1.0f);
  EXPECT_EQ(Loaded->GetNumActorRecords(), 1);
  Net->Tick(3, 1.0f);
  EXPECT_EQ(Loaded->GetNumActorRecords(), 0) << "expired after the remaining 30 s";
  Loaded->RemoveFromRoot();
}

TEST_F(SavedManagerTest, RestoredRecordsAreChargedWhenTheirCellResolves) {
  GSpawningTest.Points = {FVector(1000, 1000, 0), FVector(2000, 1000, 0)};
  GSpawningTest.Entries = {{UTestWolfArchetype::StaticClass(), 2}};
  UQD_ProximitySpawnManager* Manager = MakeManager();
  UpdateManager(Manager);
  ASSERT_EQ(Manager->GetNumActorRecords(), 2);
  UQD_ProximitySpawnManager* Kept = SaveAndLoad(Manager);
  UQD_ProximitySpawnManager* Dropped = SaveAndLoad(Manager);
  UQD_ProximitySpawnManager* Gone = SaveAndLoad(Manager);
  Manager->RemoveFromRoot();
  Budgets()->ActorTypeBudgetCaches.clear();

  // The same list again: both records are charged and no new record is made. The manager's
  // save handler rebuilds it after the load.
  auto* Handler = NewObject<UQD_ProximitySpawnManager_SaveLoadHandler>(Save);
  Handler->OnLoaded(Kept, nullptr);
  TArray<FQD_ActorRecordHandle> Found;
  Kept->QueryActorsWithinBounds(FBox(FVector(900, 900, 0), FVector(2100, 1100, 0)), Found);
  EXPECT_EQ(Found.size(), 2u) << "the handler rebuilt the record grid";
  EXPECT_EQ(Kept->GetActorTypeSettings(), Type) << "the asset is saved by its path";
  UpdateManager(Kept);
  EXPECT_EQ(Kept->GetNumActorRecords(), 2);
  EXPECT_EQ(Kept->FindCellSpawnState(FIntPoint(0, 0))->Budget->GetRemainingBudget(), 2);

  // A provider dropped as stuck gave no list: its records stay, waiting with their files.
  Budgets()->ActorTypeBudgetCaches.clear();
  GSpawningTest.bDeferMainProvider = true;
  Set("QD.ProximitySpawning.Budget.DropStuckRequests 1");
  Dropped->RestoreAfterLoad(0.f);
  UpdateManager(Dropped);
  FPlatformTime::AdvanceFakeTimeForTesting(12.0);
  Net->Tick(3, 1.0f);
  ASSERT_EQ(Dropped->FindCellSpawnState(FIntPoint(0, 0))->ResolutionState, EQD_BudgetResolutionState::Resolved);
  EXPECT_EQ(Dropped->GetNumActorRecords(), 2);

  // A list that no longer names the entry ends the records.
  Budgets()->ActorTypeBudgetCaches.clear();
  GSpawningTest.bDeferMainProvider = false;
  GSpawningTest.Entries = {{UTestBearArchetype::StaticClass(), 1}};
  GSpawningTest.Points.clear();
  Gone->RestoreAfterLoad(0.f);
  UpdateManager(Gone);
  EXPECT_EQ(Gone->GetNumActorRecords(), 0);
  for (auto* M : {Kept, Dropped, Gone}) M->RemoveFromRoot();
}

}  // namespace

namespace {

// Through the save system: the subsystem and its managers are saved with the world, and a load
// into a session that has not met them yet makes the managers from their records and hands each
// to its save handler, which rebuilds it.
TEST_F(SavedManagerTest, AWorldSaveKeepsTheManagersAndTheirRecords) {
  UQD_SaveSettings* Settings = UQD_SaveSettings::Get();
  for (const auto& [Class, Handler] : {TPair<UClass*, UClass*>{UQD_ProximitySpawningSubsystem::StaticClass(), nullptr},
                                       {UQD_ProximitySpawnManager::StaticClass(),
                                        UQD_ProximitySpawnManager_SaveLoadHandler::StaticClass()}}) {
    FSaveLoadHandlerInfo Info;
    Info.Class = TSoftClassPtr<UObject>(Class);
    if (Handler) Info.Handler = TSoftClassPtr<UQD_SaveLoadHandler>(Handler);
    Settings->ClassesToSave.insert(Info);
  }
  Settings->RebuildHandlerCache();
  GSpawningTest.Points = {FVector(1000, 1000, 0)};
  GSpawningTest.Entries = {{UTestWolfArchetype::StaticClass(), 1}};
  Spawning()->StartSpawning();
  ASSERT_EQ(Spawning()->GetProximitySpawnManagers().size(), 1u);
  UQD_ProximitySpawnManager* Saved = Spawning()->GetProximitySpawnManagers()[0].Get();
  const FQD_ActorRecordHandle Handle = Handles(Saved)[0];

  auto* WorldSave = NewObject<UQD_LevelSaveLoadObject>(UQD_SaveSubsystem::Get());
  WorldSave->AddToRoot();
  WorldSave->Initialize(Server(), "World1", nullptr, FString());
  WorldSave->Save();
  WaitForSaves();
  ASSERT_TRUE(WorldSave->DidSaveSucceed()) << WorldSave->GetOperationError();

  // The record ends after the save; the identities go, as in a new session.
  Saved->TeardownActorRecord(Handle);
  Net->Tick(1);
  ASSERT_EQ(Saved->GetNumActorRecords(), 0);
  UQD_SaveSubsystem* Registry = UQD_SaveSubsystem::Get();
  for (UObject* Object : TArray<UObject*>{Saved, Spawning()}) Registry->Unregister(Object, Registry->FindGuidByObject(Object));
  WorldSave->Load();
  EXPECT_TRUE(WorldSave->DidLoadSucceed()) << WorldSave->GetLoadError();
  ASSERT_EQ(Spawning()->GetProximitySpawnManagers().size(), 1u);
  UQD_ProximitySpawnManager* Loaded = Spawning()->GetProximitySpawnManagers()[0].Get();
  EXPECT_NE(Loaded, Saved);
  EXPECT_EQ(Loaded->GetNumActorRecords(), 1);
  EXPECT_EQ(Loaded->GetActorTypeSettings(), Type);
  TArray<FQD_ActorRecordHandle> Found;
  Loaded->QueryActorsWithinBounds(FBox(FVector(900, 900, 0), FVector(1100, 1100, 0)), Found);
  EXPECT_EQ(Found, TArray<FQD_ActorRecordHandle>{Handle}) << "the handler rebuilt the record grid";
  WorldSave->RemoveFromRoot();
}

}  // namespace
