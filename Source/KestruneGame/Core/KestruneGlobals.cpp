/*
 * Defines the names, key texts, rich-text tags and locks that the game shares, so that every unit
 * links to the same objects. The constants are built during static initialisation, top to bottom
 * within this unit. C++ fixes no such order between units, so a static object elsewhere must not
 * read them from its own constructor. The locks have no such limit, because each is created by the
 * first call that asks for it. The end of the unit registers the version of the static mesh actor
 * settings.
 */
#include "KestruneGame/Core/KestruneGlobals.h"

#include "Core/CustomVersion.h"

namespace KestruneNames {
const FName PreloadGameplayEffects("PreloadGameplayEffects");
const FName PreloadRevelMemberActor("PreloadRevelMemberActor");
const FName PreloadStructureGridClass("PreloadStructureGridClass");
const FName WorldGeneration("WorldGeneration");
const FName LoadingScreen("LoadingScreen");
const FName StaticWorldAsset("StaticWorldAsset");
const FName MeshSocket("MeshSocket");
const FName PCGStreamGrid("PCGStreamGrid");
const FName CraftingRecipe("CraftingRecipe");
const FName QD_StructureInstanceVisualsV1("QD_StructureInstanceVisualsV1");
const FName AbortContext("AbortContext");

const TArray<FName> GenerationAttributeNames = {
    "AssemblyData", "BaseMeshPoints", "Biome", "ChildEntries", "ChildIndex", "CustomBoundsMin",
    "DistanceFadeNoiseMax", "EntryWildcards", "HasAssemblies", "HasMeshes", "HasResources", "IsWaterBiome",
    "MaterialOverride0", "MaterialOverride1", "MaterialOverride2", "MaxChildAmountIsZero", "MaxWildcardAmountIsZero",
    "MicrobiomeData", "OffsetMax", "OffsetMin", "PathfindingPoints", "ResourceData", "ResourcePoints",
    "ResultingAssemblyPoints", "SelfBoundsMax", "SelfBoundsMin", "SpatialNoiseTransform", "StartPoint", "StoredIndex",
    "StreamPoints", "TrunkPoints", "WildcardPoints"};

// Lists one CustomBoundsSize where the asset table below has CustomBoundsMin and CustomBoundsMax,
// so neither list can stand in for the other despite their many shared names.
const TArray<FName> ChildAssetEntryAttributes = {
    "ChildAssetType", "Resources", "Assemblies", "Meshes", "SizeCategory", "AssetRatio", "AssetSpawnRadius",
    "AlignToTerrain", "RandomRotationMin", "RandomRotationMax", "SlopeFilterMin", "SlopeFilterMax", "HeightOffsetMin",
    "HeightOffsetMax", "KnockoutMin", "KnockoutMax", "SpatialNoiseMin", "SpatialNoiseMax", "SpatialNoiseScale",
    "HasBounds", "UseMeshBounds", "OnWaterSurface", "CustomBoundsSize", "DistanceFadeNoise", "AffectedByOtherBounds",
    "ParentIndex", "MaxChildAmount", "StoredIndex"};

const TArray<FName> AssetEntryAttributes = {
    "Enabled", "HasBounds", "AssetType", "Resources", "Assemblies", "Meshes", "SizeCategory", "MinDistanceFromSelf",
    "CloseToCenterMin", "CloseToCenterMax", "AlignToTerrain", "RandomRotationMin", "RandomRotationMax",
    "SlopeFilterMin", "SlopeFilterMax", "HeightOffsetMin", "HeightOffsetMax", "KnockoutMin", "KnockoutMax",
    "SpatialNoiseMin", "SpatialNoiseMax", "SpatialNoiseScale", "UseMeshBounds", "OnWaterSurface", "CustomBoundsMin",
    "CustomBoundsMax", "AffectedByOtherBounds", "ParentIndex"};

// Has no size category or bounds entries, and carries ChildIndex beside ParentIndex, which the two
// tables above do not.
const TArray<FName> WildcardEntryAttributes = {
    "WildcardAssetType", "Resources", "Assemblies", "Meshes", "AlignToTerrain", "RandomRotationMin",
    "RandomRotationMax", "SlopeFilterMin", "SlopeFilterMax", "HeightOffsetMin", "HeightOffsetMax", "KnockoutMin",
    "KnockoutMax", "SpatialNoiseMin", "SpatialNoiseMax", "SpatialNoiseScale", "ParentIndex", "MaxWildcardAmount",
    "ChildIndex"};
}  // namespace KestruneNames

namespace KestruneStrings {
// These spellings are part of the save format: a changed text no longer matches the key in a
// document already written.
const FString Attributes("Attributes"), Components("Components"), Data("Data"),
    ExternalObjectGuid("ExternalObjectGuid"), Field("Field"), Guid("Guid"), IsSet("IsSet"), Key("Key"),
    LevelGuid("LevelGuid"), LocalPlayerData("LocalPlayerData"), Name("Name"), Outer("Outer"), Owner("Owner"),
    Path("Path"), ReplicatedObject("ReplicatedObject"), ServerPlayerData("ServerPlayerData"), Singleton("Singleton"),
    Struct("Struct"), Type("Type"), PlayerControllerData("PlayerControllerData"), PlayerStateData("PlayerStateData");
const FString WorldName("WorldName"), WorldSeed("WorldSeed"), CreationTime("CreationTime");
// Defined before the file name that is built from it: both are in this unit, in this order.
const FString MetadataFileSuffix("_Metadata.json");
const FString WorldMetadataFileName = FString("World") + MetadataFileSuffix;
const FString SharedGameSettings("SharedGameSettings");
}  // namespace KestruneStrings

namespace KestruneRichText {
// Opening tags only. One closing tag ends any of these styles, so a new style needs no closing
// text of its own.
const FString Title("<Title>"), Headline("<Headline>"), Paragraph("<Paragraph>"), BigButton("<BigButton>"),
    SmallButton("<SmallButton>"), PerformanceButton("<PerformanceButton>"), PerformanceText("<PerformanceText>");
const FString Close("</>");
// Wrap(Title, "Map") gives "<Title>Map</>". Text goes in unchanged, so markup inside it stays
// markup.
FString Wrap(const FString& OpeningTag, const FString& Text) { return OpeningTag + Text + Close; }
}  // namespace KestruneRichText

namespace KestruneLocks {
// The static local is built once, on the first call, even when several threads arrive together.
// Callers must keep the reference and not a copy, since exclusion needs them all to lock the same
// object.
FCriticalSection& Navigation() {
  static FCriticalSection Lock;
  return Lock;
}
FCriticalSection& SurfaceAnalysisWorkerCount() {
  static FCriticalSection Lock;
  return Lock;
}
FCriticalSection& PerformanceMenuTimers() {
  static FCriticalSection Lock;
  return Lock;
}
}  // namespace KestruneLocks

// Stands before the registration below because that object's constructor is given this guid:
// within a unit, statics are built in the order of their definitions.
const FGuid FQDStaticMeshActorSettingsVersion::GUID(0xFBD3C676, 0x1E384E5A, 0x86F3F540, 0x097D1C28);

namespace {
// The constructor does the work, so nothing needs to refer to this object by name. It registers
// LatestVersion, which is 1; 0 means data from before the version existed.
FCustomVersionRegistration GRegisterStaticMeshActorSettingsVersion(FQDStaticMeshActorSettingsVersion::GUID,
                                                                   FQDStaticMeshActorSettingsVersion::LatestVersion,
                                                                   FQDStaticMeshActorSettingsVersion::FriendlyName);
}  // namespace
