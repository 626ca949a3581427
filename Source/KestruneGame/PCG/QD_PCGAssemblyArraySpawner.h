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
// A point authored relative to an assembly origin, placed at the origin: the origin's rotation
// after the point's, the offset turned by the origin's rotator and not scaled, a scale of
// about zero taken as one. OriginRotator is the origin rotation's rotator, made once per origin.
FPCGPoint Combine(const FPCGPoint& Relative, const FTransform& Origin);
FPCGPoint Combine(const FPCGPoint& Relative, const FTransform& Origin, const FRotator& OriginRotator);
}  // namespace QD_PCGAssemblyArraySpawner
