/*
 * Holds a grid of heights and answers bilinear height lookups in it. Both setters check their
 * input before writing any field, so a refused call leaves the old grid standing. SetHeights finds
 * the range itself and passes the grid on to SetHeightsInRange, which does the writing. Each
 * change ends in MarkShapeChanged, so that a scene holding the component remakes its shape.
 */
#include "Physics/HeightFieldComponent.h"

#include <algorithm>
#include <cmath>

#include "Object/Reflection.h"
#include "World/Actor.h"

QD_IMPLEMENT_CLASS(UHeightFieldComponent, QDPhysics) {}

UHeightFieldComponent::UHeightFieldComponent() {
  ObjectType = ECC_WorldStatic;
  Responses.SetAllChannels(ECR_Block);
}

bool UHeightFieldComponent::SetHeights(int32 InNumX, int32 InNumY, float InSpacing, TArray<float> InHeights) {
  // Written as a negated comparison so that a NaN spacing is refused too.
  if (InNumX < 2 || InNumY < 2 || !(InSpacing > 0.f)) return false;
  // The product is taken in 64 bits: 65536 by 65536 samples would wrap to 0 in 32 bits.
  if (static_cast<uint64>(InHeights.size()) != static_cast<uint64>(InNumX) * static_cast<uint64>(InNumY)) return false;
  for (float H : InHeights) {
    if (!std::isfinite(H)) return false;
  }
  const auto [Low, High] = std::minmax_element(InHeights.begin(), InHeights.end());
  // Copied out before the move below, since Low and High point into InHeights.
  const float Min = *Low, Max = *High;
  return SetHeightsInRange(InNumX, InNumY, InSpacing, std::move(InHeights), Min, Max);
}

bool UHeightFieldComponent::SetHeightsInRange(int32 InNumX, int32 InNumY, float InSpacing, TArray<float> InHeights,
                                              float InMinHeight, float InMaxHeight) {
  if (InNumX < 2 || InNumY < 2 || !(InSpacing > 0.f)) return false;
  if (static_cast<uint64>(InHeights.size()) != static_cast<uint64>(InNumX) * static_cast<uint64>(InNumY)) return false;
  if (!std::isfinite(InMinHeight) || !std::isfinite(InMaxHeight) || InMinHeight > InMaxHeight) return false;
  NumX = InNumX;
  NumY = InNumY;
  Spacing = InSpacing;
  Heights = std::move(InHeights);
  MinHeight = InMinHeight;
  MaxHeight = InMaxHeight;
  MarkShapeChanged();
  return true;
}

void UHeightFieldComponent::ClearHeights() {
  NumX = NumY = 0;
  Heights.clear();
  MinHeight = MaxHeight = 0.f;
  MarkShapeChanged();
}

bool UHeightFieldComponent::GetHeightAtLocal(double LocalX, double LocalY, float& OutHeight) const {
  if (!HasHeights()) return false;
  const double GX = (LocalX + GetHalfSizeX()) / Spacing;
  const double GY = (LocalY + GetHalfSizeY()) / Spacing;
  // The negated tests also turn away NaN, which must not reach the integer casts.
  if (!(GX >= 0.0) || !(GY >= 0.0) || GX > NumX - 1 || GY > NumY - 1) return false;
  // The far edge belongs to the last cell: with 5 samples, GX = 4 gives X0 = 3 and FX = 1, so
  // sample 5 is never read.
  const int32 X0 = std::min(static_cast<int32>(GX), NumX - 2);
  const int32 Y0 = std::min(static_cast<int32>(GY), NumY - 2);
  const double FX = GX - X0;
  const double FY = GY - Y0;
  auto At = [this](int32 X, int32 Y) { return static_cast<double>(Heights[static_cast<size_t>(Y) * NumX + X]); };
  const double Bottom = At(X0, Y0) + (At(X0 + 1, Y0) - At(X0, Y0)) * FX;
  const double Top = At(X0, Y0 + 1) + (At(X0 + 1, Y0 + 1) - At(X0, Y0 + 1)) * FX;
  OutHeight = static_cast<float>(Bottom + (Top - Bottom) * FY);
  return true;
}
