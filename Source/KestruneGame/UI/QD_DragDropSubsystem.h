#pragma once
// The client side of drag and drop in the game's screens: the world's running drag, its widget
// that follows the mouse and the start and end announcements. Nothing here changes inventories
// or replicates; scripts connect a drag to the server's hand (UQD_DragDropInstigator).

#include "Core/Math/Vector2D.h"
#include "Object/Delegates.h"
#include "Object/WeakObjectPtr.h"
#include "World/WorldSubsystem.h"

class APlayerController;
class USoundBase;
class UUserWidget;

// One drag: the widget under the cursor, the point of it that stays under the cursor
// (DragDropWidgetOrigo, in widget units) and the sounds of picking up and putting down.
class UQD_DragDropObject : public UObject {
  QD_CLASS(UQD_DragDropObject, UObject)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // Player index 0's controller; the widget is shown hit-test invisible in the viewport, so it
  // never takes the mouse from the elements beneath it.
  void SetDragDropWidget(UUserWidget* InDragDropWidget, const FVector2D& InWidgetOrigo);
  void SetStartDragAndDropSound(USoundBase* Sound);
  void SetStopDragAndDropSound(USoundBase* Sound);
  void UpdateWidgetPosition();

  // Script events.
  virtual void K2_OnCancelDragDrop() {}
  virtual void K2_OnEndDragDrop() {}

  TWeakObjectPtr<APlayerController> PlayerController;
  TObjectPtr<UUserWidget> DragDropWidget;
  FVector2D DragDropWidgetOrigo = FVector2D(0.0, 0.0);
  TObjectPtr<USoundBase> StartDragAndDropSound;
  TObjectPtr<USoundBase> StopDragAndDropSound;
};

DECLARE_MULTICAST_DELEGATE_OneParam(FQD_OnDragDropStarted, UQD_DragDropObject*);
DECLARE_MULTICAST_DELEGATE_OneParam(FQD_OnDragDropEnded, UQD_DragDropObject*);

class UQD_DragDropSubsystem : public UTickableWorldSubsystem {
  QD_CLASS(UQD_DragDropSubsystem, UTickableWorldSubsystem)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // A running drag is replaced without being ended; none clears it.
  void StartDragDrop(UQD_DragDropObject* InDragDropObject);
  // Both do nothing while no drag runs; a drag ended or cancelled is destroyed with its widget.
  void EndDragDrop();
  void CancelDragDrop();
  UQD_DragDropObject* GetDragDropObject() const { return DragDropObject.Get(); }
  bool IsDragging() const { return DragDropObject.Get() != nullptr; }
  // Moves the dragged widget after the mouse every frame.
  void Tick(float DeltaTime) override;

  // Mouse-enter events drag widgets received during the running drag, and when it started.
  int32 GetDragEnterCount() const { return DragEnterCount; }
  void AddDragEnter() { ++DragEnterCount; }
  double GetDragStartRealTime() const { return DragStartRealTime; }

  FQD_OnDragDropStarted OnDragDropStarted;
  FQD_OnDragDropEnded OnDragDropEnded;

 private:
  TObjectPtr<UQD_DragDropObject> DragDropObject;
  int32 DragEnterCount = 0;
  double DragStartRealTime = 0.0;
};
