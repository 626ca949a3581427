#include "KestruneGame/PCG/QD_MicroBiomeData.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_ENUM(EAssetTypeEnum, KestruneGame) {
  E.Value("Resource", 0);
  E.Value("Assembly", 1);
  E.Value("Mesh", 2);
}
QD_IMPLEMENT_ENUM(ESizeCategory, KestruneGame) {
  E.Value("Huge", 0);
  E.Value("Large", 1);
  E.Value("Medium", 2);
  E.Value("Small", 3);
  E.Value("Tiny", 4);
  E.Value("Detail", 5);
}
QD_IMPLEMENT_STRUCT(FMicroBiomeHeightStampValues, KestruneGame) {
  QD_PROPERTY(R, SizeXMin, CPF_Edit);
  QD_PROPERTY(R, SizeXMax, CPF_Edit);
  QD_PROPERTY(R, SizeYMin, CPF_Edit);
  QD_PROPERTY(R, SizeYMax, CPF_Edit);
  QD_PROPERTY(R, NoiseAmplitude, CPF_Edit);
  QD_PROPERTY(R, NoiseFeatureScale, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FMicroBiomeData, KestruneGame) {
  QD_PROPERTY(R, MicroBiomeDataAsset, CPF_Edit);
  QD_PROPERTY(R, Amount, CPF_Edit);
  QD_PROPERTY(R, UseTargetWorldHeight, CPF_Edit);
  QD_PROPERTY(R, TargetWorldHeight, CPF_Edit);
  QD_PROPERTY(R, UseTargetDistanceFromStart, CPF_Edit);
  QD_PROPERTY(R, TargetDistanceFromStart, CPF_Edit);
  QD_PROPERTY(R, Spread, CPF_Edit);
  QD_PROPERTY(R, StampValues, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UQD_MicroBiomeCollection, KestruneGame) {
  QD_PROPERTY(R, MicroBiomes, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FQD_PCGBiomeMaterialOverride, KestruneGame) {
  QD_PROPERTY(R, OriginalMaterial, CPF_Edit);
  QD_PROPERTY(R, OverrideMaterial, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FPCGMicroBiomeAssetData, KestruneGame) {
  QD_PROPERTY(R, Mesh, CPF_Edit);
  QD_PROPERTY(R, Weight, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UPCGMicroBiomeMeshCollection, KestruneGame) {
  QD_PROPERTY(R, Assets, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FPCGAssemblyData, KestruneGame) {
  QD_PROPERTY(R, PCGDataAsset, CPF_Edit);
  QD_PROPERTY(R, Weight, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UPCGAssemblyCollectionPrimaryDataAsset, KestruneGame) {
  QD_PROPERTY(R, PCGAssemblies, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FAssetType, KestruneGame) {
  QD_PROPERTY(R, AssetType, CPF_Edit);
  QD_PROPERTY(R, Resources, CPF_Edit);
  QD_PROPERTY(R, Assemblies, CPF_Edit);
  QD_PROPERTY(R, Meshes, CPF_Edit);
  QD_PROPERTY(R, SizeCategory, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FWildcardAssetType, KestruneGame) {
  QD_PROPERTY(R, AssetType, CPF_Edit);
  QD_PROPERTY(R, Resources, CPF_Edit);
  QD_PROPERTY(R, Assemblies, CPF_Edit);
  QD_PROPERTY(R, Meshes, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FPlacement, KestruneGame) {
  QD_PROPERTY(R, MinDistanceFromSelf, CPF_Edit);
  QD_PROPERTY(R, HeightOffsetMin, CPF_Edit);
  QD_PROPERTY(R, HeightOffsetMax, CPF_Edit);
  QD_PROPERTY(R, CloseToCenterMin, CPF_Edit);
  QD_PROPERTY(R, CloseToCenterMax, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FRotation, KestruneGame) {
  QD_PROPERTY(R, bAlignToTerrain, CPF_Edit);
  QD_PROPERTY(R, RandomRotationMin, CPF_Edit);
  QD_PROPERTY(R, RandomRotationMax, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FFiltering, KestruneGame) {
  QD_PROPERTY(R, SlopeFilterMin, CPF_Edit);
  QD_PROPERTY(R, SlopeFilterMax, CPF_Edit);
  QD_PROPERTY(R, KnockoutMin, CPF_Edit);
  QD_PROPERTY(R, KnockoutMax, CPF_Edit);
  QD_PROPERTY(R, SpatialNoiseMin, CPF_Edit);
  QD_PROPERTY(R, SpatialNoiseMax, CPF_Edit);
  QD_PROPERTY(R, SpatialNoiseScale, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FChildPlacement, KestruneGame) {
  QD_PROPERTY(R, AssetRatio, CPF_Edit);
  QD_PROPERTY(R, AssetSpawnRadius, CPF_Edit);
  QD_PROPERTY(R, HeightOffsetMin, CPF_Edit);
  QD_PROPERTY(R, HeightOffsetMax, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FChildFiltering, KestruneGame) {
  QD_PROPERTY(R, SlopeFilterMin, CPF_Edit);
  QD_PROPERTY(R, SlopeFilterMax, CPF_Edit);
  QD_PROPERTY(R, KnockoutMin, CPF_Edit);
  QD_PROPERTY(R, KnockoutMax, CPF_Edit);
  QD_PROPERTY(R, SpatialNoiseMin, CPF_Edit);
  QD_PROPERTY(R, SpatialNoiseMax, CPF_Edit);
  QD_PROPERTY(R, SpatialNoiseScale, CPF_Edit);
  QD_PROPERTY(R, DistanceFadeNoise, CPF_Edit);
  QD_PROPERTY(R, MaxChildAmount, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FWildcardPlacement, KestruneGame) {
  QD_PROPERTY(R, HeightOffsetMin, CPF_Edit);
  QD_PROPERTY(R, HeightOffsetMax, CPF_Edit);
  QD_PROPERTY(R, MaxWildcardAmount, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FPCGWildcardEntry, KestruneGame) {
  QD_PROPERTY(R, AssetType, CPF_Edit);
  QD_PROPERTY(R, Placement, CPF_Edit);
  QD_PROPERTY(R, Rotation, CPF_Edit);
  QD_PROPERTY(R, Filtering, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FPCGChildEntry, KestruneGame) {
  QD_PROPERTY(R, AssetType, CPF_Edit);
  QD_PROPERTY(R, HasBounds, CPF_Edit);
  QD_PROPERTY(R, UseMeshBounds, CPF_Edit);
  QD_PROPERTY(R, OnWaterSurface, CPF_Edit);
  QD_PROPERTY(R, CustomBoundsSize, CPF_Edit);
  QD_PROPERTY(R, AffectedByOtherBounds, CPF_Edit);
  QD_PROPERTY(R, Placement, CPF_Edit);
  QD_PROPERTY(R, Rotation, CPF_Edit);
  QD_PROPERTY(R, Filtering, CPF_Edit);
  QD_PROPERTY(R, WildcardEntries, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FPCGMicroBiomeAssetCollectionData, KestruneGame) {
  QD_PROPERTY(R, Enabled, CPF_Edit);
  QD_PROPERTY(R, CollectionName, CPF_Edit);
  QD_PROPERTY(R, HasBounds, CPF_Edit);
  QD_PROPERTY(R, UseMeshBounds, CPF_Edit);
  QD_PROPERTY(R, OnWaterSurface, CPF_Edit);
  QD_PROPERTY(R, CustomBoundsMin, CPF_Edit);
  QD_PROPERTY(R, CustomBoundsMax, CPF_Edit);
  QD_PROPERTY(R, AffectedByOtherBounds, CPF_Edit);
  QD_PROPERTY(R, AssetType, CPF_Edit);
  QD_PROPERTY(R, Placement, CPF_Edit);
  QD_PROPERTY(R, Rotation, CPF_Edit);
  QD_PROPERTY(R, Filtering, CPF_Edit);
  QD_PROPERTY(R, WildcardEntries, CPF_Edit);
  QD_PROPERTY(R, ChildEntries, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UPCGMicroBiomeDataCollection, KestruneGame) {
  QD_PROPERTY(R, Difficulty, CPF_Edit);
  QD_PROPERTY(R, MicroBiomeAssets, CPF_Edit);
  QD_PROPERTY(R, BiomeMaterialOverrides, CPF_Edit);
  QD_PROPERTY(R, BiomeTags, CPF_Edit);
  QD_PROPERTY(R, MicroBiomeMetaData, CPF_Edit);
  QD_PROPERTY(R, IsWaterBiome, CPF_Edit);
  QD_PROPERTY(R, DisplayName, CPF_Edit);
  QD_PROPERTY(R, Description, CPF_Edit);
  QD_PROPERTY(R, ActorPopulationSettings, CPF_Edit);
  QD_PROPERTY(R, BiomeColor, CPF_Edit);
}

FPrimaryAssetId UQD_MicroBiomeCollection::GetPrimaryAssetId() const {
  return FPrimaryAssetId(FPrimaryAssetType("MicroBiomeCollection"), GetFName());
}

FPrimaryAssetId UPCGMicroBiomeDataCollection::GetPrimaryAssetId() const {
  return FPrimaryAssetId(FPrimaryAssetType("MicroBiome"), GetFName());
}
