#pragma once
// FBoxSphereBounds: a box extent and a sphere radius around one origin, as mesh bounds are kept.

#include "Core/Math/Box.h"
#include "Core/Math/Transform.h"

struct FBoxSphereBounds {
  FVector Origin = FVector::ZeroVector;
  FVector BoxExtent = FVector::ZeroVector;
  double SphereRadius = 0.0;

  FBoxSphereBounds() = default;
  explicit FBoxSphereBounds(const FBox& Box)
      : Origin(Box.GetCenter()), BoxExtent(Box.GetExtent()), SphereRadius(Box.GetExtent().Size()) {}

  FBox GetBox() const { return FBox(Origin - BoxExtent, Origin + BoxExtent); }
  FBox GetBox(const FTransform& Transform) const { return GetBox().TransformBy(Transform); }
};
