/*
 * Switches a screen on and off through one flag, bIsActive, and runs the focus handling, script
 * event and native listeners at each change. ActivateWidget and DeactivateWidget are the entry
 * points; construction, destruction and the back action all go through them. Focus is settled
 * before the events, so listeners may move it afterwards.
 */
#include "UI/CommonActivatableWidget.h"

#include "Object/Reflection.h"
#include "UI/CommonUIActionRouterBase.h"
#include "UI/GameViewportSubsystem.h"

DEFINE_LOG_CATEGORY_STATIC(LogCommonUI, Log, All)

QD_IMPLEMENT_CLASS(UCommonUserWidget, CommonUI) {}
QD_IMPLEMENT_CLASS(UCommonActivatableWidget, CommonUI) {
  QD_FUNCTION(R, ActivateWidget, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, DeactivateWidget, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, IsActivated,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
  // Scripts choose where the focus goes when the screen activates.
  QD_FUNCTION(R, BP_GetDesiredFocusTarget, FUNC_Native | FUNC_Event | FUNC_BlueprintEvent);
}

void UCommonActivatableWidget::ActivateWidget() {
  if (bIsActive) return;
  // Set before the hook, so a listener that asks IsActivated or calls DeactivateWidget already
  // sees the new state.
  bIsActive = true;
  NativeOnActivated();
}

void UCommonActivatableWidget::DeactivateWidget() {
  if (!bIsActive) return;
  bIsActive = false;
  NativeOnDeactivated();
}

void UCommonActivatableWidget::NativeOnActivated() {
  UE_LOG(LogCommonUI, Verbose, "[%s] activated", *GetName());
  // The activated widget takes the keyboard focus.
  if (IsInViewport() || GetParent() || QD::UI::GetParentWidget(this)) {
    if (UGameViewportSubsystem* Viewport = GetViewport()) {
      UWidget* Target = GetDesiredFocusTarget();
      // The widget itself takes the focus when there is no target or the target refuses it.
      if (!Target || !Viewport->SetKeyboardFocus(Target)) Viewport->SetKeyboardFocus(this);
    }
  }
  BP_OnActivated();
  OnActivatedEvent.Broadcast();
}

void UCommonActivatableWidget::NativeOnDeactivated() {
  UE_LOG(LogCommonUI, Verbose, "[%s] deactivated", *GetName());
  if (UGameViewportSubsystem* Viewport = GetViewport()) {
    // Focus that lies elsewhere, such as in another screen, is left alone.
    if (IsAncestorOf(Viewport->GetKeyboardFocusedWidget())) Viewport->ClearKeyboardFocus();
  }
  BP_OnDeactivated();
  OnDeactivatedEvent.Broadcast();
}

void UCommonActivatableWidget::RequestRefreshInputConfig() {
  if (UCommonUIActionRouterBase* Router = UCommonUIActionRouterBase::Get(GetOwningLocalPlayer())) {
    Router->RefreshActiveInputConfig();
  }
}

UWidget* UCommonActivatableWidget::GetDesiredFocusTarget() const { return NativeGetDesiredFocusTarget(); }

UWidget* UCommonActivatableWidget::NativeGetDesiredFocusTarget() const {
  // The script's choice comes first; null falls back to the base class's target.
  if (UWidget* Target = BP_GetDesiredFocusTarget()) return Target;
  return Super::GetDesiredFocusTarget();
}

bool UCommonActivatableWidget::NativeOnHandleBackAction() {
  // A script that handles the action keeps the widget active, even when bIsBackHandler is set.
  if (BP_OnHandleBackAction()) return true;
  if (!bIsBackHandler) return false;
  DeactivateWidget();
  return true;
}

FReply UCommonActivatableWidget::NativeOnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) {
  if (bIsActive && Event.Key == EKeys::Escape && NativeOnHandleBackAction()) return FReply::Handled();
  return FReply::Unhandled();
}

void UCommonActivatableWidget::NativeConstruct() {
  Super::NativeConstruct();
  if (bAutoActivate) ActivateWidget();
}

void UCommonActivatableWidget::NativeDestruct() {
  // Deactivates first, so the events are raised before the base class tears down.
  DeactivateWidget();
  Super::NativeDestruct();
}
