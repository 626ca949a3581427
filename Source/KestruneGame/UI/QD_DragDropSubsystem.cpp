#include "KestruneGame/UI/QD_DragDropSubsystem.h"

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Framework/PlayerController.h"
#include "UI/UserWidget.h"
#include "UI/Widget.h"
#include "UI/WidgetLayoutLibrary.h"

QD_IMPLEMENT_CLASS(UQD_DragDropOperation, KestruneGame) { QD_PROPERTY(R, DragVisual); }
QD_IMPLEMENT_CLASS(UQD_DragDropObject, KestruneGame) {
  QD_PROPERTY(R, PlayerController);
  QD_PROPERTY(R, DragDropWidget);
  QD_PROPERTY(R, DragDropWidgetOrigo);
}
QD_IMPLEMENT_CLASS(UQD_DragDropSubsystem, KestruneGame) {}

void UQD_DragDropObject::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(DragDropWidget);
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
  Widget->SetPositionInViewport(FVector2D(X - Scale * DragDropWidgetOrigo.X, Y - Scale * DragDropWidgetOrigo.Y), true);
}

UQD_DragDropObject* UQD_DragDropSubsystem::GetDragDropObject() const { return Cast<UQD_DragDropObject>(CurrentOperation.Get()); }

void UQD_DragDropSubsystem::Tick(float DeltaTime) {
  if (UQD_DragDropObject* DragDropObject = GetDragDropObject()) DragDropObject->UpdateWidgetPosition();
}

void UQD_DragDropSubsystem::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(CurrentOperation);
}

void UQD_DragDropSubsystem::CancelDragDrop() {
  UQD_DragDropOperation* Operation = CurrentOperation.Get();
  if (!Operation) return;
  Operation->BP_OnDragCancelled();
  Operation->BP_OnDragEnded();
  if (UWidget* Visual = Operation->DragVisual.Get()) Visual->RemoveFromParent();
  OnDragDropEnded.Broadcast(Operation);
  CurrentOperation = nullptr;
}
