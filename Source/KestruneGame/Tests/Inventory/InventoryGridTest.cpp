// The grid inventory on one machine: placement, stacking, removal, transfers, sorting, splitting,
// the safe forms of resizing and writing at an index, and item stats.
#include <gtest/gtest.h>

#include "InventoryTestTypes.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {

// Gives each test two inventories on separate holder actors in one world, with a listener bound to
// each, so a test can check both what a grid holds and which cells it announced.
class InventoryGrid : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    bExpectObjectCountAtBaseline = false;
    // A must be spawned before B: SpawnInventory appends to Listeners, and Announced() reads
    // Listeners[0] as A's.
    A = SpawnInventory();
    B = SpawnInventory();
  }
  UQD_InventoryComponent* SpawnInventory() {
    auto* Holder = World->SpawnActor<ATestInventoryHolder>();
    UQD_InventoryComponent* Inventory = Holder->Inventory.Get();
    Listeners.push_back(InventoryTest::Listen(Inventory));
    return Inventory;
  }
  // Anchor -> count of every stack, in cell order.
  static TArray<std::pair<int32, int32>> Stacks(const UQD_InventoryComponent* Inventory) {
    // Multi-cell items appear once, under their anchor, so a 2 x 2 item at cell 6 gives the single
    // pair {6, 1}.
    TArray<std::pair<int32, int32>> Out;
    Inventory->ForEachStack([&](const FQD_InventoryEntry& Entry, int32 Index) {
      Out.emplace_back(Index, Entry.StackCount);
      return true;
    });
    return Out;
  }
  using P = std::pair<int32, int32>;

  UQD_InventoryComponent* A = nullptr;
  UQD_InventoryComponent* B = nullptr;
  TArray<UTestIndicesListener*> Listeners;
  // Batches heard from A alone; those of B land in Listeners[1].
  TArray<TArray<int32>>& Announced() { return Listeners[0]->Heard; }
};

TEST_F(InventoryGrid, AddsTopUpFirstThenFirstFitAndIsAllOrNothing) {
  // The cell numbers in these tests rest on this default grid of 5 x 5, numbered row by row: cell
  // 7 is row 1, column 2.
  ASSERT_EQ(A->GetCellCount(), 25);
  EXPECT_TRUE(A->AddItemDefinition(UTestItem_Stack4::StaticClass(), 10));
  // With a maximum of 4, ten items become 4 + 4 + 2.
  EXPECT_EQ(Stacks(A), (TArray<P>{{0, 4}, {1, 4}, {2, 2}}));
  EXPECT_EQ(Announced().back(), (TArray<int32>{0, 1, 2}));

  // A stack of 2 at cell 7 is topped up before a new stack starts at the first free cell.
  A->RemoveAllItemsFromInventory();
  // Written straight to cell 7, because AddItemDefinition would start at cell 0 and leave no
  // partial stack further on.
  ASSERT_TRUE(A->AddEntryToIndex(7, [&] {
    FQD_InventoryEntry Entry;
    Entry.Instance = NewObject<UQD_InventoryItemInstance>(A->GetOwner());
    Entry.Instance->SetItemDefinition(UTestItem_Stack4::StaticClass());
    Entry.StackCount = 2;
    return Entry;
  }()));
  // Two of the three items fill cell 7 from 2 to 4, and the one left over opens a stack at cell 0.
  EXPECT_TRUE(A->AddItemDefinition(UTestItem_Stack4::StaticClass(), 3));
  EXPECT_EQ(Stacks(A), (TArray<P>{{0, 1}, {7, 4}}));

  // The plan must cover everything before anything is written.
  const TArray<P> Before = Stacks(A);
  // An empty grid would hold exactly these 100 items, but 5 are already in, so there is room for
  // 95. The call must fail without placing those 95.
  EXPECT_FALSE(A->AddItemDefinition(UTestItem_Stack4::StaticClass(), 4 * 25));
  EXPECT_EQ(Stacks(A), Before);
  EXPECT_FALSE(A->AddItemDefinition(UTestItem_Stack4::StaticClass(), 0));
}

