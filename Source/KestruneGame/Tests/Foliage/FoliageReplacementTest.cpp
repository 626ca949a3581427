// Foliage replacement on one machine: removal records, restore timing across holds and loads,
// and the failure lines.

#include <gtest/gtest.h>

#include "FoliageTestTypes.h"
#include "KestruneGame/Foliage/QD_FoliageReplacementWorldSubsystem.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {

// Tag is a member, so it is set before SetUp runs and put back after TearDown. The grid tag is
// therefore valid whenever the world and its foliage components exist.
class FoliageReplacementTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    // The base SetUp comes first because the next line reads World.
    FEngineTestFixture::SetUp();
    Replacement = UQD_FoliageReplacementWorldSubsystem::Get(World);
  }
  FoliageTest::FScopedFoliageTag Tag;
  UQD_FoliageReplacementWorldSubsystem* Replacement = nullptr;
};

TEST_F(FoliageReplacementTest, ARemovedPlantGrowsBackAfterItsDelay) {
  AFoliageTestActor* Actor = FoliageTest::Spawn(World, FVector(20000, 0, 0), 3);
  UQD_InteractableFoliageStaticMeshComponent* Foliage = Actor->Foliage.Get();
  ASSERT_NE(Replacement, nullptr);
  // Index 1 is the plant at 20100, due back 2 seconds from now.
  Replacement->RegisterRemovedInstance(Foliage, 1, 2.f);
  EXPECT_EQ(Foliage->GetInstanceCount(), 2);
  // Cells are keyed in world units: the plant at 20100 falls in the cell (20000, 0), and that
  // cell's partition actor stands at the same point.
  AQD_FoliagePartitionActor* Partition = Replacement->GetPartitionActor(FIntPoint(20000, 0));
  ASSERT_NE(Partition, nullptr);
  EXPECT_EQ(Partition->GetActorLocation(), FVector(20000, 0, 0));
  // The lookup allows a small offset: 20103 still finds the record made at 20100.
  EXPECT_TRUE(Replacement->IsInstanceReplaced(FVector(20103, 0, 0), FoliageTest::Mesh()));

  // Two instances are left, so index 7 is out of range. The call logs and the count stays at 2.
  Replacement->RegisterRemovedInstance(Foliage, 7, 0.f);
  EXPECT_TRUE(Log.Contains("RegisterRemovedInstance: invalid instance index 7."));

  AdvanceSeconds(1.5);
  EXPECT_EQ(Foliage->GetInstanceCount(), 2);
  // 1.5 seconds was short of the delay of 2; 1.5 + 1.0 = 2.5 is past it.
  AdvanceSeconds(1.0);
  ASSERT_EQ(Foliage->GetInstanceCount(), 3);
  // The plant had index 1 and returns as index 2, at the end of the list. An index held across a
  // removal and restore may name another plant.
  EXPECT_EQ(FoliageTest::InstanceLocation(Foliage, 2), FVector(20100, 0, 0));
  EXPECT_TRUE(Partition->ReplacedInstances.ReplacedInstanceList.empty());
  EXPECT_FALSE(Replacement->IsInstanceReplaced(FVector(20100, 0, 0), FoliageTest::Mesh()));
}

TEST_F(FoliageReplacementTest, RegistryKeepsTheLatestTimeAndDropsStaleEntries) {
  FQD_FoliageRestoreRegistry Registry;
  const FVector A(1, 0, 0), B(2, 0, 0);
  Registry.Schedule(A, 10.f);
  Registry.Schedule(B, 12.f);
  Registry.Schedule(A, 20.f);  // the same instance removed again
  // A's first entry, at 10, has also come due, but A's current time is 20, so that entry is
  // dropped as stale and B alone is returned.
  EXPECT_EQ(Registry.PopExpired(15.0), (TArray<FVector>{B}));
  EXPECT_TRUE(Registry.PopExpired(19.0).empty());
  // The shift moves A from 20 to 25. Nothing is due at 24, and the entry comes out at exactly 25,
  // so the limit is inclusive.
  Registry.ShiftExpirations(5.f);
  EXPECT_TRUE(Registry.PopExpired(24.0).empty());
  EXPECT_EQ(Registry.PopExpired(25.0), (TArray<FVector>{A}));
  // The queue must end empty; a leftover here would be the stale entry for A.
  EXPECT_TRUE(Registry.ExpirationQueue.empty());
}

