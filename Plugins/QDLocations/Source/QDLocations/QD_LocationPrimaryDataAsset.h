#pragma once
// UQD_LocationPrimaryDataAsset: one kind of authored location: its levels (a single legacy level,
// or a generation level and a content level), how many instances a placement may make and
// where, how far from a generation source an instance streams in, its tags and biomes, and the
// fragments other subsystems attach to it. Listed by the asset manager as "LocationAsset".

#include "Core/CoreMinimal.h"
#include "Framework/PrimaryDataAsset.h"
#include "Object/Object.h"
#include "Object/SoftObjectPath.h"
#include "Tags/GameplayTagContainer.h"
#include "Voxel/VoxelLayers.h"

class UQD_Location;
class UWorld;

// Extension data of a location asset; other subsystems derive from it and find their fragment
// with UQD_Location::GetFragment.
class UQD_LocationFragment : public UObject {
  QD_CLASS(UQD_LocationFragment, UObject)

  // Once for every fragment when a location of the asset is initialised.
  virtual void InitializeForLocation(UQD_Location* Location) {}
};

struct FQD_ExclusionZone {
  QD_STRUCT(FQD_ExclusionZone)

  FTransform Transform;
  TArray<FVector> Points;
};

class UQD_LocationPrimaryDataAsset : public UPrimaryDataAsset {
  QD_CLASS(UQD_LocationPrimaryDataAsset, UPrimaryDataAsset)

  static inline const FPrimaryAssetType PrimaryAssetType{"LocationAsset"};

  // ("LocationAsset", the asset's object name).
  FPrimaryAssetId GetPrimaryAssetId() const override;

  // Level, GenLevel or ContentLevel is set.
  bool HasAnyLevel() const;
  // GenLevel or ContentLevel is set.
  bool IsMigrated() const;
  // Streams GenLevel and ContentLevel rather than Level; follows "Locations.UseLegacyLevels" and
  // "Locations.LegacyLevelAssets" at the moment it is asked.
  bool UsesSplitLevels() const;
  // A soft level reference is set when its package name is not empty.
  static bool IsLevelSet(const TSoftObjectPtr<UWorld>& Level);

  bool IsEnabled = true;
  FText DisplayName;
  FString Name;
  FGameplayTagContainer Tags;
  TArray<TObjectPtr<UQD_LocationFragment>> Fragments;
  TSoftObjectPtr<UObject> Thumbnail;
  float ThumbnailSize = 64.f;
  TSoftObjectPtr<UWorld> Level;
  TSoftObjectPtr<UWorld> GenLevel;
  TSoftObjectPtr<UWorld> ContentLevel;
  bool AlwaysLoaded = false;
  int32 StreamingDistance = 40000;
  int32 Priority = 100;
  int32 MaxAmount = 1;
  float DistanceToSimilar = 1000.f;
  bool UseMinZ = false;
  float MinZ = 0.f;
  bool UseMinDistanceFromCenter = false;
  float MinDistanceFromCenter = 0.f;
  bool UseTargetDistanceFromStart = false;
  float TargetDistanceFromStart = 50000.f;
  float SlopeTolerance = 80.f;
  // The biome channels whose points may host the location; empty means every biome.
  TArray<TObjectPtr<UVoxelFloatMetadata>> Biomes;
  bool OverrideLevelBounds = false;
  // In the location's own space; an instance's transform (scale included) gives its world bounds.
  FBox LevelBounds;
};
