#pragma once
// Common UI's button base: a user widget whose layout sits inside an internal button. A click
// runs NativeOnClicked: the script event BP_OnClicked, then the OnClicked event. Buttons may be
// selectable (a click toggles the selection, or selects only). SynchronizeProperties runs on
// construction and whenever a caller refreshes the widget from its properties.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "Object/SubclassOf.h"
#include "UI/CommonActivatableWidget.h"
#include "UI/CommonInput.h"

class UCommonButtonStyle;
class UCommonTextStyle;

class UButton;
class UCommonButtonBase;

DECLARE_MULTICAST_DELEGATE_OneParam(FCommonButtonBaseClicked, UCommonButtonBase*);
DECLARE_MULTICAST_DELEGATE_TwoParams(FCommonSelectedStateChanged, UCommonButtonBase*, bool);

class UCommonButtonBase : public UCommonUserWidget {
  QD_CLASS(UCommonButtonBase, UCommonUserWidget)
  UCommonButtonBase();

  FCommonButtonBaseClicked& OnClicked() { return ClickedEvent; }
  FCommonSelectedStateChanged& OnSelectedChanged() { return SelectedChangedEvent; }

  // Refreshes what shows from the properties (the base does nothing; subclasses copy values
  // into their widgets). Also runs once when the button is constructed.
  virtual void SynchronizeProperties();

  void SetIsSelectable(bool bIn) { bSelectable = bIn; }
  void SetIsToggleable(bool bIn) { bToggleable = bIn; }
  void SetIsSelected(bool bInSelected, bool bGiveClickFeedback = true);
  bool GetSelected() const { return bSelected; }
  void SetIsInteractionEnabled(bool bInEnabled);
  bool IsInteractionEnabled() const { return bInteractionEnabled; }
  UButton* GetRootButton() const { return RootButton; }
  // As a click by the player (tests and navigation).
  void ClickButton();

  // ---- Style, input action and input method -------------------------------------------------
  void SetStyle(TSubclassOf<UCommonButtonStyle> InStyle);
  // The style's defaults; none without a style.
  const UCommonButtonStyle* GetStyleCDO() const;
  // The text style of the current state (normal or selected, hovered or not, enabled or not).
  UClass* GetCurrentTextStyleClass() const;
  // The action that triggers the button (its prompt); the display text is the action's name.
  void SetTriggeringInputAction(const FDataTableRowHandle& InInputAction);
  const FDataTableRowHandle& GetTriggeringInputAction() const { return TriggeringInputAction; }
  virtual FText GetInputActionDisplayText() const;
  // The owning player's current input method (mouse and keyboard without a player).
  ECommonInputType GetCurrentInputType() const;

 protected:
  // The button's own layout (placed inside the internal button); none for a bare button.
  virtual UWidget* BuildButtonContent() { return nullptr; }
  void BuildWidgetTree() override;
  void NativePreConstruct() override;
  virtual void NativeOnClicked();
  virtual void NativeOnSelected(bool bBroadcast) {}
  virtual void NativeOnDeselected(bool bBroadcast) {}
  virtual void NativeOnHovered() {}
  virtual void NativeOnUnhovered() {}
  // After the triggering action changed; also once at construction.
  virtual void UpdateInputActionWidget() {}
  virtual void NativeOnInputMethodChanged(ECommonInputType CurrentInputType) {}
  void NativeOnMouseEnter() override;
  // The button widget takes the focus for its inner button: Enter and Space click it, as they
  // would the inner button.
  FReply NativeOnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) override;
  void NativeOnMouseLeave() override;
  void NativeConstruct() override;
  void NativeDestruct() override;
  // Script events.
  virtual void BP_OnClicked() {}
  virtual void BP_OnSelected() {}
  virtual void BP_OnDeselected() {}

 private:
  void HandleButtonClicked();

  UButton* RootButton = nullptr;
  FCommonButtonBaseClicked ClickedEvent;
  FCommonSelectedStateChanged SelectedChangedEvent;
  bool bSelectable = false;
  bool bToggleable = false;
  bool bSelected = false;
  bool bInteractionEnabled = true;
  TSubclassOf<UCommonButtonStyle> Style;
  FDataTableRowHandle TriggeringInputAction;
};
