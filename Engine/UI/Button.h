#pragma once
// Button (a content widget that clicks) and check box.
//
// A click is a press and a release of the left mouse button over the same button, or Enter or
// the space bar while it has keyboard focus. A disabled button neither presses nor clicks.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "UI/PanelWidget.h"

DECLARE_MULTICAST_DELEGATE(FOnButtonClickedEvent);
DECLARE_MULTICAST_DELEGATE(FOnButtonPressedEvent);
DECLARE_MULTICAST_DELEGATE(FOnButtonReleasedEvent);
DECLARE_MULTICAST_DELEGATE(FOnButtonHoverEvent);

class UButton : public UContentWidget {
  QD_CLASS(UButton, UContentWidget)
  UButton();

  FOnButtonClickedEvent OnClicked;
  FOnButtonPressedEvent OnPressed;
  FOnButtonReleasedEvent OnReleased;
  FOnButtonHoverEvent OnHovered;
  FOnButtonHoverEvent OnUnhovered;

  bool IsPressed() const { return bPressed; }
  void SetBackgroundColor(const FLinearColor& In) { BackgroundColor = In; }
  FLinearColor BackgroundColor = FLinearColor(0.22f, 0.24f, 0.3f, 1.f);
  FMargin ContentPadding = FMargin(8.f, 4.f);

  FReply NativeOnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) override;
  FReply NativeOnMouseButtonUp(const FGeometry& Geometry, const FPointerEvent& Event) override;
  FReply NativeOnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) override;
  void NativeOnMouseEnter() override { OnHovered.Broadcast(); }
  void NativeOnMouseLeave() override;

 protected:
  // Runs the click: the event, then nothing else here (subclasses add behaviour).
  virtual void HandleClicked();
  FMargin GetContentPadding() const override { return ContentPadding; }
  bool PaintSelf(FWidgetDrawElement& Element) const override;
  bool bPressed = false;
};

enum class ECheckBoxState : uint8 { Unchecked, Checked, Undetermined };
DECLARE_MULTICAST_DELEGATE_OneParam(FOnCheckBoxComponentStateChanged, bool);

class UCheckBox : public UContentWidget {
  QD_CLASS(UCheckBox, UContentWidget)
  UCheckBox();

  bool IsChecked() const { return CheckedState == ECheckBoxState::Checked; }
  ECheckBoxState GetCheckedState() const { return CheckedState; }
  // Sets the state without raising the event (as code does, not the user).
  void SetIsChecked(bool bChecked) { CheckedState = bChecked ? ECheckBoxState::Checked : ECheckBoxState::Unchecked; }
  void SetCheckedState(ECheckBoxState In) { CheckedState = In; }

  FOnCheckBoxComponentStateChanged OnCheckStateChanged;

  FReply NativeOnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) override;
  FReply NativeOnMouseButtonUp(const FGeometry& Geometry, const FPointerEvent& Event) override;
  FReply NativeOnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) override;

 protected:
  void Toggle();
  FMargin GetContentPadding() const override { return FMargin(24.f, 0.f, 0.f, 0.f); }
  FVector2D ComputeDesiredSize(float AvailableWidth) const override;
  bool PaintSelf(FWidgetDrawElement& Element) const override;
  ECheckBoxState CheckedState = ECheckBoxState::Unchecked;
  bool bPressed = false;
};
