/*
 * Connects a marker's features to the widget that shows them. InitializeFromMarker stores the
 * handle and manager and attaches the features; ApplyMarkerChange passes on later changes,
 * DispatchLayout places the features and decides visibility, and Teardown undoes the attachment.
 * The widget keeps no copy of the marker: GetMarker looks it up by handle each time.
 */
#include "Markers/QD_MarkerWidget.h"

#include "Components/QD_MapManager.h"
#include "Markers/QD_MarkerArchetype.h"
#include "Object/Reflection.h"
#include "UI/PanelWidget.h"

QD_IMPLEMENT_CLASS(UQD_MarkerWidget, QDWorldMap) {
  QD_PROPERTY(R, FeaturesCanvas);
  QD_PROPERTY(R, Manager, CPF_Transient);
  QD_PROPERTY(R, AttachedFeatures, CPF_Transient);
  QD_PROPERTY(R, Slots, CPF_Transient);
  QD_FUNCTION(R, InitializeFromMarker, FUNC_Native | FUNC_BlueprintCallable, {"Marker", "Manager"});
  QD_FUNCTION(R, ApplyMarkerChange, FUNC_Native | FUNC_BlueprintCallable, {"Marker"});
  QD_FUNCTION(R, DispatchLayout, FUNC_Native | FUNC_BlueprintCallable, {"Context"});
  QD_FUNCTION(R, GetAttachedFeatures, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, SetOverrideShowing, FUNC_Native | FUNC_BlueprintCallable, {"bInOverrideShowing"});
  QD_FUNCTION(R, Teardown, FUNC_Native | FUNC_BlueprintCallable);
}

void UQD_MarkerFeature::AddOwnedWidget(UWidget* Widget) {
  UQD_MarkerWidget* Owner = MarkerWidget.Get();
  UCanvasPanel* Canvas = Owner ? Owner->FeaturesCanvas.Get() : nullptr;
  // Works only while the feature is attached to a widget that has a canvas; otherwise the call is
  // ignored.
  if (!Canvas || !Widget) return;
  if (UCanvasPanelSlot* Slot = Canvas->AddChildToCanvas(Widget)) {
    // Anchor and alignment of one half put the middle of the widget on the middle of the canvas.
    // On a 100 by 100 canvas, a 40 by 20 widget starts at (30, 40).
    Slot->SetAnchors(FVector2D(0.5, 0.5));
    Slot->SetAlignment(FVector2D(0.5, 0.5));
    Slot->SetPosition(FVector2D(0.0, 0.0));
    Slot->SetAutoSize(true);
  }
  OwnedWidgets.push_back(Widget);
}

void UQD_MarkerWidget::InitializeFromMarker(const FQD_MapMarker& Marker, UQD_MapManager* InManager) {
  Handle = Marker.Handle;
  Manager = InManager;
  AttachFeatures(Marker);
}

void UQD_MarkerWidget::AttachFeatures(const FQD_MapMarker& Marker) {
  for (UQD_MarkerFeature* Feature : Marker.Features) {
    if (!IsValid(Feature)) continue;
    // Set before OnAttachedToWidget, since a feature that calls AddOwnedWidget there needs it. The
    // feature stores one widget and one hover binding, so it can be attached to one widget at a
    // time.
    Feature->MarkerWidget = this;
    Feature->OnAttachedToWidget(Marker);
    Feature->HoverBinding = OnHoverChanged.AddUObject(Feature, &UQD_MarkerFeature::ReceiveHoverChanged);
    AttachedFeatures.push_back(Feature);
  }
}

void UQD_MarkerWidget::ApplyMarkerChange(const FQD_MapMarker& Marker) {
  // A different number of features, such as 3 on the marker against 2 attached, means the set has
  // changed, so all are detached and attached again. With equal numbers the attached ones are only
  // notified.
  if (Marker.Features.size() != AttachedFeatures.size()) {
    Teardown();
    AttachFeatures(Marker);
    return;
  }
  for (UQD_MarkerFeature* Feature : AttachedFeatures) {
    if (IsValid(Feature)) Feature->OnMarkerChanged(Marker);
  }
}

