/*
 * Moves item stacks between inventories by way of a one-cell hand. Starting a drag remembers the
 * source inventory and slots and transfers the stack into cell 0. A drop then places it on free
 * cells, merges it, or swaps it with the stack lying there, while a cancel returns it to the
 * remembered slot or another that takes it. The checks and changes sit in the _Implementation
 * methods, and the remembered source links the calls: both a cancel and a swap do nothing without
 * it.
 */
#include "KestruneGame/Inventory/QD_DragDropInstigator.h"

#include <algorithm>

#include "Net/RemoteCall.h"
#include "Object/Reflection.h"
#include "World/Actor.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_DragDropInstigator, KestruneGame) {
  const EFunctionFlags Server = FUNC_Net | FUNC_NetServer | FUNC_NetReliable | FUNC_BlueprintCallable;
  QD_FUNCTION(R, ServerStartDragDrop, Server, {"InLastInventory", "InLastSlotIndices", "InStackCount"});
  QD_FUNCTION(R, ServerCancelDragDrop, Server);
  QD_FUNCTION(R, DropItemCount, Server, {"TargetInventory", "TargetSlotIndex", "Count"});
  QD_FUNCTION(R, DropAll, Server, {"TargetInventory", "TargetSlotIndex"});
  QD_FUNCTION(R, IsValidDropTarget, FUNC_BlueprintCallable | FUNC_BlueprintPure, {"TargetInventory", "TargetSlotIndex"});
  QD_FUNCTION(R, GetDraggedItemInstance, FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, InvalidateDragDrop, FUNC_BlueprintCallable);
}

namespace {
// An entry without a live instance gives an empty definition class, so empty cells can be passed
// in.
FQD_ItemDefinitionClass DefinitionOf(const FQD_InventoryEntry& Entry) {
  return Entry.HasLiveInstance() ? Entry.Instance->GetItemDefinition() : FQD_ItemDefinitionClass();
}

// Both entries hold the same item, and neither instance carries data that keeps it apart.
bool Merges(const FQD_InventoryEntry& A, const FQD_InventoryEntry& B) {
  // The live checks come first because the instances are dereferenced later, and because two empty
  // entries would otherwise have equal definitions.
  return A.HasLiveInstance() && B.HasLiveInstance() && DefinitionOf(A) == DefinitionOf(B) &&
         A.Instance->IsDataCompatibleWithStacking() && B.Instance->IsDataCompatibleWithStacking();
}

// The held stack may go to Index of Inventory: its rectangle fits and is allowed there, and it
// covers nothing (with room for the whole stack) or exactly the stack it merges with.
bool CanTakeAt(const UQD_InventoryComponent* Inventory, int32 Index, const FQD_InventoryEntry& Held) {
  const FQD_ItemDefinitionClass Definition = DefinitionOf(Held);
  const FIntPoint Size = Inventory->GetSlotSize(Definition);
  if (Inventory->IsOutOfBounds(Index, Size) || !Inventory->IsTypeEverAllowedAtInventoryIndex(Index, Definition)) return false;
  const TArray<UQD_InventoryItemInstance*> Covered = Inventory->GetInstancesInArea(Size, Index);
  // Room is tested only for free cells. For a merge PlaceHeldStack works out the room, and it may
  // move just a part.
  if (Covered.empty()) return Inventory->GetEntryMaxStackSize(Held) >= Held.StackCount;
  return Covered.size() == 1 && Merges(Inventory->GetEntryByIndex(Index), Held);
}
}  // namespace

// Maps any cell a larger item covers to the item's top-left cell: if a 2x2 stack is anchored at 5,
// cell 6 gives 5. Empty cells map to themselves, and an invalid index comes back unchanged, so the
// caller still has to check bounds.
int32 UQD_InventoryComponent::ResolveAnchorIndex(int32 Index) const {
  if (!IsValidIndex(Index)) return Index;
  const int32 TopLeft = InventoryList.Entries[Index].TopLeftIndex;
  return TopLeft == INDEX_NONE ? Index : TopLeft;
}

// The size override makes every item count as 1x1 in the hand, so an item that is larger in other
// inventories still fits the single cell.
UQD_DragDropInstigator::UQD_DragDropInstigator() {
  InventorySize = FIntPoint(1, 1);
  bOverrideSlotSize = true;
  SlotSizeOverride = FIntPoint(1, 1);
}

