// Fast arrays: ids and keys, per-connection deltas, client callbacks in order, and a custom
// item serialiser with its error flag.

#include <gtest/gtest.h>

#include "Net/BitArchive.h"
#include "Net/FastArraySerializer.h"
#include "Net/NetDriver.h"
#include "NetTestHelpers.h"
#include "NetTestTypes.h"
#include "Object/Reflection.h"
#include "Testing/NetTestFixture.h"

namespace {

// Checks replicated item arrays at two levels. Some tests call the array's own methods directly,
// and others run a server with clients through the fixture. In the networked tests the server
// edits its array, marks the edit dirty and ticks, and the replicas' contents, recorded events and
// the byte count of the last flush are then compared. An edit has to be marked before the tick
// meant to carry it. The last part skips the driver and passes one array's written bits straight
// into another to test an item type with its own serialiser.
class FastArrayTest : public FNetTest {};

// Returns a reference into the array's storage, so it holds only until the array next grows.
// Callers that add more items go back through the index.
FNetTestItem& AddItem(FNetTestItemArray& Array, const char* Tag, int32 Value) {
  FNetTestItem& Item = Array.Items.emplace_back();
  Item.Tag = Tag;
  Item.Value = Value;
  Array.MarkItemDirty(Item);
  return Item;
}

TEST(FastArrayItems, IdsComeFromTheCounterKeysGrowAndCopiesAreNewItems) {
  FNetTestItemArray Array;
  FNetTestItem& A = AddItem(Array, "a", 1);
  const int32 KeyAfterAdd = Array.GetArrayReplicationKey();
  FNetTestItem& B = AddItem(Array, "b", 2);
  // Read by index because adding the second item may have moved the first and left A dangling.
  EXPECT_EQ(Array.Items[0].ReplicationID, 1);
  EXPECT_EQ(B.ReplicationID, 2);
  // The first mark takes the key from INDEX_NONE to 0 and assigns the id; the second mark below
  // raises only the key, to 1.
  EXPECT_EQ(Array.Items[0].ReplicationKey, 0);
  Array.MarkItemDirty(Array.Items[0]);
  EXPECT_EQ(Array.Items[0].ReplicationID, 1) << "an item keeps its id";
  EXPECT_EQ(Array.Items[0].ReplicationKey, 1);
  EXPECT_GT(Array.GetArrayReplicationKey(), KeyAfterAdd);

  FNetTestItem Copy = Array.Items[0];
  EXPECT_EQ(Copy.ReplicationID, INDEX_NONE);
  EXPECT_EQ(Copy.ReplicationKey, INDEX_NONE);
  EXPECT_EQ(Copy.MostRecentArrayReplicationKey, INDEX_NONE);
  // Growing the array moves items; moves keep the identity.
  for (int32 I = 0; I < 64; ++I) Array.Items.emplace_back();
  // Reallocation must move items, not copy them: a copy would have reset this id to INDEX_NONE.
  EXPECT_EQ(Array.Items[1].ReplicationID, 2);
  (void)A;
}

TEST_F(FastArrayTest, AddedChangedAndRemovedItemRaiseTheCallbacksInThatOrder) {
  auto* Actor = SpawnNetActor<ANetTestActor>(Net->GetServerWorld());
  Net->Tick(1);
  ANetTestActor* Replica = Net->FindReplica(0, Actor);
  ASSERT_NE(Replica, nullptr);

  AddItem(Actor->Items, "x", 1);
  // Each step gets its own tick so that it travels as a separate update; the six expected events
  // are three updates of one item callback and one "receive".
  Net->Tick(1);
  Actor->Items.Items[0].Value = 2;
  Actor->Items.MarkItemDirty(Actor->Items.Items[0]);
  Net->Tick(1);
  Actor->Items.Items.clear();
  // A removed item is no longer there to be marked, so the array itself is marked.
  Actor->Items.MarkArrayDirty();
  Net->Tick(1);

  EXPECT_EQ(Replica->Items.Events, (TArray<FString>{"add:x=1", "receive", "change:x=2", "receive", "remove:x=2", "receive"}));
  EXPECT_TRUE(Replica->Items.Items.empty());
  EXPECT_EQ(Net->FindReplica(1, Actor)->Items.Events.size(), 6u);
}

TEST_F(FastArrayTest, OnlyChangedItemsTravelAndALateJoinerGetsTheWholeArray) {
  auto* Actor = SpawnNetActor<ANetTestActor>(Net->GetServerWorld());
  for (int32 I = 0; I < 50; ++I) AddItem(Actor->Items, "item", I);
  Net->Tick(1);
  // This flush carries all 50 items and is the yardstick for the delta below.
  const uint64 FullBytes = Net->GetServerDriver()->GetStats().BytesSentLastFlush;
  ANetTestActor* Replica = Net->FindReplica(0, Actor);
  ASSERT_EQ(Replica->Items.Items.size(), 50u);

  Actor->Items.Items[10].Value = 1000;
  Actor->Items.MarkItemDirty(Actor->Items.Items[10]);
  Actor->Items.Items.erase(Actor->Items.Items.begin() + 20);
  Actor->Items.MarkArrayDirty();
  // Drops the events of the initial 50 adds, so the comparison sees only the next update.
  Replica->Items.Events.clear();
  Net->Tick(1);
  EXPECT_LT(Net->GetServerDriver()->GetStats().BytesSentLastFlush * 10, FullBytes);
  // The removal is reported first although the change was marked first.
  EXPECT_EQ(Replica->Items.Events, (TArray<FString>{"remove:item=20", "change:item=1000", "receive"}));
  ASSERT_EQ(Replica->Items.Items.size(), 49u);
  EXPECT_EQ(Replica->Items.Items[10].Value, 1000);
  // Values started equal to their indices, so erasing index 20 brings value 21 into its place.
  EXPECT_EQ(Replica->Items.Items[20].Value, 21) << "order of the rest is kept";

  // This client joins after the edits, so it must receive the current 49 items, with item 10
  // already at 1000.
  const int32 Late = Net->AddClient();
  ASSERT_NE(Late, INDEX_NONE);
  ANetTestActor* LateReplica = Net->FindReplica(Late, Actor);
  ASSERT_NE(LateReplica, nullptr);
  ASSERT_EQ(LateReplica->Items.Items.size(), 49u);
  EXPECT_EQ(LateReplica->Items.Items[10].Value, 1000);
}

// An inventory's size on a full server: 200 items to 8 connections, then a few changes.
class FastArrayInventoryTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override { return {.NumClients = 8}; }
};

