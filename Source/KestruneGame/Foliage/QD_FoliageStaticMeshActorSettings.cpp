#include "KestruneGame/Foliage/QD_FoliageStaticMeshActorSettings.h"

#include "KestruneGame/Foliage/QD_InteractableFoliageStaticMeshComponent.h"
#include "KestruneGame/Foliage/QD_StaticMeshActorSettings.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_FoliageStaticMeshActorSettings, KestruneGame) {
  using C = UQD_FoliageStaticMeshActorSettings;
  constexpr EPropertyFlags Edit = CPF_Edit | CPF_BlueprintVisible;
  R.Property("StemTint", &C::StemTint, Edit);
  R.Property("StemGroundTint", &C::StemGroundTint, Edit);
  R.Property("StremGroundTintHeight", &C::StremGroundTintHeight, Edit);
  R.Property("Senescence", &C::Senescence, Edit);
  R.Property("FrostTileX", &C::FrostTileX, Edit);
  R.Property("FrostTileY", &C::FrostTileY, Edit);
  R.Property("FrostLocalValue", &C::FrostLocalValue, Edit);
  R.Property("EffectorPushMaxAngle", &C::EffectorPushMaxAngle, Edit);
}