TEST_F(InventoryGrid, MultiCellItemsTakeTheFirstRectangleThatFits) {
  A->AddItemDefinition(UTestItem_Stack4::StaticClass(), 8);  // cells 0 and 1
  ASSERT_TRUE(A->AddItemDefinition(UTestItem_Big::StaticClass(), 1));
  const FQD_InventoryEntry Anchor = A->GetEntryByIndex(2);
  // Anchor 2 covers columns 2 and 3 of rows 0 and 1. Reading any covered cell must lead back to
  // the one instance and its anchor.
  for (int32 Cell : {2, 3, 7, 8}) {
    const FQD_InventoryEntry Entry = A->GetEntryByIndex(Cell);
    EXPECT_EQ(Entry.Instance.Get(), Anchor.Instance.Get()) << Cell;
    EXPECT_EQ(Entry.TopLeftIndex, 2) << Cell;
  }
  // With cell 3 taken too the next one goes to row 1's start, never to an anchor in column 4.
  ASSERT_TRUE(A->AddItemDefinition(UTestItem_Big::StaticClass(), 1));
  // Anchor 5 covers 5, 6, 10 and 11, so cell 11 is the far corner of the second item.
  EXPECT_EQ(A->GetEntryByIndex(11).TopLeftIndex, 5);
  EXPECT_TRUE(A->IsOutOfBounds(4, FIntPoint(2, 1)));
  // Cell 14 is row 2, column 4, so a width of 2 leaves the grid. A true result here does not by
  // itself mean that an item fits; IsOutOfBounds answers that part.
  EXPECT_TRUE(A->IsAreaEmpty(14, FIntPoint(2, 1)));  // runs off the edge before meeting a stack
}

TEST_F(InventoryGrid, StatItemsNeverStackAndRemovalDrainsInAnchorOrder) {
  // The definition's own data says 10; its stats fragment brings the result down to 1, so three
  // tools take three cells.
  EXPECT_EQ(A->GetMaxStackSize(UTestItem_Tool::StaticClass()), 1);
  ASSERT_TRUE(A->AddItemDefinition(UTestItem_Tool::StaticClass(), 3));
  EXPECT_EQ(Stacks(A), (TArray<P>{{0, 1}, {1, 1}, {2, 1}}));
  UQD_InventoryItemInstance* Tool = A->GetEntryByIndex(0).Instance.Get();
  EXPECT_EQ(Tool->GetStatTagStackCount(InventoryTest::DurabilityTag()), 50.f);
  // 22 cells are still free, so the refusal comes from asking for 2 of something that stacks to 1,
  // not from a lack of room.
  EXPECT_FALSE(A->CanAddItemInstance(Tool, 2));

  B->AddItemDefinition(UTestItem_Stack4::StaticClass(), 10);
  // The stacks are 4, 4 and 2. Cell 0 gives its 4 and is emptied, then cell 1 gives the fifth and
  // keeps 3.
  B->RemoveItemDefinition(UTestItem_Stack4::StaticClass(), 5);
  EXPECT_EQ(Stacks(B), (TArray<P>{{1, 3}, {2, 2}}));
  // An empty cell reads as -1 in both fields, not 0, so code that looks for free cells must not
  // test for zero.
  EXPECT_EQ(B->GetEntryByIndex(0).StackCount, -1);
  EXPECT_EQ(B->GetEntryByIndex(0).TopLeftIndex, -1);
  // Asking for more than the stack holds takes the whole stack and still counts as success, unlike
  // an add, which is all or nothing.
  EXPECT_TRUE(B->RemoveItemByIndex(1, 99));
  EXPECT_EQ(Stacks(B), (TArray<P>{{2, 2}}));
}

TEST_F(InventoryGrid, TransfersRefuseWrongTargetsAndMoveBetweenInventories) {
  A->AddItemDefinition(UTestItem_Stack4::StaticClass(), 4);
  B->AddItemDefinition(UTestItem_Big::StaticClass(), 1);
  B->AddItemDefinition(UTestItem_Stack4::StaticClass(), 3);  // cell 2
  struct FCase {
    const char* What;
    int32 TargetIndex;
    int32 Count;
  };
  // The big item covers cells 0, 1, 5 and 6 of B, so cell 1 is occupied but is not its anchor.
  // Cell 2 holds 3 of 4: a request for 2 is refused outright instead of moving the one that fits.
  for (const FCase& Case : {FCase{"another definition", 0, 1}, FCase{"a non-anchor cell", 1, 1},
                            FCase{"beyond the free room", 2, 2}, FCase{"nothing", 3, 0}}) {
    EXPECT_FALSE(A->TryTransferItemTo(0, B, Case.TargetIndex, Case.Count)) << Case.What;
  }
  EXPECT_EQ(Stacks(A), (TArray<P>{{0, 4}}));
  EXPECT_TRUE(A->TryTransferItemTo(0, B, 2, 1));
  EXPECT_EQ(Stacks(A), (TArray<P>{{0, 3}}));
  EXPECT_EQ(B->GetEntryByIndex(2).StackCount, 4);
}

