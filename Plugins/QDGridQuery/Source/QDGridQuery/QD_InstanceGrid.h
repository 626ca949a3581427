#pragma once
// The container of one tag's instances, for the grid query module and its benchmark.

#include "Core/HierarchicalHashGrid2D.h"
#include "QD_GridQueryTypes.h"

struct FQD_InstanceGrid : THierarchicalHashGrid2D<6, 4, FQD_GridQueryItem, 1000> {};

// The coarsest cell width: a box at least this wide fits no level.
inline constexpr int32 QD_GridQueryMaxCellSize = 1000 * 4 * 4 * 4 * 4 * 4;
