// The hand (drag and drop between inventories), equipment slots and the item transferor between
// a server world and client worlds over the net driver; loot tables and item weights locally.
#include <gtest/gtest.h>

#include "Core/Logging.h"
#include "Framework/PlayerController.h"
#include "InventoryTestTypes.h"
#include "KestruneGame/Inventory/QD_DragDropInstigator.h"
#include "KestruneGame/Inventory/QD_EquipmentComponent.h"
#include "KestruneGame/Inventory/QD_InventoryFunctionLibrary.h"
#include "KestruneGame/Inventory/QD_ItemTransferor.h"
#include "KestruneGame/Inventory/QD_LootTablePrimaryDataAsset.h"
#include "Object/Reflection.h"
#include "Tags/NativeGameplayTag.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

// Drives the hand, the equipment and the transferor from client replicas and checks what the
// server ends up with, then tests loot tables and item weights in one local world. GearFor spawns
// a player's gear on the server and gives it an owner, and ReplicaOf waits for a client's copy of
// it. Calls on that copy become requests that need ticks to reach the server and replicate back,
// so each step is followed by Net->Tick before anything is read. The loot tests need no network
// and build their tables and inventories through the LootTables helpers.
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_Test_Equip_Body, "Test.Equip.Body")
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_Test_Equip_Head, "Test.Equip.Head")
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_Test_Equip_Head_Helmet, "Test.Equip.Head.Helmet")

namespace {

// A helmet: tagged with a child of the head slot's tag.
class UTestItem_Helmet : public UQD_InventoryItemDefinition {
  QD_CLASS(UTestItem_Helmet, UQD_InventoryItemDefinition)
 public:
  UTestItem_Helmet() { ItemTags.AddTag(TAG_Test_Equip_Head_Helmet); }
};

// The slots stack downwards in list order in a grid as wide as the widest one. Body covers rows 0
// to 2, Head row 3 and Side rows 4 and 5.
class UTestEquipment : public UQD_EquipmentComponent {
  QD_CLASS(UTestEquipment, UQD_EquipmentComponent)
 public:
  UTestEquipment() {
    FQD_EquipmentSlot Body;
    Body.Size = FIntPoint(2, 3);
    Body.SlotTags.AddTag(TAG_Test_Equip_Body);
    FQD_EquipmentSlot Head;
    Head.SlotTags.AddTag(TAG_Test_Equip_Head);
    // Side carries no tags on purpose: it accepts an item placed there directly but is passed over
    // when a plain add looks for a cell.
    FQD_EquipmentSlot Side;
    Side.Size = FIntPoint(1, 2);
    EquipmentSlots = {Body, Head, Side};
    DefaultItems = {{UTestItem_Helmet::StaticClass(), 1}};
  }
};

// A player's actor: its pack, its hand, its equipment and its transferor.
class ATestPlayerGear : public AActor {
  QD_CLASS(ATestPlayerGear, AActor)
 public:
  ATestPlayerGear() {
    bReplicates = true;
    // Every client receives every player's gear, so a test can have one client name another
    // player's inventory in a request.
    bAlwaysRelevant = true;
    Pack = CreateDefaultSubobject<UQD_InventoryComponent>(FName("Pack"));
    Hand = CreateDefaultSubobject<UQD_DragDropInstigator>(FName("Hand"));
    Equipment = CreateDefaultSubobject<UTestEquipment>(FName("Equipment"));
    Transferor = CreateDefaultSubobject<UQD_ItemTransferor>(FName("Transferor"));
  }
  TObjectPtr<UQD_InventoryComponent> Pack;
  TObjectPtr<UQD_DragDropInstigator> Hand;
  TObjectPtr<UTestEquipment> Equipment;
  TObjectPtr<UQD_ItemTransferor> Transferor;
};

// Records the slot tags of each announcement, so a test can check both how many came and for which
// slot.
class UTestEquipmentListener : public UObject {
  QD_CLASS(UTestEquipmentListener, UObject)
 public:
  void OnChanged(FGameplayTagContainer SlotTags, const FQD_InventoryEntry& Entry) { Heard.push_back(SlotTags); }
  TArray<FGameplayTagContainer> Heard;
};

}  // namespace

