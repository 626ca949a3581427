#pragma once
// UQD_InventoryComponent: a grid inventory. Cells are numbered row-major (x + y * width); every
// cell a stack covers repeats the stack (instance, count) and its top-left index. Operations act
// on the machine that calls them (the game calls them on the server), replicate by the cell list
// (a fast array, optionally to the owner only) and are announced through OnIndicesModified.

#include <functional>

#include "Core/Math/IntPoint.h"
#include "KestruneGame/Inventory/QD_InventoryItemDefinition.h"
#include "Net/FastArraySerializer.h"
#include "Object/Delegates.h"
#include "Object/SubclassOf.h"
#include "Tags/GameplayTagContainer.h"
#include "World/ActorComponent.h"

class APlayerController;
class UQD_InventoryComponent;

using FQD_ItemDefinitionClass = TSubclassOf<UQD_InventoryItemDefinition>;

struct FQD_InventoryEntry : public FFastArraySerializerItem {
  QD_STRUCT_DERIVED(FQD_InventoryEntry, FFastArraySerializerItem)

  TObjectPtr<UQD_InventoryItemInstance> Instance;
  int32 StackCount = 0;
  FGameplayTagContainer SlotTags;
  int32 TopLeftIndex = INDEX_NONE;

  bool HasLiveInstance() const { return IsValid(Instance.Get()); }
  // A live instance with at least one item.
  bool IsValidStack() const { return HasLiveInstance() && StackCount >= 1; }
  // This copy without its fast-array identity.
  FQD_InventoryEntry CopyForCaller() const;
};

struct FQD_InventoryList : public FFastArraySerializer {
  QD_STRUCT_DERIVED(FQD_InventoryList, FFastArraySerializer)

  TArray<FQD_InventoryEntry> Entries;
  TObjectPtr<UQD_InventoryComponent> OwnerComponent;

  // Writes (Count >= 1 and a live instance) or clears one stack's rectangle.
  void SetStackArea(FIntPoint Size, int32 TopLeftIndex, UQD_InventoryItemInstance* Instance, int32 Count, bool bAnnounce);
  TOptional<FQD_InventoryEntry> AdjustStackCount(int32 TopLeftIndex, int32 Delta, bool bAnnounce);
  UQD_InventoryItemInstance* CreateInstance(FQD_ItemDefinitionClass ItemDefinition);
  UQD_InventoryItemInstance* DuplicateInstance(const UQD_InventoryItemInstance* Source);
  void ClearAll();
  void Resize(int32 NewNum);
  void RestoreAfterLoad();
  // Cell positions of the rectangle row by row, also outside the grid; the callback returns
  // false to stop.
  void ForEachCellInArea(FIntPoint Size, int32 TopLeftIndex, const std::function<bool(FIntPoint Cell)>& Callback) const;
  // The cell clear rule: no instance, count -1, top-left -1 unless the cell has slot tags.
  static void ClearEntry(FQD_InventoryEntry& Entry);

  bool NetDeltaSerialize(FNetDeltaSerializeInfo& Parms) {
    return FastArrayDeltaSerialize<FQD_InventoryEntry, FQD_InventoryList>(Entries, Parms, *this);
  }
  void PreReplicatedRemove(const TArray<int32>& Indices, int32 FinalSize);
  void PostReplicatedAdd(const TArray<int32>& Indices, int32 FinalSize);
  void PostReplicatedChange(const TArray<int32>& Indices, int32 FinalSize);

 private:
  // Unregisters each instance that no cell holds any more.
  void ReleaseOrphans(const TArray<UQD_InventoryItemInstance*>& Candidates);
  void Announce(const TArray<int32>& Indices) const;
};

struct FQD_DefaultInventoryItem {
  QD_STRUCT(FQD_DefaultInventoryItem)
  FQD_ItemDefinitionClass ItemDefinition;
  int32 StackCount = 1;
};

struct FQD_PopulatedInventorySlot {
  QD_STRUCT(FQD_PopulatedInventorySlot)
  FQD_InventoryEntry Entry;
  FIntPoint StartSlot = FIntPoint(0, 0);
  TArray<int32> SlotIndices;
};

