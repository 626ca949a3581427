#pragma once
// Two of the engine's point nodes: a density filter (keeps the points whose density lies in
// [LowerBound, UpperBound], or outside it when inverted) and a transform (moves, turns and
// scales each point by amounts drawn from a stream seeded by the point's seed and the node's).
// Both run on workers and keep their input's metadata as the parent of their output's.

#include "PCG/PCGSettings.h"

class UPCGDensityFilterSettings : public UPCGSettings {
  QD_CLASS(UPCGDensityFilterSettings, UPCGSettings)
  float LowerBound = 0.5f;
  float UpperBound = 1.f;
  bool bInvertFilter = false;

 protected:
  FPCGElementPtr CreateElement() const override;
};

class UPCGTransformPointsSettings : public UPCGSettings {
  QD_CLASS(UPCGTransformPointsSettings, UPCGSettings)
  FVector OffsetMin = FVector(0.0, 0.0, 0.0);
  FVector OffsetMax = FVector(0.0, 0.0, 0.0);
  FRotator RotationMin = FRotator(0.0, 0.0, 0.0);
  FRotator RotationMax = FRotator(0.0, 0.0, 0.0);
  float ScaleMin = 1.f;
  float ScaleMax = 1.f;

 protected:
  FPCGElementPtr CreateElement() const override;
};
