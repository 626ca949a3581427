#pragma once
// Common UI's user widgets: UCommonUserWidget, and activatable widgets, which are screens that
// are switched on and off as they come to the top of their layer. Activation gives keyboard
// focus to the widget's desired focus target and raises the activation events; a deactivated
// widget inside a layer stack is taken off the stack.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "UI/UserWidget.h"

class UCommonUserWidget : public UUserWidget {
  QD_CLASS(UCommonUserWidget, UUserWidget)
  // Pointer input over the widget goes no further down (to widgets painted below).
  bool bConsumePointerInput = false;
};

DECLARE_MULTICAST_DELEGATE(FOnWidgetActivationChanged);

class UCommonActivatableWidget : public UCommonUserWidget {
  QD_CLASS(UCommonActivatableWidget, UCommonUserWidget)

  void ActivateWidget();
  void DeactivateWidget();
  bool IsActivated() const { return bIsActive; }

  // Native listeners; the script events are BP_OnActivated and BP_OnDeactivated.
  FOnWidgetActivationChanged& OnActivated() { return OnActivatedEvent; }
  FOnWidgetActivationChanged& OnDeactivated() { return OnDeactivatedEvent; }

  UWidget* GetDesiredFocusTarget() const override;
  // Asks the owning player's action router to apply the active input configuration again.
  void RequestRefreshInputConfig();
  // Escape reaches the active widget's back handler; true when it handled it (the base
  // deactivates a back handler).
  virtual bool NativeOnHandleBackAction();
  FReply NativeOnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) override;

  // Activated as soon as it is constructed (pushed widgets are activated by their layer).
  bool bAutoActivate = false;
  // Keeps focus navigation inside itself while it has the focus, as a dialog does.
  bool bIsModal = false;
  // Escape deactivates the widget.
  bool bIsBackHandler = false;

 protected:
  virtual void NativeOnActivated();
  virtual void NativeOnDeactivated();
  virtual UWidget* NativeGetDesiredFocusTarget() const;
  void NativeConstruct() override;
  void NativeDestruct() override;
  // Script events.
  virtual void BP_OnActivated() {}
  virtual void BP_OnDeactivated() {}
  virtual UWidget* BP_GetDesiredFocusTarget() const { return nullptr; }
  virtual bool BP_OnHandleBackAction() { return false; }

 private:
  FOnWidgetActivationChanged OnActivatedEvent;
  FOnWidgetActivationChanged OnDeactivatedEvent;
  bool bIsActive = false;
};