TEST_F(InventoryGrid, TransferToInventoryTakesWhatTheRequestAsksFromEachStack) {
  // 7 items held as 5 + 4 (a maximum of 10) into an empty inventory: 5, then 2.
  A->AddItemDefinition(UTestItem_Stack10::StaticClass(), 5);
  // Built by hand, since adding 4 more through AddItemDefinition would top cell 0 up to 9 and
  // leave one stack to draw from.
  FQD_InventoryEntry Four;
  Four.Instance = NewObject<UQD_InventoryItemInstance>(A->GetOwner());
  Four.Instance->SetItemDefinition(UTestItem_Stack10::StaticClass());
  Four.StackCount = 4;
  ASSERT_TRUE(A->AddEntryToIndex(3, Four));
  ASSERT_EQ(Stacks(A), (TArray<P>{{0, 5}, {3, 4}}));
  A->Server_TryTransferItemToInventory(A, B, UTestItem_Stack10::StaticClass(), 7);
  EXPECT_EQ(Stacks(A), (TArray<P>{{3, 2}}));
  // The second part joins the first in B, because 5 + 2 stays under the maximum of 10.
  EXPECT_EQ(Stacks(B), (TArray<P>{{0, 7}}));
}

TEST_F(InventoryGrid, SortingKeepsSurvivingInstancesAndAnnouncesEveryCell) {
  A->AddItemDefinition(UTestItem_Stack4::StaticClass(), 3);
  A->AddItemDefinition(UTestItem_Stack10::StaticClass(), 5);
  A->AddItemDefinition(UTestItem_Big::StaticClass(), 1);
  UQD_InventoryItemInstance* Big = A->GetEntryByIndex(2).Instance.Get();
  // Drops the batches of the three adds, so the one counted below can come only from the sort.
  Announced().clear();
  A->SortInventoryByItemSize(true);
  EXPECT_EQ(A->GetEntryByIndex(0).Instance.Get(), Big);  // 2 x 2 first, the same object
  // The big item now covers cells 0, 1, 5 and 6, which makes 2 the next free cell.
  EXPECT_EQ(A->GetEntryByIndex(2).StackCount, 5);        // then the larger of two 1 x 1 stacks
  EXPECT_EQ(A->GetEntryByIndex(3).StackCount, 3);
  ASSERT_EQ(Num(Announced()), 1);
  // The batch names empty cells as well, so a listener can redraw the whole grid from it.
  EXPECT_EQ(Num(Announced()[0]), 25);
}

TEST_F(InventoryGrid, SplittingGivesOneItemItsOwnData) {
  A->AddItemDefinition(UTestItem_Stack10::StaticClass(), 5);
  // Data belongs to an instance and so to its whole stack. One item therefore leaves the stack of
  // 5 for the first free cell with an instance of its own, and that new instance is returned.
  UQD_InventoryItemInstance* Split =
      A->TrySetItemInstanceDataWithSplit(0, {FInstancedStruct::Make(FTestInstanceData{7})});
  ASSERT_NE(Split, nullptr);
  EXPECT_EQ(Stacks(A), (TArray<P>{{0, 4}, {1, 1}}));
  EXPECT_EQ(A->GetEntryByIndex(1).Instance.Get(), Split);
  EXPECT_FALSE(Split->IsDataCompatibleWithStacking());
  // Two elements of one type are not valid instance data.
  EXPECT_EQ(A->TrySetItemInstanceDataWithSplit(
                0, {FInstancedStruct::Make(FTestInstanceData{1}), FInstancedStruct::Make(FTestInstanceData{2})}),
            nullptr);
}

TEST_F(InventoryGrid, ShrinkingMovesStacksOrRefuses) {
  A->AddItemDefinition(UTestItem_Stack4::StaticClass(), 4);
  FQD_InventoryEntry Far = A->GetEntryByIndex(0);
  // Reusing the entry of cell 0 gives a second full stack of 4, which cannot merge into the first
  // when the grid shrinks.
  ASSERT_TRUE(A->AddEntryToIndex(24, Far));  // the last cell
  ASSERT_TRUE(A->SetInventorySize(FIntPoint(2, 1)));
  EXPECT_EQ(A->GetCellCount(), 2);
  EXPECT_EQ(A->GetItemCount(), 8);  // the stack of cell 24 moved to cell 1
  // One cell holds 4 of the 8 items, so the resize is refused and both size and contents stay as
  // they were.
  EXPECT_FALSE(A->SetInventorySize(FIntPoint(1, 1)));
  EXPECT_EQ(A->GetCellCount(), 2);
  EXPECT_EQ(A->GetItemCount(), 8);
}

