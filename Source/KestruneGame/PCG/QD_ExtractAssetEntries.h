#pragma once
// Micro-biome extraction: one row per asset entry of each micro-biome data collection its input rows name (attribute "MicroBiomeData").

#include "KestruneGame/PCG/QD_PCGMicroBiomeExtraction.h"

class UQD_ExtractAssetEntries : public UPCGSettings {
  QD_CLASS(UQD_ExtractAssetEntries, UPCGSettings)

  TArray<FPCGPinProperties> InputPinProperties() const override { return QD_MicroBiomeExtraction::MakeInputPins(); }
  TArray<FPCGPinProperties> OutputPinProperties() const override {
    return QD_MicroBiomeExtraction::MakeOutputPins(QD_MicroBiomeExtraction::OutputDataLabel);
  }

 protected:
  FPCGElementPtr CreateElement() const override;
};
