#pragma once
// FVoxelLayers: one immutable picture of a world's layers, taken on the game thread and read
// from any thread: the voxel world's noise and operations, the stacks, and every registered
// stamp sorted by its layer's order. Height queries give one height per 2-D point (NaN in a
// hole) and one value per requested metadata; volume queries give signed distances and a
// grid surface sampler. Nothing here touches an object: layers and metadata are compared by
// identity only.

#include <memory>
#include <unordered_map>

#include "Core/CoreMinimal.h"
#include "Core/Threading.h"
#include "Voxel/VoxelHeightField.h"
#include "Voxel/VoxelLayers.h"
#include "Voxel/VoxelStamps.h"

// A metadata asset as a query names it: its identity, name and default value.
struct FVoxelMetadataRef {
  const UVoxelMetadata* Metadata = nullptr;
  FName Name;
  float DefaultValue = 0.f;

  static FVoxelMetadataRef Make(const UVoxelMetadata* Metadata);
  bool operator==(const FVoxelMetadataRef& Other) const { return Metadata == Other.Metadata; }
};

struct FVoxelHeightQueryResult {
  TArray<float> Heights;
  // One array per requested metadata, one value per position.
  TArray<TArray<float>> MetadataValues;
};

// Named point buffers of the volume surface sampler.
struct FVoxelSurfacePoints {
  TArray<int64> Id;
  TArray<FVector> Position;
  TArray<FQuat> Rotation;
  // Per point, its surface types with 16-bit weights.
  TArray<TArray<std::pair<FName, uint16>>> SurfaceTypes;
  // Per requested metadata, one value per point.
  TArray<TArray<float>> MetadataValues;
  int32 Num() const { return static_cast<int32>(Id.size()); }
};

struct FVoxelVolumeSamplerParameters {
  FBox Bounds;
  int32 CellsX = 0, CellsY = 0, CellsZ = 0;
  double CellSize = 100.0;
  int32 Seed = 0;
  float Looseness = 1.f;
  bool bApplyDensity = true;
  TArray<FVoxelMetadataRef> Metadatas;
  // Most cells one call may walk; more is refused (no points).
  static constexpr int64 MaxCells = int64(1) << 27;
};

// Keyed by identity. (The engine's default hash would reach a UObject pointer through a soft
// path conversion in some files and not in others.)
template <typename V>
using TVoxelLayerMap = std::unordered_map<const UVoxelLayer*, V, std::hash<const UVoxelLayer*>>;

class FVoxelLayers {
 public:
  // The layer exists in the picture (its stack holds it, or it is a default layer).
  bool HasLayer(const FVoxelWeakStackLayer& Layer) const;

  float SampleHeight(const FVoxelWeakStackLayer& Layer, double X, double Y, const TArray<const UVoxelMetadata*>& Metadata,
                     float* OutMetadata) const;
  // Heights (NaN where the layer has none) and metadata at the positions.
  void SampleHeights(const FVoxelWeakStackLayer& Layer, const FVector2D* Positions, int32 NumPositions,
                     const TArray<FVoxelMetadataRef>& Metadatas, float* OutHeights, TArray<float*> OutMetadata) const;
  FVoxelHeightQueryResult SampleHeights(const FVoxelWeakStackLayer& Layer, const TArray<FVector2D>& Positions,
                                        const TArray<FVoxelMetadataRef>& Metadatas) const;
  // Signed distance to the volume's surface (negative inside matter), and the surface type
  // of the term that decides it.
  float SampleDistance(const FVoxelWeakStackLayer& Layer, const FVector& Position, FName* OutSurfaceType = nullptr) const;
  // Surface points where the distance changes sign between two cells of a column, jittered
  // per column by the seed.
  FVoxelSurfacePoints SampleVolumeSurface(const FVoxelWeakStackLayer& Layer, const FVoxelVolumeSamplerParameters& Params) const;

  // Stamps of a layer in their applied order.
  const TArray<FVoxelRuntimeStamp>* GetLayerStamps(const UVoxelLayer* Layer) const;

  // Built by the subsystem.
  std::shared_ptr<const FVoxelHeightFieldInputs> WorldInputs;
  TArray<std::pair<const UVoxelLayerStack*, TArray<const UVoxelLayer*>>> Stacks;
  TVoxelLayerMap<TArray<FVoxelRuntimeStamp>> StampsByLayer;
  TVoxelLayerMap<bool> HeightLayerUsesNoise;
  TVoxelLayerMap<bool> VolumeLayerUsesGround;
  // The height layer a volume layer stands on.
  TVoxelLayerMap<const UVoxelLayer*> VolumeGround;
};

namespace QD::Voxel {
// Samples on the worker pool; the future is fulfilled there.
TFuture<FVoxelHeightQueryResult> QueryHeightsAsync(std::shared_ptr<const FVoxelLayers> Layers, FVoxelWeakStackLayer Layer,
                                                   TArray<FVector2D> Positions, TArray<FVoxelMetadataRef> Metadatas);
// The rotation whose Z axis is the normal (reference X when nearly vertical, else Z).
FQuat RotationFromZ(const FVector& Normal);
}  // namespace QD::Voxel
