#include "KestruneGame/UI/QD_DragDropSubsystem.h"

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "UI/Widget.h"

QD_IMPLEMENT_CLASS(UQD_DragDropOperation, KestruneGame) { QD_PROPERTY(R, DragVisual); }
QD_IMPLEMENT_CLASS(UQD_DragDropSubsystem, KestruneGame) {}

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