TEST_F(FoliageReplacementTest, AHeldBarrierPushesRestoresBackByTheHold) {
  AFoliageTestActor* Actor = FoliageTest::Spawn(World, FVector::ZeroVector, 2);
  auto* Barrier = UQD_RestoreBarrierSubsystem::Get(World);
  ASSERT_NE(Barrier, nullptr);
  // The hold starts before the removal, so the delay of 1 second is registered while restores are
  // already paused.
  Barrier->BeginStartup();
  const double Start = World->GetTimeSeconds();
  Replacement->RegisterRemovedInstance(Actor->Foliage.Get(), 0, 1.f);
  // Holds the world time at which the pause began. A negative value, as checked after the finish,
  // means not paused.
  EXPECT_DOUBLE_EQ(Replacement->GetPausedSince(), Start);
  AdvanceSeconds(3.0);  // held for three seconds
  EXPECT_EQ(Actor->Foliage->GetInstanceCount(), 1);
  Barrier->MarkPersistentStateRestored();
  Barrier->MarkGeneratedGeometryReady();
  // Ending the hold moves the due time by its length: Start + 1 becomes Start + 4. At Start + 3.5
  // the plant is still gone, and at Start + 4.1 it is back.
  ASSERT_TRUE(Barrier->TryFinishStartup());
  EXPECT_LT(Replacement->GetPausedSince(), 0.0);
  AdvanceSeconds(0.5);
  EXPECT_EQ(Actor->Foliage->GetInstanceCount(), 1);
  AdvanceSeconds(0.6);
  EXPECT_EQ(Actor->Foliage->GetInstanceCount(), 2);
}

TEST_F(FoliageReplacementTest, ALoadRetimesRestoresToTheWorldsClock) {
  // Saved at world time 500 with a restore due at 520; the loading world is at time 30.
  AdvanceSeconds(30.0, 1.f);
  Replacement->RestoreRegistry.Schedule(FVector(1, 2, 3), 520.f);
  // The argument is the world time at the save. 520 - 500 leaves 20 seconds, so the new due time
  // is about 30 + 20 = 50.
  Replacement->OnSaveLoaded(500.f);
  const float Due = Replacement->RestoreRegistry.HandleToExpirationTime.at(FVector(1, 2, 3));
  EXPECT_NEAR(Due, World->GetTimeSeconds() + 20.0, 1e-3);
  // The due time is held in both the map and the queue. A retime has to change both, since a queue
  // entry that disagrees with the map counts as stale.
  EXPECT_NEAR(Replacement->RestoreRegistry.ExpirationQueue.front().ExpireTime, Due, 1e-6);
  // Without a running timer the retimed entry would be kept but not acted on.
  EXPECT_TRUE(World->GetTimerManager().IsTimerActive(Replacement->GetRestoreTimer()));
}

TEST_F(FoliageReplacementTest, RestoresAndBoundsRemovalsLeaveWhatTheyMustNotTouch) {
  // A restore whose cell has no component.
  Replacement->RestoreInstance(FTransform(FVector(90000, 0, 0)), TSoftObjectPtr<UStaticMesh>(FoliageTest::Mesh()));
  EXPECT_TRUE(Log.Contains("RestoreInstance: no registered component for this cell/mesh."));

  // A plant still there is not duplicated.
  AFoliageTestActor* Actor = FoliageTest::Spawn(World, FVector::ZeroVector, 3);
  // 101 is one unit from the plant at 100, close enough to count as the same plant, so nothing is
  // added.
  Replacement->RestoreInstance(FTransform(FVector(101, 0, 0)), TSoftObjectPtr<UStaticMesh>(FoliageTest::Mesh()));
  EXPECT_EQ(Actor->Foliage->GetInstanceCount(), 3);

  // The box reaches the plant at 100 (20 wide) but not its location.
  EXPECT_TRUE(Replacement->RemoveFoliageInBounds(FBox(FVector(105, -50, -50), FVector(150, 50, 50))));
  // The call returned true though it removed nothing, so its result is not a sign that plants were
  // removed.
  EXPECT_EQ(Actor->Foliage->GetInstanceCount(), 3);
  // The box holds the locations 0 and 100, the second exactly on its face, so the plant at 200 is
  // the one left.
  EXPECT_TRUE(Replacement->RemoveFoliageInBounds(FBox(FVector(-1, -50, -50), FVector(100, 50, 50))));
  EXPECT_EQ(Actor->Foliage->GetInstanceCount(), 1);
  EXPECT_EQ(FoliageTest::InstanceLocation(Actor->Foliage.Get(), 0), FVector(200, 0, 0));
  // A default box is not valid and is refused.
  EXPECT_FALSE(Replacement->RemoveFoliageInBounds(FBox()));
}

// Runs the same SetUp in a world that reports itself as a client, so the subsystem exists but has
// no authority.
class ClientFoliageReplacementTest : public FoliageReplacementTest {
  ENetMode GetNetMode() const override { return NM_Client; }
};

TEST_F(ClientFoliageReplacementTest, AClientsRemovalIsRefused) {
  ASSERT_NE(Replacement, nullptr);
  AFoliageTestActor* Actor = FoliageTest::Spawn(World, FVector::ZeroVector, 2);
  Replacement->RegisterRemovedInstance(Actor->Foliage.Get(), 0, 0.f);
  EXPECT_TRUE(Log.Contains("RegisterRemovedInstance: called without authority; ignored."));
  EXPECT_EQ(Actor->Foliage->GetInstanceCount(), 2);
  Replacement->RegisterRestoredInstance(FVector::ZeroVector);
  EXPECT_TRUE(Log.Contains("RegisterRestoredInstance: called without authority; ignored."));
  // The box is valid and covers both plants, so the refusal comes from the missing authority.
  EXPECT_FALSE(Replacement->RemoveFoliageInBounds(FBox(FVector(-100.0), FVector(100.0))));
}

}  // namespace
