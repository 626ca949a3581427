#pragma once
// A volume that is both a voxel stamp and a procedural-generation area: a stamp actor with a
// box (half-sizes SizeX, SizeY, SizeZ) that graphs read as their bounds.

#include "Voxel/VoxelStampActor.h"

class UBoxComponent;

class AQD_VoxelStampAndPCGVolume : public AVoxelStampActor {
  QD_CLASS(AQD_VoxelStampAndPCGVolume, AVoxelStampActor)
  AQD_VoxelStampAndPCGVolume();

  float SizeX = 1000.f;
  float SizeY = 1000.f;
  float SizeZ = 1000.f;
  TObjectPtr<UBoxComponent> BoxComponent;
};

namespace QD_StampBox {
// The box "BrushComponent" on the actor's root, its extent taken once at construction.
UBoxComponent* Create(AVoxelStampActor& Actor, const FVector& Extent);
}  // namespace QD_StampBox
