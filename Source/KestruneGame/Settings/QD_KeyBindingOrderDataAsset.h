#pragma once
// The order of the controls page: categories of key bindings in display order, each with the
// mapping names of its actions in display order.

#include "KestruneGame/Data/QD_ConfigPrimaryDataAsset.h"

struct FQD_KeyBindingCategoryOrder {
  QD_STRUCT(FQD_KeyBindingCategoryOrder)
  // Matched, ignoring case, against the display category of the actions' key mappings; empty
  // stands for the default category.
  FText DisplayCategory;
  TArray<FName> MappingNames;
};

class UQD_KeyBindingOrderDataAsset : public UQD_ConfigPrimaryDataAsset {
  QD_CLASS(UQD_KeyBindingOrderDataAsset, UQD_ConfigPrimaryDataAsset)
  TArray<FQD_KeyBindingCategoryOrder> Categories;
};
