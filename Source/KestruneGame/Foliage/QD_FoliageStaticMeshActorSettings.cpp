/*
 * Registers the foliage material settings for reflection; the three frost values carry no edit
 * flags, so they stay known to the engine without being offered for editing.
 */
#include "KestruneGame/Foliage/QD_FoliageStaticMeshActorSettings.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_FoliageStaticMeshActorSettings, KestruneGame) {
  constexpr EPropertyFlags Edit = CPF_Edit | CPF_BlueprintVisible;
  QD_PROPERTY(R, StemTint, Edit);
  QD_PROPERTY(R, StemGroundTint, Edit);
  QD_PROPERTY(R, StremGroundTintHeight, Edit);
  QD_PROPERTY(R, Senescence, Edit);
  QD_PROPERTY(R, FrostTileX);
  QD_PROPERTY(R, FrostTileY);
  QD_PROPERTY(R, FrostLocalValue);
  QD_PROPERTY(R, EffectorPushMaxAngle, Edit);
}
