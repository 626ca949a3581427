/*
 * Registers the micro-biome data types with the reflection system, so that their fields can be
 * edited and found by name, and gives two of the asset classes their primary asset ids. The types
 * build on each other: a data collection describes its assets, an asset entry groups type,
 * placement, rotation and filtering and carries child and wildcard entries, and a child entry
 * carries wildcard entries of its own. Nothing here checks or changes values; ranges and flags are
 * stored as entered.
 */
#include "KestruneGame/PCG/QD_MicroBiomeData.h"

#include "Object/Reflection.h"

// The numbers are given explicitly, so the order of these lines does not matter: 1 means Assembly
// wherever it stands. They have to agree with the enumerators of the C++ type.
QD_IMPLEMENT_ENUM(EAssetTypeEnum, KestruneGame) {
  E.Value("Resource", 0);
  E.Value("Assembly", 1);
  E.Value("Mesh", 2);
}
// From Huge to Tiny the numbers rise as the size falls, so a comparison such as "less than 2"
// selects Huge and Large, not the small categories.
QD_IMPLEMENT_ENUM(ESizeCategory, KestruneGame) {
  E.Value("Huge", 0);
  E.Value("Large", 1);
  E.Value("Medium", 2);
  E.Value("Small", 3);
  E.Value("Tiny", 4);
  E.Value("Detail", 5);
}
QD_IMPLEMENT_STRUCT(FMicroBiomeHeightStampValues, KestruneGame) {
  // The string is the name reflection knows, and the member pointer is where the value lives. The
  // compiler checks the pointer but not the string, so renaming a member leaves the old string in
  // place until it is changed by hand.
  R.Property("SizeXMin", &FMicroBiomeHeightStampValues::SizeXMin, CPF_Edit);
  R.Property("SizeXMax", &FMicroBiomeHeightStampValues::SizeXMax, CPF_Edit);
  R.Property("SizeYMin", &FMicroBiomeHeightStampValues::SizeYMin, CPF_Edit);
  R.Property("SizeYMax", &FMicroBiomeHeightStampValues::SizeYMax, CPF_Edit);
  R.Property("NoiseAmplitude", &FMicroBiomeHeightStampValues::NoiseAmplitude, CPF_Edit);
  R.Property("NoiseFeatureScale", &FMicroBiomeHeightStampValues::NoiseFeatureScale, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FMicroBiomeData, KestruneGame) {
  R.Property("MicroBiomeDataAsset", &FMicroBiomeData::MicroBiomeDataAsset, CPF_Edit);
  R.Property("Amount", &FMicroBiomeData::Amount, CPF_Edit);
  // The switch and its target are independent properties. A height can be filled in while the
  // switch is off, so code that reads the target has to look at the switch as well; the distance
  // pair below works the same way.
  R.Property("UseTargetWorldHeight", &FMicroBiomeData::UseTargetWorldHeight, CPF_Edit);
  R.Property("TargetWorldHeight", &FMicroBiomeData::TargetWorldHeight, CPF_Edit);
  R.Property("UseTargetDistanceFromStart", &FMicroBiomeData::UseTargetDistanceFromStart, CPF_Edit);
  R.Property("TargetDistanceFromStart", &FMicroBiomeData::TargetDistanceFromStart, CPF_Edit);
  R.Property("Spread", &FMicroBiomeData::Spread, CPF_Edit);
  R.Property("StampValues", &FMicroBiomeData::StampValues, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UQD_MicroBiomeCollection, KestruneGame) {
  R.Property("MicroBiomes", &UQD_MicroBiomeCollection::MicroBiomes, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FQD_PCGBiomeMaterialOverride, KestruneGame) {
  R.Property("OriginalMaterial", &FQD_PCGBiomeMaterialOverride::OriginalMaterial, CPF_Edit);
  R.Property("OverrideMaterial", &FQD_PCGBiomeMaterialOverride::OverrideMaterial, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FPCGMicroBiomeAssetData, KestruneGame) {
  R.Property("Mesh", &FPCGMicroBiomeAssetData::Mesh, CPF_Edit);
  // Registered without a range or a total, so weights need not add up to 1 and a reader cannot
  // assume that they do.
  R.Property("Weight", &FPCGMicroBiomeAssetData::Weight, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UPCGMicroBiomeMeshCollection, KestruneGame) {
  R.Property("Assets", &UPCGMicroBiomeMeshCollection::Assets, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FPCGAssemblyData, KestruneGame) {
  R.Property("PCGDataAsset", &FPCGAssemblyData::PCGDataAsset, CPF_Edit);
  R.Property("Weight", &FPCGAssemblyData::Weight, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UPCGAssemblyCollectionPrimaryDataAsset, KestruneGame) {
  R.Property("PCGAssemblies", &UPCGAssemblyCollectionPrimaryDataAsset::PCGAssemblies, CPF_Edit);
}
// The three source fields are registered side by side whatever AssetType says. Entries can
// therefore hold values in more than one of them, and the selection is left to the code that reads
// the entry.
QD_IMPLEMENT_STRUCT(FAssetType, KestruneGame) {
  R.Property("AssetType", &FAssetType::AssetType, CPF_Edit);
  R.Property("Resources", &FAssetType::Resources, CPF_Edit);
  R.Property("Assemblies", &FAssetType::Assemblies, CPF_Edit);
  R.Property("Meshes", &FAssetType::Meshes, CPF_Edit);
  R.Property("SizeCategory", &FAssetType::SizeCategory, CPF_Edit);
}
// Carries the same fields as FAssetType except SizeCategory, so code that looks up properties by
// name cannot expect a size on a wildcard.
QD_IMPLEMENT_STRUCT(FWildcardAssetType, KestruneGame) {
  R.Property("AssetType", &FWildcardAssetType::AssetType, CPF_Edit);
  R.Property("Resources", &FWildcardAssetType::Resources, CPF_Edit);
  R.Property("Assemblies", &FWildcardAssetType::Assemblies, CPF_Edit);
  R.Property("Meshes", &FWildcardAssetType::Meshes, CPF_Edit);
}
// The height offsets have the same names in the child and wildcard placement structs, but these
// are separate types with their own registrations; a change meant for all of them has to be made
// three times.
QD_IMPLEMENT_STRUCT(FPlacement, KestruneGame) {
  R.Property("MinDistanceFromSelf", &FPlacement::MinDistanceFromSelf, CPF_Edit);
  R.Property("HeightOffsetMin", &FPlacement::HeightOffsetMin, CPF_Edit);
  R.Property("HeightOffsetMax", &FPlacement::HeightOffsetMax, CPF_Edit);
  R.Property("CloseToCenterMin", &FPlacement::CloseToCenterMin, CPF_Edit);
  R.Property("CloseToCenterMax", &FPlacement::CloseToCenterMax, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FRotation, KestruneGame) {
  // Registered with its leading b, while the wildcard node lists the attribute as
  // "AlignToTerrain". The two strings differ, so one cannot be used to look up the other.
  R.Property("bAlignToTerrain", &FRotation::bAlignToTerrain, CPF_Edit);
  R.Property("RandomRotationMin", &FRotation::RandomRotationMin, CPF_Edit);
  R.Property("RandomRotationMax", &FRotation::RandomRotationMax, CPF_Edit);
}
// These seven names are spelled exactly as in the wildcard node's attribute list, so renaming one
// here without the other makes them drift apart.
QD_IMPLEMENT_STRUCT(FFiltering, KestruneGame) {
  R.Property("SlopeFilterMin", &FFiltering::SlopeFilterMin, CPF_Edit);
  R.Property("SlopeFilterMax", &FFiltering::SlopeFilterMax, CPF_Edit);
  R.Property("KnockoutMin", &FFiltering::KnockoutMin, CPF_Edit);
  R.Property("KnockoutMax", &FFiltering::KnockoutMax, CPF_Edit);
  R.Property("SpatialNoiseMin", &FFiltering::SpatialNoiseMin, CPF_Edit);
  R.Property("SpatialNoiseMax", &FFiltering::SpatialNoiseMax, CPF_Edit);
  R.Property("SpatialNoiseScale", &FFiltering::SpatialNoiseScale, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FChildPlacement, KestruneGame) {
  R.Property("AssetRatio", &FChildPlacement::AssetRatio, CPF_Edit);
  R.Property("AssetSpawnRadius", &FChildPlacement::AssetSpawnRadius, CPF_Edit);
  R.Property("HeightOffsetMin", &FChildPlacement::HeightOffsetMin, CPF_Edit);
  R.Property("HeightOffsetMax", &FChildPlacement::HeightOffsetMax, CPF_Edit);
}
// Repeats the seven fields of FFiltering and adds two. The member pointers refer to this struct,
// so a field added to FFiltering does not appear here by itself.
QD_IMPLEMENT_STRUCT(FChildFiltering, KestruneGame) {
  R.Property("SlopeFilterMin", &FChildFiltering::SlopeFilterMin, CPF_Edit);
  R.Property("SlopeFilterMax", &FChildFiltering::SlopeFilterMax, CPF_Edit);
  R.Property("KnockoutMin", &FChildFiltering::KnockoutMin, CPF_Edit);
  R.Property("KnockoutMax", &FChildFiltering::KnockoutMax, CPF_Edit);
  R.Property("SpatialNoiseMin", &FChildFiltering::SpatialNoiseMin, CPF_Edit);
  R.Property("SpatialNoiseMax", &FChildFiltering::SpatialNoiseMax, CPF_Edit);
  R.Property("SpatialNoiseScale", &FChildFiltering::SpatialNoiseScale, CPF_Edit);
  R.Property("DistanceFadeNoise", &FChildFiltering::DistanceFadeNoise, CPF_Edit);
  R.Property("MaxChildAmount", &FChildFiltering::MaxChildAmount, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FWildcardPlacement, KestruneGame) {
  R.Property("HeightOffsetMin", &FWildcardPlacement::HeightOffsetMin, CPF_Edit);
  R.Property("HeightOffsetMax", &FWildcardPlacement::HeightOffsetMax, CPF_Edit);
  // Has the same spelling as the attribute from which the wildcard node derives its "is zero"
  // output, which singles out 0 from other amounts.
  R.Property("MaxWildcardAmount", &FWildcardPlacement::MaxWildcardAmount, CPF_Edit);
}
// Each group is one property holding a struct, so a field such as KnockoutMin is reached through
// Filtering and not directly on the entry.
QD_IMPLEMENT_STRUCT(FPCGWildcardEntry, KestruneGame) {
  R.Property("AssetType", &FPCGWildcardEntry::AssetType, CPF_Edit);
  R.Property("Placement", &FPCGWildcardEntry::Placement, CPF_Edit);
  R.Property("Rotation", &FPCGWildcardEntry::Rotation, CPF_Edit);
  R.Property("Filtering", &FPCGWildcardEntry::Filtering, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FPCGChildEntry, KestruneGame) {
  R.Property("AssetType", &FPCGChildEntry::AssetType, CPF_Edit);
  R.Property("HasBounds", &FPCGChildEntry::HasBounds, CPF_Edit);
  R.Property("UseMeshBounds", &FPCGChildEntry::UseMeshBounds, CPF_Edit);
  R.Property("OnWaterSurface", &FPCGChildEntry::OnWaterSurface, CPF_Edit);
  // A child has a single bounds size, while an asset entry has a minimum and a maximum; the names
  // differ, so a lookup written for one finds nothing on the other.
  R.Property("CustomBoundsSize", &FPCGChildEntry::CustomBoundsSize, CPF_Edit);
  R.Property("AffectedByOtherBounds", &FPCGChildEntry::AffectedByOtherBounds, CPF_Edit);
  R.Property("Placement", &FPCGChildEntry::Placement, CPF_Edit);
  R.Property("Rotation", &FPCGChildEntry::Rotation, CPF_Edit);
  R.Property("Filtering", &FPCGChildEntry::Filtering, CPF_Edit);
  // Wildcards can hang from a child as well as from an asset entry, so a walk over the data has to
  // visit both places.
  R.Property("WildcardEntries", &FPCGChildEntry::WildcardEntries, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FPCGMicroBiomeAssetCollectionData, KestruneGame) {
  R.Property("Enabled", &FPCGMicroBiomeAssetCollectionData::Enabled, CPF_Edit);
  R.Property("CollectionName", &FPCGMicroBiomeAssetCollectionData::CollectionName, CPF_Edit);
  R.Property("HasBounds", &FPCGMicroBiomeAssetCollectionData::HasBounds, CPF_Edit);
  R.Property("UseMeshBounds", &FPCGMicroBiomeAssetCollectionData::UseMeshBounds, CPF_Edit);
  R.Property("OnWaterSurface", &FPCGMicroBiomeAssetCollectionData::OnWaterSurface, CPF_Edit);
  R.Property("CustomBoundsMin", &FPCGMicroBiomeAssetCollectionData::CustomBoundsMin, CPF_Edit);
  R.Property("CustomBoundsMax", &FPCGMicroBiomeAssetCollectionData::CustomBoundsMax, CPF_Edit);
  R.Property("AffectedByOtherBounds", &FPCGMicroBiomeAssetCollectionData::AffectedByOtherBounds, CPF_Edit);
  R.Property("AssetType", &FPCGMicroBiomeAssetCollectionData::AssetType, CPF_Edit);
  R.Property("Placement", &FPCGMicroBiomeAssetCollectionData::Placement, CPF_Edit);
  R.Property("Rotation", &FPCGMicroBiomeAssetCollectionData::Rotation, CPF_Edit);
  R.Property("Filtering", &FPCGMicroBiomeAssetCollectionData::Filtering, CPF_Edit);
  R.Property("WildcardEntries", &FPCGMicroBiomeAssetCollectionData::WildcardEntries, CPF_Edit);
  // Child entries register no such list of their own, so the nesting ends after asset, child and
  // wildcard, and a walk needs no recursion.
  R.Property("ChildEntries", &FPCGMicroBiomeAssetCollectionData::ChildEntries, CPF_Edit);
}
// The outermost type of the asset description: settings for the biome as a whole sit here, beside
// the list of its assets.
QD_IMPLEMENT_CLASS(UPCGMicroBiomeDataCollection, KestruneGame) {
  R.Property("Difficulty", &UPCGMicroBiomeDataCollection::Difficulty, CPF_Edit);
  R.Property("MicroBiomeAssets", &UPCGMicroBiomeDataCollection::MicroBiomeAssets, CPF_Edit);
  R.Property("BiomeMaterialOverrides", &UPCGMicroBiomeDataCollection::BiomeMaterialOverrides, CPF_Edit);
  R.Property("BiomeTags", &UPCGMicroBiomeDataCollection::BiomeTags, CPF_Edit);
  R.Property("MicroBiomeMetaData", &UPCGMicroBiomeDataCollection::MicroBiomeMetaData, CPF_Edit);
  R.Property("IsWaterBiome", &UPCGMicroBiomeDataCollection::IsWaterBiome, CPF_Edit);
  R.Property("DisplayName", &UPCGMicroBiomeDataCollection::DisplayName, CPF_Edit);
  R.Property("Description", &UPCGMicroBiomeDataCollection::Description, CPF_Edit);
  R.Property("ActorPopulationSettings", &UPCGMicroBiomeDataCollection::ActorPopulationSettings, CPF_Edit);
  R.Property("BiomeColor", &UPCGMicroBiomeDataCollection::BiomeColor, CPF_Edit);
}

FPrimaryAssetId UQD_MicroBiomeCollection::GetPrimaryAssetId() const {
  // The id joins a fixed type name with the object's own name, so a collection called "Forest"
  // becomes "MicroBiomeCollection:Forest". Renaming the asset changes its id, and references that
  // store the old id no longer match.
  return FPrimaryAssetId(FPrimaryAssetType("MicroBiomeCollection"), GetFName());
}

FPrimaryAssetId UPCGMicroBiomeDataCollection::GetPrimaryAssetId() const {
  // The type name is shorter than the class name and differs from the one above, so a biome and a
  // collection that are both called "Forest" still have different ids.
  return FPrimaryAssetId(FPrimaryAssetType("MicroBiome"), GetFName());
}
