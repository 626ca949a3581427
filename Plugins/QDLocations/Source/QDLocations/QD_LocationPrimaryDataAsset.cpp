/*
 * Registers the asset's editable fields and decides which levels its locations stream. IsLevelSet
 * is the basic test, HasAnyLevel and IsMigrated build on it, and UsesSplitLevels lets two console
 * variables overrule IsMigrated. Locations ask again at each load step, so a changed variable
 * takes effect from the next call.
 */
#include "QD_LocationPrimaryDataAsset.h"

#include "Object/Reflection.h"
#include "QD_LocationsConsoleVariables.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_LocationFragment, QDLocations) { R.ClassFlags(CLASS_Abstract); }

QD_IMPLEMENT_STRUCT(FQD_ExclusionZone, QDLocations) {
  QD_PROPERTY(R, Transform);
  QD_PROPERTY(R, Points);
}

QD_IMPLEMENT_CLASS(UQD_LocationPrimaryDataAsset, QDLocations) {
  constexpr EPropertyFlags Edit = CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly;
  QD_PROPERTY(R, IsEnabled, Edit);
  QD_PROPERTY(R, DisplayName, Edit);
  QD_PROPERTY(R, Name, Edit);
  QD_PROPERTY(R, Tags, Edit);
  // Instanced, so each asset holds fragment objects of its own.
  QD_PROPERTY(R, Fragments, Edit | CPF_InstancedReference);
  QD_PROPERTY(R, Thumbnail, Edit);
  QD_PROPERTY(R, ThumbnailSize, Edit);
  QD_PROPERTY(R, Level, Edit);
  QD_PROPERTY(R, GenLevel, Edit);
  QD_PROPERTY(R, ContentLevel, Edit);
  QD_PROPERTY(R, AlwaysLoaded, Edit);
  QD_PROPERTY(R, StreamingDistance, Edit);
  QD_PROPERTY(R, Priority, Edit);
  QD_PROPERTY(R, MaxAmount, Edit);
  QD_PROPERTY(R, DistanceToSimilar, Edit);
  QD_PROPERTY(R, UseMinZ, Edit);
  QD_PROPERTY(R, MinZ, Edit);
  QD_PROPERTY(R, UseMinDistanceFromCenter, Edit);
  QD_PROPERTY(R, MinDistanceFromCenter, Edit);
  QD_PROPERTY(R, UseTargetDistanceFromStart, Edit);
  QD_PROPERTY(R, TargetDistanceFromStart, Edit);
  QD_PROPERTY(R, SlopeTolerance, Edit);
  QD_PROPERTY(R, Biomes, Edit);
  QD_PROPERTY(R, OverrideLevelBounds, Edit);
  QD_PROPERTY(R, LevelBounds, Edit);
}

FPrimaryAssetId UQD_LocationPrimaryDataAsset::GetPrimaryAssetId() const {
  // Templates such as the class default object get an invalid id, which keeps them from passing as
  // a real asset.
  if (IsTemplate()) return FPrimaryAssetId();
  return FPrimaryAssetId(PrimaryAssetType, GetFName());
}

bool UQD_LocationPrimaryDataAsset::IsLevelSet(const TSoftObjectPtr<UWorld>& InLevel) {
  return !InLevel.ToSoftObjectPath().GetLongPackageName().IsEmpty();
}

bool UQD_LocationPrimaryDataAsset::HasAnyLevel() const {
  return IsLevelSet(Level) || IsLevelSet(GenLevel) || IsLevelSet(ContentLevel);
}

bool UQD_LocationPrimaryDataAsset::IsMigrated() const { return IsLevelSet(GenLevel) || IsLevelSet(ContentLevel); }

bool UQD_LocationPrimaryDataAsset::UsesSplitLevels() const {
  // Without a generation or content level the asset is legacy, whatever the variables say.
  if (!IsMigrated()) return false;
  if (QD_Locations::CVarUseLegacyLevels.GetValueOnGameThread()) return false;
  const FString LegacyAssets = QD_Locations::CVarLegacyLevelAssets.GetValueOnGameThread();
  if (!LegacyAssets.IsEmpty()) {
    TArray<FString> Pieces;
    LegacyAssets.ParseIntoArray(Pieces, ";", /*bCullEmpty=*/true);
    const FString AssetName = GetName();
    for (const FString& Piece : Pieces) {
      // Compares whole names, ignoring case and surrounding spaces: "Camp; Mine" sends an asset
      // named mine back to Level but leaves MineOld split.
      if (Piece.TrimStartAndEnd().Equals(AssetName, ESearchCase::IgnoreCase)) return false;
    }
  }
  return true;
}