TEST_F(InventoryGrid, WritingAtAnIndexRefusesRectanglesOffTheGridOrOverOtherStacks) {
  B->AddItemDefinition(UTestItem_Big::StaticClass(), 1);
  B->AddItemDefinition(UTestItem_Stack4::StaticClass(), 4);  // cell 2
  const FQD_InventoryEntry Big = B->GetEntryByIndex(0);
  const FQD_InventoryEntry Small = B->GetEntryByIndex(2);
  ASSERT_TRUE(A->AddEntryToIndex(6, Small));
  struct FCase {
    const char* What;
    int32 Index;
  };
  // A 2 x 2 item at 4 would need column 5, at 20 it would need row 5, and at 0 it covers 0, 1, 5
  // and 6, the last of which is taken.
  for (const FCase& Case : {FCase{"off the right edge", 4}, FCase{"off the bottom", 20}, FCase{"over cell 6", 0}}) {
    EXPECT_FALSE(A->AddEntryToIndex(Case.Index, Big)) << Case.What;
  }
  EXPECT_EQ(Stacks(A), (TArray<P>{{6, 4}}));
  // Writing over the stack that covers the index replaces it, at the covering stack's cells.
  EXPECT_TRUE(A->AddEntryToIndex(6, Big));
  EXPECT_EQ(Stacks(A), (TArray<P>{{6, 1}}));
  // Cell 12 is the far corner of the rectangle 6, 7, 11, 12.
  EXPECT_EQ(A->GetEntryByIndex(12).TopLeftIndex, 6);
}

TEST_F(InventoryGrid, StatStacksKeepFloatsAndTruncateCounts) {
  A->AddItemDefinition(UTestItem_Tool::StaticClass(), 1);
  UQD_InventoryItemInstance* Tool = A->GetEntryByIndex(0).Instance.Get();
  const FGameplayTag Tag = InventoryTest::DurabilityTag();
  Tool->ItemStats.SetStack(Tag, 2.7f);
  // The count getter drops the fraction, while the map keeps the 2.7 that later sums build on.
  EXPECT_EQ(Tool->GetStatTagStackCount(Tag), 2.f);
  EXPECT_FLOAT_EQ(Tool->GetStatsMap().at(Tag), 2.7f);
  Tool->AddStatTagStack(Tag, 1.5f);
  // Adding to the truncated 2 would give 3.5 here.
  EXPECT_FLOAT_EQ(Tool->GetStatsMap().at(Tag), 4.2f);
  EXPECT_EQ(Tool->ItemStats.Stacks[0].StackCount, 4);
  Tool->AddStatTagStack(Tag, -4.2f);  // exactly zero: the stat goes
  EXPECT_FALSE(Tool->HasStatTag(Tag));
  Tool->ItemStats.SetStack(Tag, 3.f);
  Tool->RemoveStatTagStack(Tag, 1.f);
  EXPECT_FLOAT_EQ(Tool->GetStatsMap().at(Tag), 2.f);
  // Taking 3 from 2 removes the stat instead of leaving it at -1.
  Tool->RemoveStatTagStack(Tag, 3.f);
  EXPECT_FALSE(Tool->HasStatTag(Tag));
  Tool->ItemStats.SetStack(FGameplayTag(), 1.f);
  EXPECT_TRUE(Log.Contains("An invalid tag was passed to SetStack"));
}

}  // namespace

#include "KestruneGame/Save/QD_InventoryComponentSaveLoadHandler.h"
#include "Core/Json.h"

namespace {
TEST_F(InventoryGrid, ALoadClearsEntriesWithoutItemsAndAnnouncesEveryCell) {
  A->AddItemDefinition(UTestItem_Stack4::StaticClass(), 6);  // cells 0 and 1
  // A restored document may hold an instance with no items left.
  A->InventoryList.Entries[1].StackCount = 0;
  Announced().clear();
  auto* Handler = NewObject<UQD_InventoryComponentSaveLoadHandler>(GetTransientPackage());
  // The document is empty, so what is checked is the handler's work on the entries already in A.
  Handler->OnLoaded(A, MakeShared<FJsonObject>());
  EXPECT_FALSE(A->GetEntryByIndex(1).HasLiveInstance());
  EXPECT_EQ(A->GetEntryByIndex(1).StackCount, -1);
  EXPECT_EQ(A->GetEntryByIndex(0).StackCount, 4);
  ASSERT_EQ(Num(Announced()), 1);
  EXPECT_EQ(Num(Announced()[0]), 25);
  Handler->MarkAsGarbage();
}
}  // namespace
