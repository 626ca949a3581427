/*
 * Implements a grid inventory over a flat, row-major list with one entry per cell. Each cell of a
 * stack repeats the same instance, count and TopLeftIndex, and the stack's anchor is the cell
 * whose TopLeftIndex is its own index; counting walks anchors alone. Adding first plans the whole
 * placement without writing, then creates instances, then writes cells through SetStackArea, which
 * also registers instances for replication and releases those no cell holds any more.
 * AdjustStackCount grows, shrinks and removes stacks along the same path. Clients raise the same
 * change event from the list's replication callbacks.
 */
#include "KestruneGame/Inventory/QD_InventoryComponent.h"

#include <algorithm>

#include "Framework/AssetManager.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Net/DynamicCondition.h"
#include "Net/NetConnection.h"
#include "Net/RemoteCall.h"
#include "Net/RemoteCallContext.h"
#include "Net/ReplicatedSubObjects.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/Actor.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FQD_InventoryEntry, KestruneGame) {
  const EPropertyFlags Flags = CPF_SaveGame | CPF_BlueprintVisible;
  QD_PROPERTY(R, Instance, Flags);
  QD_PROPERTY(R, StackCount, Flags);
  QD_PROPERTY(R, SlotTags, Flags);
  QD_PROPERTY(R, TopLeftIndex, Flags);
}

QD_IMPLEMENT_STRUCT(FQD_InventoryList, KestruneGame) {
  QD_PROPERTY(R, Entries, CPF_SaveGame);
  // The back pointer is neither sent nor saved; each component points its own list at itself.
  QD_PROPERTY(R, OwnerComponent, CPF_RepSkip | CPF_Transient);
}
QD_NET_DELTA_SERIALIZER(FQD_InventoryList)

QD_IMPLEMENT_STRUCT(FQD_DefaultInventoryItem, KestruneGame) {
  QD_PROPERTY(R, ItemDefinition, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, StackCount, CPF_Edit | CPF_BlueprintVisible);
}

QD_IMPLEMENT_STRUCT(FQD_PopulatedInventorySlot, KestruneGame) {
  const EPropertyFlags Flags = CPF_BlueprintVisible | CPF_BlueprintReadOnly;
  QD_PROPERTY(R, Entry, Flags);
  QD_PROPERTY(R, StartSlot, Flags);
  QD_PROPERTY(R, SlotIndices, Flags);
}

QD_IMPLEMENT_STRUCT(FQD_InventoryItemTargetData, KestruneGame) {
  QD_PROPERTY(R, TargetedInventory, CPF_BlueprintVisible);
  QD_PROPERTY(R, TargetedInstance, CPF_BlueprintVisible);
  QD_PROPERTY(R, TargetedStackCount, CPF_BlueprintVisible);
}

QD_IMPLEMENT_CLASS(UQD_InventoryComponent, KestruneGame) {
  const EPropertyFlags Edit = CPF_Edit | CPF_BlueprintVisible;
  QD_PROPERTY(R, InventorySize, Edit | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, DefaultItems, Edit);
  QD_PROPERTY(R, bOverrideSlotSize, Edit);
  QD_PROPERTY(R, SlotSizeOverride, Edit);
  QD_PROPERTY(R, bOverrideMaxStackSize, Edit);
  QD_PROPERTY(R, MaxStackSizeOverride, Edit);
  QD_PROPERTY(R, OnIndicesModified, CPF_BlueprintAssignable);
  // The condition is chosen at run time: BeginPlay picks owner-only or everyone from
  // OnlyReplicateToOwner.
  QD_PROPERTY(R, InventoryList, CPF_SaveGame).Replicated(COND_Dynamic);
  QD_PROPERTY(R, bDefaultItemsGranted, CPF_SaveGame);
  QD_PROPERTY(R, OnlyReplicateToOwner, CPF_Edit | CPF_DisableEditOnInstance);
  const EFunctionFlags Server = FUNC_Net | FUNC_NetServer | FUNC_NetReliable | FUNC_BlueprintCallable;
  QD_FUNCTION(R, ClientTryAddInventoryShortcut, FUNC_Net | FUNC_NetClient);
  QD_FUNCTION(R, SortInventoryByItemSize, Server, {"BiggestFirst"});
  QD_FUNCTION(R, Server_TransferExistingStacksOnly, Server | FUNC_BlueprintAuthorityOnly, {"Target"});
  QD_FUNCTION(R, Server_TransferItemByIndex, Server | FUNC_BlueprintAuthorityOnly, {"Targets", "SourceSlotIndex"});
  QD_FUNCTION(R, Server_TransferAllItems, Server | FUNC_BlueprintAuthorityOnly, {"Targets"});
  QD_FUNCTION(R, Server_TryTransferItemToInventory, Server | FUNC_BlueprintAuthorityOnly,
              {"FromInventory", "ToInventory", "ItemDefinition", "Count"});
}

namespace {
// Both handlers are shared by all inventory components in the process. Setting one replaces the
// previous handler, and while it is null the notification does nothing.
QD_Inventory::FItemGainedHandler GItemGainedHandler = nullptr;
QD_Inventory::FShortcutHandler GShortcutHandler = nullptr;

bool IsLiveDefinition(const FQD_ItemDefinitionClass& Definition) {
  return QD_Items::GetDefinitionDefaults(Definition.Get()) != nullptr;
}

// Floor division, so that negative indices sit left of the grid rather than wrapping.
FIntPoint CellOf(int32 Index, int32 Width) {
  int32 Y = Index / Width;
  // With width 4, index -1 divides to 0 with a remainder, so Y becomes -1 and X becomes 3: a row
  // above the grid, which the bounds checks refuse. Width must be positive.
  if (Index % Width != 0 && Index < 0) --Y;
  return FIntPoint(Index - Y * Width, Y);
}

int32 SaturatingAdd(int32 A, int32 B) {
  // The sum is formed in 64 bits and clamped, because signed 32-bit overflow is undefined.
  const int64 Sum = static_cast<int64>(A) + B;
  return static_cast<int32>(std::clamp<int64>(Sum, INT32_MIN, INT32_MAX));
}
}  // namespace

namespace QD_Inventory {
void SetItemGainedHandler(FItemGainedHandler Handler) { GItemGainedHandler = Handler; }
void SetShortcutHandler(FShortcutHandler Handler) { GShortcutHandler = Handler; }
}  // namespace QD_Inventory

// ---- Entries and the list -------------------------------------------------------------------

FQD_InventoryEntry FQD_InventoryEntry::CopyForCaller() const {
  FQD_InventoryEntry Copy = *this;  // copies start without an identity
  return Copy;
}

// Empty is written as a count of -1 with no instance. A tagged cell keeps its TopLeftIndex, which
// ties it to its equipment slot. Marking the entry dirty and releasing the instance are left to
// the caller.
void FQD_InventoryList::ClearEntry(FQD_InventoryEntry& Entry) {
  Entry.Instance = nullptr;
  Entry.StackCount = -1;
  if (Entry.SlotTags.IsEmpty()) Entry.TopLeftIndex = INDEX_NONE;
}

void FQD_InventoryList::ForEachCellInArea(FIntPoint Size, int32 TopLeftIndex,
                                          const std::function<bool(FIntPoint Cell)>& Callback) const {
  const UQD_InventoryComponent* Owner = OwnerComponent.Get();
  const int32 Width = Owner ? Owner->InventorySize.X : 0;
  // Without an owner or a grid width the callback never runs, so callers see an area with no cells
  // and must treat that case themselves.
  if (Size.X <= 0 || Size.Y <= 0 || Width <= 0) return;
  const FIntPoint Start = CellOf(TopLeftIndex, Width);
  for (int32 Y = 0; Y < Size.Y; ++Y) {
    for (int32 X = 0; X < Size.X; ++X) {
      // Cells past the edge are passed on rather than wrapped: in width 4, a 2x1 area at index 3
      // visits (3, 0) and (4, 0). Callbacks therefore do the bounds check, and can return false to
      // end the walk.
      if (!Callback(FIntPoint(Start.X + X, Start.Y + Y))) return;
    }
  }
}

void FQD_InventoryList::Announce(const TArray<int32>& Indices) const {
  if (UQD_InventoryComponent* Owner = OwnerComponent.Get()) Owner->BroadcastIndicesModified(Indices);
}

