#pragma once
// A spline as its points: each with a location, rotation and scale in component space. Only the
// points are kept; nothing here evaluates the curve between them.

#include "World/SceneComponent.h"

namespace ESplineCoordinateSpace {
enum Type : uint8 { Local, World };
}

struct FSplinePoint {
  FVector Location = FVector(0.0, 0.0, 0.0);
  FRotator Rotation = FRotator(0.0, 0.0, 0.0);
  FVector Scale = FVector(1.0, 1.0, 1.0);
};

class USplineComponent : public USceneComponent {
  QD_CLASS(USplineComponent, USceneComponent)

  void AddPoint(const FSplinePoint& Point) { Points.push_back(Point); }
  void ClearSplinePoints() { Points.clear(); }
  int32 GetNumberOfSplinePoints() const { return Num(Points); }
  // An index out of range reads as the nearest point (an empty spline as the origin).
  FVector GetLocationAtSplinePoint(int32 PointIndex, ESplineCoordinateSpace::Type Space) const;
  FRotator GetRotationAtSplinePoint(int32 PointIndex, ESplineCoordinateSpace::Type Space) const;
  FVector GetScaleAtSplinePoint(int32 PointIndex) const;

  TArray<FSplinePoint> Points;

 private:
  const FSplinePoint* GetPoint(int32 PointIndex) const;
};
