#pragma once
// Values voxel graphs and scripts read from the game: the world seed in the voxel seed form and
// the world's water level.

#include "Object/Class.h"
#include "Object/Object.h"
#include "Voxel/VoxelQuery.h"

class UQD_VoxelFunctionLibrary : public UObject {
  QD_CLASS(UQD_VoxelFunctionLibrary, UObject)

  // The world seed this machine last saw (0 before any).
  static FVoxelSeed GetSeed();
  // WaterLevel of the voxel world settings' class default object.
  static float GetWaterLevel();
  // The "WaterLevel" number of a settings object a voxel graph hands over; 0 when it has none.
  static float GetWaterLevelOf(const UObject* Settings);
};
