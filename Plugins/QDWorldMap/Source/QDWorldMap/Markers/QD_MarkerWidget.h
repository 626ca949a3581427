#pragma once
// UQD_MarkerWidget: one marker on a map screen. Hosts the marker's features (they place their
// widgets on FeaturesCanvas), forwards hover and clicks, and lets visibility features hide it.

#include "Markers/QD_MapMarker.h"
#include "UI/UserWidget.h"

class UCanvasPanel;
class UQD_MarkerFeature;
struct FQD_FeatureLayoutContext;

DECLARE_MULTICAST_DELEGATE_TwoParams(FQD_OnMarkerHoverChanged, bool, const FQD_MapMarker&);
DECLARE_MULTICAST_DELEGATE_OneParam(FQD_OnMarkerClicked, const FQD_MapMarker&);

class UQD_MarkerWidget : public UUserWidget {
  QD_CLASS(UQD_MarkerWidget, UUserWidget)

  void InitializeFromMarker(const FQD_MapMarker& Marker, UQD_MapManager* InManager);
  void ApplyMarkerChange(const FQD_MapMarker& Marker);
  void DispatchLayout(const FQD_FeatureLayoutContext& Context);
  TArray<UQD_MarkerFeature*> GetAttachedFeatures() const;
  // An empty marker when the manager is gone or no longer has the marker.
  const FQD_MapMarker& GetMarker() const;
  void SetOverrideShowing(bool bInOverrideShowing) { bOverrideShowing = bInOverrideShowing; }
  void Teardown();

  FReply NativeOnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) override;
  void NativeOnMouseEnter() override;
  void NativeOnMouseLeave() override;

  TObjectPtr<UCanvasPanel> FeaturesCanvas;
  TWeakObjectPtr<UQD_MapManager> Manager;
  TArray<TObjectPtr<UQD_MarkerFeature>> AttachedFeatures;
  TMap<FName, TObjectPtr<UCanvasPanel>> Slots;
  FQD_OnMarkerHoverChanged OnHoverChanged;
  FQD_OnMarkerClicked OnMarkerClicked;
  FQD_MarkerHandle Handle;
  bool bOverrideShowing = false;

 private:
  void AttachFeatures(const FQD_MapMarker& Marker);
};
