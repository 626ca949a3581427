#include "KestruneGame/Foliage/QD_StaticMeshActorSettings.h"

#include "KestruneGame/Foliage/QD_FoliageStaticMeshActorSettings.h"
#include "KestruneGame/Foliage/QD_InteractableFoliageStaticMeshComponent.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_StaticMeshActorSettings, KestruneGame) {
  constexpr EPropertyFlags Edit = CPF_Edit | CPF_BlueprintVisible;
  QD_PROPERTY(R, DrawDistance, Edit);
  QD_PROPERTY(R, InstanceStartCullDistance, Edit);
  QD_PROPERTY(R, InstanceEndCullDistance, Edit);
  QD_PROPERTY(R, IsShadowCasting, Edit);
  QD_PROPERTY(R, SortTriangles, Edit);
  QD_PROPERTY(R, WorldPositionOffsetDisableDistance, Edit);
  QD_PROPERTY(R, UseWorldPositionSettingsOnCPD, Edit);
  QD_PROPERTY(R, FrostTileX, Edit);
  QD_PROPERTY(R, FrostTileY, Edit);
  QD_PROPERTY(R, FrostLocalValue, Edit);
  QD_PROPERTY(R, ColorTintDark, Edit);
  QD_PROPERTY(R, ColorTintLight, Edit);
  QD_PROPERTY(R, HighlightIntensity, Edit);
  QD_PROPERTY(R, AllowInteractionFocus, Edit);
}
