#pragma once
// Micro-biome extraction: the name of the voxel metadata asset of the micro-biome data collection that row 0 of the attribute named by AttributeName names (one row, "MicrobiomeMetadataName").

#include "KestruneGame/PCG/QD_PCGMicroBiomeExtraction.h"

class UQD_ExtractBiomeMetadataName : public UPCGSettings {
  QD_CLASS(UQD_ExtractBiomeMetadataName, UPCGSettings)

  TArray<FPCGPinProperties> InputPinProperties() const override { return QD_MicroBiomeExtraction::MakeInputPins(); }
  TArray<FPCGPinProperties> OutputPinProperties() const override;

  FString AttributeName = "Microbiome_List";

 protected:
  FPCGElementPtr CreateElement() const override;
};
