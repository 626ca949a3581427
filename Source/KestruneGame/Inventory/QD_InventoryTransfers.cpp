// Moving stacks between inventories, the server calls that serve clients' move requests,
// sorting by item size and splitting one item off a stack to give it its own data.

#include <algorithm>

#include "KestruneGame/Inventory/QD_InventoryComponent.h"
#include "Net/RemoteCall.h"
#include "World/Actor.h"

namespace {
// Gates the transfer paths: a component that is still valid but already being destroyed, or whose
// owner is gone, counts as no inventory at all.
bool IsUsable(const UQD_InventoryComponent* Inventory) {
  return IsValid(Inventory) && !Inventory->IsBeingDestroyed() && IsValid(Inventory->GetOwner());
}

// A stack seen in a snapshot is still there: the same instance covers its first cell.
bool StillHolds(const UQD_InventoryComponent* Inventory, const FQD_PopulatedInventorySlot& Slot) {
  // A snapshot slot with no cells has nothing to look up, and the next line reads the first
  // element.
  if (Slot.SlotIndices.empty()) return false;
  const FQD_InventoryEntry Entry = Inventory->GetEntryByIndex(Slot.SlotIndices[0]);
  // Only the instance is compared, not the count, so a stack that shrank or grew since the
  // snapshot still passes. Callers therefore read the live entry again before using its count.
  return Entry.IsValidStack() && Entry.Instance.Get() == Slot.Entry.Instance.Get();
}
}  // namespace

// Moves exactly Count items or nothing. All checks run before the first write, so a false answer
// leaves the stacks of both inventories as they were. SourceIndex and TargetIndex must be anchor
// cells; callers holding another cell of a stack translate it first, as
// Server_TransferItemByIndex_Implementation does. It makes no access check of its own, so the
// server calls check the caller before coming here.
bool UQD_InventoryComponent::TryTransferItemTo(int32 SourceIndex, UQD_InventoryComponent* Target, int32 TargetIndex,
                                               int32 Count) {
  // Both sides need authority because both lists are written below.
  if (!IsUsable(Target) || Target == this || !HasOwnerAuthority() || !Target->HasOwnerAuthority() || Count < 1) {
    return false;
  }
  if (!IsValidIndex(SourceIndex)) return false;
  const FQD_InventoryEntry& Source = InventoryList.Entries[SourceIndex];
  if (!Source.IsValidStack() || Source.TopLeftIndex != SourceIndex || Source.StackCount < Count) return false;
  // The limit comes from the target, since the moved items end up as one stack there.
  if (Target->GetEntryMaxStackSize(Source) < Count) return false;
  UQD_InventoryItemInstance* SourceInstance = Source.Instance.Get();
  const FQD_ItemDefinitionClass Definition = SourceInstance->ItemDefinition;
  TArray<int32> SourceCells, TargetCells;
  // These cells are also the ones announced as modified once the move is done.
  if (!TryGetInBoundsItemSlotIndexes(Definition, SourceCells, SourceIndex)) return false;
  // The target works out the footprint itself, because the item has to fit inside its grid and not
  // the source's.
  if (!Target->TryGetInBoundsItemSlotIndexes(Definition, TargetCells, TargetIndex)) return false;
  if (!Target->IsValidIndex(TargetIndex)) return false;
  const FQD_InventoryEntry& Destination = Target->InventoryList.Entries[TargetIndex];
  UQD_InventoryItemInstance* DestinationInstance = nullptr;
  // A stack at the target cell makes this a merge, which needs the stack's own anchor, the same
  // definition and instance data that allows stacking on both sides. Otherwise the cell has to be
  // empty and a new stack is started.
  if (Destination.IsValidStack()) {
    if (Destination.TopLeftIndex != TargetIndex || Destination.Instance->ItemDefinition != Definition) return false;
    if (!Destination.Instance->IsDataCompatibleWithStacking() || !SourceInstance->IsDataCompatibleWithStacking()) return false;
    // With a limit of 10 and 7 already there, the room is 3: a Count of 3 passes and a Count of 4
    // is refused, not trimmed. Callers that want a partial move work out the amount beforehand.
    if (Target->GetEntryMaxStackSize(Destination) - Destination.StackCount < Count) return false;
    DestinationInstance = Destination.Instance.Get();
  }
  // The whole footprint is tested, not just the anchor. For a merge each cell must belong to that
  // same stack; for a new stack each must be empty, so an item two cells wide is refused when only
  // its second cell is taken.
  for (int32 Cell : TargetCells) {
    if (!Target->IsValidIndex(Cell) || !Target->IsTypeEverAllowedAtInventoryIndex(Cell, Definition)) return false;
    const FQD_InventoryEntry& E = Target->InventoryList.Entries[Cell];
    if (DestinationInstance ? (E.Instance.Get() != DestinationInstance || E.TopLeftIndex != TargetIndex)
                            : E.Instance.Get() != nullptr) {
      return false;
    }
  }
  // Destination is a reference into the target's list, so the new total is taken before
  // SetStackArea writes there.
  const int32 DestinationCount = DestinationInstance ? Destination.StackCount + Count : Count;
  // A new stack gets its own instance even when the whole source stack moves; a merge keeps the
  // destination's instance and adds only the count.
  if (!DestinationInstance) DestinationInstance = Target->InventoryList.DuplicateInstance(SourceInstance);
  // This is the last exit before stacks are written. Moving it below the writes could lose items
  // from the source.
  if (!DestinationInstance) return false;
  // Source is also a live reference, so the remainder is worked out first. Moving 3 of 8 leaves 5;
  // moving 8 of 8 passes 0.
  const int32 SourceLeft = Source.StackCount - Count;
  InventoryList.SetStackArea(GetSlotSize(Definition), SourceIndex, SourceInstance, SourceLeft, false);
  Target->InventoryList.SetStackArea(Target->GetSlotSize(Definition), TargetIndex, DestinationInstance, DestinationCount,
                                     false);
  // Both lists are complete before either broadcast, so a listener that reads the two inventories
  // does not see the items twice or missing.
  BroadcastIndicesModified(SourceCells);
  Target->BroadcastIndicesModified(TargetCells);
  // Moving items between two inventories of the same owner is not a gain for that owner.
  if (Target->GetOwner() != GetOwner()) Target->NotifyItemGained(Definition);
  return true;
}

