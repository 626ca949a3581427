#pragma once
// UQD_CommonRichTextBlock: a rich text block whose drawn text can be scaled at run time, by a
// multiplier or so that the first style of its text style set has a given point size. The
// styles keep their authored sizes; the scale is applied to copies of them.

#include "UI/MenuAnchor.h"
#include "UI/TextBlock.h"

class UQD_CommonRichTextBlock : public URichTextBlock {
  QD_CLASS(UQD_CommonRichTextBlock, URichTextBlock)

  // The text style set: the default style and the named styles, in their order.
  void SetTextStyleSet(const FTextBlockStyle& InDefaultStyle, const TArray<std::pair<FName, FTextBlockStyle>>& InRows);
  void SetFontSizeMultiplier(float InFontSizeMultiplier);
  // Nothing without a style set (or when its first style has no size).
  void SetFontSizeOverride(int32 InFontSize);
  float GetFontSizeMultiplier() const { return FontSizeMultiplier; }

 private:
  void ApplyFontSizeMultiplier();
  FTextBlockStyle AuthoredDefaultStyle;
  TArray<std::pair<FName, FTextBlockStyle>> StyleRows;
  bool bHasStyleSet = false;
  float FontSizeMultiplier = 1.f;
};

class UQD_MenuAnchor : public UMenuAnchor {
  QD_CLASS(UQD_MenuAnchor, UMenuAnchor)
  void BindToUserMenuContentEventCallback();
  void UnbindFromUserMenuContentEventCallback();

 protected:
  // Script event: the menu's content.
  virtual UUserWidget* GetUserMenuContentWidget() { return nullptr; }

 private:
  // Typed as the anchor's content request returns.
  UWidget* OnGetUserMenuContentEvent_Response();
};
