#pragma once
// Assembly array spawner: shares origin points among weighted assemblies (procedural data
// assets holding the assembly's points and its wildcard points, relative to its origin), moves
// a copy of the assembly onto each origin and writes the copies' base-mesh points, their other
// points and their wildcard points.

#include "PCG/PCGSettings.h"

class UQd_PCGAssemblyArraySpawner : public UPCGSettings {
  QD_CLASS(UQd_PCGAssemblyArraySpawner, UPCGSettings)

  TArray<FPCGPinProperties> InputPinProperties() const override;
  TArray<FPCGPinProperties> OutputPinProperties() const override;

 protected:
  FPCGElementPtr CreateElement() const override;
};

struct FQD_AssemblyArraySpawnerContext : FPCGContext {};

namespace QD_PCGAssemblyArraySpawner {
// A point authored relative to an assembly origin, placed at the origin.
FPCGPoint Combine(const FPCGPoint& Relative, const FTransform& Origin);
}  // namespace QD_PCGAssemblyArraySpawner
