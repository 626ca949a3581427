#pragma once
// Hand crafting on the server, standing in for the game's script crafting: a recipe takes its
// ingredients from one inventory and puts its results into it, then emits one
// "Quest.Event.ItemCrafted" progress event per result for the crafting player.

#include "Core/CoreMinimal.h"

class APlayerState;
class UClass;
class UQD_CraftingRecipe;
class UQD_InventoryComponent;

namespace QD_Crafting {
// False, changing nothing, on a client, without every ingredient, or when the results would
// not fit (counted before the ingredients leave, so a craft never loses its results).
bool CraftRecipe(UQD_InventoryComponent* Inventory, const UQD_CraftingRecipe* Recipe, APlayerState* Crafter);
// Stacks of exactly that definition in the inventory.
int32 CountItems(const UQD_InventoryComponent* Inventory, const UClass* Definition);
}  // namespace QD_Crafting
