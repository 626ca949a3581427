#pragma once
// An actor that is one voxel stamp: its root is a stamp component ("StampComponent") that
// registers the stamp where the actor stands.

#include "Voxel/VoxelStamps.h"
#include "World/Actor.h"

class AVoxelStampActor : public AActor {
  QD_CLASS(AVoxelStampActor, AActor)
  AVoxelStampActor();
  UVoxelStampComponent* GetStampComponent() const { return StampComponent.Get(); }

  TObjectPtr<UVoxelStampComponent> StampComponent;
};
