/*
 * Builds the icon and radius images of a marker's widget, feeds a followed actor's position and
 * aim back to the map manager, and decides whether a marker is shown. Per-marker data is looked up
 * as payloads on the marker: the icon and quest rule have a fallback without one, while a missing
 * area or movement payload is logged. The icon is chosen afresh when hover, highlight or the
 * marker changes, from flags stored just before the refresh. The area reads its radius when the
 * marker is added and turns it into a widget size at layout.
 */
#include "KestruneGame/Map/Features/QD_GameMarkerFeatures.h"

#include "Components/QD_MapManager.h"
#include "Framework/Character.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Quests/QD_QuestStateSubsystem.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_FogOfWarSubsystem.h"
#include "UI/Image.h"
#include "UI/PanelWidget.h"
#include "UI/Texture2D.h"
#include "World/Actor.h"
#include "World/SceneComponent.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FQD_MarkerFeature_Area_Payload, KestruneGame) { QD_PROPERTY(R, Radius, CPF_SaveGame | CPF_BlueprintVisible); }
QD_IMPLEMENT_STRUCT(FQD_MarkerFeature_Icon_Payload, KestruneGame) { QD_PROPERTY(R, OwningPlayerController, CPF_BlueprintVisible); }
QD_IMPLEMENT_STRUCT(FQD_MarkerFeature_QuestTrackerVisibility_Payload, KestruneGame) {
  QD_PROPERTY(R, QuestType, CPF_Edit | CPF_BlueprintVisible);
}
QD_IMPLEMENT_STRUCT(FQD_MarkerFeature_TrackMovement_Payload, KestruneGame) { QD_PROPERTY(R, ActorToTrack, CPF_BlueprintVisible); }

