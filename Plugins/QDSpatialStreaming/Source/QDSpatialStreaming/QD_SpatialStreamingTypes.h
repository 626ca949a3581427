#pragma once
// The shared types of spatial loading: grid kinds and settings, record handles and cell keys,
// and the module's log category and console variable.

#include "Core/Console.h"
#include "Core/CoreMinimal.h"
#include "Object/Class.h"
#include "Object/SoftObjectPath.h"

DECLARE_LOG_CATEGORY_EXTERN(LogQDSpatialStreaming, Log, All)

// Non-zero: the spatial loading subsystem draws its grids every frame.
extern TAutoConsoleVariable<int32> CVarSpatialLoadingDebugGrid;

enum class EQD_SpatialStreamingGridType : uint8 {
  // Cells in X, Y and Z; a source reaches only its own Z layer; horizontal range test.
  SpatialGrid2D = 0,
  // Cells in X and Y only; horizontal range test.
  Grid2D = 1,
  // Cells in X, Y and Z; offsets in all three; three-dimensional range test.
  SpatialGrid3D = 2,
};
QD_DECLARE_ENUM(EQD_SpatialStreamingGridType)

struct FQD_PartitionedGridSettings {
  QD_STRUCT(FQD_PartitionedGridSettings)

  EQD_SpatialStreamingGridType GridMode = EQD_SpatialStreamingGridType::SpatialGrid2D;
  FName GridName;
  // Edge of a cell, in world units.
  float CellSize = 0.f;
  // A cell is in range while its centre is closer than this to a source.
  float MaxRange = 0.f;
  FColor DebuggingColor;
};

struct FQD_ObjectGridSettings {
  QD_STRUCT(FQD_ObjectGridSettings)

  FSoftObjectPath GridObject;
  // The grids that records made for GridObject go to.
  TArray<FName> GridNames;
};

struct FQD_StreamingHandle {
  QD_STRUCT(FQD_StreamingHandle)

  FQD_StreamingHandle() = default;
  explicit FQD_StreamingHandle(int32 InId) : Id(InId) {}
  bool IsValid() const { return Id != -1; }
  bool operator==(const FQD_StreamingHandle& Other) const = default;

  int32 Id = -1;
};

inline uint32 GetTypeHash(const FQD_StreamingHandle& Handle) { return static_cast<uint32>(Handle.Id); }

struct FQD_CellKey {
  QD_STRUCT(FQD_CellKey)

  int64 X = 0;
  int64 Y = 0;
  int64 Z = 0;
  FName GridName;
  float CellSize = 0.f;
  bool bIs3D = false;

  // Keys are only compared within one grid, so the indices alone decide.
  bool operator==(const FQD_CellKey& Other) const { return X == Other.X && Y == Other.Y && Z == Other.Z; }
  bool SameCell(const FQD_CellKey& Other) const { return *this == Other; }
};

uint32 GetTypeHash(const FQD_CellKey& Key);

struct FQD_CellInfo {
  QD_STRUCT(FQD_CellInfo)

  // In the order they were added.
  TArray<int32> Handles;
};
