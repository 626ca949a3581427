#pragma once
// Override location: sets the chosen components of every point's location.

#include "PCG/PCGSettings.h"

class UQD_PCGOverrideLocation : public UPCGSettings {
  QD_CLASS(UQD_PCGOverrideLocation, UPCGSettings)

  TArray<FPCGPinProperties> InputPinProperties() const override;
  TArray<FPCGPinProperties> OutputPinProperties() const override;

  bool SetX = false;
  float X = 0.f;
  bool SetY = false;
  float Y = 0.f;
  bool SetZ = false;
  float Z = 0.f;

 protected:
  FPCGElementPtr CreateElement() const override;
};
