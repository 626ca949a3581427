// Foliage removal through a world save and load, with a client watching.

#include <gtest/gtest.h>

#include "FoliageTestTypes.h"
#include "KestruneGame/Foliage/QD_FoliageReplacementWorldSubsystem.h"
#include "KestruneGame/Save/QD_GameSaveLoadObject.h"
#include "Object/UObjectGlobals.h"
#include "QD_SaveSettings.h"
#include "QD_SaveSubsystem.h"
#include "Testing/NetTestFixture.h"
#include "Testing/TemporaryDirectory.h"
#include "World/ActorIterator.h"
#include "World/World.h"

namespace {

AFoliageTestActor* FindPlants(UWorld* World) {
  for (TActorIterator<AFoliageTestActor> It(World); It; ++It) return *It;
  return nullptr;
}

// Registers the replacement subsystem, with its own handler, and the partition actor as the
// classes to save. The foliage actor is not among them, so after a load its plant can be missing
// only because the saved records were applied to it again.
class FoliageSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SavedDir = std::make_unique<FScopedTemporarySavedDir>();
    UQD_SaveSettings* Settings = UQD_SaveSettings::Get();
    Settings->ClassesToSave.clear();
    FSaveLoadHandlerInfo Subsystem;
    Subsystem.Class = TSoftClassPtr<UObject>(UQD_FoliageReplacementWorldSubsystem::StaticClass());
    Subsystem.Handler = TSoftClassPtr<UQD_SaveLoadHandler>(UQD_FoliageReplacementWorldSubsystem_SaveLoadHandler::StaticClass());
    Settings->ClassesToSave.insert(Subsystem);
    FSaveLoadHandlerInfo Partition;
    Partition.Class = TSoftClassPtr<UObject>(AQD_FoliagePartitionActor::StaticClass());
    Settings->ClassesToSave.insert(Partition);
    // The handler cache is built from ClassesToSave, so it is rebuilt after each change to that
    // set, here and in TearDown.
    Settings->RebuildHandlerCache();
  }
  void TearDown() override {
    // The save object is let go before the worlds it worked on. The temporary directory is removed
    // last, after the worlds and settings that could still use it.
    UQD_SaveSubsystem::Get()->SetOutermostSaveObject(nullptr);
    Net.reset();
    UQD_SaveSettings::Get()->ClassesToSave.clear();
    UQD_SaveSettings::Get()->RebuildHandlerCache();
    SavedDir.reset();
  }
  void StartNet() {
    // Assigning the new fixture alone would build it while the old one still lives, so the old
    // worlds are torn down first.
    Net.reset();
    Net = std::make_unique<FNetTestFixture>(FNetTestOptions{
        .NumClients = 1, .SpawnLevelActors = [](UWorld& World) { FoliageTest::Spawn(&World, FVector::ZeroVector, 4, "Plants"); }});
    // A failed assertion here leaves this helper, not the test that called it.
    ASSERT_TRUE(Net->Start());
  }
  // Read through Net on each call, because StartNet replaces the worlds. Pointers taken from an
  // earlier server world do not outlive it.
  UWorld* Server() const { return Net->GetServerWorld(); }

  FoliageTest::FScopedFoliageTag Tag;
  std::unique_ptr<FScopedTemporarySavedDir> SavedDir;
  std::unique_ptr<FNetTestFixture> Net;
};

TEST_F(FoliageSaveTest, ARemovedPlantStaysRemovedAcrossASaveWithItsRestoreTimeKept) {
  StartNet();
  auto* Replacement = UQD_FoliageReplacementWorldSubsystem::Get(Server());
  Replacement->RegisterRemovedInstance(FindPlants(Server())->Foliage.Get(), 1, 100.f);
  ASSERT_TRUE(Net->TickUntil([&] { return FindPlants(Net->GetClientWorld(0))->Foliage->GetInstanceCount() == 3; }, 60));
  // World times mean nothing in another world, so the test compares time left: Due - SavedAt here,
  // NewDue minus the new clock later.
  const double SavedAt = Server()->GetTimeSeconds();
  const float Due = Replacement->GetRestoreRegistry().HandleToExpirationTime.at(FVector(100, 0, 0));

  auto* Save = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
  Save->Initialize(Server(), "W", nullptr, FString());
  Save->Save();
  // The save finishes in the background, so the wait covers both its future and the subsystem's
  // count of pending saves before the result is read.
  Net->TickUntilBackgroundDone([&] { return Save->GetLastSaveFuture().IsReady() && UQD_SaveSubsystem::Get()->GetNumPendingSaves() == 0; }, 120.0, 0.f);
  ASSERT_TRUE(Save->DidSaveSucceed()) << *Save->GetOperationError();

  StartNet();
  // Moves the new clock off its start, so that the restore time is retimed against a clock that
  // has already run.
  Net->Tick(30);  // the new world's clock runs on
  auto* Loaded = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
  Loaded->Initialize(Server(), "W", nullptr, FString());
  Loaded->Load();
  ASSERT_TRUE(Loaded->DidLoadSucceed()) << *Loaded->GetLoadError();
  ASSERT_TRUE(Net->TickUntil([&] { return FindPlants(Server())->Foliage->GetInstanceCount() == 3; }, 60));
  // The client got no load call of its own; it learns of the removal from the server.
  ASSERT_TRUE(Net->TickUntil([&] { return FindPlants(Net->GetClientWorld(0))->Foliage->GetInstanceCount() == 3; }, 60));

  auto* Restored = UQD_FoliageReplacementWorldSubsystem::Get(Server());
  const float NewDue = Restored->GetRestoreRegistry().HandleToExpirationTime.at(FVector(100, 0, 0));
  // The time left to wait is what it was when saved.
  EXPECT_NEAR(NewDue - Server()->GetTimeSeconds(), Due - SavedAt, 0.1);
}

}  // namespace