void UQD_MarkerWidget::Teardown() {
  for (UQD_MarkerFeature* Feature : AttachedFeatures) {
    if (!IsValid(Feature)) continue;
    // Called first, while the feature can still reach its widgets and MarkerWidget. Handle and
    // Manager of this widget are kept, so features can be attached again afterwards.
    Feature->OnDetachedFromWidget();
    for (const TWeakObjectPtr<UWidget>& Owned : Feature->OwnedWidgets) {
      if (UWidget* Widget = Owned.Get()) Widget->RemoveFromParent();
    }
    Feature->OwnedWidgets.clear();
    OnHoverChanged.Remove(Feature->HoverBinding);
    Feature->HoverBinding.Reset();
    Feature->MarkerWidget = nullptr;
  }
  AttachedFeatures.clear();
}

TArray<UQD_MarkerFeature*> UQD_MarkerWidget::GetAttachedFeatures() const {
  TArray<UQD_MarkerFeature*> Result;
  for (UQD_MarkerFeature* Feature : AttachedFeatures) Result.push_back(Feature);
  return Result;
}

const FQD_MapMarker& UQD_MarkerWidget::GetMarker() const {
  // A shared empty marker lets callers get a reference in every case; its handle is invalid. A
  // found marker is a reference into the manager's array and should not be stored.
  static const FQD_MapMarker Empty;
  const UQD_MapManager* Map = Manager.Get();
  const FQD_MapMarker* Found = Map ? Map->Markers.Find(Handle) : nullptr;
  return Found ? *Found : Empty;
}

void UQD_MarkerWidget::DispatchLayout(const FQD_FeatureLayoutContext& Context) {
  bool bShow = true;
  const UQD_MarkerArchetype* Archetype = Context.Marker.Archetype.Get();
  for (UQD_MarkerFeature* Feature : AttachedFeatures) {
    if (!IsValid(Feature)) continue;
    // Layout runs for each valid feature, even if an earlier one has voted to hide, and before the
    // feature's own ShouldShow.
    Feature->Layout(Context);
    const auto* Visibility = Cast<UQD_MarkerFeature_VisibilityBase>(Feature);
    if (!Visibility) continue;
    const bool bFeatureShows = Visibility->ShouldShow(Context);
    if (Archetype && Archetype->bDebugMode) {
      UE_LOG(LogTemp, Log, "FQD_MapMarker::DispatchLayout :: Name: %s :: Feature: %s :: Should Show: %s", GetName().c_str(),
             Feature->GetName().c_str(), bFeatureShows ? "true" : "false");
    }
    // One refusal is enough to hide the marker: true and false give false.
    bShow = bShow && bFeatureShows;
  }
  // The override beats the features' votes. When shown, the widget itself takes no hits but its
  // children can.
  SetVisibility(!bShow && !bOverrideShowing ? ESlateVisibility::Collapsed : ESlateVisibility::SelfHitTestInvisible);
}

FReply UQD_MarkerWidget::NativeOnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) {
  // The event is not inspected, so a press of whichever button counts as a click.
  OnMarkerClicked.Broadcast(GetMarker());
  return Super::NativeOnMouseButtonDown(Geometry, Event);
}

void UQD_MarkerWidget::NativeOnMouseEnter() {
  Super::NativeOnMouseEnter();
  // Reaches the attached features through the bindings made in AttachFeatures, as well as outside
  // listeners.
  OnHoverChanged.Broadcast(true, GetMarker());
}

void UQD_MarkerWidget::NativeOnMouseLeave() {
  Super::NativeOnMouseLeave();
  OnHoverChanged.Broadcast(false, GetMarker());
}
