#pragma once
// Two voxel procedural nodes. "Wait For Voxel World" passes its input through once every voxel
// world of the executing component's world has a complete state (not done until then).
// "Voxel Projection" moves each point onto a layer's surface: onto the height of a height
// layer, or along the distance field's gradient onto a volume layer's surface (at most MaxSteps
// steps, within Tolerance); a point still further than KillDistance from the surface, or over
// no surface, is dropped. With bUpdateRotation the point's Z axis turns to the surface normal.

#include "PCG/PCGSettings.h"
#include "Voxel/VoxelLayers.h"

class UPCGWaitForVoxelWorldSettings : public UPCGSettings {
  QD_CLASS(UPCGWaitForVoxelWorldSettings, UPCGSettings)

 protected:
  FPCGElementPtr CreateElement() const override;
};

class UPCGVoxelProjectionSettings : public UPCGSettings {
  QD_CLASS(UPCGVoxelProjectionSettings, UPCGSettings)

  FVoxelStackLayer Layer;
  float KillDistance = 1.f;
  float Tolerance = 1.f;
  int32 MaxSteps = 32;
  bool bUpdateRotation = true;
  bool bForceDirection = false;
  bool bTrackLayerChanges = false;

  static constexpr int32 MaxStepsLimit = 1024;

 protected:
  FPCGElementPtr CreateElement() const override;
};
