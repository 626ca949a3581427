#pragma once
// Snapshot assets: swaps the soft object paths of its input sets for the versioned snapshot of
// each asset that belongs to the save version under which the partition cell was first
// generated ("/Game/Versioning/<Asset>/<Asset>_CL-<Version>.<Asset>_CL-<Version>"), where the
// asset registry knows one. The cell's version is recorded on the game state by the server.

#include "PCG/PCGSettings.h"

class UQD_GetSnapshotAssets : public UPCGSettings {
  QD_CLASS(UQD_GetSnapshotAssets, UPCGSettings)

  TArray<FPCGPinProperties> InputPinProperties() const override;
  TArray<FPCGPinProperties> OutputPinProperties() const override;

 protected:
  FPCGElementPtr CreateElement() const override;
};

namespace QD_GetSnapshotAssets {
FSoftObjectPath SnapshotPath(const FString& AssetName, int32 Version);
}
