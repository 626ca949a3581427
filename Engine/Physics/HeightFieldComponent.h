#pragma once
// A height field that the collision queries see: a regular grid of heights relative to the
// component's location, centred on it in X and Y, X along the first index. Everything below
// the surface is solid. The grid is set as a whole, on the game thread.

#include "Physics/ShapeComponent.h"

class UHeightFieldComponent : public UShapeComponent {
  QD_CLASS(UHeightFieldComponent, UShapeComponent)

  UHeightFieldComponent();

  // Heights in centimetres relative to the component, row by row (index = Y * NumX + X).
  // False (nothing changed) unless both counts are at least 2, the spacing is positive and
  // Heights holds NumX * NumY values.
  bool SetHeights(int32 InNumX, int32 InNumY, float InSpacing, TArray<float> InHeights);
  // The same for a caller that has found, while writing the heights, that every one is finite
  // and that InMinHeight and InMaxHeight are their lowest and highest: the grid is not scanned
  // again. False also when the range is not finite or inverted.
  bool SetHeightsInRange(int32 InNumX, int32 InNumY, float InSpacing, TArray<float> InHeights, float InMinHeight,
                         float InMaxHeight);
  void ClearHeights();

  bool HasHeights() const { return NumX >= 2 && NumY >= 2; }
  int32 GetNumX() const { return NumX; }
  int32 GetNumY() const { return NumY; }
  float GetSpacing() const { return Spacing; }
  const TArray<float>& GetHeights() const { return Heights; }
  float GetMinHeight() const { return MinHeight; }
  float GetMaxHeight() const { return MaxHeight; }

  // Half the grid's side along X and Y (the first sample sits at minus these).
  double GetHalfSizeX() const { return 0.5 * (NumX - 1) * Spacing; }
  double GetHalfSizeY() const { return 0.5 * (NumY - 1) * Spacing; }
  // The surface height in component space at a component-space point (bilinear between the
  // four samples around it); false outside the grid.
  bool GetHeightAtLocal(double LocalX, double LocalY, float& OutHeight) const;

 private:
  int32 NumX = 0;
  int32 NumY = 0;
  float Spacing = 100.f;
  float MinHeight = 0.f;
  float MaxHeight = 0.f;
  TArray<float> Heights;
};
