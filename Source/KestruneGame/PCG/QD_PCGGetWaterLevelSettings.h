#pragma once
// Water level: the voxel world's configured water height as a one-row set ("WaterLevel").

#include "PCG/PCGSettings.h"

class UQD_PCGGetWaterLevelSettings : public UPCGSettings {
  QD_CLASS(UQD_PCGGetWaterLevelSettings, UPCGSettings)

  TArray<FPCGPinProperties> InputPinProperties() const override { return {}; }
  TArray<FPCGPinProperties> OutputPinProperties() const override;

 protected:
  FPCGElementPtr CreateElement() const override;
};
