#include "KestruneGame/Foliage/QD_StaticMeshActorSettings.h"

#include "KestruneGame/Foliage/QD_FoliageStaticMeshActorSettings.h"
#include "KestruneGame/Foliage/QD_InteractableFoliageStaticMeshComponent.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_StaticMeshActorSettings, KestruneGame) {
  using C = UQD_StaticMeshActorSettings;
  constexpr EPropertyFlags Edit = CPF_Edit | CPF_BlueprintVisible;
  R.Property("DrawDistance", &C::DrawDistance, Edit);
  R.Property("InstanceStartCullDistance", &C::InstanceStartCullDistance, Edit);
  R.Property("InstanceEndCullDistance", &C::InstanceEndCullDistance, Edit);
  R.Property("IsShadowCasting", &C::IsShadowCasting, Edit);
  R.Property("SortTriangles", &C::SortTriangles, Edit);
  R.Property("WorldPositionOffsetDisableDistance", &C::WorldPositionOffsetDisableDistance, Edit);
  R.Property("UseWorldPositionSettingsOnCPD", &C::UseWorldPositionSettingsOnCPD, Edit);
  R.Property("FrostTileX", &C::FrostTileX, Edit);
  R.Property("FrostTileY", &C::FrostTileY, Edit);
  R.Property("FrostLocalValue", &C::FrostLocalValue, Edit);
  R.Property("ColorTintDark", &C::ColorTintDark, Edit);
  R.Property("ColorTintLight", &C::ColorTintLight, Edit);
  R.Property("HighlightIntensity", &C::HighlightIntensity, Edit);
  R.Property("AllowInteractionFocus", &C::AllowInteractionFocus, Edit);
}
