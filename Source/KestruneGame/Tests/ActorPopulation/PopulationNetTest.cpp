// The population of a world end to end: cells around a player fill with Gurrows from their
// biome, clients see them, and a world save brings the same creatures back once.

#include <gtest/gtest.h>

#include "KestruneGame/ActorPopulation/QD_BiomeDistributionWorldSubsystem.h"
#include "KestruneGame/ActorPopulation/QD_PopulationSummary.h"
#include "KestruneGame/AISystem/QD_CreatureCharacter.h"
#include "KestruneGame/PCG/QD_MicroBiomeData.h"
#include "KestruneGame/Save/QD_GameSaveLoadObject.h"
#include "KestruneGame/Tests/ActorPopulation/PopulationTestTypes.h"
#include "Framework/PlayerController.h"
#include "Object/UObjectGlobals.h"
#include "QD_SaveLoadHandler.h"
#include "QD_ProximitySpawnManager.h"
#include "QD_ProximitySpawningSubsystem.h"
#include "QD_SaveSettings.h"
#include "QD_SaveSubsystem.h"
#include "QD_SpatialPointsWorldSubsystem.h"
#include "World/ActorIterator.h"
#include "World/World.h"

namespace {
using namespace QD_PopulationTest;

// Leaves out creatures that are being destroyed, so the number can be compared with the manager's
// active actors.
TArray<AQD_CreatureCharacter*> Creatures(UWorld* World) {
  TArray<AQD_CreatureCharacter*> Found;
  for (AQD_CreatureCharacter* Creature : TActorRange<AQD_CreatureCharacter>(World)) {
    if (IsValid(Creature) && !Creature->IsActorBeingDestroyed()) Found.push_back(Creature);
  }
  return Found;
}

// Returns the first valid manager without looking at its actor type, which is enough only while a
// single type is enabled; the test checks that there is one manager. Returns null if there is
// none.
UQD_ProximitySpawnManager* GurrowManager(UWorld* World) {
  for (const auto& Manager : World->GetSubsystem<UQD_ProximitySpawningSubsystem>()->GetProximitySpawnManagers()) {
    if (IsValid(Manager.Get())) return Manager.Get();
  }
  return nullptr;
}

// Replaces the global list of saved classes with the subsystem, its managers and the creatures.
// The list outlives the test's world, so the test clears it at the end.
void SaveClasses() {
  UQD_SaveSettings* Settings = UQD_SaveSettings::Get();
  Settings->ClassesToSave.clear();
  auto Add = [&](UClass* Class, UClass* Handler) {
    FSaveLoadHandlerInfo Info;
    Info.Class = TSoftClassPtr<UObject>(Class);
    // Without a handler the field stays unset and the class is registered alone.
    if (Handler) Info.Handler = TSoftClassPtr<UQD_SaveLoadHandler>(Handler);
    Settings->ClassesToSave.insert(Info);
  };
  Add(UQD_ProximitySpawningSubsystem::StaticClass(), nullptr);
  Add(UQD_ProximitySpawnManager::StaticClass(), UQD_ProximitySpawnManager_SaveLoadHandler::StaticClass());
  Add(AQD_CreatureCharacter::StaticClass(), UQD_ProximitySpawnedActor_SaveLoadHandler::StaticClass());
  // Handlers are looked up through a cache, so it has to be rebuilt after each change to the list.
  Settings->RebuildHandlerCache();
}

class PopulationNetTest : public FPopulationNetTest {
 protected:
  // The meadow covers the nine cells around the origin; spawn points lie near the player.
  void PrepareWorld() {
    FQD_BiomeDistributionResult Meadow;
    // A full share, so each of these cells gets the whole density: 100 x 0.09 makes 9.
    Meadow.BiomeDistribution[Assets.Metadata.Get()] = 1.f;
    auto* Distributions = UQD_BiomeDistributionWorldSubsystem::Get(Server());
    for (int32 X = -1; X <= 1; ++X) {
      // Storing the cells beforehand answers their budget requests from the cache. There is no
      // voxel world to sample here, and a cell that is not cached would get no budget.
      for (int32 Y = -1; Y <= 1; ++Y) Distributions->StoreDistributionResult(Meadow, FIntPoint(X, Y), nullptr);
    }
    auto* Points = UQD_SpatialPointsWorldSubsystem::Get(Server());
    // X runs from 3000 to 9600 and Y from 5000 to 5600, all in cell (0, 0). The nearest point is
    // about 4470 from the player at (1000, 1000), beyond the minimum distance of 2000.
    for (int32 I = 0; I < 12; ++I) {
      const FVector At(3000.0 + 600.0 * I, 5000.0 + 300.0 * (I % 3), 100.0);
      Points->AddSpatialPoint(FBox(At - FVector(50), At + FVector(50)), Assets.Biome->BiomeTags);
    }
  }
  // Updates the population as its timer would, every ten frames, until Done. Sampling runs on
  // workers, so the frames it takes depend on them: the wait is bounded by time, not frames.
  bool Populate(const std::function<bool()>& Done) {
    auto* Spawning = Server()->GetSubsystem<UQD_ProximitySpawningSubsystem>();
    int32 Frames = 0;
    return Net->TickUntilBackgroundDone([&] {
      // Done is asked before any update, so the population is not changed again once the condition
      // holds.
      if (Done()) return true;
      // The first pass updates at once, then every tenth one does.
      if (Frames++ % 10 == 0) Spawning->Update();
      return false;
    });
  }
};

TEST_F(PopulationNetTest, CellsAroundAPlayerFillWithGurrowsThatClientsSeeAndASaveBringsBackOnce) {
  PrepareWorld();
  PlacePawn(0, FVector(1000, 1000, 100));
  PlacePawn(1, FVector(-20000, -20000, 100));  // a second player, far from every point
  auto* Spawning = Server()->GetSubsystem<UQD_ProximitySpawningSubsystem>();
  // The pawns are placed first, so the first update already finds both players.
  Spawning->StartSpawning();
  UQD_ProximitySpawnManager* Manager = GurrowManager(Server());
  ASSERT_NE(Manager, nullptr) << "one manager for the Gurrow actor type";
  EXPECT_EQ(Num(Spawning->GetProximitySpawnManagers()), 1) << "the disabled type has none";

  // 100 / km² over a 0.09 km² cell is 9 in the player's cell; the twelve points near the player
  // hold as many as the conditions allow, every one more than 20 m from both players.
  ASSERT_TRUE(Populate([&] { return !Creatures(Server()).empty() && Num(Creatures(Server())) == Num(Manager->GetActiveActors()); }));
  const TArray<AQD_CreatureCharacter*> Spawned = Creatures(Server());
  // An upper limit only: the conditions may leave fewer than nine.
  EXPECT_LE(Num(Spawned), 9);
  for (AQD_CreatureCharacter* Creature : Spawned) {
    EXPECT_GT(FVector::Dist(Creature->GetActorLocation(), FVector(1000, 1000, 100)), 2000.0);
    EXPECT_NE(Creature->FindComponentByClass<UQD_ActorRecordComponent>(), nullptr);
  }
  ASSERT_TRUE(Net->TickUntil([&] { return Net->FindReplica(0, Spawned[0]) != nullptr; }, 120)) << "a client sees them";
  const FQD_PopulationCounts Counts = QD_PopulationSummary::Count(Server());
  EXPECT_EQ(Counts.Alive, Num(Spawned));
  // The manager may hold records without a living actor, so there can be more of them than
  // creatures.
  EXPECT_GE(Counts.Records, Num(Spawned));

  // What the world save keeps: the records with their names and places, not the actors.
  TMap<FString, FVector> Saved;
  for (const auto& [Handle, Record] : Manager->GetAllActorRecords()) {
    // Uses the record's name as key, because actor pointers and handles of this world cannot be
    // compared with the next one. Records without an actor have no place to compare and are left
    // out.
    if (const AActor* Actor = Record.SpawnedActor.Get()) Saved[Record.ActorName] = Actor->GetActorLocation();
  }
  ASSERT_FALSE(Saved.empty());
  SaveClasses();
  auto* WorldSave = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
  WorldSave->Initialize(Server(), "W1", nullptr, FString());
  UQD_SaveSubsystem::Get()->SetOutermostSaveObject(WorldSave);
  WorldSave->Save();
  // Waits for the save's future and for the pending saves to reach zero, so that the world is not
  // stopped while data is still being written.
  ASSERT_TRUE(Net->TickUntilBackgroundDone([&] {
    return WorldSave->GetLastSaveFuture().IsReady() && UQD_SaveSubsystem::Get()->GetNumPendingSaves() == 0;
  }));
  ASSERT_TRUE(WorldSave->DidSaveSucceed()) << *WorldSave->GetOperationError();

  Net->Stop();
  Net = std::make_unique<FNetTestFixture>(GetNetOptions());
  ASSERT_TRUE(Net->Start());
  // The new world has empty subsystems, so the assets, cached cells and spawn points have to be
  // set up again before loading.
  Assets.Register();
  PrepareWorld();
  auto* Loaded = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
  // The same name as in the save above, so this object loads what was written there.
  Loaded->Initialize(Server(), "W1", nullptr, FString());
  Loaded->Load();
  ASSERT_TRUE(Net->TickUntil([&] { return Loaded->DidLoadSucceed(); }, 60)) << *Loaded->GetLoadError();
  // Loading restores only the records; the creatures return once StartSpawning runs with players
  // nearby.
  EXPECT_TRUE(Creatures(Server()).empty()) << "the world save brings no creature of its own";
  PlacePawn(0, FVector(1000, 1000, 100));
  PlacePawn(1, FVector(-20000, -20000, 100));
  Server()->GetSubsystem<UQD_ProximitySpawningSubsystem>()->StartSpawning();
  UQD_ProximitySpawnManager* Restored = GurrowManager(Server());
  ASSERT_NE(Restored, nullptr);
  // At least as many, not exactly as many, so that duplicates end the wait too and are caught by
  // the equality below.
  ASSERT_TRUE(Populate([&] { return Num(Creatures(Server())) >= Num(Saved); }))
      << Restored->GetNumActorRecords() << " records, " << Num(Restored->GetActiveActors()) << " active, "
      << Num(Creatures(Server())) << " creatures, type " << (Restored->GetActorTypeSettings() ? 1 : 0) << " state "
      << (Restored->FindCellSpawnState(FIntPoint(0, 0)) ? int(Restored->FindCellSpawnState(FIntPoint(0, 0))->ResolutionState) : -1)
      << " first " << Restored->GetAllActorRecords().begin()->second.LastKnownBounds.GetCenter().X;
  // Gives late or repeated spawns time to appear before the exact count.
  Net->Tick(30);
  EXPECT_EQ(Num(Creatures(Server())), Num(Saved)) << "each record has its one creature again";
  for (const auto& [Handle, Record] : Restored->GetAllActorRecords()) {
    const AActor* Actor = Record.SpawnedActor.Get();
    // Records that have no actor at the moment have nothing to compare.
    if (!Actor) continue;
    ASSERT_TRUE(Saved.contains(Record.ActorName)) << *Record.ActorName;
    // Compares in the plane only, within 1.5 m, so a change in height does not count as a
    // different place.
    EXPECT_LT(FVector::Dist2D(Actor->GetActorLocation(), Saved.at(Record.ActorName)), 150.0) << *Record.ActorName;
  }
  // The save object and the class list are global, so they are cleared here to keep them out of
  // later tests.
  UQD_SaveSubsystem::Get()->SetOutermostSaveObject(nullptr);
  UQD_SaveSettings::Get()->ClassesToSave.clear();
  UQD_SaveSettings::Get()->RebuildHandlerCache();
}
}  // namespace
