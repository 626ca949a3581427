#pragma once
// UQD_WorldDeveloperSettings: how large the game world is and which voxel height layers it uses
// under which names, in "Game".

#include "Framework/DeveloperSettings.h"
#include "Voxel/VoxelStackHeightLayer.h"

class UQD_WorldDeveloperSettings : public UDeveloperSettings {
  QD_CLASS(UQD_WorldDeveloperSettings, UDeveloperSettings)

  static const UQD_WorldDeveloperSettings* Get();

  // Copies the named layer into OutLayer; false, leaving OutLayer as it was, for an unknown name.
  bool GetHeightLayer(FName LayerName, FVoxelStackHeightLayer& OutLayer) const;

  // The edge length of the square world, in world units, centred on the origin.
  int32 WorldSize = 1600000;
  TMap<FName, FVoxelStackHeightLayer> HeightLayers;
};
