/*
 * Exposes the per-mesh display settings to the editor and scripts, and upgrades older assets on
 * load. NoteLoadedVersion has to run before PostLoad, because the flag it sets decides whether
 * frost values are copied from the foliage settings.
 */
#include "KestruneGame/Foliage/QD_StaticMeshActorSettings.h"

#include "KestruneGame/Foliage/QD_FoliageStaticMeshActorSettings.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/Core/KestruneGlobals.h"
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

void UQD_StaticMeshActorSettings::NoteLoadedVersion(int32 ArchiveVersion) {
  // A version equal to the latest needs no upgrade; only a lower one does.
  bNeedsFrostUpgrade = ArchiveVersion < FQDStaticMeshActorSettingsVersion::LatestVersion;
}

void UQD_StaticMeshActorSettings::PostLoad() {
  Super::PostLoad();
  if (!bNeedsFrostUpgrade) return;
  // The settings object sits inside its mesh, and the foliage settings are found through that
  // mesh. If either is missing, the frost values stay as loaded.
  const auto* Mesh = Cast<UStaticMesh>(GetOuter());
  if (!IsValid(Mesh)) return;
  const auto* Foliage = Cast<UQD_FoliageStaticMeshActorSettings>(
      Mesh->GetAssetUserDataOfClass(UQD_FoliageStaticMeshActorSettings::StaticClass()));
  if (!Foliage) return;
  FrostTileX = Foliage->FrostTileX;
  FrostTileY = Foliage->FrostTileY;
  FrostLocalValue = Foliage->FrostLocalValue;
}
