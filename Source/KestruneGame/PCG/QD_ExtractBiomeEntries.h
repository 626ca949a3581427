#pragma once
// Micro-biome extraction: one row per micro-biome of each micro-biome collection its input rows name (attribute "MicroBiomes").

#include "KestruneGame/PCG/QD_PCGMicroBiomeExtraction.h"

class UQD_ExtractBiomeEntries : public UPCGSettings {
  QD_CLASS(UQD_ExtractBiomeEntries, UPCGSettings)

  TArray<FPCGPinProperties> InputPinProperties() const override { return QD_MicroBiomeExtraction::MakeInputPins(); }
  TArray<FPCGPinProperties> OutputPinProperties() const override {
    return QD_MicroBiomeExtraction::MakeOutputPins(QD_MicroBiomeExtraction::OutputDataLabel);
  }

 protected:
  FPCGElementPtr CreateElement() const override;
};
