#pragma once
// The grid task of one analysed grid: its parts are linked with those of the neighbouring grid
// tiles (walking through shared tiles, flying through touching air tiles), given world islands
// (merging the islands they join) and flow fields, and the profile's world maps are copied for
// the path planner.

#include <memory>

#include "KestruneGame/AISystem/RuzavGridTypes.h"

class FWorldGridTaskWorker;
struct FWorldFlowFieldData;

namespace RuzavGridTask {

using FPartList = TArray<std::shared_ptr<FKestruneGridTilePart>>;

void DetachNeighbourParts(const FPartList& NeighbourParts, const FKestruneTile& GridTile, FPartList& Touched);
void RemoveOldParts(FWorldFlowFieldData& Data, const FKestruneTile& GridTile);
void LinkWalkingParts(FPartList& Touched, const FPartList& Parts, const std::shared_ptr<FKestruneGridTilePart>& Part);
void LinkAirParts(FPartList& Touched, const FPartList& Parts, const std::shared_ptr<FKestruneGridTilePart>& Part);
void AssignWorldIsland(FWorldFlowFieldData& Data, const std::shared_ptr<FKestruneGridTilePart>& Part);
void MergeWorldIslands(FWorldFlowFieldData& Data, const TArray<int32>& Islands,
                       const std::shared_ptr<FKestruneGridTilePart>& Part);
void PublishWorldMaps(FWorldFlowFieldData& Data);

// Flow fields: from anywhere in a part's air down to the air tiles over its surface.
void ComputeFlowFieldForIsland(const FPartList& Parts, int32 GridSize);
std::optional<FKestruneTile> FindSurfaceTileBelow(const FKestruneAirTileData& Record, const FVector& Point);
FKestruneOctreeTile FindClosestVerticalAirTile(const FKestruneAirTileData& Record, const FVector& Point,
                                               int32 GridSize);
TArray<FKestruneOctreeTile> GetCandidateAirTiles(const FVector& Point, int32 GridSize, int32 TileSize);

}  // namespace RuzavGridTask
