#pragma once
// Stage 3 of the surface analysis: the path tile map from the surface maps (walkable
// connections time-sliced by the worker's tile budget), climbable connections, the joins
// across the grid tile's faces, tile costs and the links from surface tiles to air tiles.

#include "KestruneGame/AISystem/RuzavSurfaceAnalysis.h"

struct FNavCostConfig;

namespace RuzavSurfaceAnalysis {

ERuzavStageResult RunTileConnections(FJob& Job);
void FindAndConnectNeighbors(FJob& Job, const FTileDataMap& SurfaceMap, std::optional<FKestruneTile>& ResumeTile,
                             int32 Budget, bool bBorder);
void ConnectWalkableTiles(FJob& Job, const FKestruneTile& Source, const FKestruneTile& Destination,
                          const FKestruneTileData& DestinationRecord, const FKestruneTileData& SourceRecord);
void ConnectClimbableNeighbors(FJob& Job, const FTileDataMap& SurfaceMap);
void FindAndConnectBorderTiles(FJob& Job);
void ComputeTileCosts(FPathTileMap& PathTileMap, const FNavCostConfig& Costs);
float GetTileCost(const FKestrunePathTileData& Entry, const FNavCostConfig& Costs);
ETileSurfaceType GetDominantSurfaceType(const FKestrunePathTileData& Entry);
// Distinct horizontal directions of the entry's connection keys (0 to 8).
int32 CountConnectionDirections(const FKestrunePathTileData& Entry);
void LinkAirTiles(FPathTileMap& PathTileMap, FAirTileMap& AirTileMap, int32 TileSize);

}  // namespace RuzavSurfaceAnalysis
