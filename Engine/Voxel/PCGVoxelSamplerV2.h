#pragma once
// "Voxel Sampler V2": points on a voxel layer at a fixed spacing. On a height layer it lays a
// grid of cells across the bounds, jitters each grid point by a hash of its cell (never more
// than half a cell, towards positive x and y), samples the height and four neighbours for the
// normal, and keeps the points inside the bounds' height range; on a volume layer it hands a
// 3-D grid to the volume surface sampler. The grid is queried in tiles
// ("ks.Voxel.SamplerV2TileSize" points a side) on the voxel workers; points are written on the
// game thread.
//
// A grid of more than MaxGridPoints points is refused with an error naming its count: bounds
// that pass the 32-bit index check can still ask for far more points than memory holds.

#include "Core/Console.h"
#include "Voxel/VoxelLayers.h"
#include "Voxel/VoxelPCG.h"

extern TAutoConsoleVariable<int32> CVarVoxelSamplerV2TileSize;

class UPCGVoxelSamplerV2Settings : public UVoxelPCGSettings {
  QD_CLASS(UPCGVoxelSamplerV2Settings, UVoxelPCGSettings)

  static constexpr int64 MaxGridPoints = int64(1) << 24;

  TArray<FPCGPinProperties> InputPinProperties() const override;
  TArray<FPCGPinProperties> OutputPinProperties() const override;
  FString GetDefaultNodeTitle() const override;
  std::shared_ptr<FVoxelPCGOutput> CreateOutput(FPCGContext& Context) const override;

  bool bUnbounded = false;
  FVoxelStackLayer Layer;
  float DistanceBetweenPoints = 100.f;
  float Looseness = 1.f;
  TArray<TObjectPtr<UVoxelMetadata>> MetadatasToQuery;
  int32 LOD = 0;
  bool bResolveSmartSurfaceTypes = true;
};

namespace PCGVoxelSamplerV2 {
inline const FName BoundingShapeLabel("Bounding Shape");
inline const FName DependencyLabel("Dependency");
// The grid index range of one axis: false when it is empty or leaves 32 bits.
bool GetGridRange(double Min, double Max, double InvSpacing, int32& OutStart, int32& OutEnd);
// A grid point's jittered position and seed (the point's cell and the output's seed only).
void GetJitteredPoint(int32 Seed, int32 X, int32 Y, float Spacing, float Looseness, double& OutX, double& OutY,
                      uint32& OutPointSeed);
}  // namespace PCGVoxelSamplerV2
