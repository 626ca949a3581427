/*
 * Captures a single key press and reports it through one of two delegates. Activation rearms the
 * panel and asks for the focus; the first key then deactivates it and is broadcast as a choice or
 * a cancellation. The warning panel inherits this path and changes only what is drawn.
 */
#include "GameSettings/GameSettingPressAnyKey.h"

#include "Object/Reflection.h"
#include "UI/PanelWidget.h"
#include "UI/TextBlock.h"

QD_IMPLEMENT_CLASS(UGameSettingPressAnyKey, QDGameSettings) {}
QD_IMPLEMENT_CLASS(UKeyAlreadyBoundWarning, QDGameSettings) {}

UGameSettingPressAnyKey::UGameSettingPressAnyKey() {
  // The panel itself takes the keys.
  bIsFocusable = true;
}

void UGameSettingPressAnyKey::BuildWidgetTree() {
  auto* Prompt = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("Text_PressAnyKey"));
  Prompt->SetText(NSLOCTEXT("QD_GameSettings", "PressAnyKey", "Press any key"));
  WidgetTree->RootWidget = Prompt;
}

void UGameSettingPressAnyKey::NativeOnActivated() {
  // Rearms the panel, so the same object can be activated again after it has answered.
  bKeySelected = false;
  SetDesiredFocusWidget(this);
  Super::NativeOnActivated();
}

FReply UGameSettingPressAnyKey::NativeOnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) {
  if (!IsActivated() || bKeySelected) return FReply::Unhandled();
  // Set before the deactivation and the broadcasts, so a key arriving while listeners run is not
  // answered a second time.
  bKeySelected = true;
  // Off the layer first, so that a panel the listeners push next stands alone.
  DeactivateWidget();
  if (Event.Key == EKeys::Escape) {
    OnKeySelectionCanceled.Broadcast(this);
  } else {
    OnKeySelected.Broadcast(Event.Key, this);
  }
  return FReply::Handled();
}

// Does not call the base version, so the "Press any key" prompt is not built here.
void UKeyAlreadyBoundWarning::BuildWidgetTree() {
  auto* Box = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), FName("Box_Warning"));
  WarningText = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("Text_Warning"));
  CancelText = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("Text_Cancel"));
  Box->AddChild(WarningText);
  Box->AddChild(CancelText);
  WidgetTree->RootWidget = Box;
}

// Text given before the tree is built is dropped, not kept for later.
void UKeyAlreadyBoundWarning::SetWarningText(const FText& InText) {
  if (WarningText) WarningText->SetText(InText);
}

void UKeyAlreadyBoundWarning::SetCancelText(const FText& InText) {
  if (CancelText) CancelText->SetText(InText);
}
