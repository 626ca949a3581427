#pragma once
// Engine-side helpers for scripts.

#include "Framework/PrimaryDataAsset.h"

class UKestruneEngineBlueprintFunctionLibrary : public UObject {
  QD_CLASS(UKestruneEngineBlueprintFunctionLibrary, UObject)

  // The engine's hash combination of the case-insensitive string hashes of the type text and of
  // the name text: ids that differ only in letter case hash alike.
  static uint32 GetPrimaryAssetTypeHash(const FPrimaryAssetId& Key);
};
