/*
 * Turns a brush or a percentage into one draw element: the setters change stored state, and
 * PaintSelf later copies that state into the element it is given. A brush's resource object and
 * its name are set together, because painting reads the name alone.
 */
#include "UI/Image.h"

#include <algorithm>
#include <cmath>

#include "Object/Reflection.h"
#include "Render/MaterialInterface.h"
#include "UI/Texture2D.h"

QD_IMPLEMENT_CLASS(UImage, UMG) {}
QD_IMPLEMENT_CLASS(UProgressBar, UMG) {
  QD_FUNCTION(R, SetPercent, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, GetPercent, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
}

void UImage::SetBrushFromTexture(UObject* Texture, bool bMatchSize, FVector2D TextureSize) {
  Brush.ResourceObject = Texture;
  Brush.ResourceName = Texture ? Texture->GetFName() : FName();
  if (!Texture || !bMatchSize) return;
  // A size with either side at zero or below counts as not given, so (64, 0) is replaced whole by
  // the 2D texture's size.
  if (TextureSize.X <= 0.0 || TextureSize.Y <= 0.0) {
    if (const UTexture2D* Texture2D = Cast<UTexture2D>(Texture))
      TextureSize = FVector2D(Texture2D->GetSizeX(), Texture2D->GetSizeY());
  }
  if (TextureSize.X > 0.0 && TextureSize.Y > 0.0) Brush.ImageSize = TextureSize;
}

void UImage::SetBrushFromMaterial(UMaterialInterface* Material) {
  Brush.ResourceObject = Material;
  Brush.ResourceName = Material ? Material->GetFName() : FName();
}

bool UImage::PaintSelf(FWidgetDrawElement& Element) const {
  // Tint and widget colour multiply per channel, alpha included: 0.5 and 0.5 give 0.25.
  FLinearColor C = Brush.TintColor;
  C.R *= ColorAndOpacity.R;
  C.G *= ColorAndOpacity.G;
  C.B *= ColorAndOpacity.B;
  C.A *= ColorAndOpacity.A;
  Element.BackgroundColor = C;
  Element.Color = C;
  Element.Text = Brush.ResourceName.IsNone() ? FString() : Brush.ResourceName.ToString();
  return Brush.DrawAs != ESlateBrushDrawType::NoDrawType;
}

// NaN is tested first because it fails every comparison and std::clamp would return it unchanged.
void UProgressBar::SetPercent(float InPercent) { Percent = std::isnan(InPercent) ? 0.f : std::clamp(InPercent, 0.f, 1.f); }

bool UProgressBar::PaintSelf(FWidgetDrawElement& Element) const {
  Element.BackgroundColor = FLinearColor(0.05f, 0.05f, 0.05f, 1.f);
  Element.Color = FillColorAndOpacity;
  // Rounded to the nearest whole percent: 0.456 shows as 46%.
  Element.Text = FString::Printf("%d%%", static_cast<int32>(std::lround(Percent * 100.f)));
  return true;
}