void UQD_DragDropInstigator::BeginPlay() {
  OnlyReplicateToOwner = true;  // the hand is the owner's alone
  Super::BeginPlay();
}

void UQD_DragDropInstigator::ServerStartDragDrop(UQD_InventoryComponent* InLastInventory,
                                                 const TArray<int32>& InLastSlotIndices, int32 InStackCount) {
  QD_RPC(ServerStartDragDrop, InLastInventory, InLastSlotIndices, InStackCount);
  ServerStartDragDrop_Implementation(InLastInventory, InLastSlotIndices, InStackCount);
}

void UQD_DragDropInstigator::ServerCancelDragDrop() {
  QD_RPC(ServerCancelDragDrop);
  ServerCancelDragDrop_Implementation();
}

void UQD_DragDropInstigator::DropItemCount(UQD_InventoryComponent* TargetInventory, int32 TargetSlotIndex, int32 Count) {
  QD_RPC(DropItemCount, TargetInventory, TargetSlotIndex, Count);
  DropItemCount_Implementation(TargetInventory, TargetSlotIndex, Count);
}

void UQD_DragDropInstigator::DropAll(UQD_InventoryComponent* TargetInventory, int32 TargetSlotIndex) {
  QD_RPC(DropAll, TargetInventory, TargetSlotIndex);
  DropAll_Implementation(TargetInventory, TargetSlotIndex);
}

void UQD_DragDropInstigator::ServerStartDragDrop_Implementation(UQD_InventoryComponent* InLastInventory,
                                                                const TArray<int32>& InLastSlotIndices,
                                                                int32 InStackCount) {
  // A peer names only inventories it may use: never another player's as the source.
  if (!CallerMayAccess({this, InLastInventory}, "ServerStartDragDrop")) return;
  LastInventory = InLastInventory;
  LastSlotIndices = InLastSlotIndices;
  if (!IsValid(InLastInventory) || LastSlotIndices.empty()) return;
  const FQD_InventoryEntry Source = InLastInventory->GetEntryByIndex(LastSlotIndices[0]);
  // Counts are refused rather than clamped: asking for 6 from a stack of 5 starts nothing.
  if (!Source.IsValidStack() || InStackCount <= 0 || Source.StackCount < InStackCount) return;
  // The first remembered slot may be any cell of the item; the entry's TopLeftIndex leads to its
  // anchor.
  InLastInventory->TryTransferItemTo(Source.TopLeftIndex, this, 0, InStackCount);
}

void UQD_DragDropInstigator::DropAll_Implementation(UQD_InventoryComponent* TargetInventory, int32 TargetSlotIndex) {
  // A hand without cells gives a count of 0, which DropItemCount_Implementation refuses.
  DropItemCount_Implementation(TargetInventory, TargetSlotIndex, GetCellCount() > 0 ? GetHeldEntry().StackCount : 0);
}

