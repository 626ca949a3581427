#pragma once
// Primary assets as console options: what asset-backed value providers offer and preview.

#include "Framework/PrimaryDataAsset.h"
#include "QD_ConsoleTypes.h"

class UQD_ConsoleAssetValues : public UObject {
  QD_CLASS(UQD_ConsoleAssetValues, UObject)

  // One option per primary asset of the type, in the asset manager's order; empty for an
  // unknown type or without an asset manager.
  static TArray<FQD_ConsoleOption> Enumerate(FPrimaryAssetType Type);
  // The option's asset when it is already in memory; never starts a load.
  static UObject* LoadedObject(const FQD_ConsoleOption& Option);
};