// ---- Server calls ---------------------------------------------------------------------------

void UQD_InventoryComponent::Server_TransferItemByIndex(const TArray<UQD_InventoryComponent*>& Targets,
                                                        int32 SourceSlotIndex) {
  // The macro repeats the method's name and its arguments in order, so a change of signature has
  // to be made here, in the call below it and in the _Implementation. The other wrappers follow
  // the same pattern.
  QD_RPC(Server_TransferItemByIndex, Targets, SourceSlotIndex);
  Server_TransferItemByIndex_Implementation(Targets, SourceSlotIndex);
}

void UQD_InventoryComponent::Server_TransferAllItems(const TArray<UQD_InventoryComponent*>& Targets) {
  QD_RPC(Server_TransferAllItems, Targets);
  Server_TransferAllItems_Implementation(Targets);
}

void UQD_InventoryComponent::Server_TransferExistingStacksOnly(UQD_InventoryComponent* Target) {
  QD_RPC(Server_TransferExistingStacksOnly, Target);
  Server_TransferExistingStacksOnly_Implementation(Target);
}

void UQD_InventoryComponent::Server_TryTransferItemToInventory(UQD_InventoryComponent* FromInventory,
                                                               UQD_InventoryComponent* ToInventory,
                                                               FQD_ItemDefinitionClass ItemDefinition, int32 Count) {
  QD_RPC(Server_TryTransferItemToInventory, FromInventory, ToInventory, ItemDefinition, Count);
  Server_TryTransferItemToInventory_Implementation(FromInventory, ToInventory, ItemDefinition, Count);
}

void UQD_InventoryComponent::SortInventoryByItemSize(bool BiggestFirst) {
  QD_RPC(SortInventoryByItemSize, BiggestFirst);
  SortInventoryByItemSize_Implementation(BiggestFirst);
}