TEST_F(FastArrayInventoryTest, TwoHundredItemsReachEightConnectionsAndChangesSendOnlyThemselves) {
  auto* Actor = SpawnNetActor<ANetTestActor>(Net->GetServerWorld());
  for (int32 I = 0; I < 200; ++I) AddItem(Actor->Items, "item", I);
  Net->Tick(1);
  const uint64 FullBytes = Net->GetServerDriver()->GetStats().BytesSentLastFlush;
  TArray<ANetTestActor*> Replicas;
  for (int32 Client = 0; Client < 8; ++Client) {
    ANetTestActor* Replica = Net->FindReplica(Client, Actor);
    ASSERT_NE(Replica, nullptr) << Client;
    ASSERT_EQ(Replica->Items.Items.size(), 200u) << Client;
    EXPECT_EQ(Replica->Items.Items[199].Value, 199);
    Replicas.push_back(Replica);
  }

  // Two changed, one removed, one added: every connection gets the same four, not the array.
  Actor->Items.Items[5].Value = -5;
  Actor->Items.MarkItemDirty(Actor->Items.Items[5]);
  Actor->Items.Items[150].Value = -150;
  Actor->Items.MarkItemDirty(Actor->Items.Items[150]);
  Actor->Items.Items.erase(Actor->Items.Items.begin() + 100);
  Actor->Items.MarkArrayDirty();
  // The erase leaves 199 items, so the new one lands at index 199 and the size is 200 again.
  AddItem(Actor->Items, "new", 1000);
  Net->Tick(1);
  EXPECT_LT(Net->GetServerDriver()->GetStats().BytesSentLastFlush * 10, FullBytes);
  for (ANetTestActor* Replica : Replicas) {
    ASSERT_EQ(Replica->Items.Items.size(), 200u);
    EXPECT_EQ(Replica->Items.Items[5].Value, -5);
    EXPECT_EQ(Replica->Items.Items[100].Value, 101) << "order of the rest is kept";
    // Changed at index 150, then shifted down one place by the erase at 100.
    EXPECT_EQ(Replica->Items.Items[149].Value, -150);
    EXPECT_EQ(Replica->Items.Items[199].Value, 1000);
  }

  // Nothing changed: nothing of the array travels.
  Net->Tick(1);
  // The bound is a fiftieth, not zero, which leaves room for other traffic in the flush.
  EXPECT_LT(Net->GetServerDriver()->GetStats().BytesSentLastFlush * 50, FullBytes);
}

