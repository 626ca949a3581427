#pragma once
// UQD_Microbiomes_WorldMapLayer: paints every microbiome stamp of the step terrain into
// "MicroBiomeTexture", one exact colour per microbiome kind, solid over the stamp's box grown by
// NoiseAmount and dithered over LeakDistance beyond; built at once on the game thread.

#include "Core/Math/Transform.h"
#include "KestruneGame/Map/GeneratedMap/QD_GeneratedWorldMapLayer.h"

class UVoxelFloatMetadata;

class UQD_Microbiomes_WorldMapLayer : public UQD_GeneratedWorldMapLayer {
  QD_CLASS(UQD_Microbiomes_WorldMapLayer, UQD_GeneratedWorldMapLayer)

  void Generate() override;

  static constexpr const char* TextureName = "MicroBiomeTexture";
  static constexpr uint32 Background = 0xFF000000u;

  // One stamp as the painting reads it.
  struct FStamp {
    FTransform Transform;
    const UVoxelFloatMetadata* Metadata = nullptr;
    float SizeX = 0.f;
    float SizeY = 0.f;
  };
  // The instanced stamps of the first volume tagged "StepTerrain", in the component's order.
  static TArray<FStamp> CollectStamps(UWorld* World);

 protected:
  float NoiseAmount = 30.f;
  float LeakDistance = 5000.f;
};