// Candidates are instances that lost at least one cell. One that is still held elsewhere in the
// list stays registered, so this has to run after all cells of the change are written.
void FQD_InventoryList::ReleaseOrphans(const TArray<UQD_InventoryItemInstance*>& Candidates) {
  UQD_InventoryComponent* Owner = OwnerComponent.Get();
  AActor* Actor = Owner ? Owner->GetOwner() : nullptr;
  if (!Actor) return;
  for (UQD_InventoryItemInstance* Candidate : Candidates) {
    const bool bHeld = std::any_of(Entries.begin(), Entries.end(),
                                   [Candidate](const FQD_InventoryEntry& E) { return E.Instance.Get() == Candidate; });
    if (!bHeld) QD::Net::RemoveActorComponentReplicatedSubObject(Actor, Owner, Candidate);
  }
}

// Writes one stack over its rectangle, or empties the rectangle when there is no valid instance or
// the count is below 1. It checks neither placement rules nor whether the rectangle fits or is
// free; callers settle that first.
void FQD_InventoryList::SetStackArea(FIntPoint Size, int32 TopLeftIndex, UQD_InventoryItemInstance* Instance, int32 Count,
                                     bool bAnnounce) {
  UQD_InventoryComponent* Owner = OwnerComponent.Get();
  if (!Owner) return;
  const bool bClear = !IsValid(Instance) || Count < 1;
  TArray<UQD_InventoryItemInstance*> Orphans;
  TArray<int32> Written;
  if (!bClear && Owner->GetOwner()) {
    // The instance is registered under the same condition as the list, so a machine that receives
    // the cells also receives the object they point at.
    QD::Net::AddActorComponentReplicatedSubObject(Owner->GetOwner(), Owner, Instance,
                                                  Owner->OnlyReplicateToOwner ? COND_OwnerOnly : COND_None);
  }
  ForEachCellInArea(Size, TopLeftIndex, [&](FIntPoint Cell) {
    const TOptional<int32> Index = Owner->GetSlotPositionIndexIfInBounds(Cell);
    if (!Index || *Index >= Num(Entries)) return false;
    FQD_InventoryEntry& Entry = Entries[*Index];
    UQD_InventoryItemInstance* Previous = Entry.Instance.Get();
    if (bClear) {
      if (IsValid(Previous)) Orphans.push_back(Previous);
      ClearEntry(Entry);
    } else {
      // Rewriting a stack with a new count finds its own instance in the cells; the comparison
      // keeps that instance from being listed as an orphan.
      if (IsValid(Previous) && Previous != Instance) Orphans.push_back(Previous);
      Entry.Instance = Instance;
      Entry.StackCount = Count;
      Entry.TopLeftIndex = TopLeftIndex;
    }
    MarkItemDirty(Entry);
    Written.push_back(*Index);
    return true;
  });
  ReleaseOrphans(Orphans);
  if (bAnnounce) Announce(Written);
}

// Changes a stack's count by Delta and returns a copy of the anchor entry afterwards, or nothing
// if the change is refused. Limits are applied silently, so a caller that needs the amount
// actually moved must compare counts.
TOptional<FQD_InventoryEntry> FQD_InventoryList::AdjustStackCount(int32 TopLeftIndex, int32 Delta, bool bAnnounce) {
  UQD_InventoryComponent* Owner = OwnerComponent.Get();
  if (!Owner || TopLeftIndex < 0 || TopLeftIndex >= Num(Entries)) return {};
  // A non-anchor cell speaks for the stack that covers it.
  const int32 Anchor = Entries[TopLeftIndex].TopLeftIndex;
  // An untagged empty cell holds INDEX_NONE here and is refused.
  if (Anchor < 0 || Anchor >= Num(Entries)) return {};
  const FQD_InventoryEntry& Entry = Entries[Anchor];
  // An empty tagged cell does name an anchor, so the stack itself is checked too.
  if (!Entry.IsValidStack() || Entry.TopLeftIndex != Anchor) return {};
  UQD_InventoryItemInstance* Instance = Entry.Instance.Get();
  // Stacking compatibility matters for growth alone; an instance with unique data can still be
  // removed.
  if (Delta > 0 && !Instance->IsDataCompatibleWithStacking()) return {};
  // A count of 3 with Delta -5 becomes 0, which makes SetStackArea clear the stack. A count of 8
  // with Delta 5 and a maximum of 10 becomes 10, and the other 3 are not added.
  const int32 NewCount = Delta <= 0 ? std::max(SaturatingAdd(Entry.StackCount, Delta), 0)
                                    : std::min(SaturatingAdd(Entry.StackCount, Delta), Owner->GetEntryMaxStackSize(Entry));
  SetStackArea(Owner->GetSlotSize(Instance->ItemDefinition), Anchor, Instance, NewCount, bAnnounce);
  return Entries[Anchor].CopyForCaller();
}

// The owning actor is the outer of the new object. Fragments are notified once the definition is
// set, so they can read it. The instance is not registered for replication until SetStackArea
// places it.
UQD_InventoryItemInstance* FQD_InventoryList::CreateInstance(FQD_ItemDefinitionClass ItemDefinition) {
  UQD_InventoryComponent* Owner = OwnerComponent.Get();
  const UQD_InventoryItemDefinition* Defaults = QD_Items::GetDefinitionDefaults(ItemDefinition.Get());
  if (!Owner || !Owner->GetOwner() || !Defaults) return nullptr;
  auto* Instance = NewObject<UQD_InventoryItemInstance>(Owner->GetOwner());
  Instance->SetItemDefinition(ItemDefinition);
  for (const TObjectPtr<UQD_InventoryItemFragment>& Fragment : Defaults->Fragments) {
    if (UQD_InventoryItemFragment* Live = Fragment.Get(); IsValid(Live)) Live->NotifyInstanceCreated(Instance);
  }
  return Instance;
}

UQD_InventoryItemInstance* FQD_InventoryList::DuplicateInstance(const UQD_InventoryItemInstance* Source) {
  UQD_InventoryComponent* Owner = OwnerComponent.Get();
  if (!Owner || !Owner->GetOwner() || !IsValid(Source)) return nullptr;
  auto* Instance = NewObject<UQD_InventoryItemInstance>(Owner->GetOwner());
  Instance->SetItemDefinition(Source->ItemDefinition);
  // Copies from the float map, not from the truncated stack counts, so fractional stats survive.
  // Fragments are not notified as in CreateInstance: the copy takes its state from Source.
  Instance->ItemStats.SetStacks(Source->ItemStats.TagToCountMap);
  Instance->OnStatsChanged.Broadcast();
  Instance->ReplaceInstanceData(Source->InstanceData);
  return Instance;
}

// Empties every cell but keeps the grid size and the slot tags. It raises no event, so the caller
// has to announce the change.
void FQD_InventoryList::ClearAll() {
  UQD_InventoryComponent* Owner = OwnerComponent.Get();
  AActor* Actor = Owner ? Owner->GetOwner() : nullptr;
  for (FQD_InventoryEntry& Entry : Entries) {
    if (Actor && Entry.HasLiveInstance()) QD::Net::RemoveActorComponentReplicatedSubObject(Actor, Owner, Entry.Instance.Get());
    ClearEntry(Entry);
    MarkItemDirty(Entry);
  }
}

// Adds or drops cells at the end of the list without releasing the instances in dropped cells, so
// stacks must have been moved out of that range beforehand. A changed width also needs a full
// relayout, since every index then means another cell.
void FQD_InventoryList::Resize(int32 NewNum) {
  NewNum = std::max(NewNum, 0);
  while (Num(Entries) > NewNum) Entries.pop_back();
  while (Num(Entries) < NewNum) MarkItemDirty(Entries.emplace_back());
  MarkArrayDirty();
}

void FQD_InventoryList::RestoreAfterLoad() {
  UQD_InventoryComponent* Owner = OwnerComponent.Get();
  if (!Owner) return;
  AActor* Actor = Owner->GetOwner();
  if (IsValid(Actor) && !Actor->IsActorBeingDestroyed() && Actor->GetLocalRole() == ROLE_Authority) {
    for (FQD_InventoryEntry& Entry : Entries) {
      // An instance with no count is not a stack; the cell is cleared so it does not keep blocking
      // placement.
      if (Entry.Instance.Get() && Entry.StackCount < 1) {
        ClearEntry(Entry);
        MarkItemDirty(Entry);
      } else if (Entry.IsValidStack()) {
        // Any registration made directly on the actor is dropped first, so that the instance is
        // registered under this component with the list's condition.
        QD::Net::RemoveReplicatedSubObject(Actor, Entry.Instance.Get());
        QD::Net::AddActorComponentReplicatedSubObject(Actor, Owner, Entry.Instance.Get(),
                                                      Owner->OnlyReplicateToOwner ? COND_OwnerOnly : COND_None);
        MarkItemDirty(Entry);
      }
    }
  }
  TArray<int32> All(Entries.size());
  // Announces every index, with or without authority, because listeners cannot tell which cells
  // the load replaced.
  for (int32 Index = 0; Index < Num(All); ++Index) All[Index] = Index;
  Announce(All);
}

