#pragma once
// Settings a static mesh carries for the components that show it: draw and cull distances,
// shadows, world-position offset, frost and tint values for its materials.

#include "Core/Math/Color.h"
#include "Framework/AssetUserData.h"

class UQD_StaticMeshActorSettings : public UAssetUserData {
  QD_CLASS(UQD_StaticMeshActorSettings, UAssetUserData)
  float DrawDistance = 0.f;
  float InstanceStartCullDistance = 0.f;
  float InstanceEndCullDistance = 0.f;
  bool IsShadowCasting = true;
  uint8 SortTriangles = 0;
  float WorldPositionOffsetDisableDistance = 0.f;
  bool UseWorldPositionSettingsOnCPD = false;
  float FrostTileX = 0.f;
  float FrostTileY = 0.f;
  float FrostLocalValue = 0.f;
  FLinearColor ColorTintDark = FLinearColor(1.f, 1.f, 1.f, 1.f);
  FLinearColor ColorTintLight = FLinearColor(1.f, 1.f, 1.f, 1.f);
  float HighlightIntensity = 0.f;
  bool AllowInteractionFocus = true;
};