// An item that writes itself: a flag bit and a 32-bit hash, refusing hashes it cannot place.
struct FHashedItem : FFastArraySerializerItem {
  QD_STRUCT_DERIVED(FHashedItem, FFastArraySerializerItem)
  bool bFlag = false;
  uint32 Hash = 0;
  // One body serves both reading and writing. All 33 bits pass before the hash is judged, and a
  // refusal is reported through bOutSuccess while the return value stays true.
  bool NetSerialize(FBitArchive& Ar, FNetPackageMap*, bool& bOutSuccess) {
    Ar.SerializeBit(bFlag);
    Ar.SerializeBits(&Hash, 32);
    bOutSuccess = Hash != 0xDEADBEEF;
    return true;
  }
};
QD_IMPLEMENT_STRUCT(FHashedItem, QDNetTests) {}
QD_NET_SERIALIZER(FHashedItem)

struct FHashedArray : FFastArraySerializer {
  QD_STRUCT_DERIVED(FHashedArray, FFastArraySerializer)
  TArray<FHashedItem> Items;
  bool NetDeltaSerialize(FNetDeltaSerializeInfo& Parms) {
    return FastArrayDeltaSerialize<FHashedItem, FHashedArray>(Items, Parms, *this);
  }
};

// Writes with no earlier state supplied, then reads the result into the other array. The writer's
// return value is ignored, so the result depends on the read alone.
bool RoundTrip(FHashedArray& Server, FHashedArray& Client) {
  FBitWriter Writer;
  std::shared_ptr<INetDeltaBaseState> NewState;
  FNetDeltaSerializeInfo Out;
  Out.Writer = &Writer;
  Out.NewState = &NewState;
  Server.NetDeltaSerialize(Out);
  // The length is given in bits because a 33-bit item need not end on a byte boundary.
  FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
  FNetDeltaSerializeInfo In;
  In.Reader = &Reader;
  return Client.NetDeltaSerialize(In) && !Reader.IsError();
}

TEST(FastArrayCustomItem, ItemsUseTheirOwnSerialiserAndAFailedItemFailsTheRead) {
  FHashedArray Server, Client;
  FHashedItem& Item = Server.Items.emplace_back();
  Item.bFlag = true;
  Item.Hash = 0x12345678;
  Server.MarkItemDirty(Item);
  ASSERT_TRUE(RoundTrip(Server, Client));
  ASSERT_EQ(Client.Items.size(), 1u);
  EXPECT_TRUE(Client.Items[0].bFlag);
  EXPECT_EQ(Client.Items[0].Hash, 0x12345678u);

  // A fresh pair, so neither side carries state over from the successful trip.
  FHashedArray Bad, Receiver;
  FHashedItem& Poison = Bad.Items.emplace_back();
  Poison.Hash = 0xDEADBEEF;
  Bad.MarkItemDirty(Poison);
  EXPECT_FALSE(RoundTrip(Bad, Receiver));
}

}  // namespace
