#pragma once
// Image (a brush as a data record, tinted) and progress bar.

#include "Core/CoreMinimal.h"
#include "UI/Widget.h"

class UMaterialInterface;

class UImage : public UWidget {
  QD_CLASS(UImage, UWidget)
  const FSlateBrush& GetBrush() const { return Brush; }
  void SetBrush(const FSlateBrush& InBrush) { Brush = InBrush; }
  // Shows the texture; with bMatchSize the brush takes TextureSize, or without one a 2D
  // texture's own size; otherwise the brush keeps its size. The draw type is left as it is.
  void SetBrushFromTexture(UObject* Texture, bool bMatchSize = false, FVector2D TextureSize = FVector2D(0.0, 0.0));
  // Shows the material (none clears the brush's resource); the draw type is left as it is.
  void SetBrushFromMaterial(UMaterialInterface* Material);
  void SetBrushTintColor(const FLinearColor& In) { Brush.TintColor = In; }
  void SetColorAndOpacity(const FLinearColor& In) { ColorAndOpacity = In; }
  void SetOpacity(float InOpacity) { ColorAndOpacity.A = InOpacity; }
  FLinearColor GetColorAndOpacity() const { return ColorAndOpacity; }

  FSlateBrush Brush;
  FLinearColor ColorAndOpacity = FLinearColor::White;

 protected:
  FVector2D ComputeDesiredSize(float AvailableWidth) const override { return Brush.ImageSize; }
  bool PaintSelf(FWidgetDrawElement& Element) const override;
};

class UProgressBar : public UWidget {
  QD_CLASS(UProgressBar, UWidget)
  float GetPercent() const { return Percent; }
  // Clamped to [0, 1]; not-a-number counts as 0.
  void SetPercent(float InPercent);
  void SetFillColorAndOpacity(const FLinearColor& In) { FillColorAndOpacity = In; }

  FLinearColor FillColorAndOpacity = FLinearColor(0.2f, 0.6f, 1.f, 1.f);

 protected:
  FVector2D ComputeDesiredSize(float AvailableWidth) const override { return FVector2D(100.0, 12.0); }
  bool PaintSelf(FWidgetDrawElement& Element) const override;
  float Percent = 0.f;
};
