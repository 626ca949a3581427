#pragma once
// UQD_CommonTextBlock: a common text block whose drawn font can be scaled at run time, by a
// multiplier or to a point size; the multiplier is applied again after every text or style
// change, always from the block's own (unscaled) font and shadow.

#include "UI/CommonTextBlock.h"

class UQD_CommonTextBlock : public UCommonTextBlock {
  QD_CLASS(UQD_CommonTextBlock, UCommonTextBlock)

  void SetFontSizeMultiplier(float InFontSizeMultiplier);
  void SetFontSizeOverride(int32 InFontSize);
  float GetFontSizeMultiplier() const { return FontSizeMultiplier; }
  // The shadow offset as drawn (the block's own, scaled).
  FVector2D GetDrawnShadowOffset() const { return DrawnShadowOffset; }

 protected:
  void OnTextOrStyleChanged() override;

 private:
  void ApplyFontSizeMultiplier();
  float FontSizeMultiplier = 1.f;
  FVector2D DrawnShadowOffset = FVector2D(0.0, 0.0);
};
