#pragma once
// What a paint field keeps: its saved placements (relative to the field) and, for the editor's
// painting, the brush dabs and the coverage mask. The mask types only load with saved fields.

#include "Core/CoreMinimal.h"
#include "Object/Class.h"
#include "Object/Object.h"
#include "Object/SoftObjectPath.h"

enum class EQD_PCGPaintSurfaces : uint8 { VoxelOnly = 0, StaticMeshesOnly = 1, Both = 2 };
QD_DECLARE_ENUM(EQD_PCGPaintSurfaces)
enum class EQD_PCGPaintPlacementMode : uint8 { SavedPlacement = 0, ReprojectOnSpawn = 1 };
QD_DECLARE_ENUM(EQD_PCGPaintPlacementMode)

struct FQD_PCGPaintPlacement {
  QD_STRUCT(FQD_PCGPaintPlacement)
  FTransform LocalTransform = FTransform::Identity;
  FVector LocalNormal = FVector(0.0, 0.0, 1.0);
  FSoftObjectPath Mesh;
  int32 Seed = 0;
  // Painted on a static mesh rather than on voxel terrain.
  bool bStaticMeshSurface = false;
};

struct FQD_PCGPaintResource {
  QD_STRUCT(FQD_PCGPaintResource)
  FSoftObjectPath Mesh;
  float Weight = 0.5f;
  bool bAlignToSurface = false;
};

struct FQD_PCGPaintResources {
  QD_STRUCT(FQD_PCGPaintResources)
  TArray<FQD_PCGPaintResource> Entries;
  float Spacing = 0.f;
  bool bUsePerResourceAlignment = false;
};

struct FQD_PCGPaintDab {
  QD_STRUCT(FQD_PCGPaintDab)
  FVector Position = FVector::ZeroVector;
  FVector Normal = FVector(0.0, 0.0, 1.0);
  float Radius = 0.f;
  float Depth = 0.f;
  float Falloff = 0.f;
  bool bErase = false;
  bool bStaticMeshSurface = false;
};

struct FQD_PCGPaintMaskSample {
  QD_STRUCT(FQD_PCGPaintMaskSample)
  FVector Position = FVector::ZeroVector;
  FVector Normal = FVector(0.0, 0.0, 1.0);
  float Depth = 0.f;
  uint8 Coverage = 0;
};

class UQD_PCGPaintMaskTile : public UObject {
  QD_CLASS(UQD_PCGPaintMaskTile, UObject)
  TMap<int32, FQD_PCGPaintMaskSample> Samples;
};

struct FQD_PCGPaintMask {
  QD_STRUCT(FQD_PCGPaintMask)
  TMap<FIntVector, TObjectPtr<UQD_PCGPaintMaskTile>> Tiles;
  float CellSize = 0.f;
  int32 SampleCount = 0;
};
