#pragma once
// Makes the voxel world build collision within its radius of the component.

#include "World/SceneComponent.h"

class UVoxelCollisionInvokerComponent : public USceneComponent {
  QD_CLASS(UVoxelCollisionInvokerComponent, USceneComponent)
  float Radius = 5000.f;
  // An invoker that is not enabled asks for no collision.
  bool bEnabled = true;
};