void UQD_InventoryComponent::Server_TransferItemByIndex_Implementation(const TArray<UQD_InventoryComponent*>& Targets,
                                                                       int32 SourceSlotIndex) {
  // The bounds check has to come before Entries is indexed, as the slot index comes from the
  // caller.
  if (!IsValidIndex(SourceSlotIndex)) return;
  if (!CallerMayAccess({this}, "Server_TransferItemByIndex")) return;
  // Every target is checked before anything moves, so one refused target cancels the call even if
  // an earlier one had room.
  for (const UQD_InventoryComponent* Target : Targets) {
    if (!CallerMayAccess({Target}, "Server_TransferItemByIndex")) return;
  }
  const FQD_InventoryEntry& Entry = InventoryList.Entries[SourceSlotIndex];
  if (!Entry.IsValidStack()) return;
  UQD_InventoryItemInstance* Instance = Entry.Instance.Get();
  // Any cell of a stack may be named. If cell 7 belongs to a stack anchored at 6, the move starts
  // from 6, because TryTransferItemTo refuses a cell that is not the anchor.
  const int32 Anchor = Entry.TopLeftIndex;
  const int32 Count = Entry.StackCount;
  // Targets are tried in the order given and the first that takes the full count ends the call.
  // The stack is not divided between targets; if none has a place for all of it, it stays where it
  // is.
  for (UQD_InventoryComponent* Target : Targets) {
    if (!IsUsable(Target) || Target == this) continue;
    const int32 Destination = Target->FindStartIndexForInstance(Instance, Count);
    if (TryTransferItemTo(Anchor, Target, Destination, Count)) return;
  }
}

void UQD_InventoryComponent::Server_TransferAllItems_Implementation(const TArray<UQD_InventoryComponent*>& Targets) {
  if (!CallerMayAccess({this}, "Server_TransferAllItems")) return;
  for (const UQD_InventoryComponent* Target : Targets) {
    if (!CallerMayAccess({Target}, "Server_TransferAllItems")) return;
  }
  // The loop walks a copy because each move changes the live entries. A stack that finds no place
  // does not stop the ones after it.
  TArray<FQD_PopulatedInventorySlot> Snapshot;
  GetItems(Snapshot);
  for (const FQD_PopulatedInventorySlot& Slot : Snapshot) {
    if (StillHolds(this, Slot)) Server_TransferItemByIndex_Implementation(Targets, Slot.SlotIndices[0]);
  }
}

void UQD_InventoryComponent::Server_TransferExistingStacksOnly_Implementation(UQD_InventoryComponent* Target) {
  // Usability is tested first, as Target is dereferenced further down.
  if (!IsUsable(Target) || Target == this) return;
  if (!CallerMayAccess({this, Target}, "Server_TransferExistingStacksOnly")) return;
  TArray<FQD_PopulatedInventorySlot> Own, Theirs;
  GetItems(Own);
  Target->GetItems(Theirs);
  for (const FQD_PopulatedInventorySlot& Mine : Own) {
    for (const FQD_PopulatedInventorySlot& Other : Theirs) {
      // Once this stack is gone there is nothing left to offer, while a vanished target stack only
      // skips to the next one.
      if (!StillHolds(this, Mine)) break;
      if (!StillHolds(Target, Other)) continue;
      // Counts are read live for each pair, since earlier moves may have filled the target stack
      // after the snapshots were taken.
      const FQD_InventoryEntry Source = GetEntryByIndex(Mine.SlotIndices[0]);
      const FQD_InventoryEntry Destination = Target->GetEntryByIndex(Other.SlotIndices[0]);
      const int32 Room = Target->GetEntryMaxStackSize(Destination) - Destination.StackCount;
      // With 8 here and a target stack of 17 out of 20, the room is 3, so 3 move and 5 stay.
      const int32 Move = std::min(Source.StackCount, Room);
      if (Move < 1) continue;
      // Definitions are not compared here: TryTransferItemTo refuses a pair that does not match,
      // and the loop goes on to the next target stack.
      if (TryTransferItemTo(Source.TopLeftIndex, Target, Destination.TopLeftIndex, Move)) break;
    }
  }
}

