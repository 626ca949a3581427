/*
 * Holds a value from 0 to 1 that the mouse and arrow keys change, and paints it as a text bar.
 * Input goes through MoveTo, which clamps, optionally snaps to StepSize and broadcasts real
 * changes; SetValue stores without broadcasting.
 */
#include "UI/Slider.h"

#include <algorithm>
#include <cmath>

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(USlider, QDUI) {}

USlider::USlider() { bIsFocusable = true; }

void USlider::SetValue(float InValue) { Value = std::isfinite(InValue) ? std::clamp(InValue, 0.f, 1.f) : 0.f; }

void USlider::MoveTo(float InValue, bool bSnap) {
  if (!std::isfinite(InValue)) return;
  float Target = std::clamp(InValue, 0.f, 1.f);
  // With a step of 0.25, 0.37 becomes round(1.48) * 0.25 = 0.25. The second clamp matters when
  // steps don't divide 1: with 0.6, a target of 1 rounds to 1.2.
  if (bSnap && StepSize > 0.f) Target = std::clamp(std::round(Target / StepSize) * StepSize, 0.f, 1.f);
  if (Target == Value) return;
  Value = Target;
  OnValueChanged.Broadcast(Value);
}

FReply USlider::NativeOnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) {
  if (!GetIsEnabled()) return FReply::Handled();
  const double Width = Geometry.Size.X;
  // Guards the division below before the slider has a width.
  if (Width <= 0.0) return FReply::Handled();
  MoveTo(static_cast<float>((Event.ScreenPosition.X - Geometry.Position.X) / Width), bMouseUsesStep);
  return FReply::Handled();
}

FReply USlider::NativeOnKeyDown(const FGeometry&, const FKeyEvent& Event) {
  // A disabled slider lets keys pass on, though it still consumes clicks.
  if (!GetIsEnabled()) return FReply::Unhandled();
  if (Event.Key == EKeys::Left) {
    MoveTo(Value - StepSize, true);
    return FReply::Handled();
  }
  if (Event.Key == EKeys::Right) {
    MoveTo(Value + StepSize, true);
    return FReply::Handled();
  }
  return FReply::Unhandled();
}

FVector2D USlider::ComputeDesiredSize(float) const { return FVector2D(160.0, 20.0); }

bool USlider::PaintSelf(FWidgetDrawElement& Element) const {
  constexpr int32 Cells = 20;
  // A value of 0.33 fills round(6.6) = 7 cells. Value must stay within 0 to 1, or one of the
  // unsigned lengths below would wrap round.
  const int32 Filled = static_cast<int32>(std::lround(Value * Cells));
  Element.Text = "[" + FString(static_cast<std::size_t>(Filled), '#') + FString(static_cast<std::size_t>(Cells - Filled), '-') + "]";
  Element.BackgroundColor = FLinearColor(0.15f, 0.15f, 0.18f, 1.f);
  Element.Color = GetIsEnabled() ? FLinearColor(0.5f, 0.75f, 1.f, 1.f) : FLinearColor(0.4f, 0.4f, 0.4f, 1.f);
  return true;
}
