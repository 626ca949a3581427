#pragma once
// UQD_DragDropSubsystem: the world's drag-and-drop operation in progress (an item dragged in
// a menu). Cancelling tells the operation, takes its drag visual away and announces the end.

#include "Object/Delegates.h"
#include "World/WorldSubsystem.h"

class UWidget;

class UQD_DragDropOperation : public UObject {
  QD_CLASS(UQD_DragDropOperation, UObject)
  TObjectPtr<UWidget> DragVisual;

  // Script events.
  virtual void BP_OnDragCancelled() {}
  virtual void BP_OnDragEnded() {}
};

DECLARE_MULTICAST_DELEGATE_OneParam(FOnQDDragDropEnded, UQD_DragDropOperation*);

class UQD_DragDropSubsystem : public UTickableWorldSubsystem {
  QD_CLASS(UQD_DragDropSubsystem, UTickableWorldSubsystem)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  void StartDragDrop(UQD_DragDropOperation* Operation) { CurrentOperation = Operation; }
  bool IsDragDropInProgress() const { return CurrentOperation.Get() != nullptr; }
  // Nothing when no operation is in progress.
  void CancelDragDrop();

  FOnQDDragDropEnded OnDragDropEnded;

 private:
  TObjectPtr<UQD_DragDropOperation> CurrentOperation;
};
