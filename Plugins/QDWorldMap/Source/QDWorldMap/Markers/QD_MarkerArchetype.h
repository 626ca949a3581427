#pragma once
// Marker archetypes and features: an archetype names a kind of marker by its category tag and
// lists feature templates; every machine instantiates the features per marker, and they react
// to the marker's life and draw into its widget.

#include "Core/Text.h"
#include "Framework/PrimaryDataAsset.h"
#include "Markers/QD_MapMarker.h"

class UQD_MarkerWidget;
class UWidget;

struct FQD_FeatureLayoutContext {
  QD_STRUCT(FQD_FeatureLayoutContext)
  FQD_MapMarker Marker;
  FVector2D CanvasPosition = FVector2D::ZeroVector;
  float CanvasSize = 0.f;
  float MapSize = 0.f;
  float Zoom = 1.f;
  float ReferenceZoom = 1.f;
};

class UQD_MarkerFeature : public UObject {
  QD_CLASS(UQD_MarkerFeature, UObject)

  virtual void OnMarkerAdded(const FQD_MarkerFeatureContext& Context) {}
  virtual void TickFeature(const FQD_MarkerFeatureContext& Context) {}
  virtual void OnMarkerRemoved(const FQD_MarkerFeatureContext& Context) {}
  virtual void OnAttachedToWidget(const FQD_MapMarker& Marker) {}
  virtual void OnDetachedFromWidget() {}
  virtual void ReceiveHoverChanged(bool Hovered, const FQD_MapMarker& Marker) {}
  virtual void OnMarkerChanged(const FQD_MapMarker& Marker) {}
  virtual void Layout(const FQD_FeatureLayoutContext& Context) {}

  // Puts the widget on the attached marker widget's features canvas, centred.
  void AddOwnedWidget(UWidget* Widget);


  FQD_MarkerHandle Handle;
  TWeakObjectPtr<UQD_MarkerWidget> MarkerWidget;
  TArray<TWeakObjectPtr<UWidget>> OwnedWidgets;
  bool bWantsTick = false;
  FDelegateHandle HoverBinding;
};

class UQD_MarkerFeature_VisibilityBase : public UQD_MarkerFeature {
  QD_CLASS(UQD_MarkerFeature_VisibilityBase, UQD_MarkerFeature)
  virtual bool ShouldShow(const FQD_FeatureLayoutContext& Context) const { return true; }
};

class UQD_MarkerArchetype : public UPrimaryDataAsset {
  QD_CLASS(UQD_MarkerArchetype, UPrimaryDataAsset)

  FPrimaryAssetId GetPrimaryAssetId() const override;
  static const FPrimaryAssetType& AssetType();

  FText DisplayName;
  FGameplayTag CategoryTag;
  int32 SortOrder = 0;
  TArray<TObjectPtr<UQD_MarkerFeature>> Features;
  bool bDebugMode = false;
};