// Moves up to Count items of one definition, drawing on as many source stacks as it takes. This
// component only carries the call; access is checked for the two inventories named. Nothing is
// returned, so a caller is not told when fewer than Count could be moved.
void UQD_InventoryComponent::Server_TryTransferItemToInventory_Implementation(UQD_InventoryComponent* FromInventory,
                                                                              UQD_InventoryComponent* ToInventory,
                                                                              FQD_ItemDefinitionClass ItemDefinition,
                                                                              int32 Count) {
  if (!IsUsable(FromInventory) || !IsUsable(ToInventory) || FromInventory == ToInventory || Count < 1) return;
  if (!CallerMayAccess({FromInventory, ToInventory}, "Server_TryTransferItemToInventory")) return;
  TArray<FQD_PopulatedInventorySlot> Snapshot;
  FromInventory->GetItems(Snapshot);
  int32 Remaining = Count;
  for (const FQD_PopulatedInventorySlot& Slot : Snapshot) {
    if (Remaining <= 0) break;
    if (Slot.Entry.Instance.Get() == nullptr || Slot.Entry.Instance->ItemDefinition != ItemDefinition) continue;
    // One source stack may fill several places. With Count 10, a stack of 10 and a target limit of
    // 4, the passes move 4, 4 and 2. Each pass either lowers Remaining by at least 1 or breaks, so
    // the loop ends.
    while (Remaining > 0 && StillHolds(FromInventory, Slot)) {
      const FQD_InventoryEntry Live = FromInventory->GetEntryByIndex(Slot.SlotIndices[0]);
      // The three limits are what is still wanted, what the stack holds now and what one target
      // stack may hold. The search below then lowers N one at a time until the target has a place
      // for it.
      int32 N = std::min({Remaining, Live.StackCount, ToInventory->GetEntryMaxStackSize(Live)});
      int32 Destination = INDEX_NONE;
      while (N > 0 && (Destination = ToInventory->FindStartIndexForInstance(Live.Instance.Get(), N)) == INDEX_NONE) --N;
      if (N < 1 || !FromInventory->TryTransferItemTo(Live.TopLeftIndex, ToInventory, Destination, N)) break;
      Remaining -= N;
    }
  }
}

// ---- Sorting and splitting ------------------------------------------------------------------

void UQD_InventoryComponent::SortInventoryByItemSize_Implementation(bool BiggestFirst) {
  if (!CallerMayAccess({this}, "SortInventoryByItemSize")) return;
  TArray<FQD_PopulatedInventorySlot> Items;
  GetItems(Items);
  std::sort(Items.begin(), Items.end(), [&](const FQD_PopulatedInventorySlot& A, const FQD_PopulatedInventorySlot& B) {
    const FIntPoint SizeA = GetEntrySlotSize(A.Entry), SizeB = GetEntrySlotSize(B.Entry);
    if (SizeA == SizeB) return A.Entry.StackCount > B.Entry.StackCount;
    const int32 AreaA = SizeA.X * SizeA.Y, AreaB = SizeB.X * SizeB.Y;
    return BiggestFirst ? AreaA > AreaB : AreaA < AreaB;
  });
  // Each stack keeps its instance where it survives as a stack of its own: the first stack
  // placed for an instance takes it back, so abilities holding it keep a live object; only
  // stacks merged into another, or split off, end as copies.
  TArray<std::pair<int32, FQD_InventoryEntry>> Previous;
  // Anchors and entries are copied before the clear, as they are the only record from which the
  // old layout can be restored.
  for (const FQD_PopulatedInventorySlot& Slot : Items) Previous.emplace_back(Slot.SlotIndices[0], Slot.Entry);
  InventoryList.ClearAll();
  bool bFailed = false;
  for (const FQD_PopulatedInventorySlot& Slot : Items) {
    UQD_InventoryItemInstance* Instance = Slot.Entry.Instance.Get();
    const int32 Count = Slot.Entry.StackCount;
    const FQD_ItemDefinitionClass Definition = Instance->ItemDefinition;
    // Room in a stack placed earlier sends this one to AddItemInternal. With a limit of 10, a
    // placed 7 leaves room for 3, so a following 6 goes that way and not to a free slot of its
    // own.
    const bool bMerges =
        Instance->IsDataCompatibleWithStacking() && GetAvailableCapacityInExistingStacks(Definition) > 0;
    // INDEX_NONE stands for both a merge and the lack of a free place for the full count; either
    // way AddItemInternal gets to try.
    const int32 Free = bMerges ? INDEX_NONE : FindStartIndexForFreeSlot(Definition, Count);
    if (Free != INDEX_NONE) {
      InventoryList.SetStackArea(GetSlotSize(Definition), Free, Instance, Count, false);
    } else if (!AddItemInternal(Definition, Instance, Count, false)) {
      bFailed = true;
      break;
    }
  }
  if (bFailed) {
    // The partly built layout is wiped first so that no new stack overlaps a restored one. The old
    // layout is back afterwards, so the broadcast below is skipped.
    InventoryList.ClearAll();
    for (const auto& [Anchor, Entry] : Previous) {
      InventoryList.SetStackArea(GetEntrySlotSize(Entry), Anchor, Entry.Instance.Get(), Entry.StackCount, false);
    }
    return;
  }
  // Any cell may have changed, including those now empty, so all of them are announced.
  TArray<int32> All(InventoryList.Entries.size());
  for (int32 Index = 0; Index < Num(All); ++Index) All[Index] = Index;
  BroadcastIndicesModified(All);
}

