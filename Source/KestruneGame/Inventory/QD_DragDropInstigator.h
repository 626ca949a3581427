#pragma once
// The hand: a one-cell inventory on the player's own actor that holds the stack being dragged.
// Every move runs on the server through reliable calls the drag screens send; the hand reaches
// its owner by replication. The caller may name only inventories its connection may use.

#include "KestruneGame/Inventory/QD_InventoryComponent.h"
#include "Object/WeakObjectPtr.h"

class UQD_DragDropInstigator : public UQD_InventoryComponent {
  QD_CLASS(UQD_DragDropInstigator, UQD_InventoryComponent)

  UQD_DragDropInstigator();

  void BeginPlay() override;

  void ServerStartDragDrop(UQD_InventoryComponent* InLastInventory, const TArray<int32>& InLastSlotIndices,
                           int32 InStackCount);
  void ServerCancelDragDrop();
  void DropItemCount(UQD_InventoryComponent* TargetInventory, int32 TargetSlotIndex, int32 Count);
  void DropAll(UQD_InventoryComponent* TargetInventory, int32 TargetSlotIndex);

  virtual void DropAll_Implementation(UQD_InventoryComponent* TargetInventory, int32 TargetSlotIndex);
  virtual void DropItemCount_Implementation(UQD_InventoryComponent* TargetInventory, int32 TargetSlotIndex, int32 Count);
  virtual void ServerCancelDragDrop_Implementation();
  virtual void ServerStartDragDrop_Implementation(UQD_InventoryComponent* InLastInventory,
                                                  const TArray<int32>& InLastSlotIndices, int32 InStackCount);

  bool IsValidDropTarget(UQD_InventoryComponent* TargetInventory, int32 TargetSlotIndex) const;
  UQD_InventoryItemInstance* GetDraggedItemInstance() const;
  TOptional<FQD_InventoryItemTargetData> GetDraggedItemTargetData();
  // Discards the held stack; only the server's hand counts, so a client call changes nothing.
  void InvalidateDragDrop();

  UQD_InventoryComponent* GetLastInventory() const { return LastInventory.Get(); }
  const TArray<int32>& GetLastSlotIndices() const { return LastSlotIndices; }

 private:
  FQD_InventoryEntry GetHeldEntry() const { return GetEntryByIndex(0); }
  bool PlaceHeldStack(UQD_InventoryComponent* Target, int32 TargetIndex, const FQD_InventoryEntry& HeldEntry);
  bool CanSwapWithHeld(UQD_InventoryComponent* Target, UQD_InventoryComponent* Source, int32 TargetIndex,
                       int32 SourceIndex, const FQD_InventoryEntry& HeldEntry) const;
  void SwapWithHeld(UQD_InventoryComponent* Target, UQD_InventoryComponent* Source, int32 TargetIndex,
                    int32 SourceIndex, const FQD_InventoryEntry& HeldEntry);

  TWeakObjectPtr<UQD_InventoryComponent> LastInventory;
  TArray<int32> LastSlotIndices;
};