struct FQD_InventoryItemTargetData {
  QD_STRUCT(FQD_InventoryItemTargetData)
  TObjectPtr<UQD_InventoryComponent> TargetedInventory;
  TObjectPtr<UQD_InventoryItemInstance> TargetedInstance;
  int32 TargetedStackCount = 0;
};

DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FQD_OnInventoryIndicesModified, UQD_InventoryComponent*, InventoryComponent,
                                             const TArray<int32>&, ModifiedIndices);

class UQD_InventoryComponent : public UActorComponent {
  QD_CLASS(UQD_InventoryComponent, UActorComponent)

  UQD_InventoryComponent();

  // Farthest (cm) a player's pawn may stand from an inventory it did not own to use it.
  static constexpr double MaxAccessDistance = 600.0;

  void BeginPlay() override;

  // ---- Remote calls (bodies in the _Implementation operations) ------------------------------
  void ClientTryAddInventoryShortcut();
  void SortInventoryByItemSize(bool BiggestFirst);
  void Server_TransferExistingStacksOnly(UQD_InventoryComponent* Target);
  void Server_TransferItemByIndex(const TArray<UQD_InventoryComponent*>& Targets, int32 SourceSlotIndex);
  void Server_TransferAllItems(const TArray<UQD_InventoryComponent*>& Targets);
  void Server_TryTransferItemToInventory(UQD_InventoryComponent* FromInventory, UQD_InventoryComponent* ToInventory,
                                         FQD_ItemDefinitionClass ItemDefinition, int32 Count);

  virtual void ClientTryAddInventoryShortcut_Implementation();
  virtual void SortInventoryByItemSize_Implementation(bool BiggestFirst);
  virtual void Server_TransferExistingStacksOnly_Implementation(UQD_InventoryComponent* Target);
  virtual void Server_TransferItemByIndex_Implementation(const TArray<UQD_InventoryComponent*>& Targets,
                                                         int32 SourceSlotIndex);
  virtual void Server_TransferAllItems_Implementation(const TArray<UQD_InventoryComponent*>& Targets);
  virtual void Server_TryTransferItemToInventory_Implementation(UQD_InventoryComponent* FromInventory,
                                                                UQD_InventoryComponent* ToInventory,
                                                                FQD_ItemDefinitionClass ItemDefinition, int32 Count);

  // ---- Sizes and rules ----------------------------------------------------------------------
  virtual bool AddItemDefinition(FQD_ItemDefinitionClass ItemDefinition, int32 StackCount);
  virtual FIntPoint GetSlotSize(FQD_ItemDefinitionClass ItemDefinition) const;
  virtual int32 GetEntryMaxStackSize(const FQD_InventoryEntry& ItemEntry) const;
  virtual int32 GetMaxStackSize(FQD_ItemDefinitionClass ItemDefinition) const;
  virtual bool IsTypeEverAllowedAtInventoryIndex(int32 StartIndex, FQD_ItemDefinitionClass ItemDefinition) const;
  virtual bool IsTypeEverAllowed(FQD_ItemDefinitionClass ItemDefinition) const;
  virtual int32 FindStartIndex(FQD_ItemDefinitionClass Item, int32 ItemStackToAdd) const;
  virtual int32 FindStartIndexToMergeWith(FQD_ItemDefinitionClass Item, int32 ItemStackToAdd) const;
  virtual int32 FindStartIndexForFreeSlot(FQD_ItemDefinitionClass Item, int32 ItemStackToAdd) const;

  // ---- Placement queries --------------------------------------------------------------------
  int32 FindStartIndexForInstance(const UQD_InventoryItemInstance* Instance, int32 StackCount) const;
  bool TryGetInBoundsItemSlotIndexes(FQD_ItemDefinitionClass ItemDefinition, TArray<int32>& Slots,
                                     int32 TopLeftIndex) const;
  bool IsOutOfBounds(int32 StartIndex, FIntPoint Size) const;
  bool IsAreaEmpty(int32 StartIndex, FIntPoint Size);
  bool IsSlotPositionOutOfBounds(FIntPoint SlotPosition) const;
  TOptional<int32> GetSlotPositionIndexIfInBounds(FIntPoint SlotPosition) const;
  bool CanAddItemDefinition(FQD_ItemDefinitionClass ItemDefinition, int32 StackCount) const;
  bool CanAddItemInstance(const UQD_InventoryItemInstance* Instance, int32 StackCount) const;

