#pragma once
// UQD_DragDropSubsystem: the world's drag-and-drop operation in progress (an item dragged in
// a menu). Cancelling tells the operation, takes its drag visual away and announces the end.

#include "Core/Math/Vector2D.h"
#include "Object/Delegates.h"
#include "Object/WeakObjectPtr.h"
#include "World/WorldSubsystem.h"

class APlayerController;
class UUserWidget;
class UWidget;

class UQD_DragDropOperation : public UObject {
  QD_CLASS(UQD_DragDropOperation, UObject)
  TObjectPtr<UWidget> DragVisual;

  // Script events.
  virtual void BP_OnDragCancelled() {}
  virtual void BP_OnDragEnded() {}
};

// A drag whose widget follows the mouse: the grab point (DragDropWidgetOrigo, in widget units)
// stays under the cursor.
class UQD_DragDropObject : public UQD_DragDropOperation {
  QD_CLASS(UQD_DragDropObject, UQD_DragDropOperation)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  void UpdateWidgetPosition();

  TWeakObjectPtr<APlayerController> PlayerController;
  TObjectPtr<UUserWidget> DragDropWidget;
  FVector2D DragDropWidgetOrigo = FVector2D(0.0, 0.0);
};

DECLARE_MULTICAST_DELEGATE_OneParam(FOnQDDragDropEnded, UQD_DragDropOperation*);

class UQD_DragDropSubsystem : public UTickableWorldSubsystem {
  QD_CLASS(UQD_DragDropSubsystem, UTickableWorldSubsystem)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  void StartDragDrop(UQD_DragDropOperation* Operation) { CurrentOperation = Operation; }
  bool IsDragDropInProgress() const { return CurrentOperation.Get() != nullptr; }
  // Nothing when no operation is in progress.
  void CancelDragDrop();
  // The drag in progress when its widget follows the mouse, else none.
  UQD_DragDropObject* GetDragDropObject() const;
  // Moves the dragged widget after the mouse every frame.
  void Tick(float DeltaTime) override;

  FOnQDDragDropEnded OnDragDropEnded;

 private:
  TObjectPtr<UQD_DragDropOperation> CurrentOperation;
};