// Raised before the entries leave the list, so listeners still read the old contents; the add and
// change callbacks run with the new contents in place.
void FQD_InventoryList::PreReplicatedRemove(const TArray<int32>& Indices, int32) { Announce(Indices); }
void FQD_InventoryList::PostReplicatedAdd(const TArray<int32>& Indices, int32) { Announce(Indices); }
void FQD_InventoryList::PostReplicatedChange(const TArray<int32>& Indices, int32) { Announce(Indices); }

// ---- Component ------------------------------------------------------------------------------

UQD_InventoryComponent::UQD_InventoryComponent() {
  PrimaryComponentTick.bCanEverTick = false;
  SetIsReplicatedByDefault(true);
  InventoryList.OwnerComponent = this;
}

bool UQD_InventoryComponent::HasOwnerAuthority() const {
  const AActor* Owner = GetOwner();
  return IsValid(Owner) && Owner->GetLocalRole() == ROLE_Authority;
}

void UQD_InventoryComponent::BeginPlay() {
  Super::BeginPlay();
  // ForEachCellInArea and SetStackArea do nothing while this pointer is null, so it is set before
  // any sizing or granting.
  InventoryList.OwnerComponent = this;
  if (!HasOwnerAuthority()) return;
  // Creates the cells. The grant below needs them, as the planner finds no place in an empty list.
  SetInventorySize(InventorySize);
  GrantDefaultItems();
  QD::Net::SetDynamicCondition(this, FName("InventoryList"), OnlyReplicateToOwner ? COND_OwnerOnly : COND_None);
}

void UQD_InventoryComponent::GrantDefaultItems() {
  // A restored inventory already holds what its first begin play granted.
  if (bDefaultItemsGranted) return;
  // Set before the loop, so a default item that finds no room is not tried again on a later call.
  bDefaultItemsGranted = true;
  for (const FQD_DefaultInventoryItem& Item : DefaultItems) {
    if (!IsLiveDefinition(Item.ItemDefinition) || Item.StackCount < 1) continue;
    AddItemDefinition(Item.ItemDefinition, Item.StackCount);
  }
}

void UQD_InventoryComponent::BroadcastIndicesModified(const TArray<int32>& Indices) {
  OnIndicesModified.Broadcast(this, Indices);
}

// ---- Sizes and rules ------------------------------------------------------------------------

FIntPoint UQD_InventoryComponent::GetSlotSize(FQD_ItemDefinitionClass ItemDefinition) const {
  const UQD_InventoryItemDefinition* Defaults = QD_Items::GetDefinitionDefaults(ItemDefinition.Get());
  // A size of 0x0 marks an unusable definition: it covers no cells, and
  // TryGetInBoundsItemSlotIndexes fails for it.
  if (!Defaults) return FIntPoint(0, 0);
  // The override comes before the item's own size and applies to all live definitions in this
  // inventory.
  if (bOverrideSlotSize) return SlotSizeOverride;
  const auto* Data = Defaults->FindFragmentByClass<UQD_ItemFragment_InventoryData>();
  return Data ? Data->ItemSize : FIntPoint(1, 1);
}

int32 UQD_InventoryComponent::GetMaxStackSize(FQD_ItemDefinitionClass ItemDefinition) const {
  const UQD_InventoryItemDefinition* Defaults = QD_Items::GetDefinitionDefaults(ItemDefinition.Get());
  if (!Defaults) return 0;
  int32 Max = 1;
  if (bOverrideMaxStackSize) {
    Max = std::max(MaxStackSizeOverride, 0);
  } else if (const auto* Data = Defaults->FindFragmentByClass<UQD_ItemFragment_InventoryData>()) {
    Max = Data->MaxStackSize;
  }
  // Stats belong to a single instance, so such items do not stack even when the override allows
  // it: an override of 20 still yields 1. Taking the minimum preserves a maximum of 0.
  if (Defaults->FindFragmentByClass<UQD_InventoryFragment_Stats>()) Max = std::min(Max, 1);
  return Max;
}

int32 UQD_InventoryComponent::GetEntryMaxStackSize(const FQD_InventoryEntry& ItemEntry) const {
  const UQD_InventoryItemInstance* Instance = ItemEntry.Instance.Get();
  if (!IsValid(Instance)) return 0;
  const int32 Max = GetMaxStackSize(Instance->ItemDefinition);
  // Narrows the definition's limit for this one instance: data that cannot be merged holds it to a
  // single item.
  return Instance->IsDataCompatibleWithStacking() ? Max : std::min(Max, 1);
}

// Judges the place, not its present contents: an occupied cell can still be allowed. Tags are
// checked on the anchor cell alone, and an untagged cell takes any item whose rectangle stays on
// the grid.
bool UQD_InventoryComponent::IsTypeEverAllowedAtInventoryIndex(int32 StartIndex, FQD_ItemDefinitionClass ItemDefinition) const {
  const UQD_InventoryItemDefinition* Defaults = QD_Items::GetDefinitionDefaults(ItemDefinition.Get());
  if (!Defaults) return false;
  if (IsValidIndex(StartIndex)) {
    const FGameplayTagContainer& SlotTags = InventoryList.Entries[StartIndex].SlotTags;
    if (!SlotTags.IsEmpty() && !Defaults->ItemTags.HasAny(SlotTags)) return false;
  }
  return !IsOutOfBounds(StartIndex, GetSlotSize(ItemDefinition));
}

bool UQD_InventoryComponent::IsTypeEverAllowed(FQD_ItemDefinitionClass ItemDefinition) const {
  for (int32 Index = 0; Index < GetCellCount(); ++Index) {
    if (IsTypeEverAllowedAtInventoryIndex(Index, ItemDefinition)) return true;
  }
  return false;
}

// ---- Placement queries ----------------------------------------------------------------------

int32 UQD_InventoryComponent::FindStartIndex(FQD_ItemDefinitionClass Item, int32 ItemStackToAdd) const {
  // Topping up comes first, to save cells. Either way the full amount must fit in one place;
  // splitting over several stacks is the work of PlanPlacement.
  if (GetMaxStackSize(Item) > 1) {
    const int32 Merge = FindStartIndexToMergeWith(Item, ItemStackToAdd);
    if (Merge != INDEX_NONE) return Merge;
  }
  return FindStartIndexForFreeSlot(Item, ItemStackToAdd);
}

int32 UQD_InventoryComponent::FindStartIndexToMergeWith(FQD_ItemDefinitionClass Item, int32 ItemStackToAdd) const {
  if (!IsLiveDefinition(Item) || ItemStackToAdd == 0) return INDEX_NONE;
  const int32 Max = GetMaxStackSize(Item);
  for (int32 Index = 0; Index < Num(InventoryList.Entries); ++Index) {
    const FQD_InventoryEntry& Entry = InventoryList.Entries[Index];
    if (!Entry.IsValidStack() || Entry.Instance->ItemDefinition != Item) continue;
    if (!Entry.Instance->IsDataCompatibleWithStacking() || !IsTypeEverAllowedAtInventoryIndex(Index, Item)) continue;
    // The whole amount has to fit: with a maximum of 10, a stack of 7 takes 3 but not 4. Adding in
    // 64 bits keeps a huge request from overflowing into a match.
    if (static_cast<int64>(ItemStackToAdd) + Entry.StackCount <= Max) return Index;
  }
  return INDEX_NONE;
}

// Returns the first index, row by row, where the item's entire rectangle is free. An amount above
// one full stack is refused outright.
int32 UQD_InventoryComponent::FindStartIndexForFreeSlot(FQD_ItemDefinitionClass Item, int32 ItemStackToAdd) const {
  if (ItemStackToAdd <= 0 || ItemStackToAdd > GetMaxStackSize(Item) || !IsLiveDefinition(Item)) return INDEX_NONE;
  const FIntPoint Size = GetSlotSize(Item);
  for (int32 Index = 0; Index < Num(InventoryList.Entries); ++Index) {
    if (!IsTypeEverAllowedAtInventoryIndex(Index, Item) || IsOutOfBounds(Index, Size)) continue;
    bool bFree = true;
    InventoryList.ForEachCellInArea(Size, Index, [&](FIntPoint Cell) {
      const TOptional<int32> CellIndex = GetSlotPositionIndexIfInBounds(Cell);
      if (CellIndex && IsValidIndex(*CellIndex) && InventoryList.Entries[*CellIndex].HasLiveInstance()) bFree = false;
      return bFree;
    });
    if (bFree) return Index;
  }
  return INDEX_NONE;
}