  // ---- Adding -------------------------------------------------------------------------------
  bool AddItemInstance(UQD_InventoryItemInstance* ItemInstance, int32 StackCountToAdd);
  void AddItemsToInventory(TMap<FQD_ItemDefinitionClass, int32>& ItemsToAdd);
  bool AddEntryToIndex(int32 Index, const FQD_InventoryEntry& Entry);
  TOptional<FQD_InventoryEntry> AddToExistingStack(int32 TopLeftIndex, int32 StackCount);
  UQD_InventoryItemInstance* CreateItemInstance(FQD_ItemDefinitionClass ItemDefinition,
                                                const TArray<FInstancedStruct>& InstanceData);

  // ---- Removing -----------------------------------------------------------------------------
  void RemoveAllItemsFromInventory();
  TOptional<FQD_InventoryEntry> RemoveFromExistingStack(int32 TopLeftIndex, int32 StackCountToRemove);
  bool RemoveItemByIndex(int32 Index, int32 StackCountToRemove);
  bool RemoveItemByInstance(const UQD_InventoryItemInstance* Instance, int32 StackCountToRemove);
  void RemoveItemDefinition(FQD_ItemDefinitionClass ItemDefinition, int32 ItemCountToRemove);
  void RemoveItemsFromInventory(TMap<FQD_ItemDefinitionClass, int32>& ItemsToRemove);

  // ---- Moving, sorting, splitting -----------------------------------------------------------
  bool TryTransferItemTo(int32 SourceIndex, UQD_InventoryComponent* Target, int32 TargetIndex, int32 Count);
  UQD_InventoryItemInstance* TrySetItemInstanceDataWithSplit(int32 SourceIndex, const TArray<FInstancedStruct>& InstanceData);

  // ---- Queries ------------------------------------------------------------------------------
  const TArray<FQD_InventoryEntry>& GetAllEntries() const { return InventoryList.Entries; }
  FQD_InventoryEntry GetIndex(int32 Index) const { return GetEntryByIndex(Index); }
  FQD_InventoryEntry GetEntryByIndex(int32 Index) const;
  // The anchor of the stack or equipment slot covering Index; Index itself for a free cell.
  int32 ResolveAnchorIndex(int32 Index) const;
  FIntPoint GetEntrySlotSize(const FQD_InventoryEntry& ItemEntry) const;
  int32 GetCellCount() const { return InventorySize.X * InventorySize.Y; }
  void GetItems(TArray<FQD_PopulatedInventorySlot>& ItemsToSlot) const;
  TArray<UQD_InventoryItemInstance*> GetAllItems() const;
  TMap<FQD_ItemDefinitionClass, int32> FindItemsWithTag(const FGameplayTagContainer& InTagContainer) const;
  int32 GetItemCount() const;
  int32 GetItemCountByDefinition(FQD_ItemDefinitionClass ItemDefinition) const;
  int32 GetItemCountById(const FPrimaryAssetId& ItemId) const;
  int32 GetItemCountByInstance(const UQD_InventoryItemInstance* Instance) const;
  int32 GetItemCountByTags(const FGameplayTagContainer& InTags) const;
  bool HasItem(FQD_ItemDefinitionClass ItemDefinition, int32 ItemCount);
  bool HasItems(const TMap<FQD_ItemDefinitionClass, int32>& ItemsToCheck);
  bool HasItemWithTag(const FGameplayTagContainer& InTagContainer) const { return GetItemCountByTags(InTagContainer) > 0; }
  int32 GetAvailableCapacityForItemDefinition(FQD_ItemDefinitionClass InItemDefinitionType) const;
  int32 GetAvailableCapacityInExistingStacks(FQD_ItemDefinitionClass InItemDefinitionType) const;
  int32 GetNewStackCapacity(FQD_ItemDefinitionClass InItemDefinitionType) const;
  bool HasFreeGridCell() const;
  bool HasPartialStackCapacity() const;
  bool IsEmpty() const;
  bool IsFull() const { return !HasPartialStackCapacity() && !HasFreeGridCell(); }
  int32 GetTotalWeight() const;
  int32 GetTotalWeightIfItemAdded(FQD_ItemDefinitionClass Item, int32 ItemStackToAdd) const;
  int32 GetNumberOfOccupiedCells_SLOW() const;
  float GetOccupiedCellsPercentage_SLOW() const;
  // Changes the grid. Shrinking first moves the stacks of removed cells into free cells; when
  // they do not all fit, nothing changes and the answer is false.
  bool SetInventorySize(FIntPoint Size);

