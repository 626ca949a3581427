#pragma once
// World map helpers for scripts and generation.

#include "Core/Math/Color.h"
#include "Core/Math/Vector.h"
#include "Object/Object.h"

class UPCGMicroBiomeDataCollection;
class UVoxelFloatMetadata;

class UQD_WorldMapBlueprintFunctionLibrary : public UObject {
  QD_CLASS(UQD_WorldMapBlueprintFunctionLibrary, UObject)

  // The micro-biome data collections the asset manager knows that are in memory now, in its
  // order; loads nothing.
  static TArray<UPCGMicroBiomeDataCollection*> GetMicroBiomeCollections();
  // The first collection marked by that metadata; none otherwise.
  static UPCGMicroBiomeDataCollection* GetMicroBiomeCollectionFromMetaData(const TArray<UPCGMicroBiomeDataCollection*>& MicroBiomeCollection,
                                                                          const UVoxelFloatMetadata* Metadata);
  // The first collection of exactly that colour (all four bytes); none otherwise.
  static UPCGMicroBiomeDataCollection* GetMicroBiomeDataCollectionFromColor(const TArray<UPCGMicroBiomeDataCollection*>& MicroBiomeCollection,
                                                                           const FColor& Color);
  // The microbiome painted under a map UV, where the fog of war is lifted; none before the map is
  // generated, without a map or under the fog.
  static UPCGMicroBiomeDataCollection* GetMicroBiomeFromUV(const UObject* WorldContextObject, const FVector2D& UVPosition);
};
