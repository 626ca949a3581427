#pragma once
// Stages 1 and 2 of the surface analysis and the island passes of stage 4: the second
// connectivity pass, tracing to the surface with the clustering, classification and
// standing-position checks of its impact points, flood fill into islands, and the islands that
// reach into each neighbouring grid tile.

#include "KestruneGame/AISystem/RuzavSurfaceAnalysis.h"

namespace RuzavSurfaceAnalysis {

ERuzavStageResult RunNeighborConnectivitySecondPass(FJob& Job);
void CollectTraceSources(FJob& Job, FTileDataMap& Sources);
// For every tile of Input and every source tile it lists (unless excluded), a trace from the
// source towards the tile, filed under the hit tiles.
void TraceToSurface(const UWorld* World, FTileDataMap& Output, const TSet<FKestruneTile>& Excluded,
                    const FTileDataMap& Input, int32 TileSize, const FTraceProfile& Profile);

ERuzavStageResult RunSurfaceTracing(FJob& Job);
void FilterOuterSurfaceTraces(FJob& Job);
void CombineSimilarImpactPoints(FTileDataMap& Output, const FTileDataMap& Input, float PointTolerance,
                                float NormalTolerance);
void AnalyzeTileSurface(FTileDataMap& Map, const FNavGenerationData& Data);
void EvaluateWalkingImpactPoints_1(FJob& Job, FTileDataMap& Output, const FTileDataMap& Input);
void EvaluateWalkingImpactPoints_2(FJob& Job, FTileDataMap& Output, const FTileDataMap& Input);

struct FStandingPosition {
  bool bFound = false;
  FVector Position = FVector::ZeroVector;
  FVector Normal = FVector::ZeroVector;
  // The first sweep met only walkable surfaces.
  bool bFirstSweepWalkable = false;
};
FStandingPosition FindStandingPosition(const FJob& Job, const FVector& ImpactPoint);

// Whether a tile lies on one of the six faces of its grid tile (the outermost layer inside it).
bool IsGridFaceTile(const FKestruneTile& Tile, const FKestruneTile& GridTile, int32 GridSize);

void FloodFillIslands(FPathTileMap& PathTileMap, FBorderTileMap& BorderTileMap,
                      TMap<int32, TArray<FKestruneTile>>& IslandBorderTiles, TMap<int32, FPathTileMap>& IslandTiles);
void DetermineOutsideGridConnections(TMap<FKestruneTile, TArray<int32>>& OutsideGridConnections,
                                     TMap<int32, TArray<FKestruneTile>>& IslandOutsideTiles,
                                     const FPathTileMap& PathTileMap, const FTileDataMap& OuterSurfaceMap,
                                     const FNavGenerationData& Data);

}  // namespace RuzavSurfaceAnalysis
