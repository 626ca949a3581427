/*
 * Runs one drag at a time for a world: the subsystem holds the current drag object, moves its
 * widget after the mouse each tick and announces start and end. A drag object is prepared first,
 * with its sounds and then its widget, and handed to StartDragDrop afterwards. EndDragDrop tears
 * down both the widget and the object, and CancelDragDrop goes through it too.
 */
#include "KestruneGame/UI/QD_DragDropSubsystem.h"

#include "Audio/SoundPlayback.h"
#include "Framework/PlayerController.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "UI/UserWidget.h"
#include "UI/WidgetLayoutLibrary.h"
#include "World/ActorIterator.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_DragDropObject, KestruneGame) {
  QD_PROPERTY(R, PlayerController);
  QD_PROPERTY(R, DragDropWidget, CPF_BlueprintReadOnly);
  QD_PROPERTY(R, DragDropWidgetOrigo, CPF_BlueprintReadOnly);
  QD_PROPERTY(R, StartDragAndDropSound, CPF_Transient);
  QD_PROPERTY(R, StopDragAndDropSound, CPF_Transient);
  QD_FUNCTION(R, SetDragDropWidget, FUNC_BlueprintCallable, {"InDragDropWidget", "InWidgetOrigo"});
  QD_FUNCTION(R, SetStartDragAndDropSound, FUNC_BlueprintCallable, {"Sound"});
  QD_FUNCTION(R, SetStopDragAndDropSound, FUNC_BlueprintCallable, {"Sound"});
}
QD_IMPLEMENT_CLASS(UQD_DragDropSubsystem, KestruneGame) {
  QD_PROPERTY(R, DragDropObject);
  QD_FUNCTION(R, StartDragDrop, FUNC_BlueprintCallable, {"DragDropObject"});
  QD_FUNCTION(R, EndDragDrop, FUNC_BlueprintCallable);
  QD_FUNCTION(R, CancelDragDrop, FUNC_BlueprintCallable);
  QD_FUNCTION(R, GetDragDropObject, FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, IsDragging, FUNC_BlueprintCallable | FUNC_BlueprintPure);
}

namespace {
// Returns the first valid local controller in iteration order, or null when the world is missing
// or has none.
APlayerController* PlayerZero(UWorld* World) {
  if (!World) return nullptr;
  for (TActorIterator<APlayerController> It(World); It; ++It) {
    if (IsValid(*It) && It->IsLocalController()) return *It;
  }
  return nullptr;
}

// A user-interface sound: no place, attenuation, concurrency or owner.
void PlayUISound(const UObject* WorldContext, USoundBase* Sound) {
  if (IsValid(Sound)) SoundPlayback::PlaySoundAtLocation(WorldContext, Sound, FVector(0.0, 0.0, 0.0), FRotator(0.0, 0.0, 0.0));
}
}  // namespace

void UQD_DragDropObject::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // The widget and sounds are reported here so that garbage collection keeps them during the drag.
  // PlayerController is a weak pointer and is left out, so a drag doesn't keep its player alive.
  Collector.AddReferencedObject(DragDropWidget);
  Collector.AddReferencedObject(StartDragAndDropSound);
  Collector.AddReferencedObject(StopDragAndDropSound);
}

void UQD_DragDropObject::SetStartDragAndDropSound(USoundBase* Sound) { StartDragAndDropSound = Sound; }
void UQD_DragDropObject::SetStopDragAndDropSound(USoundBase* Sound) { StopDragAndDropSound = Sound; }

void UQD_DragDropObject::SetDragDropWidget(UUserWidget* InDragDropWidget, const FVector2D& InWidgetOrigo) {
  PlayerController = PlayerZero(GetWorld());
  DragDropWidget = InDragDropWidget;
  if (InDragDropWidget) {
    InDragDropWidget->SetVisibility(ESlateVisibility::HitTestInvisible);
    InDragDropWidget->AddToViewport(0);
  }
  DragDropWidgetOrigo = InWidgetOrigo;
  // The controller and the origin must be set by now, because UpdateWidgetPosition reads both.
  // Placing the widget at once spares it waiting for the next tick.
  if (IsValid(InDragDropWidget)) UpdateWidgetPosition();
  // Played once, at this moment, so SetStartDragAndDropSound has to be called before
  // SetDragDropWidget to be heard.
  PlayUISound(this, StartDragAndDropSound.Get());
}

void UQD_DragDropObject::UpdateWidgetPosition() {
  UUserWidget* Widget = DragDropWidget.Get();
  if (!IsValid(Widget)) return;
  // A drag outliving its player (a controller gone at travel) leaves the widget where it is.
  APlayerController* Controller = PlayerController.Get();
  if (!IsValid(Controller)) return;
  float X = 0.0f, Y = 0.0f;
  if (!Controller->GetMousePosition(X, Y)) return;
  const float Scale = UWidgetLayoutLibrary::GetViewportScale(Controller);
  // The origin is in widget units and the mouse in pixels, hence the scaling. With the mouse at X
  // 500, scale 2 and origin X 30, the widget goes to pixel 440; the true argument then has the
  // viewport scale divided out again, giving 220 units.
  Widget->SetPositionInViewport(FVector2D(X - Scale * DragDropWidgetOrigo.X, Y - Scale * DragDropWidgetOrigo.Y), true);
}

void UQD_DragDropSubsystem::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(DragDropObject);
}

void UQD_DragDropSubsystem::StartDragDrop(UQD_DragDropObject* InDragDropObject) {
  // The time and the enter count are reset before the broadcast, so listeners already read the new
  // drag's values.
  DragStartRealTime = GetWorld() ? GetWorld()->GetRealTimeSeconds() : 0.0;
  DragEnterCount = 0;
  DragDropObject = InDragDropObject;
  if (IsValid(InDragDropObject)) OnDragDropStarted.Broadcast(InDragDropObject);
}

void UQD_DragDropSubsystem::EndDragDrop() {
  UQD_DragDropObject* Object = DragDropObject.Get();
  if (!Object) return;
  // The script event runs first, while the widget still exists and the drag is still the current
  // one.
  Object->K2_OnEndDragDrop();
  if (UUserWidget* Widget = Object->DragDropWidget.Get()) {
    Widget->RemoveFromParent();
    Widget->MarkAsGarbage();
    Object->DragDropWidget = nullptr;
  }
  PlayUISound(this, Object->StopDragAndDropSound.Get());
  // Listeners get an object whose widget pointer is already null, while IsDragging still returns
  // true. The object is marked as garbage only after they have run.
  OnDragDropEnded.Broadcast(Object);
  Object->MarkAsGarbage();
  DragDropObject = nullptr;
}

void UQD_DragDropSubsystem::CancelDragDrop() {
  UQD_DragDropObject* Object = DragDropObject.Get();
  if (!Object) return;
  // A cancelled drag gets both script events, this one and then K2_OnEndDragDrop through
  // EndDragDrop, unless the script has already ended it.
  Object->K2_OnCancelDragDrop();
  EndDragDrop();  // the script may have ended the drag itself
}

void UQD_DragDropSubsystem::Tick(float DeltaTime) {
  if (UQD_DragDropObject* Object = DragDropObject.Get()) Object->UpdateWidgetPosition();
}
