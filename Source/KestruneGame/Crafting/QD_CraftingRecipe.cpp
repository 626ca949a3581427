/*
 * Registers the recipe's data and sets the shared asset name.
 */
#include "KestruneGame/Crafting/QD_CraftingRecipe.h"

#include "KestruneGame/Core/KestruneGlobals.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_CraftingRecipe, KestruneGame) {
  QD_PROPERTY(R, Ingredients, CPF_Edit | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, Results, CPF_Edit | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, Processing, CPF_Edit | CPF_BlueprintReadOnly);
}

// The recipe id registry lists assets under this same name, so both must use the one constant.
UQD_CraftingRecipe::UQD_CraftingRecipe() { AssetName = KestruneNames::CraftingRecipe; }
