/*
 * Routes an element's mouse events according to whether a drag is running in the world's drag and
 * drop subsystem, which the elements of that world share. During a drag, presses, enters and
 * leaves go to the script events in place of the base class, and a release does so once it counts
 * as a drop. With no drag, a press may create one and start it.
 */
#include "KestruneGame/UI/QD_DragDropWidget.h"

#include "KestruneGame/UI/QD_DragDropSubsystem.h"
#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_DragDropWidget, KestruneGame) {}

namespace {
// Null for a missing subsystem too, so callers that get a drag back may use Subsystem without
// checking it again.
UQD_DragDropObject* RunningDrag(const UQD_DragDropSubsystem* Subsystem) {
  return Subsystem ? Subsystem->GetDragDropObject() : nullptr;
}
}  // namespace

UQD_DragDropSubsystem* UQD_DragDropWidget::GetDragDropSubsystem() const {
  return UWorld::GetSubsystem<UQD_DragDropSubsystem>(GetWorld());
}

UQD_DragDropObject* UQD_DragDropWidget::NativeOnDragDropDetected(const FGeometry& Geometry,
                                                                 const FPointerEvent& PointerEvent) {
  return K2_OnDragDropDetected(Geometry, PointerEvent);
}

FReply UQD_DragDropWidget::NativeOnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) {
  UQD_DragDropSubsystem* Subsystem = GetDragDropSubsystem();
  if (UQD_DragDropObject* Drag = RunningDrag(Subsystem)) return K2_DragDropClick(Geometry, Event, Drag);
  const FReply Own = Super::NativeOnMouseButtonDown(Geometry, Event);
  // The base class has first claim on a press; once it handles one, no drag is asked for.
  if (Own.IsEventHandled()) return Own;
  // The effecting button of a press is the one held down.
  const FName Button = Event.EffectingButton.GetFName();
  if (Button != FName("LeftMouseButton") && Button != FName("MiddleMouseButton")) return FReply::Unhandled();
  UQD_DragDropObject* Detected = NativeOnDragDropDetected(Geometry, Event);
  if (!IsValid(Detected)) return FReply::Unhandled();
  if (Subsystem) Subsystem->StartDragDrop(Detected);
  return FReply::Handled();
}

FReply UQD_DragDropWidget::NativeOnMouseButtonDoubleClick(const FGeometry& Geometry, const FPointerEvent& Event) {
  return NativeOnMouseButtonDown(Geometry, Event);
}

FReply UQD_DragDropWidget::NativeOnMouseButtonUp(const FGeometry& Geometry, const FPointerEvent& Event) {
  UQD_DragDropSubsystem* Subsystem = GetDragDropSubsystem();
  if (UQD_DragDropObject* Drag = RunningDrag(Subsystem)) {
    const double Now = GetWorld() ? GetWorld()->GetRealTimeSeconds() : 0.0;
    // A drag started at 10.0 s and released at 10.2 s with one enter counted is not a drop: 0.2 is
    // within 0.3, so the base class gets the release and the drag goes on. At 10.4 s, or after a
    // second enter at any time, it is.
    if (Subsystem->GetDragEnterCount() > 1 || Now - Subsystem->GetDragStartRealTime() > MinDropDelaySeconds) {
      return K2_DragDropRelease(Geometry, Event, Drag);
    }
  }
  return Super::NativeOnMouseButtonUp(Geometry, Event);
}

void UQD_DragDropWidget::NativeOnMouseEnter() {
  UQD_DragDropSubsystem* Subsystem = GetDragDropSubsystem();
  if (UQD_DragDropObject* Drag = RunningDrag(Subsystem)) {
    K2_DragDropEnter(GetCachedGeometry(), FPointerEvent(), Drag);
    // Counted after the script event, so a script reading the count there sees the earlier enters
    // only.
    Subsystem->AddDragEnter();
    return;
  }
  Super::NativeOnMouseEnter();
}

void UQD_DragDropWidget::NativeOnMouseLeave() {
  if (UQD_DragDropObject* Drag = RunningDrag(GetDragDropSubsystem())) {
    K2_DragDropLeave(FPointerEvent(), Drag);
    return;
  }
  Super::NativeOnMouseLeave();
}
