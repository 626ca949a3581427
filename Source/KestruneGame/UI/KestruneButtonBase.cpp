#include "KestruneGame/UI/KestruneButtonBase.h"

#include "Object/Reflection.h"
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
  UpdateButtonText(ButtonText);
}

void UKestruneButtonBase::UpdateButtonText(const FText& InText) {
  ShownText = InText;
  if (ButtonTextBlock) ButtonTextBlock->SetText(InText);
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
  Override_ButtonText = true;
  ButtonText = TabDescriptor.TabText;
  UpdateButtonText(ButtonText);
}
