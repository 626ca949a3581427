#pragma once
// Micro-biome extraction: the water flag of the micro-biome data collection that row 0 of the attribute named by AttributeName names (one row, "IsWaterBiome" on the pin of that name).

#include "KestruneGame/PCG/QD_PCGMicroBiomeExtraction.h"

namespace QD_ExtractIsWaterBiome {
inline const FName OutputLabel("IsWaterBiome");
}

class UQD_ExtractIsWaterBiome : public UPCGSettings {
  QD_CLASS(UQD_ExtractIsWaterBiome, UPCGSettings)

  TArray<FPCGPinProperties> InputPinProperties() const override { return QD_MicroBiomeExtraction::MakeInputPins(); }
  TArray<FPCGPinProperties> OutputPinProperties() const override;

  FString AttributeName = "Microbiome_List";

 protected:
  FPCGElementPtr CreateElement() const override;
};
