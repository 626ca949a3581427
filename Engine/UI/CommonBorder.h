#pragma once
// UCommonBorder: a border whose mouse-button-down event a script or owner may bind; the bound
// handler's reply decides whether the press stops there.

#include <functional>

#include "UI/PanelWidget.h"

class UCommonBorder : public UBorder {
  QD_CLASS(UCommonBorder, UBorder)
  UCommonBorder() { Visibility = ESlateVisibility::Visible; }
  // Unbound: presses pass on.
  std::function<FReply(const FGeometry&, const FPointerEvent&)> OnMouseButtonDownEvent;
  FReply NativeOnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) override {
    return OnMouseButtonDownEvent ? OnMouseButtonDownEvent(Geometry, Event) : FReply::Unhandled();
  }
};
