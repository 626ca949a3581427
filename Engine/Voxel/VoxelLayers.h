#pragma once
// Voxel layers: a height layer gives one terrain height per 2-D point (or none: a hole), a
// volume layer a signed distance per 3-D point (negative inside matter). Layers are grouped in
// stacks; a stack-layer pair names one layer of one stack. Stamps write float metadata (a
// micro-biome's weight) and surface types beside the height.
//
// Every voxel world has a stack; without one it uses the default stack, which holds the
// default height layer ("Terrain", the world's noise under its stamps) and the default volume
// layer ("Caves", the terrain as a volume with cave stamps carved out of it).

#include "Core/CoreMinimal.h"
#include "Object/Class.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"

class UVoxelLayer : public UObject {
  QD_CLASS(UVoxelLayer, UObject)
};

class UVoxelHeightLayer : public UVoxelLayer {
  QD_CLASS(UVoxelHeightLayer, UVoxelLayer)
  // The voxel world's noise is the base under the stamps; without it the layer is a hole
  // wherever no stamp lies.
  bool bUseWorldNoise = true;
};

class UVoxelVolumeLayer : public UVoxelLayer {
  QD_CLASS(UVoxelVolumeLayer, UVoxelLayer)
  // The stack's first height layer is the volume's ground; without it only stamps make matter.
  bool bUseTerrainAsGround = true;
};

class UVoxelLayerStack : public UObject {
  QD_CLASS(UVoxelLayerStack, UObject)
  TArray<TObjectPtr<UVoxelLayer>> Layers;

  bool Contains(const UVoxelLayer* Layer) const;
  UVoxelHeightLayer* GetFirstHeightLayer() const;
};

enum class EVoxelLayerType : uint8 { Height = 0, Volume = 1 };

struct FVoxelStackLayer {
  QD_STRUCT(FVoxelStackLayer)

  FVoxelStackLayer() = default;
  FVoxelStackLayer(UVoxelLayerStack* InStack, UVoxelLayer* InLayer) : Stack(InStack), Layer(InLayer) {}

  TObjectPtr<UVoxelLayerStack> Stack;
  TObjectPtr<UVoxelLayer> Layer;

  bool IsValid() const { return Stack && Layer; }
  bool operator==(const FVoxelStackLayer& Other) const { return Stack == Other.Stack && Layer == Other.Layer; }
};

// The layer as worker threads hold it: its kind and plain identities, never dereferenced off
// the game thread.
struct FVoxelWeakStackLayer {
  EVoxelLayerType Type = EVoxelLayerType::Height;
  const UVoxelLayerStack* Stack = nullptr;
  const UVoxelLayer* Layer = nullptr;

  FVoxelWeakStackLayer() = default;
  explicit FVoxelWeakStackLayer(const FVoxelStackLayer& StackLayer);
  bool operator==(const FVoxelWeakStackLayer& O) const { return Stack == O.Stack && Layer == O.Layer; }
};

class UVoxelMetadata : public UObject {
  QD_CLASS(UVoxelMetadata, UObject)
};

class UVoxelFloatMetadata : public UVoxelMetadata {
  QD_CLASS(UVoxelFloatMetadata, UVoxelMetadata)
  // The value where no stamp writes one.
  float DefaultValue = 0.f;
};

// The surface types the plug-in knows: names registered once, in registration order.
struct FVoxelSurfaceTypeTable {
  static void Register(FName SurfaceType);
  static TArray<FName> GetSurfaceTypes();
};

namespace QD::Voxel {
// The default stack and its two layers, made once and kept for the process.
UVoxelLayerStack* GetDefaultStack();
UVoxelHeightLayer* GetDefaultHeightLayer();
UVoxelVolumeLayer* GetDefaultVolumeLayer();
// Surface type of the ground and of a carved cave wall without a type of its own.
FName GetGroundSurfaceType();
}  // namespace QD::Voxel
