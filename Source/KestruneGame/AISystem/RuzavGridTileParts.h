#pragma once
// The parts of one analysed grid tile (one per island that reaches a neighbouring grid tile,
// or a single air part when there is no surface) and the publication of a job's results as
// shared objects the game thread takes over.

#include "KestruneGame/AISystem/RuzavSurfaceAnalysis.h"

namespace RuzavSurfaceAnalysis {

ERuzavStageResult BuildGridTileParts(FJob& Job);
void AssembleGridTileParts(FJob& Job, const FKestruneTile& GridTile);
ERuzavStageResult PublishAnalysisResults(FJob& Job);

// A breadth-first walk over air connections from Start, adding every air tile met.
void AddConnectedAirTiles(FKestruneGridTilePart& Part, const FKestruneOctreeTile& Start, const FAirTileMap& AirTiles);
// The part's air tiles on the grid tile's boundary, listed for each neighbouring grid tile.
void CollectBorderAirTiles(FKestruneGridTilePart& Part, int32 GridSize);
void CollectOpenAreaTiles(FKestruneGridTilePart& Part);
TArray<FKestruneTile> GetNeighborGridTilesOfAirTile(const FKestruneOctreeTile& AirTile, int32 GridSize);
TArray<FVector> GetCornerTileCentres(const FKestruneOctreeTile& AirTile);
// The grid tile's tiles on the face towards Direction, in enumeration order (X, then Y, then Z),
// that are in Candidates.
TArray<FKestruneTile> CollectFaceTilesInDirection(ETileDirection Direction, const FKestruneTile& GridTile,
                                                  const FBorderTileMap& Candidates, int32 GridSize);

}  // namespace RuzavSurfaceAnalysis
