#pragma once
// Micro-biome metadata value filter: keeps the points where one micro-biome dominates, its float
// attribute (named after its voxel metadata) strictly above that of every other loaded
// micro-biome present on the point. The micro-biome is named by row 0 of "Metadata".

#include "PCG/PCGSettings.h"

class UQD_MicrobiomeMetadataValueFilter : public UPCGSettings {
  QD_CLASS(UQD_MicrobiomeMetadataValueFilter, UPCGSettings)

  TArray<FPCGPinProperties> InputPinProperties() const override;
  TArray<FPCGPinProperties> OutputPinProperties() const override;

 protected:
  FPCGElementPtr CreateElement() const override;
};

// The names of the loaded micro-biomes, taken on the game thread before the filter runs
// anywhere.
struct FQD_MicrobiomeMetadataValueFilterContext : FPCGContext {
  TArray<FName> CandidateNames;
};
