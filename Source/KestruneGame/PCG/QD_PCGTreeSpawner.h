#pragma once
// Tree spawner: copies a set of resource points, authored relative to a trunk, onto every trunk
// point (trunk-major), one output per pair of a trunk input and a resource input.

#include "PCG/PCGSettings.h"

class UQD_PCGTreeSpawner : public UPCGSettings {
  QD_CLASS(UQD_PCGTreeSpawner, UPCGSettings)

  TArray<FPCGPinProperties> InputPinProperties() const override;
  TArray<FPCGPinProperties> OutputPinProperties() const override;

 protected:
  FPCGElementPtr CreateElement() const override;
};
