#pragma once
// Which task collection builds a voxel world, and the world's water height ("Game" config).

#include "Framework/DeveloperSettings.h"
#include "Framework/PrimaryDataAsset.h"

class UQD_VoxelWorldSettings : public UDeveloperSettings {
  QD_CLASS(UQD_VoxelWorldSettings, UDeveloperSettings)

  static const UQD_VoxelWorldSettings* Get();

  // Primary asset id of the UQD_TasksCollection that builds a voxel world.
  FPrimaryAssetId VoxelTaskCollectionId;
  // World water height in centimetres.
  float WaterLevel = -20000.0f;
};
