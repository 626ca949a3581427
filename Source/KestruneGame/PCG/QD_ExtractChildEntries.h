#pragma once
// Micro-biome extraction: one row per child entry of every asset entry, with the index of its asset entry ("ParentIndex"), counted as the asset node counts its rows.

#include "KestruneGame/PCG/QD_PCGMicroBiomeExtraction.h"

class UQD_ExtractChildEntries : public UPCGSettings {
  QD_CLASS(UQD_ExtractChildEntries, UPCGSettings)

  TArray<FPCGPinProperties> InputPinProperties() const override { return QD_MicroBiomeExtraction::MakeInputPins(); }
  TArray<FPCGPinProperties> OutputPinProperties() const override {
    return QD_MicroBiomeExtraction::MakeOutputPins(QD_MicroBiomeExtraction::OutputDataLabel);
  }

 protected:
  FPCGElementPtr CreateElement() const override;
};
