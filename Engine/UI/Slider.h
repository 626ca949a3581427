#pragma once
// A slider: a value from 0 to 1 that a click or drag along the bar sets, and the arrow keys
// move by one step. With mouse-uses-step the mouse moves it in steps too.

#include "Object/Delegates.h"
#include "UI/Widget.h"

DECLARE_MULTICAST_DELEGATE_OneParam(FOnFloatValueChangedEvent, float);

class USlider : public UWidget {
  QD_CLASS(USlider, UWidget)
  USlider();

  float GetValue() const { return Value; }
  // Clamped to 0..1; listeners do not hear of a value set by code.
  void SetValue(float InValue);
  float GetStepSize() const { return StepSize; }
  void SetStepSize(float InStepSize) { StepSize = InStepSize > 0.f ? InStepSize : 0.01f; }
  void SetMouseUsesStep(bool bInUsesStep) { bMouseUsesStep = bInUsesStep; }
  bool GetMouseUsesStep() const { return bMouseUsesStep; }

  FOnFloatValueChangedEvent OnValueChanged;

  FReply NativeOnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) override;
  FReply NativeOnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) override;

 protected:
  FVector2D ComputeDesiredSize(float AvailableWidth) const override;
  bool PaintSelf(FWidgetDrawElement& Element) const override;

 private:
  // Sets the value as the player moved it, and tells the listeners when it changed.
  void MoveTo(float InValue, bool bSnap);

  float Value = 0.f;
  float StepSize = 0.01f;
  bool bMouseUsesStep = false;
};
