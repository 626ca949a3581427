#include "QD_LocationPrimaryDataAsset.h"

#include "Object/Reflection.h"
#include "QD_LocationsConsoleVariables.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_LocationFragment, QDLocations) { R.ClassFlags(CLASS_Abstract); }

QD_IMPLEMENT_STRUCT(FQD_ExclusionZone, QDLocations) {
  R.Property("Transform", &FQD_ExclusionZone::Transform);
  R.Property("Points", &FQD_ExclusionZone::Points);
}

QD_IMPLEMENT_CLASS(UQD_LocationPrimaryDataAsset, QDLocations) {
  using A = UQD_LocationPrimaryDataAsset;
  constexpr EPropertyFlags Edit = CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly;
  R.Property("IsEnabled", &A::IsEnabled, Edit);
  R.Property("DisplayName", &A::DisplayName, Edit);
  R.Property("Name", &A::Name, Edit);
  R.Property("Tags", &A::Tags, Edit);
  R.Property("Fragments", &A::Fragments, Edit | CPF_InstancedReference);
  R.Property("Thumbnail", &A::Thumbnail, Edit);
  R.Property("ThumbnailSize", &A::ThumbnailSize, Edit);
  R.Property("Level", &A::Level, Edit);
  R.Property("GenLevel", &A::GenLevel, Edit);
  R.Property("ContentLevel", &A::ContentLevel, Edit);
  R.Property("AlwaysLoaded", &A::AlwaysLoaded, Edit);
  R.Property("StreamingDistance", &A::StreamingDistance, Edit);
  R.Property("Priority", &A::Priority, Edit);
  R.Property("MaxAmount", &A::MaxAmount, Edit);
  R.Property("DistanceToSimilar", &A::DistanceToSimilar, Edit);
  R.Property("UseMinZ", &A::UseMinZ, Edit);
  R.Property("MinZ", &A::MinZ, Edit);
  R.Property("UseMinDistanceFromCenter", &A::UseMinDistanceFromCenter, Edit);
  R.Property("MinDistanceFromCenter", &A::MinDistanceFromCenter, Edit);
  R.Property("UseTargetDistanceFromStart", &A::UseTargetDistanceFromStart, Edit);
  R.Property("TargetDistanceFromStart", &A::TargetDistanceFromStart, Edit);
  R.Property("SlopeTolerance", &A::SlopeTolerance, Edit);
  R.Property("Biomes", &A::Biomes, Edit);
  R.Property("OverrideLevelBounds", &A::OverrideLevelBounds, Edit);
  R.Property("LevelBounds", &A::LevelBounds, Edit);
}

FPrimaryAssetId UQD_LocationPrimaryDataAsset::GetPrimaryAssetId() const {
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
  if (!IsMigrated()) return false;
  if (QD_Locations::CVarUseLegacyLevels.GetValueOnGameThread()) return false;
  const FString LegacyAssets = QD_Locations::CVarLegacyLevelAssets.GetValueOnGameThread();
  if (!LegacyAssets.IsEmpty()) {
    TArray<FString> Pieces;
    LegacyAssets.ParseIntoArray(Pieces, ";", /*bCullEmpty=*/true);
    const FString AssetName = GetName();
    for (const FString& Piece : Pieces) {
      if (Piece.TrimStartAndEnd().Equals(AssetName, ESearchCase::IgnoreCase)) return false;
    }
  }
  return true;
}