// OnChanged is registered with reflection because the listener is attached through AddDynamic.
QD_IMPLEMENT_CLASS(UTestEquipmentListener, KestruneGameTests) { QD_FUNCTION(R, OnChanged, FUNC_Native, {"SlotTags", "Entry"}); }
QD_IMPLEMENT_CLASS(UTestItem_Helmet, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UTestEquipment, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(ATestPlayerGear, KestruneGameTests) {
  QD_PROPERTY(R, Pack);
  QD_PROPERTY(R, Hand);
  QD_PROPERTY(R, Equipment);
  QD_PROPERTY(R, Transferor);
}

namespace {

class HandAndEquipment : public FNetTest {
 protected:
  // The owner is the server-side controller of that client, which is what makes the gear count as
  // that player's when a request arrives.
  ATestPlayerGear* GearFor(int32 ClientIndex) {
    auto* Gear = Net->GetServerWorld()->SpawnActor<ATestPlayerGear>();
    Gear->SetOwner(Net->GetServerPlayerController(ClientIndex));
    return Gear;
  }
  // The lambda stores the replica as it tests for it. If the wait gives up, null is returned, so
  // callers assert on the result.
  ATestPlayerGear* ReplicaOf(int32 ClientIndex, ATestPlayerGear* Gear) {
    ATestPlayerGear* Replica = nullptr;
    Net->TickUntil([&] { return (Replica = Net->FindReplica(ClientIndex, Gear)) != nullptr; });
    return Replica;
  }
  FLogCapture Log;
};

TEST_F(HandAndEquipment, PickingUpPartOfAStackAndDroppingItMovesOnlyThoseItems) {
  ATestPlayerGear* Mine = GearFor(0);
  Mine->Pack->AddItemDefinition(UTestItem_Stack10::StaticClass(), 10);
  ATestPlayerGear* Client = ReplicaOf(0, Mine);
  ASSERT_TRUE(Client);

  // Three of the ten are taken from cell 0, which leaves 7 there and puts 3 in the hand.
  Client->Hand->ServerStartDragDrop(Client->Pack.Get(), {0}, 3);
  Net->Tick(5);
  EXPECT_EQ(Mine->Pack->GetEntryByIndex(0).StackCount, 7);
  EXPECT_EQ(Mine->Hand->GetEntryByIndex(0).StackCount, 3);
  EXPECT_EQ(Client->Hand->GetEntryByIndex(0).StackCount, 3) << "the hand reaches its owner";
  EXPECT_TRUE(Client->Hand->IsValidDropTarget(Client->Pack.Get(), 4));

  Client->Hand->InvalidateDragDrop();  // a client cannot throw the server's items away
  Client->Hand->DropItemCount(Client->Pack.Get(), 4, 1);
  Net->Tick(5);
  // One of the three lands in cell 4. This also shows that the client's InvalidateDragDrop left
  // the server's hand filled.
  EXPECT_EQ(Mine->Pack->GetEntryByIndex(4).StackCount, 1);
  EXPECT_EQ(Mine->Hand->GetEntryByIndex(0).StackCount, 2) << "a partial drop keeps the rest in the hand";

  Client->Hand->ServerCancelDragDrop();
  Net->Tick(5);
  // The source still held 7, and the 2 left in the hand return to it, which makes 9; the one in
  // cell 4 stays where it was dropped.
  EXPECT_EQ(Mine->Pack->GetEntryByIndex(0).StackCount, 9) << "cancelling merges the rest back at its source";
  EXPECT_FALSE(Mine->Hand->GetEntryByIndex(0).IsValidStack());
  // Cancelling also forgets the source inventory, so the hand keeps no link to a finished drag.
  EXPECT_EQ(Mine->Hand->GetLastInventory(), nullptr);
  EXPECT_EQ(Mine->Pack->GetItemCount(), 10);
}

TEST_F(HandAndEquipment, AStackWithInstanceDataSwapsWithAPlainStackAndTheDisplacedOneTakesTheSource) {
  ATestPlayerGear* Mine = GearFor(0);
  Mine->Pack->AddItemDefinition(UTestItem_Stack10::StaticClass(), 1);
  // Instance data stops this item from stacking with plain ones of the same definition. Without it
  // the drop below would merge instead of swapping.
  ASSERT_TRUE(Mine->Pack->TrySetItemInstanceDataWithSplit(0, {FInstancedStruct::Make(FTestInstanceData{7})}));
  // The plain stack is built by a lambda called on the spot and placed at cell 3 explicitly, so
  // the test knows where the target is.
  Mine->Pack->AddEntryToIndex(3, [&] {
    FQD_InventoryEntry Plain;
    Plain.Instance = Mine->Pack->CreateItemInstance(UTestItem_Stack10::StaticClass(), {});
    Plain.StackCount = 4;
    return Plain;
  }());
  ATestPlayerGear* Client = ReplicaOf(0, Mine);
  ASSERT_TRUE(Client);
  UQD_InventoryItemInstance* Charged = Mine->Pack->GetEntryByIndex(0).Instance.Get();

  // Taking the only item empties cell 0, which leaves room there for the stack that the drop
  // displaces.
  Client->Hand->ServerStartDragDrop(Client->Pack.Get(), {0}, 1);
  Net->Tick(5);
  Client->Hand->DropAll(Client->Pack.Get(), 3);
  Net->Tick(5);
  const FQD_InventoryEntry AtTarget = Mine->Pack->GetEntryByIndex(3);
  const FQD_InventoryEntry AtSource = Mine->Pack->GetEntryByIndex(0);
  // Both stacks must be valid before the instance is dereferenced below.
  ASSERT_TRUE(AtTarget.IsValidStack() && AtSource.IsValidStack());
  EXPECT_EQ(AtTarget.StackCount, 1);
  EXPECT_FALSE(AtTarget.Instance->IsDataCompatibleWithStacking()) << "the charged item moved to the target";
  EXPECT_EQ(AtSource.StackCount, 4) << "the displaced stack lands on the source cell";
  EXPECT_FALSE(Mine->Hand->GetEntryByIndex(0).IsValidStack());
  // One charged item and four plain ones: the swap neither loses nor duplicates any.
  EXPECT_EQ(Mine->Pack->GetItemCount(), 5);
  (void)Charged;
}

TEST_F(HandAndEquipment, AClientNamesNoOtherPlayersInventoryToTheHandOrTheTransferor) {
  ATestPlayerGear* Mine = GearFor(0);
  ATestPlayerGear* Theirs = GearFor(1);
  Theirs->Pack->AddItemDefinition(UTestItem_Stack10::StaticClass(), 6);
  Mine->Pack->AddItemDefinition(UTestItem_Stack4::StaticClass(), 4);
  ATestPlayerGear* MineOn0 = ReplicaOf(0, Mine);
  ATestPlayerGear* TheirsOn0 = ReplicaOf(0, Theirs);
  ASSERT_TRUE(MineOn0 && TheirsOn0);

  // Each of these four requests uses client 0's own components but names the other player's pack,
  // three times as source and once as target. All must be refused, so the counts stay at 6 and 4.
  MineOn0->Hand->ServerStartDragDrop(TheirsOn0->Pack.Get(), {0}, 6);
  MineOn0->Transferor->TransferItem(TheirsOn0->Pack.Get(), {MineOn0->Pack.Get()}, 0);
  MineOn0->Transferor->TransferItems(TheirsOn0->Pack.Get(), {MineOn0->Pack.Get()});
  MineOn0->Transferor->TransferStacks(MineOn0->Pack.Get(), TheirsOn0->Pack.Get());
  Net->Tick(5);
  EXPECT_EQ(Theirs->Pack->GetItemCount(), 6);
  EXPECT_EQ(Mine->Pack->GetItemCount(), 4);
  EXPECT_FALSE(Mine->Hand->GetEntryByIndex(0).IsValidStack());

  // Picking up from its own pack is allowed, so the hand really holds 2 items when the forbidden
  // drop is tried.
  MineOn0->Hand->ServerStartDragDrop(MineOn0->Pack.Get(), {0}, 2);
  Net->Tick(5);
  MineOn0->Hand->DropAll(TheirsOn0->Pack.Get(), 5);
  Net->Tick(5);
  EXPECT_EQ(Theirs->Pack->GetItemCount(), 6) << "nor drop into it";
  // A refused drop leaves the items in the hand instead of losing them.
  EXPECT_EQ(Mine->Hand->GetEntryByIndex(0).StackCount, 2);

  // Between its own inventories the transferor works.
  MineOn0->Transferor->TransferItem(MineOn0->Pack.Get(), {MineOn0->Equipment.Get(), MineOn0->Hand.Get()}, 0);
  Net->Tick(5);
  EXPECT_EQ(Mine->Pack->GetItemCount(), 0);
  // The equipment is listed first but has no slot for this item, so the remaining 2 go on to the
  // hand and join the 2 already there.
  EXPECT_EQ(Mine->Hand->GetEntryByIndex(0).StackCount, 4) << "the stack merged into the hand, whole";
}

TEST_F(HandAndEquipment, EquipmentSlotsFormTheirGridAndDefaultItemsAreGrantedOnce) {
  ATestPlayerGear* Mine = GearFor(0);
  UTestEquipment* Equipment = Mine->Equipment.Get();
  // The width is 2, from Body and the height is 3 + 1 + 2 = 6. A cell's index is row * 2 + column,
  // so Head in row 3 starts at 6 and Side in row 4 starts at 8.
  EXPECT_EQ(Equipment->InventorySize, FIntPoint(2, 6));
  EXPECT_EQ(Equipment->GetSlotTopLeftIndex(0), 0);
  EXPECT_EQ(Equipment->GetSlotTopLeftIndex(1), 6);
  EXPECT_EQ(Equipment->GetSlotTopLeftIndex(2), 8);
  // These are the right-hand cells beside the one-column slots. They belong to no slot, so they
  // have no anchor.
  for (int32 Cell : {7, 9, 11}) EXPECT_EQ(Equipment->GetEntryByIndex(Cell).TopLeftIndex, INDEX_NONE) << Cell;
  TArray<int32> Cells;
  EXPECT_TRUE(Equipment->GetEquipmentSlotIndicesByIndex(2, Cells));
  // Side is one column wide and two rows high, so its second cell is one grid width further on: 8
  // + 2 = 10.
  EXPECT_EQ(Cells, (TArray<int32>{8, 10}));
  // There are three slots, so index 3 is out of range. The call fails and also empties the array
  // left over from the previous one.
  EXPECT_FALSE(Equipment->GetEquipmentSlotIndicesByIndex(3, Cells));
  EXPECT_TRUE(Cells.empty());

  EXPECT_EQ(Equipment->GetItemCount(), 1) << "granted once, into the head slot";
  FQD_InventoryEntry Head;
  ASSERT_TRUE(Equipment->GetEquipmentBySlotTag(TAG_Test_Equip_Head, Head));
  EXPECT_TRUE(Head.IsValidStack());
  ATestPlayerGear* Client = ReplicaOf(0, Mine);
  ASSERT_TRUE(Client);
  Net->Tick(3);
  EXPECT_EQ(Client->Equipment->GetItemCount(), 1);
  EXPECT_EQ(Client->Equipment->InventorySize, FIntPoint(2, 6));
  EXPECT_TRUE(Equipment->bDefaultItemsGranted) << "saved, so a restored equipment gets nothing more";
  // Spawning is deferred so that the flag is already set when the equipment would grant its
  // defaults. The grid must still be formed from the slots.
  auto* Restored = Net->GetServerWorld()->SpawnActorDeferred<ATestPlayerGear>(ATestPlayerGear::StaticClass(), FTransform::Identity);
  Restored->Equipment->bDefaultItemsGranted = true;
  Restored->FinishSpawning(FTransform::Identity);
  EXPECT_EQ(Restored->Equipment->GetItemCount(), 0);
  EXPECT_EQ(Restored->Equipment->InventorySize, FIntPoint(2, 6));

  // A helmet does not anchor off a slot's top-left cell, nor in a slot whose tags it lacks.
  EXPECT_FALSE(Equipment->IsTypeEverAllowedAtInventoryIndex(7, UTestItem_Helmet::StaticClass()));
  // Cell 0 is a slot's top-left cell, so only the Body tag, which the helmet lacks, can be the
  // reason for refusal.
  EXPECT_FALSE(Equipment->IsTypeEverAllowedAtInventoryIndex(0, UTestItem_Helmet::StaticClass()));
  // Cell 8 anchors the untagged Side slot, which places no demand on the item's tags.
  EXPECT_TRUE(Equipment->IsTypeEverAllowedAtInventoryIndex(8, UTestItem_Helmet::StaticClass()));
  EXPECT_FALSE(Equipment->IsTypeEverAllowedAtInventoryIndex(6, UTestItem_Stack4::StaticClass()));
  EXPECT_EQ(Equipment->FindStartIndex(UTestItem_Stack4::StaticClass(), 1), INDEX_NONE)
      << "untagged slots are never chosen for a plain add";

  // Taking the helmet off by hand is announced for its slot, with the slot's anchor kept.
  auto* Listener = NewObject<UTestEquipmentListener>();
  // The listener is attached after the default grant, so only the removal below is recorded.
  Equipment->OnEquipmentChangedEvent().AddDynamic(Listener, &UTestEquipmentListener::OnChanged);
  const TArray<FGameplayTagContainer>& Heard = Listener->Heard;
  Client->Hand->ServerStartDragDrop(Client->Equipment.Get(), {6}, 1);
  Net->Tick(5);
  ASSERT_EQ(Num(Heard), 1);
  EXPECT_TRUE(Heard[0].HasTagExact(TAG_Test_Equip_Head));
  // The emptied slot cell still points to itself, unlike the cells outside all slots, which hold
  // INDEX_NONE.
  EXPECT_EQ(Equipment->GetEntryByIndex(6).TopLeftIndex, 6);
  EXPECT_EQ(Mine->Hand->GetEntryByIndex(0).StackCount, 1);
}

// ---- Loot tables and item weights, in one world ----------------------------------------------

class UTestPopulator : public UQD_ItemListPopulator {
  QD_CLASS(UTestPopulator, UQD_ItemListPopulator)
 public:
  FQD_ItemInformation Line;

 protected:
  // The line is appended, not assigned, so several populators can build up one list.
  void OnPopulateItemList(TArray<FQD_ItemInformation>& ItemList) override { ItemList.push_back(Line); }
};

}  // namespace

QD_IMPLEMENT_CLASS(UTestPopulator, KestruneGameTests) {}

namespace {

class LootTables : public FEngineTestFixture {
 protected:
  // Each line gets its own populator, with the table as its outer object, and the populators are
  // kept in the order of the lines.
  UQD_LootTablePrimaryDataAsset* Table(std::initializer_list<FQD_ItemInformation> Lines) {
    auto* Loot = NewObject<UQD_LootTablePrimaryDataAsset>(World, FName("LT_Test"));
    for (const FQD_ItemInformation& Line : Lines) {
      auto* Populator = NewObject<UTestPopulator>(Loot);
      Populator->Line = Line;
      Loot->ItemListPopulators.push_back(Populator);
    }
    return Loot;
  }
  // Each call spawns a new holder actor, which owns the returned component, so inventories from
  // separate calls share nothing.
  UQD_InventoryComponent* Inventory(FIntPoint Size) {
    auto* Holder = World->SpawnActor<ATestInventoryHolder>();
    Holder->Inventory->SetInventorySize(Size);
    return Holder->Inventory.Get();
  }
};

TEST_F(LootTables, LinesGoWholeToTheFirstInventoryThatTakesThem) {
  UQD_LootTablePrimaryDataAsset* Loot = Table({{UTestItem_Stack4::StaticClass(), nullptr, 2},
                                               {UTestItem_Stack10::StaticClass(), nullptr, 1},
                                               {UTestItem_Stack4::StaticClass(), nullptr, 9}});
  ASSERT_EQ(Num(Loot->GenerateItemList()), 3);
  EXPECT_EQ(Loot->GenerateItemList()[0].Count, 2) << "populators append in order";
  // A single cell already holding a full stack of ten can take nothing more, so this inventory has
  // to be passed over.
  UQD_InventoryComponent* Full = Inventory(FIntPoint(1, 1));
  ASSERT_TRUE(Full->AddItemDefinition(UTestItem_Stack10::StaticClass(), 10));
  UQD_InventoryComponent* Small = Inventory(FIntPoint(2, 1));
  UQD_InventoryComponent* Other = Inventory(FIntPoint(2, 1));

  // The leading null must be skipped. The 2 and the 1 each take a cell in Small, which is then
  // full. Nine of the last item need three stacks, 4 + 4 + 1, and Other has only two cells.
  const TArray<FQD_ItemInformation> Given = Loot->GiveTableToInventories({nullptr, Full, Small, Other});
  ASSERT_EQ(Num(Given), 2) << "nine of a stack-of-four item fit no single inventory";
  EXPECT_EQ(Given[0].ItemDefinition.Get(), UTestItem_Stack4::StaticClass());
  EXPECT_EQ(Small->GetItemCount(), 3);
  // Eight of the nine would have fitted here, so zero shows that a line is not split or partly
  // placed.
  EXPECT_EQ(Other->GetItemCount(), 0);
  EXPECT_TRUE(Loot->IsItemInAnyPopulator(UTestItem_Stack10::StaticClass()) == false)
      << "the test populator answers the native default";
}

TEST_F(LootTables, TheCheatCompletionGivesTheNamedTableOrSaysTheTargetsAreGone) {
  // The capture has to exist before the call, because the message in the log is the only result
  // checked.
  FLogCapture Log;
  QD_Loot::GiveLoadedTableToInventories({}, "LT_Test", {});
  EXPECT_TRUE(Log.Contains("Target inventories no longer exist."));
}

TEST_F(LootTables, WeightsAndStackLimitsFollowTheFragments) {
  using Lib = UQD_InventoryFunctionLibrary;
  // An Override of -1 leaves the definition's own limit in force, so the ten-stack item gives 10.
  // A value of 7 replaces a limit of 4, while an empty definition gives 0 even with an override of
  // 5.
  struct FCase {
    FQD_ItemDefinitionClass Definition;
    int32 Override;
    int32 Expected;
  };
  for (const FCase& Case : {FCase{UTestItem_Tool::StaticClass(), -1, 1}, FCase{UTestItem_Helmet::StaticClass(), -1, 1},
                            FCase{UTestItem_Stack4::StaticClass(), 7, 7}, FCase{UTestItem_Stack10::StaticClass(), -1, 10},
                            FCase{FQD_ItemDefinitionClass(), 5, 0}}) {
    EXPECT_EQ(Lib::GetItemDefinitionMaxStackSize(Case.Definition, Case.Override), Case.Expected);
  }
  // Each of these items weighs 2, so three weigh 6. The helmet has no weight of its own and counts
  // as 0 whatever the number.
  EXPECT_EQ(Lib::CalculateItemCountTotalWeight(UTestItem_Stack4::StaticClass(), 3), 6);
  EXPECT_EQ(Lib::CalculateItemCountTotalWeight(UTestItem_Helmet::StaticClass(), 3), 0);
  UQD_InventoryComponent* Pack = Inventory(FIntPoint(2, 2));
  Pack->AddItemDefinition(UTestItem_Stack4::StaticClass(), 2);
  FQD_InventoryEntry Entry = Pack->GetEntryByIndex(0);
  EXPECT_EQ(Lib::CalculateEntryTotalWeight(Entry), 4);
  // Entry is a local copy, so the pack is unaffected. A negative count must give a weight of 0,
  // not -2.
  Entry.StackCount = -1;
  EXPECT_EQ(Lib::CalculateEntryTotalWeight(Entry), 0);
}

}  // namespace
