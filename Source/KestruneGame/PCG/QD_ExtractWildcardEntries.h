#pragma once
// Micro-biome extraction: one row per wildcard entry of every asset entry and of every child entry, with "ParentIndex" and "ChildIndex" (-1 for an asset entry's own wildcards).

#include "KestruneGame/PCG/QD_PCGMicroBiomeExtraction.h"

class UQD_ExtractWildcardEntries : public UPCGSettings {
  QD_CLASS(UQD_ExtractWildcardEntries, UPCGSettings)

  TArray<FPCGPinProperties> InputPinProperties() const override { return QD_MicroBiomeExtraction::MakeInputPins(); }
  TArray<FPCGPinProperties> OutputPinProperties() const override {
    return QD_MicroBiomeExtraction::MakeOutputPins(QD_MicroBiomeExtraction::OutputDataLabel);
  }

 protected:
  FPCGElementPtr CreateElement() const override;
};
