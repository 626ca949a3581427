#pragma once
// "Voxel Stamp Spawner": makes a voxel stamp at every input point. The stamps are instances of
// one instanced stamp component on the executing component's actor (made on first use and
// released with the generation's resources): the settings' stamp as the template, each
// instance at its point's transform. The points pass through unchanged.
//
// Optional attributes shape each instance: SizeXAttribute / SizeYAttribute (numbers) scale a
// height stamp to that full size, and MetadataAttribute (a path or string naming voxel float
// metadata) makes the instance write that metadata with the value 1 instead of the template's.

#include "Object/InstancedStruct.h"
#include "PCG/PCGSettings.h"

class UPCGVoxelStampSpawnerSettings : public UPCGSettings {
  QD_CLASS(UPCGVoxelStampSpawnerSettings, UPCGSettings)

  // A height or volume stamp.
  FInstancedStruct Stamp;
  FName SizeXAttribute;
  FName SizeYAttribute;
  FName MetadataAttribute;

 protected:
  FPCGElementPtr CreateElement() const override;
};
