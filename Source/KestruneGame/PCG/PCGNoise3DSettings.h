#pragma once
// 3-D noise: fractal Perlin noise at each point's location, written into the density or into
// the float attribute OutputAttribute.

#include "PCG/PCGSettings.h"

class UPCGNoise3DSettings : public UPCGSettings {
  QD_CLASS(UPCGNoise3DSettings, UPCGSettings)

  TArray<FPCGPinProperties> InputPinProperties() const override;
  TArray<FPCGPinProperties> OutputPinProperties() const override;

  float NoiseScale = 100.0f;
  int32 Octaves = 1;
  float Persistence = 0.5f;
  float Lacunarity = 2.0f;
  FName OutputAttribute;

  // The octaves' weighted sum at a location, divided by the sum of the weights.
  float Evaluate(const FVector& Location) const;

 protected:
  FPCGElementPtr CreateElement() const override;
};
