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

// The octree tiles of a list by place, so that those touching a cube (sharing a face, an edge or
// a corner with it, or overlapping it) are found without a pass over the whole list.
class FOctreeTileIndex {
 public:
  explicit FOctreeTileIndex(const TArray<FKestruneOctreeTile>& Tiles);
  // The list indices (ascending) of the tiles that could touch the cube of edge Edge (world
  // units) at Tile (in units of Edge): a superset, to be tested exactly.
  void Candidates(const FKestruneTile& Tile, int64 Edge, TArray<size_t>& Out) const;

 private:
  // The tiles of one edge in a dense box of cells, each cell the head of a chain of indices.
  struct FGroup {
    int64 Edge = 0;
    TArray<size_t> Members;
    int64 Min[3] = {0, 0, 0};
    int64 Dim[3] = {0, 0, 0};
    TArray<int32> Head;
  };
  TArray<FGroup> Groups;
  TArray<FKestruneTile> Places;
  TArray<int32> Next;
};

// The centre of an octree tile's cube.
FVector GetOctreeTileCentre(const FKestruneOctreeTile& Tile);

// The centre of the space whose points round into the cube of edge Edge at Tile. Positions
// round to whole units first, so a cube holds [k * Edge - 0.5, (k + 1) * Edge - 0.5) on each
// axis: its geometric span shifted half a unit down. Every query that asks what lies in a tile
// uses this space, so that a surface is found by the grid tile its points round into and by no
// other; the cubes' published centres stay the geometric ones.
FVector GetTileQueryCentre(const FKestruneTile& Tile, int32 Edge);
FVector GetOctreeTileQueryCentre(const FKestruneOctreeTile& Tile);

// How far past its faces an octree cube's overlap query, and a trace aimed at a tile, reach.
// The engine counts touching as no overlap, and a trace ending on a surface may miss it, while a
// cube's lower faces are its own: without the reach a floor exactly on a grid tile's lower face
// would be found by no grid tile. Reaching into the next tile is harmless there, as hits are
// filed under the tile they round into. The test of a face neighbour outside the grid tile and
// the test of a trace source do not reach: they decide that a tile is filled and skip its trace,
// so reaching would lose a surface just below that tile's lower face.
constexpr float TileQueryReach = 0.05f;

// A trace from the query centre of From through that of To, half a tile (and the reach) beyond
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
