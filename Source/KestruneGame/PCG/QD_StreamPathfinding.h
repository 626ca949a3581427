#pragma once
// Stream pathfinding: from a start point, a stream runs downhill over candidate points, each
// step to the lowest candidate within SearchDistance, looking SearchDistance ×
// LastPointSearchDistanceMultiplier far when nothing near is lower and filling such long jumps
// with copies of the current point.

#include "PCG/PCGSettings.h"

class UQD_StreamPathfinding : public UPCGSettings {
  QD_CLASS(UQD_StreamPathfinding, UPCGSettings)

  TArray<FPCGPinProperties> InputPinProperties() const override;
  TArray<FPCGPinProperties> OutputPinProperties() const override;

  float SearchDistance = 3000.0f;
  float LastPointSearchDistanceMultiplier = 2.0f;

 protected:
  FPCGElementPtr CreateElement() const override;
};

namespace QD_StreamPathfinding {
inline const FName PathfindingPointsLabel("PathfindingPoints");
inline const FName StartPointLabel("StartPoint");
inline const FName ResultingPointsLabel("ResultingPoints");
// The path from Start over the candidates (Start itself not included). SearchDistance must be
// above zero.
TArray<FPCGPoint> FindPath(const FPCGPoint& Start, const TArray<FPCGPoint>& Candidates, float SearchDistance,
                           float LastPointSearchDistanceMultiplier);
}  // namespace QD_StreamPathfinding
