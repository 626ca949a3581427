#pragma once
// World map helpers for scripts and generation.

#include "Object/Object.h"

class UPCGMicroBiomeDataCollection;

class UQD_WorldMapBlueprintFunctionLibrary : public UObject {
  QD_CLASS(UQD_WorldMapBlueprintFunctionLibrary, UObject)

  // The micro-biome data collections the asset manager knows that are in memory now, in its
  // order; loads nothing.
  static TArray<UPCGMicroBiomeDataCollection*> GetMicroBiomeCollections();
};
