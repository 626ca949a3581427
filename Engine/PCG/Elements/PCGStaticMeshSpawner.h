#pragma once
// The static mesh spawner: each input point becomes an instance of the mesh its "Mesh"
// attribute names (a soft object path or a string; MeshAttribute chooses another attribute),
// gathered per mesh into managed instanced-mesh resources of the executing component. Points
// without a mesh are skipped. The points pass through unchanged.

#include "PCG/PCGComponent.h"
#include "PCG/PCGSettings.h"

class UPCGSpatialData;

// The instances of one mesh a spawner made.
struct FPCGMeshInstanceList {
  FSoftObjectPath Mesh;
  TArray<FTransform> Instances;
};

// Per-instance custom data: NumCustomDataFloats floats for each instance, in instance order.
struct FPCGPackedCustomData {
  int32 NumCustomDataFloats = 0;
  TArray<float> CustomData;
};

// Fills the per-instance custom data of a spawner's instances.
class UPCGInstanceDataPackerBase : public UObject {
  QD_CLASS(UPCGInstanceDataPackerBase, UObject)
  virtual void PackInstances(FPCGContext& Context, const UPCGSpatialData* InSpatialData, const FPCGMeshInstanceList& InstanceList,
                             FPCGPackedCustomData& OutPackedCustomData) const;
};

// A spawner's instances of one mesh with their packed custom data.
class UPCGManagedISMComponentWithCustomData : public UPCGManagedISMComponent {
  QD_CLASS(UPCGManagedISMComponentWithCustomData, UPCGManagedISMComponent)
  bool Release(bool bHardRelease) override;

  FPCGPackedCustomData PackedCustomData;
};

class UPCGStaticMeshSpawnerSettings : public UPCGSettings {
  QD_CLASS(UPCGStaticMeshSpawnerSettings, UPCGSettings)

  FName MeshAttribute = "Mesh";
  // Packs each mesh's custom data after its instances are gathered; none: no custom data.
  TObjectPtr<UPCGInstanceDataPackerBase> InstanceDataPackerParameters;

 protected:
  FPCGElementPtr CreateElement() const override;
};
