/*
 * Nests plain value structs inside a few primary data assets. A UQD_MicroBiomeCollection points
 * softly at data collections, whose asset entries can hold child entries, and both of those levels
 * can hold wildcard entries. A child has no children of its own and a wildcard holds neither kind,
 * so the types themselves end the nesting. Two parts of a data collection are matched by identity
 * in the point nodes: the object name of its voxel metadata and the paths of the materials it
 * overrides.
 */
#pragma once
// Micro-biome data: a world's collection of micro-biomes (how many, where, the height stamp
// that shapes each), and each micro-biome's data collection (description, colour, tags, water
// flag, voxel metadata layer, population, difficulty, material overrides) with its asset
// entries, their child entries and wildcard entries. The extraction nodes turn these into
// attribute rows; nothing here interprets the values.

#include "Core/Math/Color.h"
#include "Render/MaterialInterface.h"
#include "KestruneGame/Data/KestrunePrimaryDataAsset.h"
#include "KestruneGame/PCG/QD_MicroBiomeReferences.h"
#include "Object/SubclassOf.h"
#include "PCG/PCGData.h"
#include "Tags/GameplayTagContainer.h"
#include "Voxel/VoxelLayers.h"

// Declared ahead because FMicroBiomeData points at this class, which is defined last, after the
// entry structs it stores by value.
class UPCGMicroBiomeDataCollection;

enum class EAssetTypeEnum : uint8 { Resource = 0, Assembly = 1, Mesh = 2 };
QD_DECLARE_ENUM(EAssetTypeEnum)
enum class ESizeCategory : uint8 { Huge = 0, Large = 1, Medium = 2, Small = 3, Tiny = 4, Detail = 5 };
QD_DECLARE_ENUM(ESizeCategory)

struct FMicroBiomeHeightStampValues {
  QD_STRUCT(FMicroBiomeHeightStampValues)
  float SizeXMin = 5000.f;
  float SizeXMax = 10000.f;
  float SizeYMin = 5000.f;
  float SizeYMax = 10000.f;
  float NoiseAmplitude = 1000.f;
  float NoiseFeatureScale = 2000.f;
};

// One row of a world's collection. The link to the data collection is soft, so holding the row
// does not by itself bring that asset into memory; a reader has to load or resolve it and handle a
// null result.
struct FMicroBiomeData {
  QD_STRUCT(FMicroBiomeData)
  TSoftObjectPtr<UPCGMicroBiomeDataCollection> MicroBiomeDataAsset;
  int32 Amount = 0;
  // Each of the two targets is a flag with a value beside it. The values keep their defaults while
  // the flag is off, so 0.5 or 300000 alone does not show that a target was asked for.
  bool UseTargetWorldHeight = false;
  float TargetWorldHeight = 0.5f;
  bool UseTargetDistanceFromStart = false;
  float TargetDistanceFromStart = 300000.f;
  float Spread = 0.f;
  FMicroBiomeHeightStampValues StampValues;
};

class UQD_MicroBiomeCollection : public UKestrunePrimaryDataAsset {
  QD_CLASS(UQD_MicroBiomeCollection, UKestrunePrimaryDataAsset)
  FPrimaryAssetId GetPrimaryAssetId() const override;
  TArray<FMicroBiomeData> MicroBiomes;
};

// One replacement rule, matched by the path of the original material. The override node skips a
// pair whose original is null, and when two pairs name the same original the earlier one in the
// array wins.
struct FQD_PCGBiomeMaterialOverride {
  QD_STRUCT(FQD_PCGBiomeMaterialOverride)
  TSoftObjectPtr<UMaterialInterface> OriginalMaterial;
  TSoftObjectPtr<UMaterialInterface> OverrideMaterial;
};

struct FPCGMicroBiomeAssetData {
  QD_STRUCT(FPCGMicroBiomeAssetData)
  TSoftObjectPtr<UStaticMesh> Mesh;
  float Weight = 0.5f;
};

class UPCGMicroBiomeMeshCollection : public UKestrunePrimaryDataAsset {
  QD_CLASS(UPCGMicroBiomeMeshCollection, UKestrunePrimaryDataAsset)
  TArray<FPCGMicroBiomeAssetData> Assets;
};

// Unlike the mesh entries above, which hold soft pointers, this is a hard reference, so loading
// the collection loads its PCG data assets as well.
struct FPCGAssemblyData {
  QD_STRUCT(FPCGAssemblyData)
  TObjectPtr<UPCGDataAsset> PCGDataAsset;
  float Weight = 0.5f;
};

class UPCGAssemblyCollectionPrimaryDataAsset : public UKestrunePrimaryDataAsset {
  QD_CLASS(UPCGAssemblyCollectionPrimaryDataAsset, UKestrunePrimaryDataAsset)
  TArray<FPCGAssemblyData> PCGAssemblies;
};

// The three collection pointers sit side by side with the kind, and nothing here ties them
// together. A new entry says Resource while all three are null, so a reader must test the pointer
// it picks.
struct FAssetType {
  QD_STRUCT(FAssetType)
  EAssetTypeEnum AssetType = EAssetTypeEnum::Resource;
  TObjectPtr<UResourceCollectionPrimaryDataAsset> Resources;
  TObjectPtr<UPCGAssemblyCollectionPrimaryDataAsset> Assemblies;
  TObjectPtr<UPCGMicroBiomeMeshCollection> Meshes;
  ESizeCategory SizeCategory = ESizeCategory::Medium;
};

