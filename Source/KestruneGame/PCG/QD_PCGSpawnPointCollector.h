#pragma once
// Spawn point collector: turns generated points into spawn areas. Each point gets the
// micro-biome with the highest weight among the loaded micro-biomes' attributes, and a box around
// it tagged with that micro-biome's tags is registered as a spatial point; the managed resource
// removes them when the generated content is cleaned up. In encounter mode the boxes go to an
// encounter spawn point component instead.

#include "KestruneGame/Components/QD_EncounterSpawnPointComponent.h"
#include "PCG/PCGComponent.h"
#include "PCG/PCGSettings.h"

class UVoxelFloatMetadata;

class UQD_PCGSpawnPointCollector : public UPCGSettings {
  QD_CLASS(UQD_PCGSpawnPointCollector, UPCGSettings)

  TArray<FPCGPinProperties> InputPinProperties() const override;
  TArray<FPCGPinProperties> OutputPinProperties() const override;

  TObjectPtr<UVoxelFloatMetadata> VuzareMetadataAsset;
  bool EncounterSpawner = false;
  TSoftObjectPtr<UQD_EncounterSpawnPointComponent> EncounterSpawnComponent;

 protected:
  FPCGElementPtr CreateElement() const override;
};

// The spatial points one collection registered, removed from the world's spatial points when
// the procedural component releases its resources.
class UQD_ManagedSpawnPointComponent : public UPCGManagedResource {
  QD_CLASS(UQD_ManagedSpawnPointComponent, UPCGManagedResource)

  bool Release(bool bHardRelease) override;

  TArray<int32> Handles;
};

namespace QD_PCGSpawnPointCollector {
// The point's bounds moved so that their centre lies on its location.
FBox PointBox(const FPCGPoint& Point);
}
