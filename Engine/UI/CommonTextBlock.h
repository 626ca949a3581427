#pragma once
// UCommonTextBlock: a text block that takes its font and colour from a common text style and
// keeps a shadow offset. The font the block is given (its property) and the font it draws may
// differ: subclasses scale what is drawn.

#include "Object/SubclassOf.h"
#include "UI/CommonButtonStyle.h"
#include "UI/TextBlock.h"

class UCommonTextBlock : public UTextBlock {
  QD_CLASS(UCommonTextBlock, UTextBlock)

  // Applies the style's font, colour and shadow; none leaves the block as it is.
  void SetStyle(TSubclassOf<UCommonTextStyle> InStyle);
  UClass* GetStyle() const { return Style.Get(); }
  void SetText(const FText& InText) override;
  void SetBlockFont(const FSlateFontInfo& InFont);
  // The block's own font, before any scaling of what is drawn.
  const FSlateFontInfo& GetBlockFont() const { return BlockFont; }
  FVector2D ShadowOffset = FVector2D(0.0, 0.0);

 protected:
  // After the style or the text changed; the base draws the block's font as it is.
  virtual void OnTextOrStyleChanged() { Font = BlockFont; }
  FSlateFontInfo BlockFont;

 private:
  TSubclassOf<UCommonTextStyle> Style;
};