int32 UQD_InventoryComponent::FindStartIndexForInstance(const UQD_InventoryItemInstance* Instance, int32 StackCount) const {
  if (!IsValid(Instance) || StackCount <= 0 || StackCount > GetMaxStackSize(Instance->ItemDefinition)) return INDEX_NONE;
  // Instances with unique data skip the merge search and are placed one at a time in free cells.
  if (Instance->IsDataCompatibleWithStacking()) return FindStartIndex(Instance->ItemDefinition, StackCount);
  return StackCount == 1 ? FindStartIndexForFreeSlot(Instance->ItemDefinition, 1) : INDEX_NONE;
}

bool UQD_InventoryComponent::TryGetInBoundsItemSlotIndexes(FQD_ItemDefinitionClass ItemDefinition, TArray<int32>& Slots,
                                                           int32 TopLeftIndex) const {
  Slots.clear();
  bool bInside = true;
  InventoryList.ForEachCellInArea(GetSlotSize(ItemDefinition), TopLeftIndex, [&](FIntPoint Cell) {
    const TOptional<int32> Index = GetSlotPositionIndexIfInBounds(Cell);
    if (!Index) {
      bInside = false;
      return false;
    }
    Slots.push_back(*Index);
    return true;
  });
  // All or nothing: if any cell lies off the grid, or the definition has no size, Slots comes back
  // empty, so callers never see part of a rectangle.
  if (!bInside || Slots.empty()) {
    Slots.clear();
    return false;
  }
  return true;
}

bool UQD_InventoryComponent::IsOutOfBounds(int32 StartIndex, FIntPoint Size) const {
  if (!IsValidIndex(StartIndex) || StartIndex >= GetCellCount()) return true;
  bool bOut = false;
  InventoryList.ForEachCellInArea(Size, StartIndex, [&](FIntPoint Cell) {
    // Testing columns and rows instead of flat indices catches the right edge: in width 4, a 2x1
    // item at index 3 reaches (4, 0) and is out, although index 4 exists in the next row.
    bOut = IsSlotPositionOutOfBounds(Cell);
    return !bOut;
  });
  return bOut;
}

bool UQD_InventoryComponent::IsAreaEmpty(int32 StartIndex, FIntPoint Size) {
  bool bEmpty = true;
  InventoryList.ForEachCellInArea(Size, StartIndex, [&](FIntPoint Cell) {
    const TOptional<int32> Index = GetSlotPositionIndexIfInBounds(Cell);
    if (!Index || !IsValidIndex(*Index)) return false;
    if (InventoryList.Entries[*Index].IsValidStack()) bEmpty = false;
    return bEmpty;
  });
  return bEmpty;
}

bool UQD_InventoryComponent::IsSlotPositionOutOfBounds(FIntPoint SlotPosition) const {
  return SlotPosition.X < 0 || SlotPosition.Y < 0 || SlotPosition.X >= InventorySize.X || SlotPosition.Y >= InventorySize.Y;
}

TOptional<int32> UQD_InventoryComponent::GetSlotPositionIndexIfInBounds(FIntPoint SlotPosition) const {
  // In width 4, the cell (4, 0) is refused here; converted to a row-major index it would be
  // confused with (0, 1).
  if (IsSlotPositionOutOfBounds(SlotPosition)) return {};
  return GetIndexOf(SlotPosition);
}

bool UQD_InventoryComponent::IsStackable(FQD_ItemDefinitionClass ItemDefinition,
                                         const UQD_InventoryItemInstance* Source) const {
  // An existing instance is judged by its own data. Without one, the definition decides: items
  // with a stats fragment do not stack.
  return Source ? Source->IsDataCompatibleWithStacking() : !QD_Items::HasStatsFragment(ItemDefinition.Get());
}

bool UQD_InventoryComponent::CanAddItemDefinition(FQD_ItemDefinitionClass ItemDefinition, int32 StackCount) const {
  TArray<std::pair<int32, int32>> Plan;
  return PlanPlacement(ItemDefinition, StackCount, IsStackable(ItemDefinition, nullptr), Plan);
}

bool UQD_InventoryComponent::CanAddItemInstance(const UQD_InventoryItemInstance* Instance, int32 StackCount) const {
  if (!IsValid(Instance)) return false;
  const bool bStackable = Instance->IsDataCompatibleWithStacking();
  if (!bStackable && StackCount != 1) return false;
  TArray<std::pair<int32, int32>> Plan;
  return PlanPlacement(Instance->ItemDefinition, StackCount, bStackable, Plan);
}

// Fills Plan with (anchor, amount) pairs and writes nothing to the grid. The CanAdd queries and
// AddItemInternal share it, so a query and the later add follow one rule. With 25 items, a maximum
// of 10 and one stack of 7, it plans 3 into that stack, then new stacks of 10, 10 and 2. On false,
// Plan may hold a partial result that must not be used.
bool UQD_InventoryComponent::PlanPlacement(FQD_ItemDefinitionClass ItemDefinition, int32 Count, bool bStackable,
                                           TArray<std::pair<int32, int32>>& Plan) const {
  Plan.clear();
  const int32 Max = GetMaxStackSize(ItemDefinition);
  const int32 Capacity = bStackable ? Max : std::min(Max, 1);
  if (!IsLiveDefinition(ItemDefinition) || Count <= 0 || Capacity <= 0) return false;
  const TArray<FQD_InventoryEntry>& Entries = InventoryList.Entries;
  TArray<bool> Occupied(Entries.size(), false);
  int32 Remaining = Count;
  for (int32 Index = 0; Index < Num(Entries); ++Index) {
    const FQD_InventoryEntry& Entry = Entries[Index];
    // Has to come before the filters below: the second pass needs every cell's state, including
    // those of other items and those reached once nothing remains.
    if (Entry.Instance.Get()) Occupied[Index] = true;
    if (Remaining <= 0 || !bStackable || !Entry.IsValidStack() || Entry.TopLeftIndex != Index) continue;
    if (Entry.Instance->ItemDefinition != ItemDefinition || !Entry.Instance->IsDataCompatibleWithStacking()) continue;
    if (!IsTypeEverAllowedAtInventoryIndex(Index, ItemDefinition)) continue;
    // A stack already above the capacity offers no room instead of a negative amount.
    const int32 Room = std::min(Remaining, std::max(Capacity - Entry.StackCount, 0));
    if (Room >= 1) {
      Plan.emplace_back(Index, Room);
      Remaining -= Room;
    }
  }
  TArray<int32> Cells;
  for (int32 Index = 0; Index < Num(Entries) && Remaining > 0; ++Index) {
    if (Occupied[Index] || !IsTypeEverAllowedAtInventoryIndex(Index, ItemDefinition)) continue;
    if (!TryGetInBoundsItemSlotIndexes(ItemDefinition, Cells, Index)) continue;
    const bool bBlocked = std::any_of(Cells.begin(), Cells.end(), [&](int32 C) { return !IsValidIndex(C) || Occupied[C]; });
    if (bBlocked) continue;
    const int32 Share = std::min(Remaining, Capacity);
    Plan.emplace_back(Index, Share);
    // Reserves the rectangle, so the next new stack of the same plan cannot overlap it.
    for (int32 C : Cells) Occupied[C] = true;
    Remaining -= Share;
  }
  return Remaining == 0;
}

// ---- Adding ---------------------------------------------------------------------------------

bool UQD_InventoryComponent::AddItemDefinition(FQD_ItemDefinitionClass ItemDefinition, int32 StackCount) {
  return AddItemInternal(ItemDefinition, nullptr, StackCount, true);
}

// Places duplicates of ItemInstance; the passed object itself is not put in the grid and remains
// with the caller.
bool UQD_InventoryComponent::AddItemInstance(UQD_InventoryItemInstance* ItemInstance, int32 StackCountToAdd) {
  if (!IsValid(ItemInstance) || StackCountToAdd < 1) return false;
  return AddItemInternal(ItemInstance->ItemDefinition, ItemInstance, StackCountToAdd, true);
}

