#pragma once
// Micro-biome wildcard row: a wildcard's attributes and derived values.

#include "KestruneGame/PCG/QD_GetMicrobiomeRowBase.h"

class UQD_GetMicrobiomeWildcard : public UQD_GetMicrobiomeRowBase {
  QD_CLASS(UQD_GetMicrobiomeWildcard, UQD_GetMicrobiomeRowBase)
  FName GetRowPinName() const override;
  const TArray<FName>& GetAttributeNames() const override;
  TArray<FPCGPinProperties> OutputPinProperties() const override;

 protected:
  FPCGElementPtr CreateElement() const override;
};
