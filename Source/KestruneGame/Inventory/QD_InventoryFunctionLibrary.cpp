/*
 * Answers weight and stack-limit questions from an item definition's class defaults, so a caller
 * needs no inventory. The weight functions share one lookup of the inventory-data fragment and
 * build on each other: an entry is reduced to definition and count, then multiplied. The stack
 * limit reads the fragments itself, because a stats fragment matters there too.
 */
#include "KestruneGame/Inventory/QD_InventoryFunctionLibrary.h"

#include <algorithm>

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_InventoryFunctionLibrary, KestruneGame) {
  QD_FUNCTION(R, CalculateItemCountTotalWeight, FUNC_BlueprintCallable, {"ItemDef", "Count"});
  QD_FUNCTION(R, CalculateEntryTotalWeight, FUNC_BlueprintCallable, {"InventoryEntry"});
  QD_FUNCTION(R, GetItemDefinitionWeight, FUNC_BlueprintCallable, {"ItemDef"});
  QD_FUNCTION(R, GetItemDefinitionMaxStackSize, FUNC_BlueprintCallable, {"ItemDefinition", "StackSizeOverride"});
}

namespace {
const UQD_ItemFragment_InventoryData* InventoryData(FQD_ItemDefinitionClass ItemDef) {
  const UQD_InventoryItemDefinition* Defaults = QD_Items::GetDefinitionDefaults(ItemDef.Get());
  return Defaults ? Defaults->FindFragmentByClass<UQD_ItemFragment_InventoryData>() : nullptr;
}
}  // namespace

int32 UQD_InventoryFunctionLibrary::GetItemDefinitionWeight(FQD_ItemDefinitionClass ItemDef) {
  const UQD_ItemFragment_InventoryData* Data = InventoryData(ItemDef);
  return Data ? Data->ItemWeight : 0;
}

int32 UQD_InventoryFunctionLibrary::CalculateItemCountTotalWeight(FQD_ItemDefinitionClass ItemDef, int32 Count) {
  return Count * GetItemDefinitionWeight(ItemDef);
}

int32 UQD_InventoryFunctionLibrary::CalculateEntryTotalWeight(const FQD_InventoryEntry& InventoryEntry) {
  // A stack of 2x2 cells repeats its entry in four cells, so adding this up over raw cells counts
  // it four times; sum over anchors.
  if (InventoryEntry.StackCount <= 0 || !InventoryEntry.HasLiveInstance()) return 0;
  return CalculateItemCountTotalWeight(InventoryEntry.Instance->GetItemDefinition(), InventoryEntry.StackCount);
}

int32 UQD_InventoryFunctionLibrary::GetItemDefinitionMaxStackSize(FQD_ItemDefinitionClass ItemDefinition,
                                                                 int32 StackSizeOverride) {
  const UQD_InventoryItemDefinition* Defaults = QD_Items::GetDefinitionDefaults(ItemDefinition.Get());
  if (!Defaults) return 0;
  int32 Max = StackSizeOverride;
  // Zero is a real override and yields 0; -1 falls through to the fragment's limit.
  if (Max < 0) {
    const auto* Data = Defaults->FindFragmentByClass<UQD_ItemFragment_InventoryData>();
    Max = Data ? Data->MaxStackSize : 1;
  }
  // Taking the minimum caps an override of 50 at 1 but leaves a limit of 0 at 0.
  if (Defaults->FindFragmentByClass<UQD_InventoryFragment_Stats>()) Max = std::min(Max, 1);
  return Max;
}
