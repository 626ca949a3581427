#pragma once
// Settings a foliage mesh carries for its materials: stem tints, senescence, frost and how far
// effectors may push it.

#include "Core/Math/Color.h"
#include "Framework/AssetUserData.h"

class UQD_FoliageStaticMeshActorSettings : public UAssetUserData {
  QD_CLASS(UQD_FoliageStaticMeshActorSettings, UAssetUserData)
  FLinearColor StemTint = FLinearColor(0.f, 0.f, 0.f, 0.f);
  FLinearColor StemGroundTint = FLinearColor(0.f, 0.f, 0.f, 0.f);
  float StremGroundTintHeight = 0.f;
  // 0 lets the mesh's name choose a stable value.
  float Senescence = 0.f;
  // Kept for assets saved before the frost values moved to the static mesh settings.
  float FrostTileX = 1.f;
  float FrostTileY = 1.f;
  float FrostLocalValue = 1.f;
  float EffectorPushMaxAngle = 0.f;
};
