#pragma once
// Values voxel graphs read from the game.

#include "Object/Class.h"
#include "Object/Object.h"

class UQD_VoxelFunctionLibrary : public UObject {
  QD_CLASS(UQD_VoxelFunctionLibrary, UObject)

  // The world seed this machine last saw.
  static int32 GetSeed();
  // The "WaterLevel" number of a settings object; 0 when it has none.
  static float GetWaterLevel(const UObject* Settings);
};
