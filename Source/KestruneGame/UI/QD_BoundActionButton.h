#pragma once
// UQD_BoundActionButton: the game's action-bar button. It styles itself per input method,
// shows its embedded key prompt only for the methods ShowActionWidgetForInputType names (bit 0
// mouse and keyboard, bit 1 gamepad, bit 2 touch), and labels an action of another local player
// "[P<n>] <Action>".

#include "Object/SubclassOf.h"
#include "UI/CommonBoundActionButton.h"

class UCommonButtonStyle;
class UQD_ActionUserWidget;

class UQD_BoundActionButton : public UCommonBoundActionButton {
  QD_CLASS(UQD_BoundActionButton, UCommonBoundActionButton)

  int32 ShowActionWidgetForInputType = 0b111;
  TSubclassOf<UCommonButtonStyle> KeyboardStyle;
  TSubclassOf<UCommonButtonStyle> GamepadStyle;
  TSubclassOf<UCommonButtonStyle> TouchStyle;
  UQD_ActionUserWidget* GameInputActionWidget = nullptr;

 protected:
  UWidget* BuildButtonContent() override;
  void NativeConstruct() override;
  void NativeOnInputMethodChanged(ECommonInputType CurrentInputType) override;
  void UpdateInputActionWidget() override;

 private:
  bool ShowsActionWidgetFor(ECommonInputType InputType) const;
};
