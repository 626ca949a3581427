#pragma once
// Resource spawner: shares the origin points among a weighted list of resource assets and gives
// each placed point one of its resource's harvestable meshes in "Mesh"; the assignments are then
// shuffled over the points.

#include "PCG/PCGSettings.h"

class UQD_PCGSpawnResources : public UPCGSettings {
  QD_CLASS(UQD_PCGSpawnResources, UPCGSettings)

  TArray<FPCGPinProperties> InputPinProperties() const override;
  TArray<FPCGPinProperties> OutputPinProperties() const override;

 protected:
  FPCGElementPtr CreateElement() const override;
};

namespace QD_PCGWeightedGroups {
// How many of Origins go to each weight: RoundHalfToEven(weight / total × origins) in single
// precision, never below 0 and never beyond the origins left. Empty when the total is not above
// zero.
TArray<int32> Counts(const TArray<float>& Weights, int64 Origins);
}  // namespace QD_PCGWeightedGroups