// Adds the full count or nothing. With a source instance the new stacks copy its data, otherwise
// they are created fresh from the definition.
bool UQD_InventoryComponent::AddItemInternal(FQD_ItemDefinitionClass ItemDefinition, UQD_InventoryItemInstance* SourceInstance,
                                             int32 Count, bool bAnnounce) {
  if (!IsLiveDefinition(ItemDefinition) || Count <= 0) return false;
  const bool bHasSource = IsValid(SourceInstance);
  // Data that cannot stack belongs to one item, so a larger count of it is refused.
  if (bHasSource && !SourceInstance->IsDataCompatibleWithStacking() && Count != 1) return false;
  const bool bStackable = IsStackable(ItemDefinition, bHasSource ? SourceInstance : nullptr);
  TArray<std::pair<int32, int32>> Plan;
  if (!PlanPlacement(ItemDefinition, Count, bStackable, Plan)) return false;

  // Every new instance is made before any cell changes, so a failure leaves the grid as it was.
  TArray<UQD_InventoryItemInstance*> NewInstances(Plan.size(), nullptr);
  for (size_t P = 0; P < Plan.size(); ++P) {
    const auto [Cell, Share] = Plan[P];
    // This share tops up an existing stack. Its slot in NewInstances stays null, which the writing
    // loop uses to tell the two cases apart.
    if (InventoryList.Entries[Cell].IsValidStack()) continue;
    UQD_InventoryItemInstance* Made =
        bHasSource ? InventoryList.DuplicateInstance(SourceInstance) : InventoryList.CreateInstance(ItemDefinition);
    // Fragments may have given the fresh instance data that does not stack, though the plan
    // assumed it would; a share above 1 cannot then be honoured, and everything made so far is
    // discarded.
    if (!Made || (!bHasSource && Share > 1 && !Made->IsDataCompatibleWithStacking())) {
      for (UQD_InventoryItemInstance* Unused : NewInstances) {
        if (Unused) Unused->MarkAsGarbage();
      }
      if (Made) Made->MarkAsGarbage();
      return false;
    }
    NewInstances[P] = Made;
  }
  const FIntPoint Size = GetSlotSize(ItemDefinition);
  TArray<int32> Changed, Cells;
  for (size_t P = 0; P < Plan.size(); ++P) {
    const auto [Cell, Share] = Plan[P];
    const FQD_InventoryEntry& Entry = InventoryList.Entries[Cell];
    if (NewInstances[P]) {
      InventoryList.SetStackArea(Size, Cell, NewInstances[P], Share, false);
    } else {
      // Passes the stack's own instance with a raised count, so the cells keep the same object.
      InventoryList.SetStackArea(Size, Cell, Entry.Instance.Get(), Entry.StackCount + Share, false);
    }
    if (TryGetInBoundsItemSlotIndexes(ItemDefinition, Cells, Cell)) Changed.insert(Changed.end(), Cells.begin(), Cells.end());
  }
  if (bAnnounce) {
    // A single event after the last write, so listeners see the finished grid and not a
    // half-placed item. With bAnnounce false the caller takes over both notifications.
    BroadcastIndicesModified(Changed);
    NotifyItemGained(ItemDefinition);
  }
  return true;
}

// Adds as much as fits, unlike AddItemDefinition, and returns the remainder in ItemsToAdd.
// Existing stacks are topped up before new ones are started, and each stack written raises its own
// change event.
void UQD_InventoryComponent::AddItemsToInventory(TMap<FQD_ItemDefinitionClass, int32>& ItemsToAdd) {
  TArray<std::pair<int32, int32>> TopUps;
  ForEachStack([&](const FQD_InventoryEntry& Entry, int32 Index) {
    if (!Entry.Instance->IsDataCompatibleWithStacking()) return true;
    const auto Found = ItemsToAdd.find(Entry.Instance->ItemDefinition);
    if (Found == ItemsToAdd.end() || Found->second <= 0) return true;
    const int32 Room = GetMaxStackSize(Entry.Instance->ItemDefinition) - Entry.StackCount;
    if (Room > 0) {
      const int32 Take = std::min(Room, Found->second);
      TopUps.emplace_back(Index, Take);
      // Lowered during the walk, so the next stack of this definition claims only what is still
      // unassigned.
      ItemsToAdd[Entry.Instance->ItemDefinition] = Found->second - Take;
    }
    return true;
  });
  // Applied after the walk, because AdjustStackCount writes entries and raises events that
  // listeners may act on.
  for (const auto& [Index, Take] : TopUps) InventoryList.AdjustStackCount(Index, Take, true);
  for (auto& [Definition, Remaining] : ItemsToAdd) {
    if (!IsLiveDefinition(Definition)) continue;
    int32 Left = Remaining;
    while (Left > 0) {
      const int32 N = std::min(Left, GetMaxStackSize(Definition));
      // A maximum of 0 would otherwise loop forever without lowering Left.
      if (N < 1) break;
      const int32 Anchor = FindStartIndexForFreeSlot(Definition, N);
      if (Anchor == INDEX_NONE) break;
      UQD_InventoryItemInstance* Made = InventoryList.CreateInstance(Definition);
      if (!Made) break;
      // An instance that turns out not to stack takes one item, and the loop goes on with the
      // rest: 3 items then use three places.
      const int32 Placed = Made->IsDataCompatibleWithStacking() ? N : 1;
      InventoryList.SetStackArea(GetSlotSize(Definition), Anchor, Made, Placed, true);
      Left -= Placed;
    }
    ItemsToAdd[Definition] = Left;
  }
  TMap<FQD_ItemDefinitionClass, int32> Left;
  for (const auto& [Definition, Count] : ItemsToAdd) {
    // Definitions that were fully placed are dropped, so an empty map means that nothing is left
    // over.
    if (Count >= 1) Left[Definition] = Count;
  }
  ItemsToAdd = std::move(Left);
}

// Puts a duplicate of the given stack at Index, replacing the stack that covers it. The count has
// to be within the instance's limit; it is not trimmed to fit.
bool UQD_InventoryComponent::AddEntryToIndex(int32 Index, const FQD_InventoryEntry& Entry) {
  if (!IsValidIndex(Index) || !Entry.IsValidStack() || GetEntryMaxStackSize(Entry) < Entry.StackCount) return false;
  const UQD_InventoryItemInstance* Source = Entry.Instance.Get();
  const FQD_ItemDefinitionClass Definition = Source->ItemDefinition;
  // The stack covering Index is replaced; any other stack under the new rectangle, or a
  // rectangle off the grid, refuses the write rather than leaving cells of two stacks.
  const UQD_InventoryItemInstance* Replaced = InventoryList.Entries[Index].Instance.Get();
  TArray<int32> Cells;
  if (!IsTypeEverAllowedAtInventoryIndex(Index, Definition) || !TryGetInBoundsItemSlotIndexes(Definition, Cells, Index)) {
    return false;
  }
  for (int32 Cell : Cells) {
    const UQD_InventoryItemInstance* Held = InventoryList.Entries[Cell].Instance.Get();
    if (IsValid(Held) && Held != Replaced) return false;
  }
  // Made before the old stack is removed, so a failure here leaves the grid unchanged.
  UQD_InventoryItemInstance* Copy = InventoryList.DuplicateInstance(Source);
  if (!Copy) return false;
  // Removes the old stack through its anchor, including cells outside the new rectangle that would
  // otherwise keep pointing at it.
  if (IsValid(Replaced)) InventoryList.AdjustStackCount(Index, -InventoryList.Entries[Index].StackCount, true);
  InventoryList.SetStackArea(GetSlotSize(Definition), Index, Copy, Entry.StackCount, true);
  return true;
}

// Anything above the stack's maximum is not added; the count in the returned copy shows how much
// went in.
TOptional<FQD_InventoryEntry> UQD_InventoryComponent::AddToExistingStack(int32 TopLeftIndex, int32 StackCount) {
  return InventoryList.AdjustStackCount(TopLeftIndex, StackCount, true);
}

UQD_InventoryItemInstance* UQD_InventoryComponent::CreateItemInstance(FQD_ItemDefinitionClass ItemDefinition,
                                                                      const TArray<FInstancedStruct>& InstanceData) {
  // The instance data is checked before the object is created, so bad data leaves no stray object
  // behind. The result is not yet in any cell.
  if (!HasOwnerAuthority() || !IsLiveDefinition(ItemDefinition) || !QD_Items::IsValidInstanceData(InstanceData)) return nullptr;
  UQD_InventoryItemInstance* Instance = InventoryList.CreateInstance(ItemDefinition);
  // Comes after the fragments were notified, so the given data has the last word over what they
  // set up.
  if (Instance) Instance->ReplaceInstanceData(InstanceData);
  return Instance;
}

// ---- Removing -------------------------------------------------------------------------------

void UQD_InventoryComponent::RemoveAllItemsFromInventory() {
  TArray<std::pair<int32, int32>> Stacks;
  ForEachStack([&](const FQD_InventoryEntry& Entry, int32 Index) {
    // Gathered first and drained afterwards, so the walk does not run over entries that are being
    // cleared.
    Stacks.emplace_back(Index, Entry.StackCount);
    return true;
  });
  for (const auto& [Index, Count] : Stacks) InventoryList.AdjustStackCount(Index, -Count, true);
}

TOptional<FQD_InventoryEntry> UQD_InventoryComponent::RemoveFromExistingStack(int32 TopLeftIndex, int32 StackCountToRemove) {
  // A negative request counts as 0; negated, it would otherwise add items.
  return InventoryList.AdjustStackCount(TopLeftIndex, -std::max(StackCountToRemove, 0), true);
}

