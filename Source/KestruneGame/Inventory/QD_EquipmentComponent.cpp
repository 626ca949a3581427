/*
 * Maps a list of configured slots onto the base inventory's cell grid and then lets the base do
 * the storing. BeginPlay sizes the grid, stamps each slot's tags onto its cells and grants the
 * default items, in that order, because placement reads both the size and the tags. Adding goes
 * through the base planner, which calls back into the overridden placement rule here. Cell changes
 * reported by the base are turned into one event per affected slot, on the server and on clients
 * alike.
 */
#include "KestruneGame/Inventory/QD_EquipmentComponent.h"

#include <algorithm>

#include "Object/Reflection.h"
#include "World/Actor.h"

QD_IMPLEMENT_STRUCT(FQD_EquipmentSlot, KestruneGame) {
  QD_PROPERTY(R, Size, CPF_Edit);
  QD_PROPERTY(R, SlotTags, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UQD_EquipmentComponent, KestruneGame) {
  // Has an edit flag but no save or replication mark, so server and clients each derive the layout
  // from their own copy; the copies must agree for a cell index to mean the same slot.
  QD_PROPERTY(R, EquipmentSlots, CPF_Edit);
  QD_PROPERTY(R, OnEquipmentChanged);
  QD_FUNCTION(R, OnInventoryIndicesChanges, FUNC_Native, {"InventoryComponent", "ChangedIndices"});
  QD_FUNCTION(R, GetEquipmentByIndex, FUNC_BlueprintCallable, {"Index", "OutEntry"});
  QD_FUNCTION(R, GetEquipmentBySlotTag, FUNC_BlueprintCallable, {"Tag", "OutEntry"});
  QD_FUNCTION(R, GetEquipmentSlotIndicesByIndex, FUNC_BlueprintCallable, {"Index", "OutIndices"});
  QD_FUNCTION(R, GetEquipmentSlotIndicesBySlotTag, FUNC_BlueprintCallable, {"Tag", "OutIndices"});
}

UQD_EquipmentComponent::UQD_EquipmentComponent() {
  // Makes GetSlotSize report 1x1 for any live definition, so an item fills just the anchor cell,
  // however large its slot or its own inventory fragment is.
  bOverrideSlotSize = true;
  SlotSizeOverride = FIntPoint(1, 1);
}

void UQD_EquipmentComponent::BeginPlay() {
  // The base would grant the default items into a grid that is not yet the slot layout; they
  // are granted once below, on the server, into the slots (and never again after a load).
  const bool bGranted = bDefaultItemsGranted;
  // With the flag raised, the base's GrantDefaultItems returns at once; the real value comes back
  // after Super::BeginPlay.
  bDefaultItemsGranted = true;
  // The base sizes the list from InventorySize: give it the slot grid already, or a restored
  // list would be laid out in another width and its stacks moved between slots.
  InventorySize = GetLayoutSize();
  Super::BeginPlay();
  bDefaultItemsGranted = bGranted;
  OnIndicesModified.AddDynamic(this, &UQD_EquipmentComponent::OnInventoryIndicesChanges);
  // Must precede the grant: until the cells carry tags, the base rule accepts any item in them.
  BuildSlotLayout();
  if (HasOwnerAuthority()) GrantDefaultItems();
}

int32 UQD_EquipmentComponent::GetGridWidth() const {
  int32 Width = 0;
  for (const FQD_EquipmentSlot& Slot : EquipmentSlots) Width = std::max(Width, Slot.Size.X);
  return Width;
}

// Clamps negative heights as GetLayoutSize does, so both agree on rows. Sizes 1x1, 2x2 and 1x1
// give width 2 and anchors 0, 2 and 6.
int32 UQD_EquipmentComponent::GetSlotTopLeftIndex(int32 SlotIndex) const {
  int32 Rows = 0;
  for (int32 I = 0; I < SlotIndex && I < Num(EquipmentSlots); ++I) Rows += std::max(EquipmentSlots[I].Size.Y, 0);
  return GetGridWidth() * Rows;
}

FIntPoint UQD_EquipmentComponent::GetLayoutSize() const {
  int32 Height = 0;
  for (const FQD_EquipmentSlot& Slot : EquipmentSlots) Height += std::max(Slot.Size.Y, 0);
  return EquipmentSlots.empty() ? FIntPoint(0, 0) : FIntPoint(GetGridWidth(), Height);
}

void UQD_EquipmentComponent::BuildSlotLayout() {
  const FIntPoint Size = GetLayoutSize();
  SetInventorySize(Size);
  InventorySize = Size;  // clients need the width for cell positions
  if (!HasOwnerAuthority()) return;
  for (int32 SlotIndex = 0; SlotIndex < Num(EquipmentSlots); ++SlotIndex) {
    TArray<int32> Cells;
    // Depends on InventorySize, which is why the size is set first; a slot that does not fit the
    // grid is skipped.
    if (!GetEquipmentSlotIndicesByIndex(SlotIndex, Cells)) continue;
    const int32 TopLeft = GetSlotTopLeftIndex(SlotIndex);
    for (int32 Cell : Cells) {
      if (!IsValidIndex(Cell)) continue;
      FQD_InventoryEntry& Entry = InventoryList.Entries[Cell];
      Entry.SlotTags = EquipmentSlots[SlotIndex].SlotTags;
      // Even an empty cell points at its slot's anchor, so AdjustStackCount called on any cell of
      // the slot reaches the stack held there.
      Entry.TopLeftIndex = TopLeft;
      InventoryList.MarkItemDirty(Entry);
    }
  }
}

bool UQD_EquipmentComponent::AddItemDefinition(FQD_ItemDefinitionClass ItemDefinition, int32 StackCount) {
  return Super::AddItemDefinition(ItemDefinition, StackCount);
}

bool UQD_EquipmentComponent::IsTypeEverAllowedAtInventoryIndex(int32 StartIndex,
                                                               FQD_ItemDefinitionClass ItemDefinition) const {
  if (!Super::IsTypeEverAllowedAtInventoryIndex(StartIndex, ItemDefinition)) return false;
  for (int32 SlotIndex = 0; SlotIndex < Num(EquipmentSlots); ++SlotIndex) {
    if (GetSlotTopLeftIndex(SlotIndex) != StartIndex) continue;
    const FIntPoint ItemSize = GetSlotSize(ItemDefinition);
    const FIntPoint SlotSize = EquipmentSlots[SlotIndex].Size;
    return SlotSize.X >= ItemSize.X && SlotSize.Y >= ItemSize.Y;
  }
  // Cells that are not a slot's anchor end here, which keeps the base planner from starting a
  // stack in the middle of a slot.
  return false;
}

int32 UQD_EquipmentComponent::FindStartIndex(FQD_ItemDefinitionClass Item, int32 ItemStackToAdd) const {
  const int32 MaxStack = GetMaxStackSize(Item);
  const UQD_InventoryItemDefinition* Defaults = QD_Items::GetDefinitionDefaults(Item.Get());
  // The whole amount has to fit one stack; it is never split over slots.
  if (!Defaults || ItemStackToAdd < 1 || MaxStack < ItemStackToAdd) return INDEX_NONE;
  for (int32 SlotIndex = 0; SlotIndex < Num(EquipmentSlots); ++SlotIndex) {
    FQD_InventoryEntry Entry;
    GetEquipmentByIndex(SlotIndex, Entry);
    if (!Defaults->ItemTags.HasAny(Entry.SlotTags)) continue;
    const int32 TopLeft = GetSlotTopLeftIndex(SlotIndex);
    if (!IsTypeEverAllowedAtInventoryIndex(TopLeft, Item)) continue;
    // Slots are tried in order, so an earlier empty slot wins over a later one holding a stack
    // that could be topped up.
    if (!Entry.IsValidStack()) return TopLeft;
    if (Entry.Instance->GetItemDefinition() == Item && IsStackable(Item, Entry.Instance.Get()) &&
        MaxStack >= ItemStackToAdd + Entry.StackCount) {
      return TopLeft;
    }
  }
  return INDEX_NONE;
}

void UQD_EquipmentComponent::GetAllEquipment(TArray<FQD_InventoryEntry>& OutEntries) const {
  OutEntries.clear();
  for (int32 SlotIndex = 0; SlotIndex < Num(EquipmentSlots); ++SlotIndex) {
    FQD_InventoryEntry Entry;
    GetEquipmentByIndex(SlotIndex, Entry);
    // Empty slots are included, so a position in OutEntries equals the slot index.
    OutEntries.push_back(Entry.CopyForCaller());
  }
}

bool UQD_EquipmentComponent::GetEquipmentByIndex(int32 Index, FQD_InventoryEntry& OutEntry) const {
  if (Index < 0 || Index >= Num(EquipmentSlots)) return false;
  OutEntry = GetEntryByIndex(GetSlotTopLeftIndex(Index));
  return true;
}

bool UQD_EquipmentComponent::GetEquipmentBySlotTag(FGameplayTag Tag, FQD_InventoryEntry& OutEntry) const {
  for (int32 SlotIndex = 0; SlotIndex < Num(EquipmentSlots); ++SlotIndex) {
    // Reads the tags stamped on the cells, so it finds nothing before the layout is built;
    // GetEquipmentSlotBySlotTag reads the configuration instead.
    const FQD_InventoryEntry Entry = GetEntryByIndex(GetSlotTopLeftIndex(SlotIndex));
    if (Entry.SlotTags.HasTag(Tag)) {
      OutEntry = Entry;
      return true;
    }
  }
  return false;
}

bool UQD_EquipmentComponent::GetEquipmentSlotBySlotTag(FGameplayTag Tag, FQD_EquipmentSlot& OutSlot) const {
  for (const FQD_EquipmentSlot& Slot : EquipmentSlots) {
    if (Slot.SlotTags.HasTag(Tag)) {
      OutSlot = Slot;
      return true;
    }
  }
  return false;
}

bool UQD_EquipmentComponent::GetEquipmentSlotIndicesByIndex(int32 Index, TArray<int32>& OutIndices) const {
  OutIndices.clear();
  if (Index < 0 || Index >= Num(EquipmentSlots)) return false;
  const int32 Width = GetGridWidth();
  const int32 TopLeft = GetSlotTopLeftIndex(Index);
  // The guard avoids dividing by zero when no slot has a width. For a 2x2 slot anchored at 2 in
  // width 2, Row0 is 1 and the cells are 2, 3, 4 and 5.
  const int32 Row0 = Width > 0 ? TopLeft / Width : 0;
  const FIntPoint Size = EquipmentSlots[Index].Size;
  for (int32 Y = 0; Y < Size.Y; ++Y) {
    for (int32 X = 0; X < Size.X; ++X) {
      if (X >= InventorySize.X || Row0 + Y >= InventorySize.Y) return false;
      OutIndices.push_back(X + (Row0 + Y) * Width);
    }
  }
  return true;
}

bool UQD_EquipmentComponent::GetEquipmentSlotIndicesBySlotTag(FGameplayTag Tag, TArray<int32>& OutIndices) const {
  for (int32 SlotIndex = 0; SlotIndex < Num(EquipmentSlots); ++SlotIndex) {
    if (EquipmentSlots[SlotIndex].SlotTags.HasTag(Tag)) return GetEquipmentSlotIndicesByIndex(SlotIndex, OutIndices);
  }
  OutIndices.clear();
  return false;
}

void UQD_EquipmentComponent::OnInventoryIndicesChanges(UQD_InventoryComponent*, const TArray<int32>& ChangedIndices) {
  for (int32 SlotIndex = 0; SlotIndex < Num(EquipmentSlots); ++SlotIndex) {
    const int32 TopLeft = GetSlotTopLeftIndex(SlotIndex);
    if (!Contains(ChangedIndices, TopLeft)) continue;
    const FQD_InventoryEntry Entry = GetEntryByIndex(TopLeft);
    // ClearEntry keeps the tags of a cell, so listeners also learn which slot has just become
    // empty.
    OnEquipmentChanged.Broadcast(Entry.SlotTags, Entry.CopyForCaller());
  }
}
