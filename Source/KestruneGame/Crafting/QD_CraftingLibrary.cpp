/*
 * Exchanges ingredients for results within one inventory, with authority only. CraftRecipe totals
 * and checks both sides of the recipe first, then removes, adds and emits progress events. Every
 * refusal comes before the first change, so a false return leaves the inventory as it was.
 */
#include "KestruneGame/Crafting/QD_CraftingLibrary.h"

#include <algorithm>
#include <limits>

#include "KestruneGame/Core/QD_ProgressEvents.h"
#include "KestruneGame/Crafting/QD_CraftingRecipe.h"
#include "KestruneGame/Inventory/QD_InventoryComponent.h"
#include "KestruneGame/Inventory/QD_InventoryItemDefinition.h"
#include "World/Actor.h"

namespace QD_Crafting {

int32 CountItems(const UQD_InventoryComponent* Inventory, const UClass* Definition) {
  if (!IsValid(Inventory) || !Definition) return 0;
  // Summed in 64 bits and capped on return, so large stacks cannot wrap to a negative count.
  int64 Sum = 0;
  Inventory->ForEachStack([&](const FQD_InventoryEntry& Entry, int32) {
    // Compares the exact class: an item of a derived definition does not count.
    if (IsValid(Entry.Instance.Get()) && Entry.Instance->GetItemDefinition().Get() == Definition) Sum += Entry.StackCount;
    return true;
  });
  return static_cast<int32>(std::min<int64>(Sum, std::numeric_limits<int32>::max()));
}

bool CraftRecipe(UQD_InventoryComponent* Inventory, const UQD_CraftingRecipe* Recipe, APlayerState* Crafter) {
  if (!IsValid(Inventory) || !IsValid(Recipe) || !Inventory->GetOwner() || !Inventory->GetOwner()->HasAuthority()) return false;
  if (Recipe->Results.empty()) return false;
  // Lines for the same item are added up before the check: two lines of 3 need 6, while a stock of
  // 4 would pass each line alone.
  TMap<UClass*, int64> Needed;
  for (const FQD_ItemInformation& Line : Recipe->Ingredients) {
    if (!Line.ItemDefinition.Get() || Line.Count <= 0) return false;
    Needed[Line.ItemDefinition.Get()] += Line.Count;
  }
  for (const auto& [Definition, Count] : Needed) {
    if (CountItems(Inventory, Definition) < Count) return false;
  }
  TMap<UClass*, int64> Made;
  for (const FQD_ItemInformation& Line : Recipe->Results) {
    if (!Line.ItemDefinition.Get() || Line.Count <= 0) return false;
    Made[Line.ItemDefinition.Get()] += Line.Count;
  }
  for (const auto& [Definition, Count] : Made) {
    if (Inventory->GetAvailableCapacityForItemDefinition(Definition) < Count) return false;
  }
  // The cast loses nothing: Count passed the check against CountItems, whose result fits an int32.
  for (const auto& [Definition, Count] : Needed) Inventory->RemoveItemDefinition(Definition, static_cast<int32>(Count));
  // Goes by recipe line and not by the totals, so two lines of one item emit two events.
  for (const FQD_ItemInformation& Line : Recipe->Results) {
    Inventory->AddItemDefinition(Line.ItemDefinition, Line.Count);
    const auto* Defaults = Line.ItemDefinition->GetDefaultObject<UQD_InventoryItemDefinition>();
    // A result without a subject tag is still crafted; Emit just drops its event.
    QD_ProgressEvents::Emit(Inventory, QD_ProgressEvents::ItemCrafted(), Crafter,
                            Defaults ? QD_ProgressEvents::FindSubject(Defaults->ItemTags) : FGameplayTag(), Line.Count);
  }
  return true;
}

}  // namespace QD_Crafting
