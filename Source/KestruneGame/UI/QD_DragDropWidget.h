#pragma once
// UQD_DragDropWidget: the base of screen elements that start a drag or take part in one. A left
// or middle press asks the script for a drag object; while a drag runs, the element's mouse
// events go to script events that decide what the drag means.

#include "KestruneGame/UI/KestruneActivatableWidget.h"

class UQD_DragDropObject;
class UQD_DragDropSubsystem;

class UQD_DragDropWidget : public UKestruneActivatableWidget {
  QD_CLASS(UQD_DragDropWidget, UKestruneActivatableWidget)

  // A release this soon after the drag started, with no other element entered, is the end of
  // the click that started it rather than a drop.
  static constexpr double MinDropDelaySeconds = 0.3;

  FReply NativeOnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) override;
  FReply NativeOnMouseButtonUp(const FGeometry& Geometry, const FPointerEvent& Event) override;
  void NativeOnMouseEnter() override;
  void NativeOnMouseLeave() override;
  // Handled exactly as a press.
  virtual FReply NativeOnMouseButtonDoubleClick(const FGeometry& Geometry, const FPointerEvent& Event);

  virtual UQD_DragDropObject* NativeOnDragDropDetected(const FGeometry& Geometry, const FPointerEvent& PointerEvent);
  UQD_DragDropSubsystem* GetDragDropSubsystem() const;

 protected:
  // Script events; a script returns a new drag object (or none) and the replies.
  virtual UQD_DragDropObject* K2_OnDragDropDetected(const FGeometry& MyGeometry, const FPointerEvent& PointerEvent) {
    return nullptr;
  }
  virtual FReply K2_DragDropClick(const FGeometry& InGeometry, const FPointerEvent& InMouseEvent,
                                  UQD_DragDropObject* DragDropObject) {
    return FReply::Unhandled();
  }
  virtual FReply K2_DragDropRelease(const FGeometry& InGeometry, const FPointerEvent& InMouseEvent,
                                    UQD_DragDropObject* DragDropObject) {
    return FReply::Unhandled();
  }
  virtual void K2_DragDropEnter(const FGeometry& InGeometry, const FPointerEvent& InMouseEvent,
                                UQD_DragDropObject* DragDropObject) {}
  virtual void K2_DragDropLeave(const FPointerEvent& InMouseEvent, UQD_DragDropObject* DragDropObject) {}
};
