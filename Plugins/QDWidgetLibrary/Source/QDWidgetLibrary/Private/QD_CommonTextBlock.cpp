#include "QD_CommonTextBlock.h"

#include <cmath>

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_CommonTextBlock, QDWidgetLibrary) {}

void UQD_CommonTextBlock::SetFontSizeMultiplier(float InFontSizeMultiplier) {
  FontSizeMultiplier = InFontSizeMultiplier;
  ApplyFontSizeMultiplier();
}

void UQD_CommonTextBlock::SetFontSizeOverride(int32 InFontSize) {
  if (BlockFont.Size <= 0) return;
  SetFontSizeMultiplier(static_cast<float>(InFontSize) / static_cast<float>(BlockFont.Size));
}

void UQD_CommonTextBlock::OnTextOrStyleChanged() { ApplyFontSizeMultiplier(); }

void UQD_CommonTextBlock::ApplyFontSizeMultiplier() {
  FSlateFontInfo Scaled = BlockFont;
  Scaled.Size = static_cast<int32>(std::lround(BlockFont.Size * FontSizeMultiplier));
  Scaled.OutlineSize = static_cast<int32>(std::lround(BlockFont.OutlineSize * FontSizeMultiplier));
  Font = Scaled;
  // Scaled from the block's own offset: applying the same multiplier again (after each text
  // change) must not grow the shadow.
  DrawnShadowOffset = FVector2D(ShadowOffset.X * FontSizeMultiplier, ShadowOffset.Y * FontSizeMultiplier);
}
