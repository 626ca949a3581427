/*
 * Keeps a button's label and colours in step with its text, input action and selection. Text
 * changes pass through RefreshButtonText, which picks the source, or go straight to
 * UpdateButtonText, which records and shows it; the base class's hooks call these again when the
 * action, input method or selection changes.
 */
#include "KestruneGame/UI/KestruneButtonBase.h"

#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "UI/Button.h"
#include "UI/TextBlock.h"

QD_IMPLEMENT_CLASS(UKestruneButtonBase, KestruneGame) {
  R.Interface<UQD_TabButtonInterface>();
  QD_PROPERTY(R, Override_ButtonText, CPF_Edit);
  QD_PROPERTY(R, ButtonText, CPF_Edit);
}

UWidget* UKestruneButtonBase::BuildButtonContent() {
  ButtonTextBlock = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("ButtonTextBlock"));
  return ButtonTextBlock;
}

void UKestruneButtonBase::SetButtonText(const FText& InText) {
  // The flag means "prefer the action's name": SetButtonText("Quit") clears it, so "Quit" shows
  // even with an action bound, while an empty text sets it.
  Override_ButtonText = InText.IsEmpty();
  ButtonText = InText;
  RefreshButtonText();
}

void UKestruneButtonBase::RefreshButtonText() {
  if (Override_ButtonText || ButtonText.IsEmpty()) {
    const FText ActionText = GetInputActionDisplayText();
    if (!ActionText.IsEmpty()) {
      UpdateButtonText(ActionText);
      return;
    }
  }
  // Also reached when the action has no name, so the label then shows ButtonText, even if empty.
  UpdateButtonText(ButtonText);
}

void UKestruneButtonBase::UpdateButtonText(const FText& InText) {
  ShownText = InText;
  // The label is null until BuildButtonContent has run; ShownText still records the text.
  if (ButtonTextBlock) ButtonTextBlock->SetText(InText);
}

void UKestruneButtonBase::NativeOnSelected(bool bBroadcast) {
  Super::NativeOnSelected(bBroadcast);
  UpdateButtonStyle();
}

void UKestruneButtonBase::NativeOnDeselected(bool bBroadcast) {
  Super::NativeOnDeselected(bBroadcast);
  UpdateButtonStyle();
}

void UKestruneButtonBase::UpdateButtonStyle() {
  // Light on dark for the current one, the plain button look for the others.
  if (UButton* Button = GetRootButton()) {
    // The unselected colour is read from UButton's class defaults, which undoes the highlight
    // without storing the old colour.
    Button->SetBackgroundColor(GetSelected() ? FLinearColor(0.85f, 0.62f, 0.2f, 1.f) : GetDefault<UButton>()->BackgroundColor);
  }
  if (ButtonTextBlock) ButtonTextBlock->SetColorAndOpacity(GetSelected() ? FLinearColor(0.08f, 0.08f, 0.1f, 1.f) : FLinearColor::White);
}

void UKestruneButtonBase::NativePreConstruct() {
  Super::NativePreConstruct();
  UpdateButtonStyle();
  RefreshButtonText();
}

void UKestruneButtonBase::UpdateInputActionWidget() {
  Super::UpdateInputActionWidget();
  UpdateButtonStyle();
  RefreshButtonText();
}

void UKestruneButtonBase::NativeOnInputMethodChanged(ECommonInputType CurrentInputType) {
  Super::NativeOnInputMethodChanged(CurrentInputType);
  UpdateButtonStyle();
}

void UKestruneButtonBase::SetTabLabelInfo_Implementation(const FQD_TabDescriptor& TabDescriptor) {
  // The tab's text shows at once; a later RefreshButtonText prefers the action's name if there is
  // one and otherwise returns to this text.
  Override_ButtonText = true;
  ButtonText = TabDescriptor.TabText;
  UpdateButtonText(ButtonText);
}