// Gives one item the new data and returns the instance that carries it: the existing one for a
// stack of 1, a new one otherwise. Null means that no stack and no data was changed.
UQD_InventoryItemInstance* UQD_InventoryComponent::TrySetItemInstanceDataWithSplit(int32 SourceIndex,
                                                                                  const TArray<FInstancedStruct>& InstanceData) {
  if (!HasOwnerAuthority() || !QD_Items::IsValidInstanceData(InstanceData) || !IsValidIndex(SourceIndex)) return nullptr;
  const FQD_InventoryEntry Source = InventoryList.Entries[SourceIndex];
  if (!Source.IsValidStack() || Source.TopLeftIndex != SourceIndex) return nullptr;
  UQD_InventoryItemInstance* Instance = Source.Instance.Get();
  const FQD_ItemDefinitionClass Definition = Instance->ItemDefinition;
  if (!QD_Items::GetDefinitionDefaults(Definition.Get())) return nullptr;
  TArray<int32> SourceCells;
  if (!TryGetInBoundsItemSlotIndexes(Definition, SourceCells, SourceIndex)) return nullptr;
  // Each cell of the footprint must agree on instance, anchor and count before the area is
  // rewritten.
  for (int32 Cell : SourceCells) {
    const FQD_InventoryEntry& E = InventoryList.Entries[Cell];
    if (E.Instance.Get() != Instance || E.TopLeftIndex != SourceIndex || E.StackCount != Source.StackCount) return nullptr;
  }
  // With a single item nobody else shares the instance, so its data is replaced in place and no
  // free slot is needed.
  if (Source.StackCount == 1) {
    Instance->ReplaceInstanceData(InstanceData);
    BroadcastIndicesModified(SourceCells);
    Instance->OnInstanceDataChanged.Broadcast();
    return Instance;
  }
  // The items of a stack share one instance, so changing its data would change them all. One item
  // needs a place of its own, found before anything is duplicated or taken off the source.
  const int32 Anchor = FindStartIndexForFreeSlot(Definition, 1);
  TArray<int32> NewCells;
  if (Anchor == INDEX_NONE || !IsTypeEverAllowedAtInventoryIndex(Anchor, Definition) ||
      !TryGetInBoundsItemSlotIndexes(Definition, NewCells, Anchor)) {
    return nullptr;
  }
  for (int32 Cell : NewCells) {
    if (InventoryList.Entries[Cell].Instance.Get()) return nullptr;
  }
  UQD_InventoryItemInstance* Split = InventoryList.DuplicateInstance(Instance);
  if (!Split) return nullptr;
  // The data is set before the stack is placed, so the new stack never appears in the list with
  // the old data.
  Split->ReplaceInstanceData(InstanceData);
  // A stack of 5 becomes 4 under the old instance and 1 under the new, which keeps the total the
  // same.
  InventoryList.SetStackArea(GetSlotSize(Definition), SourceIndex, Instance, Source.StackCount - 1, false);
  InventoryList.SetStackArea(GetSlotSize(Definition), Anchor, Split, 1, false);
  // Old and new cells go out in one broadcast, after both areas are written.
  SourceCells.insert(SourceCells.end(), NewCells.begin(), NewCells.end());
  BroadcastIndicesModified(SourceCells);
  Split->OnInstanceDataChanged.Broadcast();
  return Split;
}
