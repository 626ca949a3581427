#pragma once
// A cave hall: a voxel stamp with a box (half-sizes SizeX, SizeY, SizeZ) that level designers
// place to mark the hall's extent.

#include "Voxel/VoxelStampActor.h"

class UBoxComponent;

class AQD_CaveHallActor : public AVoxelStampActor {
  QD_CLASS(AQD_CaveHallActor, AVoxelStampActor)
  AQD_CaveHallActor();

  float SizeX = 5000.f;
  float SizeY = 5000.f;
  float SizeZ = 5000.f;
  TObjectPtr<UBoxComponent> BoxComponent;
};