bool UQD_InventoryComponent::RemoveItemByIndex(int32 Index, int32 StackCountToRemove) {
  if (!IsValidIndex(Index) || !InventoryList.Entries[Index].IsValidStack() || StackCountToRemove < 1) return false;
  const int32 Before = InventoryList.Entries[Index].StackCount;
  const TOptional<FQD_InventoryEntry> After =
      InventoryList.AdjustStackCount(InventoryList.Entries[Index].TopLeftIndex, -StackCountToRemove, true);
  // Asking for more than is held empties the stack and still returns true: 3 items less 5 leaves
  // an empty entry with count -1, which differs from 3.
  return After && After->StackCount != Before;
}

// The instance is matched by identity, not by definition, so an equal item in another stack is
// left alone.
bool UQD_InventoryComponent::RemoveItemByInstance(const UQD_InventoryItemInstance* Instance, int32 StackCountToRemove) {
  int32 Found = INDEX_NONE;
  ForEachStack([&](const FQD_InventoryEntry& Entry, int32 Index) {
    if (Entry.Instance.Get() != Instance) return true;
    Found = Index;
    return false;
  });
  if (Found == INDEX_NONE || StackCountToRemove < 1) return false;
  return RemoveItemByIndex(Found, StackCountToRemove);
}

void UQD_InventoryComponent::RemoveItemDefinition(FQD_ItemDefinitionClass ItemDefinition, int32 ItemCountToRemove) {
  TMap<FQD_ItemDefinitionClass, int32> Map;
  Map[ItemDefinition] = ItemCountToRemove;
  // What could not be removed stays in the local map, so the caller does not learn of a shortfall;
  // RemoveItemsFromInventory reports it.
  RemoveItemsFromInventory(Map);
}

// Drains stacks in index order and leaves in ItemsToRemove what was missing. Asking for 12 with
// stacks of 5 and 4 removes 9 and returns 3. A shortfall does not undo the removal, so check
// HasItems first if it must be complete.
void UQD_InventoryComponent::RemoveItemsFromInventory(TMap<FQD_ItemDefinitionClass, int32>& ItemsToRemove) {
  TArray<std::pair<int32, int32>> Drains;
  TMap<FQD_ItemDefinitionClass, int32> Left = ItemsToRemove;
  ForEachStack([&](const FQD_InventoryEntry& Entry, int32 Index) {
    const auto Found = Left.find(Entry.Instance->ItemDefinition);
    if (Found == Left.end() || Found->second <= 0) return true;
    const int32 Take = std::min(Found->second, Entry.StackCount);
    Drains.emplace_back(Index, Take);
    Left[Entry.Instance->ItemDefinition] = Found->second - Take;
    return true;
  });
  for (const auto& [Index, Take] : Drains) InventoryList.AdjustStackCount(Index, -Take, true);
  ItemsToRemove.clear();
  for (const auto& [Definition, Count] : Left) {
    if (Count > 0) ItemsToRemove[Definition] = Count;
  }
}

// ---- Queries --------------------------------------------------------------------------------

FQD_InventoryEntry UQD_InventoryComponent::GetEntryByIndex(int32 Index) const {
  // A bad index yields a default entry, not an error; callers use IsValidStack to tell whether it
  // holds an item.
  if (!IsValidIndex(Index)) return FQD_InventoryEntry();
  return InventoryList.Entries[Index].CopyForCaller();
}

FIntPoint UQD_InventoryComponent::GetEntrySlotSize(const FQD_InventoryEntry& ItemEntry) const {
  return ItemEntry.HasLiveInstance() ? GetSlotSize(ItemEntry.Instance->ItemDefinition) : FIntPoint(0, 0);
}

void UQD_InventoryComponent::ForEachStack(
    const std::function<bool(const FQD_InventoryEntry& Entry, int32 Index)>& Callback) const {
  for (int32 Index = 0; Index < Num(InventoryList.Entries); ++Index) {
    const FQD_InventoryEntry& Entry = InventoryList.Entries[Index];
    // Visits a stack once, at its anchor; going by cells, a 2x2 stack of 5 would count as 20.
    // Callers that change stacks collect the indices here and act after the walk.
    if (!Entry.IsValidStack() || Entry.TopLeftIndex != Index) continue;
    if (!Callback(Entry, Index)) return;
  }
}

void UQD_InventoryComponent::GetItems(TArray<FQD_PopulatedInventorySlot>& ItemsToSlot) const {
  ItemsToSlot.clear();
  // Keeps the modulo and division below defined when the grid has no width.
  const int32 Width = std::max(InventorySize.X, 1);
  TArray<bool> Covered(InventoryList.Entries.size(), false);
  for (int32 Index = 0; Index < Num(InventoryList.Entries); ++Index) {
    const FQD_InventoryEntry& Entry = InventoryList.Entries[Index];
    // The first uncovered cell in row order is taken as a stack's top left, and its rectangle is
    // then marked so its other cells add no second result.
    if (Covered[Index] || !Entry.IsValidStack()) continue;
    FQD_PopulatedInventorySlot& Slot = ItemsToSlot.emplace_back();
    Slot.Entry = Entry.CopyForCaller();
    Slot.StartSlot = FIntPoint(Index % Width, Index / Width);
    InventoryList.ForEachCellInArea(GetSlotSize(Entry.Instance->ItemDefinition), Index, [&](FIntPoint Cell) {
      if (const TOptional<int32> CellIndex = GetSlotPositionIndexIfInBounds(Cell); CellIndex && IsValidIndex(*CellIndex)) {
        Slot.SlotIndices.push_back(*CellIndex);
        Covered[*CellIndex] = true;
      }
      return true;
    });
  }
}

TArray<UQD_InventoryItemInstance*> UQD_InventoryComponent::GetAllItems() const {
  TArray<UQD_InventoryItemInstance*> Items;
  for (const FQD_InventoryEntry& Entry : InventoryList.Entries) {
    // Each cell of a large item points at the same instance, so repeats are filtered out.
    if (Entry.IsValidStack() && std::find(Items.begin(), Items.end(), Entry.Instance.Get()) == Items.end()) {
      Items.push_back(Entry.Instance.Get());
    }
  }
  return Items;
}

TMap<FQD_ItemDefinitionClass, int32> UQD_InventoryComponent::FindItemsWithTag(const FGameplayTagContainer& InTagContainer) const {
  TMap<FQD_ItemDefinitionClass, int32> Found;
  ForEachStack([&](const FQD_InventoryEntry& Entry, int32) {
    if (Entry.Instance->HasAnyItemTag(InTagContainer)) {
      int32& Sum = Found[Entry.Instance->ItemDefinition];
      // Adds up all stacks of one definition; a container matching several of its tags still
      // counts a stack once.
      Sum = SaturatingAdd(Sum, Entry.StackCount);
    }
    return true;
  });
  return Found;
}

int32 UQD_InventoryComponent::GetItemCount() const {
  int32 Sum = 0;
  ForEachStack([&](const FQD_InventoryEntry& Entry, int32) {
    Sum = SaturatingAdd(Sum, Entry.StackCount);
    return true;
  });
  return Sum;
}

int32 UQD_InventoryComponent::GetItemCountById(const FPrimaryAssetId& ItemId) const {
  const UAssetManager* Manager = UAssetManager::GetIfInitialized();
  // Gives 0 unless the asset manager has an object for the id, even if matching stacks are held.
  if (!ItemId.IsValid() || !Manager || !Manager->GetPrimaryAssetObject(ItemId)) return 0;
  int32 Sum = 0;
  ForEachStack([&](const FQD_InventoryEntry& Entry, int32) {
    const UQD_InventoryItemDefinition* Defaults = Entry.Instance->GetClassDefaults();
    if (Defaults && Defaults->GetPrimaryAssetId() == ItemId) Sum = SaturatingAdd(Sum, Entry.StackCount);
    return true;
  });
  return Sum;
}

int32 UQD_InventoryComponent::GetItemCountByDefinition(FQD_ItemDefinitionClass ItemDefinition) const {
  const UQD_InventoryItemDefinition* Defaults = QD_Items::GetDefinitionDefaults(ItemDefinition.Get());
  // Compares by asset id instead of by class, so the count and HasItem depend on the asset manager
  // lookup above.
  return Defaults ? GetItemCountById(Defaults->GetPrimaryAssetId()) : 0;
}