void UQD_DragDropInstigator::DropItemCount_Implementation(UQD_InventoryComponent* TargetInventory,
                                                          int32 TargetSlotIndex, int32 Count) {
  if (!IsValid(TargetInventory)) return;
  // The remembered source is checked along with the target because a swap writes the displaced
  // stack into it.
  if (!CallerMayAccess({this, TargetInventory, LastInventory.Get()}, "DropItemCount")) return;
  const int32 Anchor = TargetInventory->ResolveAnchorIndex(TargetSlotIndex);
  const FQD_InventoryEntry Held = GetHeldEntry();
  if (!Held.IsValidStack() || !TargetInventory->IsTypeEverAllowedAtInventoryIndex(Anchor, DefinitionOf(Held))) return;
  if (Count <= 0 || Count > Held.StackCount) return;
  // From here on Dropped stands for the part being put down and Held for the whole hand; with 2 of
  // 5 dropped, room is needed for 2 only.
  FQD_InventoryEntry Dropped = Held;
  Dropped.StackCount = Count;

  const FIntPoint Size = TargetInventory->GetSlotSize(DefinitionOf(Held));
  if (!TargetInventory->IsOutOfBounds(Anchor, Size)) {
    const TArray<UQD_InventoryItemInstance*> Covered = TargetInventory->GetInstancesInArea(Size, Anchor);
    if (Covered.empty() && TargetInventory->GetEntryMaxStackSize(Dropped) >= Count) {
      PlaceHeldStack(TargetInventory, Anchor, Dropped);
      return;
    }
    const FQD_InventoryEntry There = TargetInventory->GetEntryByIndex(Anchor);
    // A merge needs the covered stack to start exactly at the anchor. A large held item that
    // merely overlaps one does not merge with it.
    if (Covered.size() == 1 && There.TopLeftIndex == Anchor && Merges(There, Held)) {
      PlaceHeldStack(TargetInventory, Anchor, Dropped);
      return;
    }
  }
  // Neither free cells nor a merge worked out, so the last option is to trade places, with the
  // displaced stack going to where the drag began.
  UQD_InventoryComponent* Source = LastInventory.Get();
  if (!IsValid(Source) || LastSlotIndices.empty()) return;
  const int32 SourceIndex = LastSlotIndices[0];
  if (CanSwapWithHeld(TargetInventory, Source, Anchor, SourceIndex, Dropped)) {
    SwapWithHeld(TargetInventory, Source, Anchor, SourceIndex, Dropped);
  }
}

bool UQD_DragDropInstigator::PlaceHeldStack(UQD_InventoryComponent* Target, int32 TargetIndex,
                                            const FQD_InventoryEntry& HeldEntry) {
  const FQD_InventoryEntry There = Target->GetEntryByIndex(TargetIndex);
  // The room is what the stack there can still take, or a full stack on a free cell. With 8 of 10
  // present and 5 held, 2 move and 3 stay in the hand.
  const int32 Room = There.IsValidStack() ? Target->GetEntryMaxStackSize(There) - There.StackCount
                                          : Target->GetEntryMaxStackSize(HeldEntry);
  return TryTransferItemTo(0, Target, TargetIndex, std::min(HeldEntry.StackCount, Room));
}

// A dry run that changes nothing. It has to pass before SwapWithHeld, which does not repeat these
// tests. Both stacks must fit whole in their new places, since a swap cannot leave a remainder
// behind.
bool UQD_DragDropInstigator::CanSwapWithHeld(UQD_InventoryComponent* Target, UQD_InventoryComponent* Source,
                                             int32 TargetIndex, int32 SourceIndex,
                                             const FQD_InventoryEntry& HeldEntry) const {
  const FQD_InventoryEntry There = Target->GetEntryByIndex(TargetIndex);
  if (!There.IsValidStack() || !HeldEntry.IsValidStack()) return false;
  if (Target->GetEntryMaxStackSize(HeldEntry) < HeldEntry.StackCount) return false;
  if (Source->GetEntryMaxStackSize(There) < There.StackCount) return false;
  if (Merges(There, HeldEntry)) return false;
  if (GetHeldEntry().IsValidStack() && !Target->IsTypeEverAllowedAtInventoryIndex(TargetIndex, DefinitionOf(GetHeldEntry()))) {
    return false;
  }
  if (!Source->IsTypeEverAllowedAtInventoryIndex(SourceIndex, DefinitionOf(There))) return false;
  TArray<int32> HeldCells, DisplacedCells;
  if (!Target->TryGetInBoundsItemSlotIndexes(DefinitionOf(HeldEntry), HeldCells, TargetIndex)) return false;
  if (!Source->TryGetInBoundsItemSlotIndexes(DefinitionOf(There), DisplacedCells, SourceIndex)) return false;
  // Each cell the held stack would cover must be free or belong to the one stack being displaced.
  // Lying across two different items is refused, as only one stack can go back to the source.
  for (int32 Cell : HeldCells) {
    const FQD_InventoryEntry Covered = Target->GetEntryByIndex(Cell);
    if (Covered.HasLiveInstance() && (Covered.Instance.Get() != There.Instance.Get() || Covered.TopLeftIndex != TargetIndex)) {
      return false;
    }
  }
  for (int32 Cell : DisplacedCells) {
    // The displaced stack needs free cells at the source. After dragging 3 of 10, the 7 left
    // behind still occupy the slot, so no swap happens.
    if (Source->GetEntryByIndex(Cell).HasLiveInstance()) return false;
    // Within one inventory the two new areas must not overlap either: held cells {4, 5} and
    // displaced cells {5, 6} collide at 5.
    if (Target == Source && Contains(HeldCells, Cell)) return false;
  }
  return true;
}

