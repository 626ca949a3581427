#pragma once
// Stage 0 of the surface analysis: the grid tile's octree (free cubes stay whole, overlapping
// ones split down to single tiles), its free cubes as air tiles with their connections, and
// the first pass over the boundary between occupied tiles and their free face neighbours.

#include "KestruneGame/AISystem/RuzavSurfaceAnalysis.h"

namespace RuzavSurfaceAnalysis {

ERuzavStageResult RunOctreeAnalysis(FJob& Job);

void AnalyzeOverlappingOctreeGrid(FJob& Job, FOctreeLevels& Levels, const FKestruneTile& RootTile);
// Adds the eight children of Parent to Level (identical children once) with depth Depth.
void SubdivideOctreeGrid(TArray<FKestruneOctreeGrid>& Level, TSet<FKestruneOctreeTile>& Seen, int32 Depth,
                         const FKestruneOctreeGrid& Parent, const FNavGenerationData& Data);
void IdentifyFlyingNavigableOctreeNodes(TArray<FKestruneOctreeTile>& AirTiles, const FOctreeLevels& Levels);
void BuildAirTileConnections(FAirTileMap& AirTileMap, const TArray<FKestruneOctreeTile>& AirTiles);
void AnalyzeNeighboringTilesConnectivity(FJob& Job, const TArray<FKestruneOctreeGrid>& DeepestLevel);

// The centre of an octree tile's cube.
FVector GetOctreeTileCentre(const FKestruneOctreeTile& Tile);

// How far past a tile's faces the queries asking whether its cube holds geometry, and the
// traces aimed at it, reach. The engine counts touching as no overlap, and a trace ending on a
// surface may miss it; without the reach a floor flush with a grid tile's lower face, which
// rounds into that grid tile, belongs to neither: the grid tile above finds its cubes empty and
// its traces end on the floor, the one below files the surface outside itself.
constexpr float TileQueryReach = 0.05f;

// A trace from the centre of From through the centre of To, half a tile (and the reach) beyond
// it; one record per hit, or one NoImpactPoint record.
FKestruneTileData TraceTileToTile(const UWorld* World, const FKestruneTile& From, const FKestruneTile& To,
                                  int32 TileSize, const FTraceProfile& Profile);
// Files each record of TraceTileToTile under the record's hit tile.
void AddTileToTileTrace(const UWorld* World, FTileDataMap& Map, const FKestruneTile& From, const FKestruneTile& To,
                        int32 TileSize, const FTraceProfile& Profile);
void AddTraceRecord(FKestruneTileData& Data, const FKestruneTile& From, const FKestruneTile& To,
                    const FKestruneTile& Hit, const FVector& ImpactPoint, const FVector& ImpactNormal,
                    EImpactPointType Type, ETileSurfaceType SurfaceType, const FVector& TracedFrom,
                    EImpactPointComplexityType Complexity);
// Appends record I of Source.
void CopyTraceRecord(FKestruneTileData& Data, const FKestruneTileData& Source, size_t I);

}  // namespace RuzavSurfaceAnalysis
