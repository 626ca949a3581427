/*
 * Each setter stores its value and then calls OnTextOrStyleChanged, so that a subclass can derive
 * the drawn Font from BlockFont again.
 */
#include "UI/CommonTextBlock.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UCommonTextBlock, CommonUI) {}

void UCommonTextBlock::SetStyle(TSubclassOf<UCommonTextStyle> InStyle) {
  Style = InStyle;
  // A null class still clears Style and still runs the hook below.
  if (const UCommonTextStyle* StyleCDO = Style ? Style.Get()->GetDefaultObject<UCommonTextStyle>() : nullptr) {
    BlockFont = StyleCDO->Font;
    ColorAndOpacity = StyleCDO->Color;
    ShadowOffset = StyleCDO->ShadowOffset;
  }
  OnTextOrStyleChanged();
}

void UCommonTextBlock::SetText(const FText& InText) {
  Super::SetText(InText);
  OnTextOrStyleChanged();
}

void UCommonTextBlock::SetBlockFont(const FSlateFontInfo& InFont) {
  BlockFont = InFont;
  OnTextOrStyleChanged();
}