QD_IMPLEMENT_CLASS(UQD_MarkerFeature_Icon, KestruneGame) {
  QD_PROPERTY(R, RemoteIcon, CPF_Edit);
  QD_PROPERTY(R, RemoteHoveredIcon, CPF_Edit);
  QD_PROPERTY(R, LocalIcon, CPF_Edit);
  QD_PROPERTY(R, LocalHoveredIcon, CPF_Edit);
  QD_PROPERTY(R, IconSize, CPF_Edit);
  // Transient because OnAttachedToWidget builds the image anew; there is nothing to save.
  QD_PROPERTY(R, IconImage, CPF_Transient);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, GetIcon, Callable, {"bFetchForLocalPlayer"});
  QD_FUNCTION(R, GetHoverIcon, Callable, {"bFetchForLocalPlayer"});
  QD_FUNCTION(R, SetIsHighlighted, Callable, {"Marker", "bInIsHighlighted"});
}
QD_IMPLEMENT_CLASS(UQD_MarkerFeature_Area, KestruneGame) {
  QD_PROPERTY(R, AreaTexture, CPF_Edit);
  QD_PROPERTY(R, TextureScaleFactor, CPF_Edit);
  QD_PROPERTY(R, RadiusWidget, CPF_Transient);
}
QD_IMPLEMENT_CLASS(UQD_MarkerFeature_TrackMovement, KestruneGame) {
  QD_PROPERTY(R, TrackRotation, CPF_Edit);
  QD_PROPERTY(R, OnlyTrackLocalActorRotation, CPF_Edit);
  QD_PROPERTY(R, RotationYawOffset, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UQD_MarkerFeature_QuestTrackerVisibility, KestruneGame) {
  QD_PROPERTY(R, HasDefaults);
  QD_PROPERTY(R, QuestToTrack, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UQD_MarkerFeature_HideInFogOfWar, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_MarkerFeature_AddToUILegend, KestruneGame) {
  QD_PROPERTY(R, LegendCategory, CPF_Edit | CPF_BlueprintVisible);
  QD_FUNCTION(R, SetIsToggledInLegend, FUNC_Native | FUNC_BlueprintCallable, {"bInIsToggledInLegend"});
}

namespace {
// Only logs; the caller decides how to go on. The area feature keeps its default radius, and
// movement tracking skips the tick.
void WarnMissingPayload(const char* Feature, const FQD_MapMarker& Marker, const UScriptStruct* Payload) {
  UE_LOG(LogKestrune, Warning, "%s on marker %u: Missing payload %s, feature will not function correctly.", Feature, Marker.Handle.Id,
         *Payload->GetName());
}
}  // namespace

// ---- Icon ---------------------------------------------------------------------------------

void UQD_MarkerFeature_Icon::OnAttachedToWidget(const FQD_MapMarker& Marker) {
  // The image has to exist before UpdateIcon runs, which returns early while IconImage is null.
  IconImage = NewObject<UImage>(this);
  AddOwnedWidget(IconImage.Get());
  UpdateIcon(Marker);
}

void UQD_MarkerFeature_Icon::ReceiveHoverChanged(bool Hovered, const FQD_MapMarker& Marker) {
  bIsHovered = Hovered;
  UpdateIcon(Marker);
}

// A changed marker may carry a different owner payload, which can switch it between the local and
// remote icons.
void UQD_MarkerFeature_Icon::OnMarkerChanged(const FQD_MapMarker& Marker) { UpdateIcon(Marker); }

void UQD_MarkerFeature_Icon::SetIsHighlighted(const FQD_MapMarker& Marker, bool bInIsHighlighted) {
  bIsHighlighted = bInIsHighlighted;
  UpdateIcon(Marker);
}

// Picks the remote icon first, then lets a local one replace it when the payload's controller is
// local. A hovered variant that is unset falls back to the plain icon of the same side: with
// LocalIcon set and LocalHoveredIcon unset, hovering the local player's marker shows LocalIcon,
// not RemoteHoveredIcon.
TSoftObjectPtr<UTexture2D> UQD_MarkerFeature_Icon::ChooseIcon(const FQD_MapMarker& Marker) const {
  const bool bEmphasised = bIsHovered || bIsHighlighted;
  TSoftObjectPtr<UTexture2D> Icon = bEmphasised && !RemoteHoveredIcon.IsNull() ? RemoteHoveredIcon : RemoteIcon;
  if (const auto* Payload = Marker.FindPayload<FQD_MarkerFeature_Icon_Payload>()) {
    const APlayerController* Owner = Payload->OwningPlayerController.Get();
    // The payload holds a weak pointer, so a controller that has gone leaves the remote icon in
    // place.
    if (IsValid(Owner) && Owner->IsLocalController()) {
      const TSoftObjectPtr<UTexture2D>& Candidate = bEmphasised && !LocalHoveredIcon.IsNull() ? LocalHoveredIcon : LocalIcon;
      // With no usable local icon the remote choice stands, so a feature set up with remote icons
      // alone still works for the local player.
      if (!Candidate.IsNull()) Icon = Candidate;
    }
  }
  return Icon;
}

void UQD_MarkerFeature_Icon::UpdateIcon(const FQD_MapMarker& Marker) {
  UImage* Image = IconImage.Get();
  if (!Image) return;
  // The brush is copied, changed and put back so that its other settings survive the new size.
  FSlateBrush Brush = Image->GetBrush();
  Brush.ImageSize = IconSize;
  Image->SetBrush(Brush);
  // LoadSynchronous can block while a texture that is not yet in memory loads.
  Image->SetBrushFromTexture(ChooseIcon(Marker).LoadSynchronous(), false, IconSize);
}

// ---- Area ---------------------------------------------------------------------------------

void UQD_MarkerFeature_Area::OnMarkerAdded(const FQD_MarkerFeatureContext& Context) {
  if (!Context.Marker) return;
  // Without a payload Radius stays at the class's value, 1000 unless changed; a payload whose
  // radius was not set gives 0 instead.
  if (const auto* Payload = Context.Marker->FindPayload<FQD_MarkerFeature_Area_Payload>()) {
    Radius = Payload->Radius;
    return;
  }
  WarnMissingPayload("UQD_MarkerFeature_Area", *Context.Marker, StaticStructOf<FQD_MarkerFeature_Area_Payload>());
}

void UQD_MarkerFeature_Area::OnAttachedToWidget(const FQD_MapMarker& Marker) {
  RadiusWidget = NewObject<UImage>(this);
  RadiusWidget->SetBrushFromTexture(AreaTexture.LoadSynchronous(), false);
  AddOwnedWidget(RadiusWidget.Get());
}

// Scales the world radius to canvas units and doubles it, since the widget spans the diameter.
// Radius 1000 on a map of 100000 and a canvas of 1000 gives 0.01 * 1000 * 2 = 20 at a
// TextureScaleFactor of 1. A larger factor makes up for a texture whose circle does not reach its
// edges. MapSize must not be zero.
float UQD_MarkerFeature_Area::ComputeWidgetSize(float MapSize, float CanvasSize) const {
  return Radius / MapSize * CanvasSize * (TextureScaleFactor * 2.f);
}

void UQD_MarkerFeature_Area::Layout(const FQD_FeatureLayoutContext& Context) {
  // The size can be set only on a canvas slot; before the widget is attached, or in another kind
  // of panel, layout leaves it alone.
  auto* Slot = RadiusWidget ? dynamic_cast<UCanvasPanelSlot*>(RadiusWidget->GetSlot()) : nullptr;
  if (!Slot) return;
  const float D = ComputeWidgetSize(Context.MapSize, Context.CanvasSize);
  // With auto-size on, the slot would follow the image's desired size and ignore the one set
  // below.
  Slot->SetAutoSize(false);
  Slot->SetSize(FVector2D(D, D));
}

// ---- Track movement -----------------------------------------------------------------------

UQD_MarkerFeature_TrackMovement::UQD_MarkerFeature_TrackMovement() { bWantsTick = true; }

// Copies the tracked actor's state to the marker through the manager, so the marker is not written
// to directly. Both updates are sent each tick, whether or not the actor has moved.
void UQD_MarkerFeature_TrackMovement::TickFeature(const FQD_MarkerFeatureContext& Context) {
  if (!Context.Marker || !Context.Manager) return;
  const auto* Payload = Context.Marker->FindPayload<FQD_MarkerFeature_TrackMovement_Payload>();
  if (!Payload) {
    WarnMissingPayload("UQD_MarkerFeature_TrackMovement", *Context.Marker, StaticStructOf<FQD_MarkerFeature_TrackMovement_Payload>());
    return;
  }
  AActor* Actor = Payload->ActorToTrack.Get();
  // Once the actor is gone or being destroyed the marker is not updated, so this feature leaves it
  // at the last place it sent.
  if (!IsValid(Actor) || Actor->IsActorBeingDestroyed()) return;
  const USceneComponent* Root = Actor->GetRootComponent();
  const FVector Location = Root ? Root->GetComponentLocation() : FVector::ZeroVector;
  // Starting from the marker's own rotation makes the update below write back the same value when
  // rotation is not tracked.
  FRotator Rotation = Context.Marker->Rotation;
  if (TrackRotation) {
    // Aim rotation exists for characters alone; other actors move the marker without turning it.
    // With OnlyTrackLocalActorRotation set, so do characters controlled elsewhere.
    if (const auto* Character = Cast<ACharacter>(Actor); Character && (!OnlyTrackLocalActorRotation || Character->IsLocallyControlled())) {
      Rotation = Character->GetBaseAimRotation();
      // The offset turns the aim's yaw into the icon's: an aim yaw of 30 with the default offset
      // of 90 gives 120.
      Rotation.Yaw += RotationYawOffset;
    }
  }
  const FQD_MarkerHandle Handle = Context.Marker->Handle;
  Context.Manager->UpdateMarkerLocation(Handle, Location);
  Context.Manager->UpdateMarkerRotation(Handle, Rotation);
}

// ---- Visibility rules ---------------------------------------------------------------------

bool UQD_MarkerFeature_QuestTrackerVisibility::ShouldShow(const FQD_FeatureLayoutContext& Context) const {
  const UQD_QuestStateSubsystem* Quests = UQD_QuestStateSubsystem::Get(this);
  // Without the quest subsystem the tracked tag is empty, which equals a marker's quest only if
  // that is empty too.
  const FGameplayTag Tracked = Quests ? Quests->GetCurrentlyTrackedQuest() : FGameplayTag();
  // The class's own quest takes precedence over the payload when HasDefaults is set. With neither,
  // the marker is not tied to a quest and is shown.
  if (HasDefaults) return Tracked == QuestToTrack.QuestType;
  if (const auto* Payload = Context.Marker.FindPayload<FQD_MarkerFeature_QuestTrackerVisibility_Payload>()) return Tracked == Payload->QuestType;
  return true;
}

bool UQD_MarkerFeature_HideInFogOfWar::ShouldShow(const FQD_FeatureLayoutContext& Context) const {
  const UQD_FogOfWarSubsystem* Fog = UQD_FogOfWarSubsystem::GetSubsystem(this);
  return !Fog || Fog->IsWorldPositionRevealed(Context.Marker.Location);
}

// The flag is a filter: true hides the marker, and false leaves the decision to the base class.
bool UQD_MarkerFeature_AddToUILegend::ShouldShow(const FQD_FeatureLayoutContext& Context) const {
  return Super::ShouldShow(Context) && !bIsToggledInLegend;
}
