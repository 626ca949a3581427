#pragma once
// The character population's settings ("Game" config), in the form the voxel diagnostics read:
// the layer stack and height layer that creatures stand on. They name the default stack and
// its terrain layer unless configured otherwise.

#include "Framework/DeveloperSettings.h"
#include "Object/SoftObjectPath.h"
#include "Voxel/VoxelLayers.h"

class UQD_CharacterPopulationSettings : public UDeveloperSettings {
  QD_CLASS(UQD_CharacterPopulationSettings, UDeveloperSettings)

  // Made from the two references, each none when its asset is not in memory or not of its
  // class; loads nothing.
  FVoxelStackLayer GetStackAndLayer() const;

  float TickInterval = 5.0f;
  uint32 QueryAttemptsPerTick = 5;
  uint32 MaxSpawnsPerTick = 2;
  TSoftObjectPtr<UVoxelLayerStack> Stack = FSoftObjectPath("/Script/QDEngineVoxel.DefaultVoxelStack");
  TSoftObjectPtr<UVoxelLayer> Layer = FSoftObjectPath("/Script/QDEngineVoxel.Terrain");
};
