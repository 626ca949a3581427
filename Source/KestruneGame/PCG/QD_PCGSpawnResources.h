#pragma once
// Resource spawner: shares the origin points among a weighted list of resource assets and gives
// each placed point one of its resource's harvestable meshes in "Mesh"; the assignments are then
// shuffled over the points.

#include "PCG/PCGSettings.h"

class UPCGData;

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

// One weighted row: an asset path (written as a string or as a soft object path) and its weight.
struct FEntry {
  FString Path;
  float Weight = 0.f;
};
// Appends every row of the set's PathAttribute and "Weight" (a double); false with the failing
// row when one lacks either.
bool ReadEntries(const UPCGData* Data, FName PathAttribute, TArray<FEntry>& Out, int32& OutFailedRow);
}  // namespace QD_PCGWeightedGroups
