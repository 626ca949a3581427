#pragma once
// Name from soft object path: the asset name of the path held in row 0 of each input set's
// attribute AttributeName, as a one-row set with the string attribute "Name".

#include "PCG/PCGSettings.h"

class UQD_GetNameFromSoftObjectPath : public UPCGSettings {
  QD_CLASS(UQD_GetNameFromSoftObjectPath, UPCGSettings)

  TArray<FPCGPinProperties> InputPinProperties() const override;
  TArray<FPCGPinProperties> OutputPinProperties() const override;

  FString AttributeName = "MetadataName";

 protected:
  FPCGElementPtr CreateElement() const override;
};
