#pragma once
// A crafting recipe, known to recipe lists by its primary asset id ("CraftingRecipe:<name>"):
// the items it takes, the items it makes and the station kind that works it. Crafting itself is
// the scripts'; this is the data they read. Stands in for the game's script recipe assets.

#include "KestruneGame/Crafting/QD_ProcessingDefinition.h"
#include "KestruneGame/Inventory/QD_LootTablePrimaryDataAsset.h"

class UQD_CraftingRecipe : public UKestrunePrimaryDataAsset {
  QD_CLASS(UQD_CraftingRecipe, UKestrunePrimaryDataAsset)

  UQD_CraftingRecipe();

  TArray<FQD_ItemInformation> Ingredients;
  TArray<FQD_ItemInformation> Results;
  TObjectPtr<UQD_ProcessingDefinition> Processing;
};
