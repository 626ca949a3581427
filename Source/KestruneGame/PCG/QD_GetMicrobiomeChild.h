#pragma once
// Micro-biome child row: a child entry's attributes and derived values, and its own wildcards.

#include "KestruneGame/PCG/QD_GetMicrobiomeRowBase.h"

class UQD_GetMicrobiomeChild : public UQD_GetMicrobiomeRowBase {
  QD_CLASS(UQD_GetMicrobiomeChild, UQD_GetMicrobiomeRowBase)
  FName GetRowPinName() const override;
  const TArray<FName>& GetAttributeNames() const override;
  TArray<FPCGPinProperties> InputPinProperties() const override;
  TArray<FPCGPinProperties> OutputPinProperties() const override;

 protected:
  FPCGElementPtr CreateElement() const override;
};
