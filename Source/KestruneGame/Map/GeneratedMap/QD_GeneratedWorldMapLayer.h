#pragma once
// Layers of the generated world map. The manager creates one of each of its LayerClasses when
// generation starts; each layer makes textures (GeneratedTextures, by name) and reports to the
// manager when done. The biome layer renders voxel metadata and height into a float render
// target on the voxel plug-in's tasks.

#include "Core/Math/Color.h"
#include "Core/Math/Box2D.h"
#include "Core/Threading.h"
#include "Object/Object.h"
#include "UI/Texture2D.h"
#include "Voxel/VoxelStackHeightLayer.h"

class UMaterialInstanceDynamic;
class UVoxelFloatMetadata;
class UWorld;

// A four-channel float render target (RGBA 16-bit float on a GPU), cleared to ClearColor.
class UQD_WorldMapRenderTarget : public UTexture2D {
  QD_CLASS(UQD_WorldMapRenderTarget, UTexture2D)

  static UQD_WorldMapRenderTarget* Create(UObject* Outer, int32 Size, const FLinearColor& ClearColor);
  FLinearColor GetPixel(int32 X, int32 Y) const;

  FLinearColor ClearColor = FLinearColor(0.f, 0.f, 0.f, 1.f);
  // Row-major, SizeX × SizeY.
  TArray<FLinearColor> Pixels;
};

class UQD_GeneratedWorldMapLayer;

// What a layer's outer (the generated world map manager) hears when the layer is done.
class IQD_WorldMapLayerOwner {
 public:
  virtual ~IQD_WorldMapLayerOwner() = default;
  virtual void OnLayerCompleted(UQD_GeneratedWorldMapLayer* Layer) = 0;
};

class UQD_GeneratedWorldMapLayer : public UObject {
  QD_CLASS(UQD_GeneratedWorldMapLayer, UObject)

  virtual void Generate() {}
  // Tells the owning manager this layer is done.
  void ReportCompleted();
  const TMap<FName, TObjectPtr<UTexture2D>>& GetGeneratedTextures() const { return GeneratedTextures; }

  int32 LayerResolution = 0;
  TObjectPtr<UMaterialInstanceDynamic> MapTexture;

 protected:
  TMap<FName, TObjectPtr<UTexture2D>> GeneratedTextures;
};

class UQD_VoxelHeight_WorldMapLayer : public UQD_GeneratedWorldMapLayer {
  QD_CLASS(UQD_VoxelHeight_WorldMapLayer, UQD_GeneratedWorldMapLayer)

  // The voxel height stack read; the world's own stack and default height layer when unset.
  FVoxelStackHeightLayer StackLayer;
};

// One channel of an export: a metadata's value or the height.
struct FQD_WorldMapChannelQuery {
  enum class EType : uint8 { Metadata, Height };
  EType Type = EType::Height;
  const UVoxelFloatMetadata* Metadata = nullptr;
  float Constant = 0.f;
};

class UQD_Biomes_WorldMapLayer : public UQD_VoxelHeight_WorldMapLayer {
  QD_CLASS(UQD_Biomes_WorldMapLayer, UQD_VoxelHeight_WorldMapLayer)

  void Generate() override;

  static constexpr const char* TextureName = "BiomeTexture";
  // Tests: every export reports failure.
  static void SetFailExportsForTesting(bool bFail);

 protected:
  TObjectPtr<UVoxelFloatMetadata> StreamsMetadata;
  TObjectPtr<UVoxelFloatMetadata> SkarnPathMetadata;
  TObjectPtr<UVoxelFloatMetadata> WaterMetadata;
  int32 PendingTasks = 0;

  void RenderLayerTexture(FName Name, const FQD_WorldMapChannelQuery (&Queries)[4]);
  void OnTaskFinished(bool bSuccess);
};

namespace QD::WorldMap {
// Samples the four channel queries over Bounds into Target on the voxel tasks; the future
// tells whether the target holds the values.
TFuture<bool> ExportVoxelDataToRenderTarget(UWorld* World, UQD_WorldMapRenderTarget* Target, const FVoxelStackHeightLayer& StackLayer,
                                            const FBox2D& Bounds, const FQD_WorldMapChannelQuery (&Queries)[4]);
}  // namespace QD::WorldMap
