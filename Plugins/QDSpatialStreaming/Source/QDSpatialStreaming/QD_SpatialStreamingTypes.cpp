/*
 * Defines the module's log category and debug variable, the reflection data of the shared types,
 * and the hash that the cell containers of a grid use.
 */
#include "QD_SpatialStreamingTypes.h"

#include "Object/Reflection.h"

DEFINE_LOG_CATEGORY(LogQDSpatialStreaming)

TAutoConsoleVariable<int32> CVarSpatialLoadingDebugGrid("SpatialLoading.DebugGrid", 0,
                                                        "Enable debug grid visualization");

QD_IMPLEMENT_ENUM(EQD_SpatialStreamingGridType, QDSpatialStreaming) {
  E.Value("SpatialGrid2D", 0);
  E.Value("Grid2D", 1);
  E.Value("SpatialGrid3D", 2);
}

QD_IMPLEMENT_STRUCT(FQD_PartitionedGridSettings, QDSpatialStreaming) {
  QD_PROPERTY(R, GridMode, CPF_Edit);
  QD_PROPERTY(R, GridName, CPF_Edit);
  QD_PROPERTY(R, CellSize, CPF_Edit);
  QD_PROPERTY(R, MaxRange, CPF_Edit);
  QD_PROPERTY(R, DebuggingColor, CPF_Edit);
}

QD_IMPLEMENT_STRUCT(FQD_ObjectGridSettings, QDSpatialStreaming) {
  QD_PROPERTY(R, GridObject, CPF_Edit | CPF_Config);
  QD_PROPERTY(R, GridNames, CPF_Edit | CPF_Config);
}

QD_IMPLEMENT_STRUCT(FQD_StreamingHandle, QDSpatialStreaming) {}
QD_IMPLEMENT_STRUCT(FQD_CellKey, QDSpatialStreaming) {}
QD_IMPLEMENT_STRUCT(FQD_CellInfo, QDSpatialStreaming) {}

uint32 GetTypeHash(const FQD_CellKey& Key) {
  // Only the three indices are hashed, in line with operator==, so equal keys hash alike. Each
  // 64-bit index is folded by XOR of its halves: index 5 gives 5, and index -1 gives 0xFFFFFFFF ^
  // 0xFFFFFFFF = 0, as index 0 does. Such cells are told apart by the comparison.
  uint32 Hash = HashCombine(static_cast<uint32>(Key.X) ^ static_cast<uint32>(Key.X >> 32),
                            static_cast<uint32>(Key.Y) ^ static_cast<uint32>(Key.Y >> 32));
  // Z takes part always: keys of one grid that differ only in Z are different keys, and a
  // Grid2D grid's Z is always 0.
  return HashCombine(Hash, static_cast<uint32>(Key.Z) ^ static_cast<uint32>(Key.Z >> 32));
}
