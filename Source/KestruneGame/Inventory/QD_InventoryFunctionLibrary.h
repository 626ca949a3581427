#pragma once
// Item weights and stack limits for scripts and the interface.

#include "KestruneGame/Inventory/QD_InventoryComponent.h"

class UQD_InventoryFunctionLibrary : public UObject {
  QD_CLASS(UQD_InventoryFunctionLibrary, UObject)

  // Count times the definition's item weight; 0 without an inventory-data fragment.
  static int32 CalculateItemCountTotalWeight(FQD_ItemDefinitionClass ItemDef, int32 Count);
  static int32 CalculateEntryTotalWeight(const FQD_InventoryEntry& InventoryEntry);
  static int32 GetItemDefinitionWeight(FQD_ItemDefinitionClass ItemDef);
  // The override when it is not negative, else the definition's own; items with stats never stack.
  static int32 GetItemDefinitionMaxStackSize(FQD_ItemDefinitionClass ItemDefinition, int32 StackSizeOverride);
};
