// Snap-socket and mesh queries by tag, and placeable structures' ids and tags.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "KestruneGame/Construction/KestruneConstructionSubsystem.h"
#include "KestruneGame/Construction/KestruneStructureData.h"
#include "KestruneGame/Construction/QD_PlaceableStructureActor.h"
#include "Object/Reflection.h"
#include "StructureTestTypes.h"
#include "Tags/NativeGameplayTag.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

namespace {

// Two sibling tags and a child of the first, enough to tell a match through the hierarchy from an
// exact one.
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_Snap_A, "TestSnap.A")
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_Snap_A_Child, "TestSnap.A.Child")
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_Snap_B, "TestSnap.B")

FGameplayTagContainer Tags(std::initializer_list<FGameplayTag> List) {
  FGameplayTagContainer Container;
  for (const FGameplayTag& Tag : List) Container.AddTag(Tag);
  return Container;
}

FKestruneSnapSocket Socket(std::initializer_list<FGameplayTag> List, const FVector& Position = FVector::ZeroVector) {
  FKestruneSnapSocket S;
  S.Tags = Tags(List);
  S.LocalPosition = Position;
  return S;
}

// The two filters read the same required container differently. With A and B required, a socket
// tagged only A is taken, while a mesh tagged only A is not.
TEST(KestruneStructureData, SocketsNeedAnyRequiredTagWhileMeshesNeedEvery) {
  const FGameplayTagContainer AB = Tags({TAG_Snap_A, TAG_Snap_B});
  // Starts with one socket, so a function that cleared its output would end with 1 and not 2.
  TArray<FKestruneSnapSocket> Out = {Socket({TAG_Snap_B})};
  UKestruneStructureDataFunctionLibrary::GetSocketsByTags({Socket({TAG_Snap_A})}, Out, AB, {});
  EXPECT_EQ(Out.size(), 2u) << "appends to what the output holds";
  FKestruneMesh OnlyA;
  OnlyA.Tags = Tags({TAG_Snap_A});
  FKestruneMesh Both;
  Both.Tags = AB;
  // Only Both carries A and B; OnlyA fails for want of B.
  EXPECT_EQ(UKestruneStructureDataFunctionLibrary::FilterMeshByTags({OnlyA, Both}, AB, {}).size(), 1u);
  // An excluded parent tag excludes its children.
  EXPECT_TRUE(UKestruneStructureDataFunctionLibrary::FilterMeshByTags({Both}, {}, Tags({TAG_Snap_A})).empty());

  FKestruneStructureData Data;
  // Tagged with the child only, so a query for the parent can succeed only through the hierarchy.
  Data.SnapSockets = {Socket({TAG_Snap_A_Child}, FVector(10, 0, 0))};
  TArray<FKestruneSnapSocket> Found = {Socket({})};
  // Unlike GetSocketsByTags, this call clears its output first: the untagged socket placed in
  // Found is gone and only the match remains.
  EXPECT_TRUE(UKestruneStructureDataFunctionLibrary::HasSnapSocketWithTag(Data, TAG_Snap_A, Found));
  EXPECT_EQ(Found.size(), 1u) << "emptied first";
  // The exact form does not accept TestSnap.A.Child for TestSnap.A.
  EXPECT_FALSE(UKestruneStructureDataFunctionLibrary::HasSnapSocketWithTagExact(Data, TAG_Snap_A, Found));
  TArray<FVector> Locations;
  // Empty required and excluded containers filter nothing, and the identity transform keeps the
  // local position, so the socket comes back at (10, 0, 0).
  UKestruneStructureDataFunctionLibrary::GetSocketsAsWorldLocation(FTransform::Identity, Data.SnapSockets, Locations,
                                                                   {}, {});
  EXPECT_THAT(Locations, ::testing::ElementsAre(FVector(10, 0, 0)));
}

class APlaceableTestStructure : public AQD_PlaceableStructureActor {
  QD_CLASS(APlaceableTestStructure, AQD_PlaceableStructureActor)
 public:
  // Counts the notifications on this machine. The server's actor and its replica each have their
  // own counter.
  int32 Assigned = 0;

 protected:
  void ReceiveStructureIdAssigned() override { ++Assigned; }
};

}  // namespace

QD_IMPLEMENT_CLASS(APlaceableTestStructure, KestruneGameTests) {}

namespace {

class PlaceableStructureNetTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override { return {.NumClients = 1}; }
  // The test also adds a record through a grid, which needs a class to make its chunk from.
  StructureTest::FScopedGridClass GridClass;
};

TEST_F(PlaceableStructureNetTest, PlaceablesTakeConsecutiveIdsFromTheGridCounterAndClientsHearOnce) {
  UWorld* Server = Net->GetServerWorld();
  auto* First = Server->SpawnActor<APlaceableTestStructure>();
  auto* Second = Server->SpawnActor<APlaceableTestStructure>();
  // Waits for the replica before any id is assigned, so the client first sees -1 and then receives
  // the id as a change.
  ASSERT_TRUE(Net->TickUntil([&] { return Net->FindReplica(0, Second) != nullptr; }, 60));
  // Spawning alone gives no id: it stays at -1 until AssignStructureId is called.
  EXPECT_EQ(First->GetStructureId().Id, -1);
  EXPECT_EQ(Net->FindReplica(0, Second)->GetStructureId().Id, -1);
  First->AssignStructureId();
  Second->AssignStructureId();
  EXPECT_EQ(Second->GetStructureId().Id, First->GetStructureId().Id + 1);
  EXPECT_EQ(First->Assigned, 1);

  FActorSpawnParameters Params;
  Params.bDeferConstruction = true;
  auto* Grid = Server->SpawnActor<AStructureTestGrid>(Params);
  Grid->bIsPrimaryGridActor = true;
  Grid->FinishSpawning(FTransform::Identity);
  // Placeables and records draw from one counter, so the record takes the number right after
  // Second's. Separate counters would let the two kinds share an id.
  EXPECT_EQ(Grid->AddStructureRecord(StructureTest::FloorAsset(), FTransform::Identity, {}, {}, true, false, {}, {}).Id,
            Second->GetStructureId().Id + 1);

  Net->Tick(5);
  APlaceableTestStructure* Replica = Net->FindReplica(0, Second);
  EXPECT_EQ(Replica->GetStructureId().Id, Second->GetStructureId().Id);
  // Several ticks have passed since the id arrived, and the client was still notified only once.
  EXPECT_EQ(Replica->Assigned, 1);

  // Both tag queries have to reflect AssetTags as it is now, including a tag added after the
  // spawn.
  First->AssetTags.AddTag(TAG_Snap_B);
  FGameplayTagContainer Owned;
  First->GetOwnedGameplayTags(Owned);
  EXPECT_TRUE(Owned.HasTagExact(TAG_Snap_B));
  EXPECT_TRUE(First->TestHasMatchingGameplayTag(TAG_Snap_B));
  EXPECT_FALSE(First->TestHasMatchingGameplayTag(TAG_Snap_A));
}

}  // namespace
