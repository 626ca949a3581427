#pragma once
// Script access to voxel queries: cancelling and testing a component's pending query, reading
// a query result's metadata values, and finding where a micro-biome's stamps lie.

#include "Object/Class.h"
#include "Object/Object.h"
#include "Voxel/VoxelQuery.h"

class APawn;
class UActorComponent;

class UQD_VoxelQueryFunctionLibrary : public UObject {
  QD_CLASS(UQD_VoxelQueryFunctionLibrary, UObject)

  // Aborts the component's query (action id 0) and removes every latent action it has; nothing
  // when it has none.
  static void CancelComponentQuerySafe(UActorComponent* QueryOwner);
  static bool HasPendingComponentQuery(UActorComponent* QueryOwner);
  // The locations of the stamps, on the first PCG volume tagged "StepTerrain", whose metadata
  // asset's name contains BiomeName (any letter case); a stamp appears once per such entry.
  static TArray<FVector> GetBiomeLocations(APawn* Pawn, const FString& BiomeName);
  // The metadata's value in the result; 0 when the result holds none for it.
  static float GetFloatFromQueryResult(const FVoxelQueryResult& QueryResult, UVoxelMetadata* VoxelMetadata);
  // The metadata with the largest value above 0 (the first met among equals); none otherwise.
  static UVoxelMetadata* GetMetadataFromQueryResult(const FVoxelQueryResult& QueryResult);
};