void UQD_DragDropInstigator::SwapWithHeld(UQD_InventoryComponent* Target, UQD_InventoryComponent* Source,
                                          int32 TargetIndex, int32 SourceIndex, const FQD_InventoryEntry& HeldEntry) {
  // All or nothing: the displaced stack is written at the source first (its cells are empty),
  // then the held stack replaces it at the target; a refused second write takes the first back,
  // so no item is ever lost between the two.
  const FQD_InventoryEntry Displaced = Target->GetEntryByIndex(TargetIndex);
  if (!Source->AddEntryToIndex(SourceIndex, Displaced)) return;
  if (!Target->AddEntryToIndex(TargetIndex, HeldEntry)) {
    // Removing the full displaced count undoes the first write exactly, because CanSwapWithHeld
    // found these cells empty.
    Source->InventoryList.AdjustStackCount(SourceIndex, -Displaced.StackCount, true);
    return;
  }
  // The hand is reduced last, once both writes have succeeded, and only by the dropped count, so
  // the rest of a partial drop stays held.
  InventoryList.AdjustStackCount(0, -HeldEntry.StackCount, true);
}

void UQD_DragDropInstigator::ServerCancelDragDrop_Implementation() {
  UQD_InventoryComponent* Source = LastInventory.Get();
  if (!IsValid(Source) || LastSlotIndices.empty()) return;
  const FQD_InventoryEntry Held = GetHeldEntry();
  if (!Held.IsValidStack()) return;
  int32 Destination = LastSlotIndices[0];
  // The original slot is preferred. If it no longer takes the stack, the source is searched for
  // another start cell, and that result is tested in the same way before use.
  if (!CanTakeAt(Source, Destination, Held)) Destination = Source->FindStartIndexForInstance(Held.Instance.Get(), Held.StackCount);
  if (Destination == INDEX_NONE || !CanTakeAt(Source, Destination, Held)) return;
  PlaceHeldStack(Source, Destination, Held);
  // A merge may have taken only part of the stack. The source is forgotten only when the hand is
  // empty, so another cancel can still return the rest.
  if (!GetHeldEntry().IsValidStack()) {
    LastInventory = nullptr;
    LastSlotIndices.clear();
  }
}

// Tests only that something is held and that its type is allowed at the anchor. Size, room and
// overlap are not looked at, so a drop can still be refused where this returns true.
bool UQD_DragDropInstigator::IsValidDropTarget(UQD_InventoryComponent* TargetInventory, int32 TargetSlotIndex) const {
  if (!IsValid(TargetInventory)) return false;
  const FQD_InventoryEntry Held = GetHeldEntry();
  return Held.IsValidStack() &&
         TargetInventory->IsTypeEverAllowedAtInventoryIndex(TargetInventory->ResolveAnchorIndex(TargetSlotIndex), DefinitionOf(Held));
}

UQD_InventoryItemInstance* UQD_DragDropInstigator::GetDraggedItemInstance() const {
  return GetCellCount() > 0 ? GetHeldEntry().Instance.Get() : nullptr;
}

// The data names the hand itself as the inventory, and the result is empty when no live item is
// held.
TOptional<FQD_InventoryItemTargetData> UQD_DragDropInstigator::GetDraggedItemTargetData() {
  const FQD_InventoryEntry Held = GetHeldEntry();
  if (!Held.HasLiveInstance()) return {};
  FQD_InventoryItemTargetData Data;
  Data.TargetedInventory = this;
  Data.TargetedInstance = Held.Instance.Get();
  Data.TargetedStackCount = Held.StackCount;
  return Data;
}

void UQD_DragDropInstigator::InvalidateDragDrop() {
  // The client's hand is a replica: discarding there would only hide items the server still holds.
  if (!HasOwnerAuthority() || !IsValidIndex(0)) return;
  InventoryList.AdjustStackCount(0, -InventoryList.Entries[0].StackCount, true);
}
