#pragma once
// UKestruneButtonBase: the game's general button (tab buttons and dialog buttons too). Its
// text falls back to the name of its triggering input action: an empty SetButtonText shows the
// action's name.

#include "KestruneGame/UI/QD_TabListWidgetBase.h"
#include "UI/CommonButtonBase.h"
#include "UI/SlateTypes.h"

class UTextBlock;

class UKestruneButtonBase : public UCommonButtonBase, public IQD_TabButtonInterface {
  QD_CLASS(UKestruneButtonBase, UCommonButtonBase)

  void SetButtonText(const FText& InText);
  // The text the button shows now.
  FText GetShownText() const { return ShownText; }
  void SetTabLabelInfo_Implementation(const FQD_TabDescriptor& TabDescriptor) override;

  bool Override_ButtonText = false;
  FText ButtonText;
  FSlateFontInfo Font;

 protected:
  UWidget* BuildButtonContent() override;
  void NativePreConstruct() override;
  void UpdateInputActionWidget() override;
  void NativeOnInputMethodChanged(ECommonInputType CurrentInputType) override;
  void NativeOnSelected(bool bBroadcast) override;
  void NativeOnDeselected(bool bBroadcast) override;
  // Script events; the native forms show the text in the button's label and mark a selected
  // button (the current tab) apart from the others.
  virtual void UpdateButtonText(const FText& InText);
  virtual void UpdateButtonStyle();
  void RefreshButtonText();

  UTextBlock* ButtonTextBlock = nullptr;

 private:
  FText ShownText;
};
