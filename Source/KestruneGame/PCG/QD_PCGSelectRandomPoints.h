#pragma once
// Select random points: picks TargetPointAmount points of each input in an order fixed by the
// seed and the points' locations, keeping MinimumAllowedDistance between picks; InvertSelection
// outputs the points not picked instead.

#include "PCG/PCGSettings.h"

class UQD_PCGSelectRandomPoints : public UPCGSettings {
  QD_CLASS(UQD_PCGSelectRandomPoints, UPCGSettings)

  TArray<FPCGPinProperties> InputPinProperties() const override;

  uint8 TargetPointAmount = 5;
  float MinimumAllowedDistance = 1.0f;
  bool InvertSelection = false;

 protected:
  FPCGElementPtr CreateElement() const override;
};

namespace QD_PCGSelectRandomPoints {
// The sort key of a location for seed S: the first state of a stream seeded with S plus the
// location's X + Y + Z truncated (saturating; NaN as 0), low 32 bits.
uint32 SortKey(int32 Seed, const FVector& Location);
// The walk of one input: the point indices in key order, and the picks (indices, in pick
// order), which fall short of the target when too few points keep the distance.
struct FPicks {
  TArray<int32> Order;
  TArray<int32> Picked;
};
FPicks Pick(const TArray<FPCGPoint>& Points, int32 Seed, int32 Target, float MinimumAllowedDistance);
}  // namespace QD_PCGSelectRandomPoints
