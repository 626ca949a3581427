#pragma once
// Settings a static mesh carries for the components that show it: draw and cull distances,
// shadows, world-position offset, frost and tint values for its materials. Assets saved before
// version 1 kept their frost values on the foliage settings; loading them moves the values here.

#include "Core/Math/Color.h"
#include "Framework/AssetUserData.h"

class UQD_StaticMeshActorSettings : public UAssetUserData {
  QD_CLASS(UQD_StaticMeshActorSettings, UAssetUserData)

 public:
  // Loading: the stored document's version of the settings' custom version key.
  void NoteLoadedVersion(int32 ArchiveVersion);
  void PostLoad() override;

  float DrawDistance = 60000.f;
  float InstanceStartCullDistance = 0.f;
  float InstanceEndCullDistance = 0.f;
  bool IsShadowCasting = true;
  uint8 SortTriangles = 0;
  float WorldPositionOffsetDisableDistance = 1000.f;
  bool UseWorldPositionSettingsOnCPD = false;
  float FrostTileX = 3.f;
  float FrostTileY = 3.f;
  float FrostLocalValue = 1.f;
  FLinearColor ColorTintDark = FLinearColor(1.f, 1.f, 1.f, 0.f);
  FLinearColor ColorTintLight = FLinearColor(1.f, 1.f, 1.f, 0.f);
  float HighlightIntensity = 0.f;
  bool AllowInteractionFocus = true;

  bool bNeedsFrostUpgrade = false;
};
