#pragma once
// Stream path stepping: turns a downhill stream (source to mouth) into terraces. Walking up from
// the mouth, heights are pulled towards the current terrace; where a point departs from it by
// more than the step height, a foot point is inserted below it, the step is straightened and a
// new terrace starts with a new random step height.

#include "PCG/PCGSettings.h"

class UQD_StreamPathStepping : public UPCGSettings {
  QD_CLASS(UQD_StreamPathStepping, UPCGSettings)

  TArray<FPCGPinProperties> InputPinProperties() const override;
  TArray<FPCGPinProperties> OutputPinProperties() const override;

  float StepHeightMin = 300.0f;
  float StepHeightMax = 1000.0f;
  float SnapToStepHeight = 0.7f;
  float StraightenStepSections = 0.9f;
  float StepPointsHeightFactor = 0.1f;
  float StepPointsPositionFactor = 0.9f;

 protected:
  FPCGElementPtr CreateElement() const override;
};

namespace QD_StreamPathStepping {
inline const FName StreamPointsLabel("StreamPoints");
TArray<FPCGPoint> StepPath(TArray<FPCGPoint> Points, const UQD_StreamPathStepping& Settings, int32 Seed);
}  // namespace QD_StreamPathStepping