  // ---- Internals other parts rely on --------------------------------------------------------
  // Each valid stack once, at its anchor, in ascending cell order; false from the callback stops.
  void ForEachStack(const std::function<bool(const FQD_InventoryEntry& Entry, int32 Index)>& Callback) const;
  TArray<UQD_InventoryItemInstance*> GetInstancesInArea(FIntPoint Size, int32 TopLeftIndex) const;
  bool PlanPlacement(FQD_ItemDefinitionClass ItemDefinition, int32 Count, bool bStackable,
                     TArray<std::pair<int32, int32>>& Plan) const;
  bool AddItemInternal(FQD_ItemDefinitionClass ItemDefinition, UQD_InventoryItemInstance* SourceInstance, int32 Count,
                       bool bAnnounce);
  void NotifyItemGained(FQD_ItemDefinitionClass ItemDefinition);
  // DefaultItems once in the inventory's life (saved), on the authority.
  void GrantDefaultItems();
  void BroadcastIndicesModified(const TArray<int32>& Indices);
  bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Num(InventoryList.Entries); }
  bool HasOwnerAuthority() const;

  // Whether the player of a controller may use this inventory: it belongs to the controller's
  // pawn or to the controller, or it belongs to no player and stands within reach of the pawn.
  bool CanBeAccessedBy(const APlayerController* Controller) const;
  // The player controller that owns this inventory's actor, or none (world containers).
  APlayerController* GetOwningPlayerController() const;

  FIntPoint InventorySize = FIntPoint(5, 5);
  TArray<FQD_DefaultInventoryItem> DefaultItems;
  bool bOverrideSlotSize = false;
  FIntPoint SlotSizeOverride = FIntPoint(0, 0);
  bool bOverrideMaxStackSize = false;
  int32 MaxStackSizeOverride = 0;
  FQD_OnInventoryIndicesModified OnIndicesModified;
  FQD_InventoryList InventoryList;
  bool OnlyReplicateToOwner = false;
  bool bDefaultItemsGranted = false;

 protected:
  // Server calls that name inventories act only for a caller that may use every one of them.
  bool CallerMayAccess(std::initializer_list<const UQD_InventoryComponent*> Inventories, const char* Call) const;
  // Runs the body of a server call where the call runs (after QD_RPC); false when it went on.
  bool IsStackable(FQD_ItemDefinitionClass ItemDefinition, const UQD_InventoryItemInstance* Source) const;
  int32 GetIndexOf(FIntPoint Cell) const { return Cell.X + Cell.Y * InventorySize.X; }
};

namespace QD_Inventory {
// The item-gained reaction that needs the player's own types (gather trigger, UI shortcuts);
// installed by the player code, so that the inventory stays below it.
using FItemGainedHandler = void (*)(UQD_InventoryComponent* Inventory, FQD_ItemDefinitionClass ItemDefinition);
void SetItemGainedHandler(FItemGainedHandler Handler);
using FShortcutHandler = void (*)(UQD_InventoryComponent* Inventory);
void SetShortcutHandler(FShortcutHandler Handler);
}  // namespace QD_Inventory
