#pragma once
// UQD_CommonTextButtonBase: a common button with one text block whose text style follows the
// button's state (normal or selected, hovered or not) as the button's style assigns it. A
// style missing one of its four text styles logs which, at every refresh, and leaves the text
// block's style as it was.

#include "UI/CommonButtonBase.h"

class UCommonTextBlock;

DECLARE_LOG_CATEGORY_EXTERN(LogCommonTextButtonBase, Log, All)

class UQD_CommonTextButtonBase : public UCommonButtonBase {
  QD_CLASS(UQD_CommonTextButtonBase, UCommonButtonBase)

  void SetText(const FText& Text);
  void RefreshTextStyle();
  UCommonTextBlock* TextContent = nullptr;
  bool Override_ButtonText = false;
  FText ButtonText;

 protected:
  UWidget* BuildButtonContent() override;
  void NativePreConstruct() override;
  void NativeConstruct() override;
  void NativeOnSelected(bool bBroadcast) override;
  void NativeOnDeselected(bool bBroadcast) override;
  void NativeOnHovered() override;
  void NativeOnUnhovered() override;
  // Script event after a text style was applied.
  virtual void ReceiveApplyTextStyle(UClass* TextStyle) {}

 private:
  bool CheckStyle() const;
};