// Same kind and pointers as FAssetType but without a size category. The two structs are unrelated
// types, so a new asset kind needs its pointer added to both.
struct FWildcardAssetType {
  QD_STRUCT(FWildcardAssetType)
  EAssetTypeEnum AssetType = EAssetTypeEnum::Resource;
  TObjectPtr<UResourceCollectionPrimaryDataAsset> Resources;
  TObjectPtr<UPCGAssemblyCollectionPrimaryDataAsset> Assemblies;
  TObjectPtr<UPCGMicroBiomeMeshCollection> Meshes;
};

struct FPlacement {
  QD_STRUCT(FPlacement)
  float MinDistanceFromSelf = 100.f;
  float HeightOffsetMin = 0.f;
  float HeightOffsetMax = 0.f;
  float CloseToCenterMin = 0.f;
  float CloseToCenterMax = 1.f;
};

struct FRotation {
  QD_STRUCT(FRotation)
  bool bAlignToTerrain = false;
  // FRotator takes pitch, yaw and roll in that order, so the default range turns a full circle
  // about the vertical axis, from -180 to 180 degrees, with no tilt.
  FRotator RandomRotationMin = FRotator(0.0, -180.0, 0.0);
  FRotator RandomRotationMax = FRotator(0.0, 180.0, 0.0);
};

struct FFiltering {
  QD_STRUCT(FFiltering)
  float SlopeFilterMin = 0.f;
  float SlopeFilterMax = 1.f;
  float KnockoutMin = 0.f;
  float KnockoutMax = 1.f;
  float SpatialNoiseMin = 0.f;
  float SpatialNoiseMax = 1.f;
  float SpatialNoiseScale = 1.f;
};

struct FChildPlacement {
  QD_STRUCT(FChildPlacement)
  float AssetRatio = 0.5f;
  float AssetSpawnRadius = 500.f;
  float HeightOffsetMin = 0.f;
  float HeightOffsetMax = 0.f;
};

// Repeats the seven fields of FFiltering and adds two. There is no shared base, so a filter meant
// for parents and children alike has to be added in both places.
struct FChildFiltering {
  QD_STRUCT(FChildFiltering)
  float SlopeFilterMin = 0.f;
  float SlopeFilterMax = 1.f;
  float KnockoutMin = 0.f;
  float KnockoutMax = 1.f;
  float SpatialNoiseMin = 0.f;
  float SpatialNoiseMax = 1.f;
  float SpatialNoiseScale = 1.f;
  float DistanceFadeNoise = 0.f;
  int32 MaxChildAmount = 0;
};

struct FWildcardPlacement {
  QD_STRUCT(FWildcardPlacement)
  float HeightOffsetMin = 0.f;
  float HeightOffsetMax = 0.f;
  int32 MaxWildcardAmount = 0;
};

struct FPCGWildcardEntry {
  QD_STRUCT(FPCGWildcardEntry)
  FWildcardAssetType AssetType;
  FWildcardPlacement Placement;
  FRotation Rotation;
  FFiltering Filtering;
};

struct FPCGChildEntry {
  QD_STRUCT(FPCGChildEntry)
  FAssetType AssetType;
  bool HasBounds = false;
  bool UseMeshBounds = true;
  bool OnWaterSurface = false;
  // A single number, where a top-level asset entry stores two opposite corners.
  float CustomBoundsSize = 30.f;
  bool AffectedByOtherBounds = true;
  FChildPlacement Placement;
  FRotation Rotation;
  FChildFiltering Filtering;
  TArray<FPCGWildcardEntry> WildcardEntries;
};

struct FPCGMicroBiomeAssetCollectionData {
  QD_STRUCT(FPCGMicroBiomeAssetCollectionData)
  bool Enabled = true;
  FString CollectionName;
  bool HasBounds = false;
  bool UseMeshBounds = true;
  bool OnWaterSurface = false;
  // Opposite corners of a box; the defaults span 2000 units along each axis, centred on the
  // origin.
  FVector CustomBoundsMin = FVector(-1000.0, -1000.0, -1000.0);
  FVector CustomBoundsMax = FVector(1000.0, 1000.0, 1000.0);
  bool AffectedByOtherBounds = true;
  FAssetType AssetType;
  FPlacement Placement;
  FRotation Rotation;
  FFiltering Filtering;
  TArray<FPCGWildcardEntry> WildcardEntries;
  TArray<FPCGChildEntry> ChildEntries;
};

class UPCGMicroBiomeDataCollection : public UKestrunePrimaryDataAsset {
  QD_CLASS(UPCGMicroBiomeDataCollection, UKestrunePrimaryDataAsset)
  FPrimaryAssetId GetPrimaryAssetId() const override;

  TSubclassOf<UQD_DifficultyProvider> Difficulty;
  TArray<FPCGMicroBiomeAssetCollectionData> MicroBiomeAssets;
  TArray<FQD_PCGBiomeMaterialOverride> BiomeMaterialOverrides;
  FGameplayTagContainer BiomeTags;
  // The metadata value filter takes this object's name as the name of a float point attribute.
  // Renaming the asset therefore changes which attribute stands for this micro-biome.
  TObjectPtr<UVoxelFloatMetadata> MicroBiomeMetaData;
  bool IsWaterBiome = false;
  FText DisplayName;
  FText Description;
  TObjectPtr<UQD_MicrobiomeActorPopulationSettings> ActorPopulationSettings;
  // Opaque white by default, so two collections left untouched cannot be told apart by colour.
  FColor BiomeColor = FColor(255, 255, 255, 255);
};
