#pragma once
// A picture of a draw list, for runs without a screen: each element's background box, its
// text in a small stroke font on the fixed text grid, and a frame around focused widgets,
// painted in layer order over a plain background, written as PNG.

#include "Core/CoreMinimal.h"
#include "Core/Math/Color.h"
#include "UI/SlateTypes.h"

struct FWidgetPictureResult {
  bool bSucceeded = false;
  FString Error;
  int32 Width = 0;
  int32 Height = 0;
};

namespace QD::UI {
// Behind every widget; far from the toolkit's own colours.
FLinearColor GetPictureBackgroundColor();
// RGBA rows, top first. Width and height are clamped to [1, 8192].
void RasterizeDrawList(const FWidgetDrawList& DrawList, int32 Width, int32 Height, TArray<uint8>& OutPixels);
FWidgetPictureResult WritePng(const FString& PngPath, int32 Width, int32 Height, const TArray<uint8>& Pixels);
}  // namespace QD::UI
