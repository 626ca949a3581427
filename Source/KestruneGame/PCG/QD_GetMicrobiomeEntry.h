#pragma once
// Micro-biome entry row: an asset entry's attributes and bounds, its children numbered by
// StoredIndex, and its wildcards split into its own and its children's.

#include "KestruneGame/PCG/QD_GetMicrobiomeRowBase.h"

class UQD_GetMicrobiomeEntry : public UQD_GetMicrobiomeRowBase {
  QD_CLASS(UQD_GetMicrobiomeEntry, UQD_GetMicrobiomeRowBase)
  FName GetRowPinName() const override;
  const TArray<FName>& GetAttributeNames() const override;
  TArray<FPCGPinProperties> InputPinProperties() const override;
  TArray<FPCGPinProperties> OutputPinProperties() const override;

 protected:
  FPCGElementPtr CreateElement() const override;
};
