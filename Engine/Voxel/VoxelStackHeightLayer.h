#pragma once
// FVoxelStackHeightLayer: a reference to one height layer of a layer stack, as settings name
// the height layers of the voxel world.

#include "Object/Class.h"
#include "Voxel/VoxelLayers.h"

struct FVoxelStackHeightLayer {
  QD_STRUCT(FVoxelStackHeightLayer)

  FVoxelStackHeightLayer() = default;
  FVoxelStackHeightLayer(UVoxelLayerStack* InStack, UVoxelHeightLayer* InLayer) : Stack(InStack), Layer(InLayer) {}

  TObjectPtr<UVoxelLayerStack> Stack;
  TObjectPtr<UVoxelHeightLayer> Layer;

  bool IsValid() const { return Stack && Layer; }
  bool operator==(const FVoxelStackHeightLayer& Other) const { return Stack == Other.Stack && Layer == Other.Layer; }
};