int32 UQD_InventoryComponent::GetItemCountByInstance(const UQD_InventoryItemInstance* Instance) const {
  int32 Sum = 0;
  ForEachStack([&](const FQD_InventoryEntry& Entry, int32) {
    if (Entry.Instance.Get() == Instance) Sum = SaturatingAdd(Sum, Entry.StackCount);
    return true;
  });
  return Sum;
}

int32 UQD_InventoryComponent::GetItemCountByTags(const FGameplayTagContainer& InTags) const {
  int32 Sum = 0;
  ForEachStack([&](const FQD_InventoryEntry& Entry, int32) {
    if (Entry.Instance->HasAnyItemTag(InTags)) Sum = SaturatingAdd(Sum, Entry.StackCount);
    return true;
  });
  return Sum;
}

bool UQD_InventoryComponent::HasItem(FQD_ItemDefinitionClass ItemDefinition, int32 ItemCount) {
  // A required count of 0 or less is met by any inventory.
  return GetItemCountByDefinition(ItemDefinition) >= ItemCount;
}

bool UQD_InventoryComponent::HasItems(const TMap<FQD_ItemDefinitionClass, int32>& ItemsToCheck) {
  for (const auto& [Definition, Count] : ItemsToCheck) {
    if (!HasItem(Definition, Count)) return false;
  }
  return true;
}

int32 UQD_InventoryComponent::GetAvailableCapacityInExistingStacks(FQD_ItemDefinitionClass InItemDefinitionType) const {
  int32 Sum = 0;
  const int32 Max = GetMaxStackSize(InItemDefinitionType);
  ForEachStack([&](const FQD_InventoryEntry& Entry, int32 Index) {
    if (Entry.Instance->ItemDefinition == InItemDefinitionType && Entry.Instance->IsDataCompatibleWithStacking() &&
        IsTypeEverAllowedAtInventoryIndex(Index, InItemDefinitionType) && Entry.StackCount < Max) {
      // With a maximum of 10, stacks of 7 and 10 give 3. Stacks with unique data offer no room,
      // even below the maximum.
      Sum = SaturatingAdd(Sum, Max - Entry.StackCount);
    }
    return true;
  });
  return Sum;
}

// Counts how many further full stacks would fit by placing them one after another on a scratch
// grid, so overlapping positions are not counted twice. An empty 4x1 grid with a 2x1 item and a
// maximum of 10 gives two placements and a result of 20.
int32 UQD_InventoryComponent::GetNewStackCapacity(FQD_ItemDefinitionClass InItemDefinitionType) const {
  if (!IsLiveDefinition(InItemDefinitionType) || !IsTypeEverAllowed(InItemDefinitionType)) return 0;
  const int32 Width = InventorySize.X, Height = InventorySize.Y;
  TArray<bool> Marked(static_cast<size_t>(std::max(GetCellCount(), 0)), false);
  auto MarkArea = [&](FIntPoint Size, int32 Anchor) {
    InventoryList.ForEachCellInArea(Size, Anchor, [&](FIntPoint Cell) {
      if (const TOptional<int32> I = GetSlotPositionIndexIfInBounds(Cell); I && *I < Num(Marked)) Marked[*I] = true;
      return true;
    });
  };
  for (const FQD_InventoryEntry& Entry : InventoryList.Entries) {
    // Runs for each cell of a stack but always marks from its anchor, so repeats mark the same
    // rectangle again.
    if (Entry.IsValidStack()) MarkArea(GetSlotSize(Entry.Instance->ItemDefinition), Entry.TopLeftIndex);
  }
  const FIntPoint Size = GetSlotSize(InItemDefinitionType);
  int32 Placements = 0;
  // An item larger than the grid makes the limit negative, and the loop does not run.
  for (int32 Y = 0; Y <= Height - Size.Y; ++Y) {
    for (int32 X = 0; X <= Width - Size.X; ++X) {
      const int32 Anchor = X + Y * Width;
      if (!IsTypeEverAllowedAtInventoryIndex(Anchor, InItemDefinitionType)) continue;
      bool bFree = true;
      InventoryList.ForEachCellInArea(Size, Anchor, [&](FIntPoint Cell) {
        const TOptional<int32> I = GetSlotPositionIndexIfInBounds(Cell);
        bFree = I && *I < Num(Marked) && !Marked[*I];
        return bFree;
      });
      if (!bFree) continue;
      MarkArea(Size, Anchor);
      ++Placements;
    }
  }
  return static_cast<int32>(std::min<int64>(static_cast<int64>(Placements) * GetMaxStackSize(InItemDefinitionType), INT32_MAX));
}

int32 UQD_InventoryComponent::GetAvailableCapacityForItemDefinition(FQD_ItemDefinitionClass InItemDefinitionType) const {
  return SaturatingAdd(GetAvailableCapacityInExistingStacks(InItemDefinitionType), GetNewStackCapacity(InItemDefinitionType));
}

// Says that at least one cell is uncovered, not that an item larger than 1x1 would fit.
bool UQD_InventoryComponent::HasFreeGridCell() const {
  TArray<bool> Marked(static_cast<size_t>(std::max(GetCellCount(), 0)), false);
  for (const FQD_InventoryEntry& Entry : InventoryList.Entries) {
    if (!Entry.IsValidStack()) continue;
    InventoryList.ForEachCellInArea(GetSlotSize(Entry.Instance->ItemDefinition), Entry.TopLeftIndex, [&](FIntPoint Cell) {
      if (const TOptional<int32> I = GetSlotPositionIndexIfInBounds(Cell); I && *I < Num(Marked)) Marked[*I] = true;
      return true;
    });
  }
  return std::find(Marked.begin(), Marked.end(), false) != Marked.end();
}

bool UQD_InventoryComponent::HasPartialStackCapacity() const {
  return std::any_of(InventoryList.Entries.begin(), InventoryList.Entries.end(), [this](const FQD_InventoryEntry& E) {
    // Uses the limit of the instance itself, so a single item with unique data is full at 1.
    return E.IsValidStack() && E.StackCount < GetEntryMaxStackSize(E);
  });
}

bool UQD_InventoryComponent::IsEmpty() const {
  return std::none_of(InventoryList.Entries.begin(), InventoryList.Entries.end(),
                      [](const FQD_InventoryEntry& E) { return E.StackCount > 0; });
}

namespace {
int32 WeightOf(const FQD_ItemDefinitionClass& Definition) {
  const UQD_InventoryItemDefinition* Defaults = QD_Items::GetDefinitionDefaults(Definition.Get());
  const auto* Data = Defaults ? Defaults->FindFragmentByClass<UQD_ItemFragment_InventoryData>() : nullptr;
  return Data ? Data->ItemWeight : 0;
}
}  // namespace

int32 UQD_InventoryComponent::GetTotalWeight() const {
  int64 Sum = 0;
  ForEachStack([&](const FQD_InventoryEntry& Entry, int32) {
    // Multiplied and summed in 64 bits and clamped once at the end, so large stacks do not wrap
    // around.
    Sum += static_cast<int64>(Entry.StackCount) * WeightOf(Entry.Instance->ItemDefinition);
    return true;
  });
  return static_cast<int32>(std::clamp<int64>(Sum, INT32_MIN, INT32_MAX));
}

int32 UQD_InventoryComponent::GetTotalWeightIfItemAdded(FQD_ItemDefinitionClass Item, int32 ItemStackToAdd) const {
  const int32 Current = GetTotalWeight();
  // At most one stack is considered: with a current weight of 40, 15 items of weight 3 and a
  // maximum of 10, the result is 70 when they fit, not 85.
  int32 N = std::min(ItemStackToAdd, GetMaxStackSize(Item));
  // An item that finds no place leaves the weight as it is, so an unchanged result does not prove
  // that the item is weightless.
  if (FindStartIndex(Item, N) == INDEX_NONE) return Current;
  N = std::min(N, GetAvailableCapacityForItemDefinition(Item));
  const int64 Total = static_cast<int64>(Current) + static_cast<int64>(N) * WeightOf(Item);
  return static_cast<int32>(std::clamp<int64>(Total, INT32_MIN, INT32_MAX));
}

int32 UQD_InventoryComponent::GetNumberOfOccupiedCells_SLOW() const {
  TArray<FQD_PopulatedInventorySlot> Items;
  GetItems(Items);
  int32 Sum = 0;
  for (const FQD_PopulatedInventorySlot& Slot : Items) Sum += Num(Slot.SlotIndices);
  return Sum;
}

float UQD_InventoryComponent::GetOccupiedCellsPercentage_SLOW() const {
  const int32 Cells = GetCellCount();
  return Cells > 0 ? static_cast<float>(GetNumberOfOccupiedCells_SLOW()) / static_cast<float>(Cells) : 0.f;
}

