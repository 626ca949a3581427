#pragma once
// Biome material overrides: for each point's "Mesh", the micro-biome's replacement materials for
// the mesh's first three slots, in "MaterialOverride0" to "MaterialOverride2". The micro-biome's
// data collection and the meshes are loaded before the node runs.

#include <memory>

#include "PCG/PCGSettings.h"

class UQD_PCGApplyBiomeMaterialOverrides : public UPCGSettings {
  QD_CLASS(UQD_PCGApplyBiomeMaterialOverrides, UPCGSettings)

  TArray<FPCGPinProperties> InputPinProperties() const override;
  TArray<FPCGPinProperties> OutputPinProperties() const override;

  FName BiomeAttributeName = "MicroBiomeData";

 protected:
  FPCGElementPtr CreateElement() const override;
};

// The option lists of the editor's drop-downs.
class UQD_PCGBiomeMaterialOverrideOptions : public UObject {
  QD_CLASS(UQD_PCGBiomeMaterialOverrideOptions, UObject)
  // "None", then every tag below "Biome.Data", ascending.
  static TArray<FString> GetBiomeTags();
};

struct FStreamableHandle;

struct FQD_PCGApplyBiomeMaterialOverridesContext : FPCGContext {
  bool bBiomeLoadRequested = false;
  std::shared_ptr<FStreamableHandle> BiomeLoad;
  bool bMeshLoadRequested = false;
  std::shared_ptr<FStreamableHandle> MeshLoad;
  FSoftObjectPath BiomePath;
  TMap<FSoftObjectPath, FSoftObjectPath> MaterialOverrides;
  bool bReady = false;
};
