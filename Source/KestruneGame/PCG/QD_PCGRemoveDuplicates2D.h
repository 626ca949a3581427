#pragma once
// Remove duplicates 2-D: joins rivers. Points carry their river's number in "RiverIndex" and a
// river's points follow one another. Taking the rivers in ascending order, a river ends at its
// first point that comes within ProximityThreshold (per horizontal axis) of a point of another
// river not yet joined: that point takes the other point's transform, the river upstream is
// lifted where it lies below the junction, and the rest of the river is removed.

#include "PCG/PCGSettings.h"

class UQD_PCGRemoveDuplicates2D : public UPCGSettings {
  QD_CLASS(UQD_PCGRemoveDuplicates2D, UPCGSettings)

  TArray<FPCGPinProperties> InputPinProperties() const override;

  float ProximityThreshold = 1000.0f;

 protected:
  FPCGElementPtr CreateElement() const override;
};

namespace QD_PCGRemoveDuplicates2D {
// The join of one river set, in place. RiverIndices holds each point's river number (0 for
// none).
void JoinRivers(TArray<FPCGPoint>& Points, const TArray<double>& RiverIndices, float ProximityThreshold);
}  // namespace QD_PCGRemoveDuplicates2D
