#pragma once
// The base of the game's configuration data assets: tuning that developer settings name by
// soft reference and that is loaded when first needed.

#include "Framework/PrimaryDataAsset.h"

class UQD_ConfigPrimaryDataAsset : public UPrimaryDataAsset {
  QD_CLASS(UQD_ConfigPrimaryDataAsset, UPrimaryDataAsset)
};