TArray<UQD_InventoryItemInstance*> UQD_InventoryComponent::GetInstancesInArea(FIntPoint Size, int32 TopLeftIndex) const {
  TArray<UQD_InventoryItemInstance*> Found;
  InventoryList.ForEachCellInArea(Size, TopLeftIndex, [&](FIntPoint Cell) {
    const TOptional<int32> Index = GetSlotPositionIndexIfInBounds(Cell);
    if (!Index || !IsValidIndex(*Index)) return false;
    UQD_InventoryItemInstance* Instance = InventoryList.Entries[*Index].Instance.Get();
    if (IsValid(Instance) && std::find(Found.begin(), Found.end(), Instance) == Found.end()) Found.push_back(Instance);
    return true;
  });
  return Found;
}

// Resizes the grid without losing stacks: either all of them get a place in the new grid, or it
// returns false with size and cells untouched. Places are worked out on a scratch grid first, and
// the real list is written only once all are known.
bool UQD_InventoryComponent::SetInventorySize(FIntPoint Size) {
  Size = FIntPoint(std::max(Size.X, 0), std::max(Size.Y, 0));
  const UWorld* World = GetWorld();
  // Clients and templates just record the size; clients receive the cells themselves by
  // replication.
  if (!World || World->IsNetMode(NM_Client) || IsTemplate()) {
    InventorySize = Size;
    return true;
  }
  const FIntPoint OldSize = InventorySize;
  const int32 NewCells = Size.X * Size.Y;
  const bool bSameWidth = Size.X == OldSize.X;
  TArray<FQD_PopulatedInventorySlot> Stacks;
  // Has to run while InventorySize is still the old size, which it uses to turn indices into
  // columns and rows.
  GetItems(Stacks);
  // Stacks keep their column and row where their rectangle still fits; the others move to the
  // first free place of the new grid. A stack that finds none refuses the whole change.
  TArray<std::pair<int32, int32>> NewAnchors;  // (stack, new anchor)
  TArray<bool> Occupied(static_cast<size_t>(NewCells), false);
  auto Fits = [&](FIntPoint Start, FIntPoint ItemSize) {
    // Comes before the Occupied lookup, which would otherwise read the next row or past the end.
    if (Start.X < 0 || Start.Y < 0 || Start.X + ItemSize.X > Size.X || Start.Y + ItemSize.Y > Size.Y) return false;
    for (int32 Y = 0; Y < ItemSize.Y; ++Y) {
      for (int32 X = 0; X < ItemSize.X; ++X) {
        if (Occupied[(Start.X + X) + (Start.Y + Y) * Size.X]) return false;
      }
    }
    return true;
  };
  auto Mark = [&](FIntPoint Start, FIntPoint ItemSize) {
    for (int32 Y = 0; Y < ItemSize.Y; ++Y) {
      for (int32 X = 0; X < ItemSize.X; ++X) Occupied[(Start.X + X) + (Start.Y + Y) * Size.X] = true;
    }
  };
  TArray<int32> Displaced;
  bool bMoved = false;
  for (int32 S = 0; S < Num(Stacks); ++S) {
    const FIntPoint ItemSize = GetEntrySlotSize(Stacks[S].Entry);
    if (Fits(Stacks[S].StartSlot, ItemSize)) {
      Mark(Stacks[S].StartSlot, ItemSize);
      // Same column and row, new index: column 1, row 2 is index 9 in width 4 and index 11 in
      // width 5.
      NewAnchors.emplace_back(S, Stacks[S].StartSlot.X + Stacks[S].StartSlot.Y * Size.X);
    } else {
      // Moved stacks wait until all the others are marked, so they cannot take a place that
      // another stack could have kept.
      Displaced.push_back(S);
    }
  }
  for (int32 S : Displaced) {
    const FIntPoint ItemSize = GetEntrySlotSize(Stacks[S].Entry);
    int32 Anchor = INDEX_NONE;
    // With no cells the loop is skipped, so the modulo by Size.X never sees a zero width.
    for (int32 I = 0; I < NewCells && Anchor == INDEX_NONE; ++I) {
      if (Fits(FIntPoint(I % Size.X, I / Size.X), ItemSize)) Anchor = I;
    }
    if (Anchor == INDEX_NONE) return false;
    Mark(FIntPoint(Anchor % Size.X, Anchor / Size.X), ItemSize);
    NewAnchors.emplace_back(S, Anchor);
    bMoved = true;
  }
  const bool bRelayout = !bSameWidth || bMoved;
  InventorySize = Size;
  // With the same width and nothing moved, every index keeps its meaning and the dropped cells are
  // empty, so changing the length is enough. No change event is raised on this path.
  if (!bRelayout) {
    InventoryList.Resize(NewCells);
    return true;
  }
  // Rewrite every stack at its place in the new grid; the instances stay the same objects.
  for (FQD_InventoryEntry& Entry : InventoryList.Entries) {
    FQD_InventoryList::ClearEntry(Entry);
    InventoryList.MarkItemDirty(Entry);
  }
  InventoryList.Resize(NewCells);
  TArray<int32> Changed;
  for (const auto& [S, Anchor] : NewAnchors) {
    const FQD_InventoryEntry& Entry = Stacks[S].Entry;
    // Stacks still holds each instance and count from before the cells were cleared. Its instances
    // were not released, so they carry over to their new places.
    InventoryList.SetStackArea(GetEntrySlotSize(Entry), Anchor, Entry.Instance.Get(), Entry.StackCount, false);
  }
  // Any index may now show another cell, so all are reported in one event after the last write.
  for (int32 Index = 0; Index < NewCells; ++Index) Changed.push_back(Index);
  BroadcastIndicesModified(Changed);
  return true;
}

// ---- Item gained and access -----------------------------------------------------------------

void UQD_InventoryComponent::NotifyItemGained(FQD_ItemDefinitionClass ItemDefinition) {
  if (GItemGainedHandler) GItemGainedHandler(this, ItemDefinition);
}

void UQD_InventoryComponent::ClientTryAddInventoryShortcut() {
  QD_RPC(ClientTryAddInventoryShortcut);
  ClientTryAddInventoryShortcut_Implementation();
}

void UQD_InventoryComponent::ClientTryAddInventoryShortcut_Implementation() {
  if (GShortcutHandler) GShortcutHandler(this);
}

// Looks at most eight owners up, so a cycle in the owner chain cannot hang it. Null means that no
// player controls the inventory, which CanBeAccessedBy treats as shared.
APlayerController* UQD_InventoryComponent::GetOwningPlayerController() const {
  AActor* Actor = GetOwner();
  // Walk the owner chain: a pawn's controller, or the controller itself.
  for (int32 Depth = 0; Actor && Depth < 8; ++Depth) {
    if (auto* Controller = Cast<APlayerController>(Actor)) return Controller;
    if (auto* Pawn = Cast<APawn>(Actor)) {
      if (auto* Controller = Cast<APlayerController>(Pawn->GetController())) return Controller;
    }
    Actor = Actor->GetOwner();
  }
  return nullptr;
}

bool UQD_InventoryComponent::CanBeAccessedBy(const APlayerController* Controller) const {
  if (!IsValid(Controller) || IsBeingDestroyed() || !IsValid(GetOwner())) return false;
  const APlayerController* Owner = GetOwningPlayerController();
  // An inventory belonging to a player is open to that player alone, at any distance; being near
  // it gives nobody else access.
  if (Owner) return Owner == Controller;
  const APawn* Pawn = Controller->GetPawn();
  if (!IsValid(Pawn)) return false;
  // For an inventory no player owns, the caller's pawn must be within MaxAccessDistance, the limit
  // itself included.
  return FVector::Dist(Pawn->GetActorLocation(), GetOwner()->GetActorLocation()) <= MaxAccessDistance;
}

// Checks the sender of the remote call being handled against every inventory the call names; one
// refusal rejects the whole call. The answer rests on the connection, not on anything the caller
// passed in.
bool UQD_InventoryComponent::CallerMayAccess(std::initializer_list<const UQD_InventoryComponent*> Inventories,
                                             const char* Call) const {
  const UNetConnection* Connection = QD::Net::GetRemoteCallConnection();
  if (!Connection) return true;  // the server's own call
  // If the connection is not owned by a player controller this is null, and CanBeAccessedBy
  // refuses a null controller.
  const auto* Controller = Cast<APlayerController>(Connection->GetOwningActor());
  for (const UQD_InventoryComponent* Inventory : Inventories) {
    // Null inventories are passed over here, so the calling function has to deal with them itself.
    if (Inventory && !Inventory->CanBeAccessedBy(Controller)) {
      UE_LOG(LogKestruneInventory, Warning, "%s refused: the caller may not use inventory %s.", Call,
             *Inventory->GetName());
      return false;
    }
  }
  return true;
}
