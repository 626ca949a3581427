#pragma once
// A lore entry of the compendium, named by its primary asset id.

#include "Framework/PrimaryDataAsset.h"

class UQD_LoreDataAsset : public UPrimaryDataAsset {
  QD_CLASS(UQD_LoreDataAsset, UPrimaryDataAsset)

  FText Title;
};
