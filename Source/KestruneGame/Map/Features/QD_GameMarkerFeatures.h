#pragma once
// The game's marker features: an icon (local and remote, hovered variants), a radius area, a
// marker that follows a moving actor, and three visibility rules (tracked quest, fog of war,
// legend filter). Markers hand them per-marker data through the payload structures below.

#include "Core/Math/Vector.h"
#include "Markers/QD_MarkerArchetype.h"
#include "Object/SoftObjectPath.h"
#include "Object/WeakObjectPtr.h"
#include "Tags/GameplayTagContainer.h"

class AActor;
class APlayerController;
class UImage;
class UTexture2D;

struct FQD_MarkerFeature_Area_Payload {
  QD_STRUCT(FQD_MarkerFeature_Area_Payload)
  float Radius = 0.f;
};

struct FQD_MarkerFeature_Icon_Payload {
  QD_STRUCT(FQD_MarkerFeature_Icon_Payload)
  TWeakObjectPtr<APlayerController> OwningPlayerController;
};

struct FQD_MarkerFeature_QuestTrackerVisibility_Payload {
  QD_STRUCT(FQD_MarkerFeature_QuestTrackerVisibility_Payload)
  FGameplayTag QuestType;
};

struct FQD_MarkerFeature_TrackMovement_Payload {
  QD_STRUCT(FQD_MarkerFeature_TrackMovement_Payload)
  TWeakObjectPtr<AActor> ActorToTrack;
};

class UQD_MarkerFeature_Icon : public UQD_MarkerFeature {
  QD_CLASS(UQD_MarkerFeature_Icon, UQD_MarkerFeature)

  void OnAttachedToWidget(const FQD_MapMarker& Marker) override;
  void ReceiveHoverChanged(bool Hovered, const FQD_MapMarker& Marker) override;
  void OnMarkerChanged(const FQD_MapMarker& Marker) override;

  TSoftObjectPtr<UTexture2D> GetIcon(bool bFetchForLocalPlayer) const { return bFetchForLocalPlayer ? LocalIcon : RemoteIcon; }
  TSoftObjectPtr<UTexture2D> GetHoverIcon(bool bFetchForLocalPlayer) const {
    return bFetchForLocalPlayer ? LocalHoveredIcon : RemoteHoveredIcon;
  }
  void SetIsHighlighted(const FQD_MapMarker& Marker, bool bInIsHighlighted);
  // The icon the marker shows now.
  TSoftObjectPtr<UTexture2D> ChooseIcon(const FQD_MapMarker& Marker) const;

  TSoftObjectPtr<UTexture2D> RemoteIcon;
  TSoftObjectPtr<UTexture2D> RemoteHoveredIcon;
  TSoftObjectPtr<UTexture2D> LocalIcon;
  TSoftObjectPtr<UTexture2D> LocalHoveredIcon;
  FVector2D IconSize = FVector2D(24.0, 24.0);
  TObjectPtr<UImage> IconImage;
  bool bIsHovered = false;
  bool bIsHighlighted = false;

 private:
  void UpdateIcon(const FQD_MapMarker& Marker);
};

class UQD_MarkerFeature_Area : public UQD_MarkerFeature {
  QD_CLASS(UQD_MarkerFeature_Area, UQD_MarkerFeature)

  void OnMarkerAdded(const FQD_MarkerFeatureContext& Context) override;
  void OnAttachedToWidget(const FQD_MapMarker& Marker) override;
  void Layout(const FQD_FeatureLayoutContext& Context) override;
  // Side of the area widget on a canvas of CanvasSize for a map of MapSize.
  float ComputeWidgetSize(float MapSize, float CanvasSize) const;

  TSoftObjectPtr<UTexture2D> AreaTexture;
  float TextureScaleFactor = 1.f;
  TObjectPtr<UImage> RadiusWidget;
  float Radius = 1000.f;
};

class UQD_MarkerFeature_TrackMovement : public UQD_MarkerFeature {
  QD_CLASS(UQD_MarkerFeature_TrackMovement, UQD_MarkerFeature)

  UQD_MarkerFeature_TrackMovement();
  void TickFeature(const FQD_MarkerFeatureContext& Context) override;

  bool TrackRotation = false;
  bool OnlyTrackLocalActorRotation = true;
  float RotationYawOffset = 90.f;
};

class UQD_MarkerFeature_QuestTrackerVisibility : public UQD_MarkerFeature_VisibilityBase {
  QD_CLASS(UQD_MarkerFeature_QuestTrackerVisibility, UQD_MarkerFeature_VisibilityBase)

  bool ShouldShow(const FQD_FeatureLayoutContext& Context) const override;

  bool HasDefaults = false;
  FQD_MarkerFeature_QuestTrackerVisibility_Payload QuestToTrack;
};

class UQD_MarkerFeature_HideInFogOfWar : public UQD_MarkerFeature_VisibilityBase {
  QD_CLASS(UQD_MarkerFeature_HideInFogOfWar, UQD_MarkerFeature_VisibilityBase)

  // Shown where the fog is lifted; shown everywhere in a world without fog of war.
  bool ShouldShow(const FQD_FeatureLayoutContext& Context) const override;
};

class UQD_MarkerFeature_AddToUILegend : public UQD_MarkerFeature_VisibilityBase {
  QD_CLASS(UQD_MarkerFeature_AddToUILegend, UQD_MarkerFeature_VisibilityBase)

  bool ShouldShow(const FQD_FeatureLayoutContext& Context) const override;
  void SetIsToggledInLegend(bool bInIsToggledInLegend) { bIsToggledInLegend = bInIsToggledInLegend; }

  FGameplayTag LegendCategory;
  bool bIsToggledInLegend = false;
};
