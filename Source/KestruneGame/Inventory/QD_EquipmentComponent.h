#pragma once
// An inventory whose grid is a column of named equipment slots: slot i is a rectangle of its
// size whose top-left cell is column 0 of the first row after the earlier slots. Items anchor
// only on a slot's top-left cell, in a slot large enough whose tags the item's tags match.

#include "KestruneGame/Inventory/QD_InventoryComponent.h"

struct FQD_EquipmentSlot {
  QD_STRUCT(FQD_EquipmentSlot)
  FIntPoint Size = FIntPoint(1, 1);
  FGameplayTagContainer SlotTags;
};

DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FOnEquipmentChanged, FGameplayTagContainer, SlotTags,
                                             const FQD_InventoryEntry&, Entry);

class UQD_EquipmentComponent : public UQD_InventoryComponent {
  QD_CLASS(UQD_EquipmentComponent, UQD_InventoryComponent)

  UQD_EquipmentComponent();

  void BeginPlay() override;
  bool AddItemDefinition(FQD_ItemDefinitionClass ItemDefinition, int32 StackCount) override;
  bool IsTypeEverAllowedAtInventoryIndex(int32 StartIndex, FQD_ItemDefinitionClass ItemDefinition) const override;
  int32 FindStartIndex(FQD_ItemDefinitionClass Item, int32 ItemStackToAdd) const override;

  void GetAllEquipment(TArray<FQD_InventoryEntry>& OutEntries) const;
  bool GetEquipmentByIndex(int32 Index, FQD_InventoryEntry& OutEntry) const;
  bool GetEquipmentBySlotTag(FGameplayTag Tag, FQD_InventoryEntry& OutEntry) const;
  bool GetEquipmentSlotBySlotTag(FGameplayTag Tag, FQD_EquipmentSlot& OutSlot) const;
  bool GetEquipmentSlotIndicesByIndex(int32 Index, TArray<int32>& OutIndices) const;
  bool GetEquipmentSlotIndicesBySlotTag(FGameplayTag Tag, TArray<int32>& OutIndices) const;
  static FIntPoint MainSlotSize() { return FIntPoint(1, 1); }
  static FIntPoint SmallSlotSize() { return FIntPoint(1, 1); }
  static FIntPoint SmallHorizontalSlotSize() { return FIntPoint(1, 1); }
  static FIntPoint SmallVerticalSlotSize() { return FIntPoint(1, 1); }

  FOnEquipmentChanged& OnEquipmentChangedEvent() { return OnEquipmentChanged; }
  int32 GetSlotTopLeftIndex(int32 SlotIndex) const;

  TArray<FQD_EquipmentSlot> EquipmentSlots;
  FOnEquipmentChanged OnEquipmentChanged;

 private:
  void OnInventoryIndicesChanges(UQD_InventoryComponent* InventoryComponent, const TArray<int32>& ChangedIndices);
  void BuildSlotLayout();
  int32 GetGridWidth() const;
  FIntPoint GetLayoutSize() const;
};
