// Inventories between a server world and client worlds over the net driver: announcements on
// clients, owner-only replication, stats without authority, and the access check of server calls.
#include <gtest/gtest.h>

#include "Core/Logging.h"
#include "Framework/PlayerController.h"
#include "InventoryTestTypes.h"
#include "KestruneGame/Character/Components/KestruneInventoryComponent.h"
#include "Object/Reflection.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

namespace {

// Exposes the item-count inventory's server calls to the test.
class UTestItemCountInventory : public UKestruneInventoryComponent {
  QD_CLASS(UTestItemCountInventory, UKestruneInventoryComponent)
 public:
  using UKestruneInventoryComponent::ServerAddInventoryItem;
  using UKestruneInventoryComponent::ServerRemoveInventoryItem;
};
class ATestItemCountHolder : public AActor {
  QD_CLASS(ATestItemCountHolder, AActor)
 public:
  ATestItemCountHolder() {
    bReplicates = true;
    // Keeps the holder relevant to every client wherever it stands, so distance plays no part in
    // whether a replica appears.
    bAlwaysRelevant = true;
    Counts = CreateDefaultSubobject<UTestItemCountInventory>(FName("Counts"));
  }
  TObjectPtr<UTestItemCountInventory> Counts;
};

}  // namespace

QD_IMPLEMENT_CLASS(UTestItemCountInventory, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(ATestItemCountHolder, KestruneGameTests) { QD_PROPERTY(R, Counts); }

namespace {

// Works on a server world and its clients, addressed by index. Tests change the server's actor and
// look at the replica, or call on the replica and look at the server's actor.
class InventoryReplication : public FNetTest {
 protected:
  template <class THolder>
  THolder* SpawnFor(int32 ClientIndex) {
    auto* Holder = Net->GetServerWorld()->SpawnActor<THolder>();
    // The owner decides which client receives an owner-only inventory and whose requests the
    // server accepts for it.
    Holder->SetOwner(Net->GetServerPlayerController(ClientIndex));
    return Holder;
  }
  template <class THolder>
  THolder* ReplicaOf(int32 ClientIndex, THolder* Holder) {
    THolder* Replica = nullptr;
    // Ticks until the client has its copy. The result stays null if the wait ends without one, so
    // callers should assert it before use.
    Net->TickUntil([&] { return (Replica = Net->FindReplica(ClientIndex, Holder)) != nullptr; });
    return Replica;
  }
  FLogCapture Log;
};

TEST_F(InventoryReplication, ClientsHearTheChangedCellsAndOwnerOnlyListsReachOnlyTheOwner) {
  auto* Public = SpawnFor<ATestInventoryHolder>(0);
  auto* Private = SpawnFor<ATestPrivateInventoryHolder>(0);
  ATestInventoryHolder* PublicOn0 = ReplicaOf(0, Public);
  ATestPrivateInventoryHolder* PrivateOn0 = ReplicaOf(0, Private);
  ATestPrivateInventoryHolder* PrivateOn1 = ReplicaOf(1, Private);
  ASSERT_TRUE(PublicOn0 && PrivateOn0 && PrivateOn1);
  // Both listeners are bound to replicas, so they hear what arrives over the network and not the
  // server's own announcements.
  UTestIndicesListener* Heard = InventoryTest::Listen(PublicOn0->Inventory.Get());
  UTestIndicesListener* HeardByOther = InventoryTest::Listen(PrivateOn1->Inventory.Get());
  Net->Tick(5);
  // The ticks above let the first replication settle, and clearing leaves only what the adds below
  // cause. HeardByOther is not cleared, because client 1 must hear nothing from the private list
  // at any point.
  Heard->Heard.clear();

  ASSERT_TRUE(Public->Inventory->AddItemDefinition(UTestItem_Stack4::StaticClass(), 10));
  ASSERT_TRUE(Private->Inventory->AddItemDefinition(UTestItem_Stack4::StaticClass(), 3));
  Net->Tick(5);
  TArray<int32> Cells = Heard->All();
  // Sorting and removing duplicates leaves the set of cells, so the check does not depend on how
  // many batches came or in what order.
  std::sort(Cells.begin(), Cells.end());
  Cells.erase(std::unique(Cells.begin(), Cells.end()), Cells.end());  // a batch may come again with its instances
  EXPECT_EQ(Cells, (TArray<int32>{0, 1, 2}));
  const FQD_InventoryEntry Entry = PublicOn0->Inventory->GetEntryByIndex(2);
  ASSERT_TRUE(Entry.IsValidStack());  // the item instance arrived as a sub-object
  EXPECT_EQ(Entry.StackCount, 2);
  EXPECT_EQ(Entry.Instance->GetItemDefinition().Get(), UTestItem_Stack4::StaticClass());

  EXPECT_EQ(PrivateOn0->Inventory->GetItemCount(), 3);
  // Client 1 does have the holder actor; it is the list inside that is withheld from it.
  EXPECT_TRUE(PrivateOn1->Inventory->GetAllEntries().empty());
  EXPECT_TRUE(HeardByOther->Heard.empty());
}

TEST_F(InventoryReplication, StatChangesOnAClientAreRefusedWithAWarning) {
  auto* Holder = SpawnFor<ATestInventoryHolder>(0);
  Holder->Inventory->AddItemDefinition(UTestItem_Tool::StaticClass(), 1);
  ATestInventoryHolder* Replica = ReplicaOf(0, Holder);
  // Waits for the item instance as well as its entry, since the lines below dereference it.
  ASSERT_TRUE(Net->TickUntil([&] { return Replica->Inventory->GetEntryByIndex(0).IsValidStack(); }));
  UQD_InventoryItemInstance* Tool = Replica->Inventory->GetEntryByIndex(0).Instance.Get();
  EXPECT_EQ(Tool->GetStatTagStackCount(InventoryTest::DurabilityTag()), 50.f);
  Tool->AddStatTagStack(InventoryTest::DurabilityTag(), 5.f);
  EXPECT_TRUE(Log.Contains("AddStatTagStack was called on an item instance without authority."));
  // The warning alone is not enough: the value must also stay at 50, not become 55 on this client.
  EXPECT_EQ(Tool->GetStatTagStackCount(InventoryTest::DurabilityTag()), 50.f);
}

TEST_F(InventoryReplication, AClientMovesOnlyBetweenInventoriesItMayUse) {
  auto* Mine = SpawnFor<ATestInventoryHolder>(0);
  auto* Theirs = SpawnFor<ATestInventoryHolder>(1);
  Theirs->Inventory->AddItemDefinition(UTestItem_Stack10::StaticClass(), 6);
  Mine->Inventory->AddItemDefinition(UTestItem_Stack4::StaticClass(), 4);
  auto* Box = Net->GetServerWorld()->SpawnActor<ATestInventoryHolder>();  // a world container beside nobody
  // Far from every player and without an owner, so neither nearness nor ownership can give client
  // 0 access. The replica still arrives because the holder is always relevant.
  Box->SetActorLocation(FVector(100000.0, 0.0, 0.0));
  ATestInventoryHolder* MineOn0 = ReplicaOf(0, Mine);
  ATestInventoryHolder* TheirsOn0 = ReplicaOf(0, Theirs);
  ATestInventoryHolder* BoxOn0 = ReplicaOf(0, Box);
  ASSERT_TRUE(MineOn0 && TheirsOn0 && BoxOn0);

  // Both requests go out through client 0's own inventory, so they do reach the server. What fails
  // is the check of the arguments: the source is another player's here, and the target is the
  // unowned box in the next call.
  MineOn0->Inventory->Server_TryTransferItemToInventory(TheirsOn0->Inventory.Get(), MineOn0->Inventory.Get(),
                                                        UTestItem_Stack10::StaticClass(), 3);
  MineOn0->Inventory->Server_TryTransferItemToInventory(MineOn0->Inventory.Get(), BoxOn0->Inventory.Get(),
                                                        UTestItem_Stack4::StaticClass(), 2);
  Net->Tick(5);
  EXPECT_EQ(Theirs->Inventory->GetItemCount(), 6);
  EXPECT_EQ(Mine->Inventory->GetItemCount(), 4);
  EXPECT_EQ(Box->Inventory->GetItemCount(), 0);
  // Unchanged counts would also result if the requests never arrived; two log lines show that the
  // server received and refused both. The last word of the text is the component's name.
  EXPECT_EQ(Log.Count("Server_TryTransferItemToInventory refused: the caller may not use inventory Inventory."), 2);

  // Between two inventories of its own the same request goes through.
  auto* Pack = SpawnFor<ATestInventoryHolder>(0);
  ATestInventoryHolder* PackOn0 = ReplicaOf(0, Pack);
  ASSERT_TRUE(PackOn0);
  // The positive case shows that the refusals above came from access and not from a broken
  // request.
  MineOn0->Inventory->Server_TryTransferItemToInventory(MineOn0->Inventory.Get(), PackOn0->Inventory.Get(),
                                                        UTestItem_Stack4::StaticClass(), 3);
  Net->Tick(5);
  EXPECT_EQ(Mine->Inventory->GetItemCount(), 1);
  EXPECT_EQ(Pack->Inventory->GetItemCount(), 3);
}

TEST_F(InventoryReplication, ItemCountsRefuseClientGrantsAndSaturate) {
  auto* Holder = SpawnFor<ATestItemCountHolder>(0);
  ATestItemCountHolder* Replica = ReplicaOf(0, Holder);
  ASSERT_TRUE(Replica);
  const FPrimaryAssetId Stone("InventoryItemDefinition", FName("ID_Stone"));
  // Two ways for a client to grant itself items: the server call, which is refused with a log
  // line, and the local add, which has no effect.
  Replica->Counts->ServerAddInventoryItem(Stone, 5);
  Replica->Counts->AddInventoryItem(Stone, 5);  // a client's own add does nothing
  Net->Tick(5);
  EXPECT_EQ(Holder->Counts->GetItemCount(Stone), 0);
  EXPECT_TRUE(Log.Contains("ServerAddInventoryItem refused: clients may not add items."));

  UTestItemCountInventory* Counts = Holder->Counts.Get();
  Counts->AddInventoryItem(Stone, 0);
  EXPECT_TRUE(Log.Contains("Inventory: Tried adding < 1 items"));
  Counts->AddInventoryItem(Stone, 3);
  Counts->AddInventoryItem(Stone, 3);
  auto* Listener = NewObject<UTestIndicesListener>(GetTransientPackage());
  // Bound after the two adds, so Updates counts the removals alone.
  Counts->InventoryUpdatedDelegate.AddDynamic(Listener, &UTestIndicesListener::OnUpdated);
  Counts->RemoveInventoryItem(Stone, 2);
  EXPECT_EQ(Counts->GetItemCount(Stone), 4);
  Counts->RemoveInventoryItem(Stone, 4);
  EXPECT_FALSE(Counts->HasItem(Stone));
  EXPECT_EQ(Listener->Updates, 3);  // once for the first removal, twice for the one that empties the id
  // An id listed twice counts as the sum, 2 + 5 = 7. Removing 6 has to draw on both amounts and
  // must leave one entry of 1, with no emptied entry beside it.
  Counts->SetInventoryItems({{Stone, 2}, {Stone, 5}});
  Counts->RemoveInventoryItem(Stone, 6);
  ASSERT_EQ(Num(Counts->GetInventoryItems()), 1);
  EXPECT_EQ(Counts->GetInventoryItems()[0].Amount, 1);
  // One item is already held, so the plain sum would overflow int32; the count stops at the
  // maximum instead.
  Counts->AddInventoryItem(Stone, INT32_MAX);
  EXPECT_EQ(Counts->GetItemCount(Stone), INT32_MAX);

  // Removals from the owning client go through.
  Net->Tick(5);
  // Unlike an add, a removal is accepted from the owner. The server's count drops first and the
  // replica follows by replication, so both are checked.
  Replica->Counts->ServerRemoveInventoryItem(Stone, 1);
  Net->Tick(5);
  EXPECT_EQ(Counts->GetItemCount(Stone), INT32_MAX - 1);
  EXPECT_EQ(Replica->Counts->GetItemCount(Stone), INT32_MAX - 1);
}

}  // namespace
