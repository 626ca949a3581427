#pragma once
// Sort from distance to center: orders points nearest first by their distance to Center (the
// engine's unstable introsort).

#include "PCG/PCGSettings.h"

class UQD_PCGSortFromDistanceToCenter : public UPCGSettings {
  QD_CLASS(UQD_PCGSortFromDistanceToCenter, UPCGSettings)

  TArray<FPCGPinProperties> InputPinProperties() const override;
  TArray<FPCGPinProperties> OutputPinProperties() const override;

  FVector Center = FVector(0.0, 0.0, 0.0);

 protected:
  FPCGElementPtr CreateElement() const override;
};
