#pragma once
// "Voxel Stamp Spawner": makes a voxel stamp at every input point. The stamps are instances of
// one instanced stamp component on the executing component's actor (made on first use and
// released with the generation's resources): the settings' stamp as the template, each
// instance at its point's transform. The points pass through unchanged.

#include "Object/InstancedStruct.h"
#include "PCG/PCGSettings.h"

class UPCGVoxelStampSpawnerSettings : public UPCGSettings {
  QD_CLASS(UPCGVoxelStampSpawnerSettings, UPCGSettings)

  // A height or volume stamp.
  FInstancedStruct Stamp;

 protected:
  FPCGElementPtr CreateElement() const override;
};
