#pragma once
// A grid-tile part's tiles as the path search reads them: dense tile numbers, the links of each
// tile in one flat array (a tile's links from FirstLink[I] to FirstLink[I + 1], in the order of
// its connection map), and a small open-addressed table from tile to number. Made once from the
// part's tile map on the first search through the part, and kept until that map changes.

#include <memory>

#include "KestruneGame/AISystem/RuzavGridTypes.h"

struct FPartTileIndex {
  struct FLink {
    FKestruneTile To;
    int32 ToIndex = -1;  // To's number in this part; -1 when the part lacks it
    float ConnectionCost = 0.f;
    float DistanceOverTile = 0.f;  // ConnectionDistance / the tile size, as the search adds it
    FVector ConnectingPoint = FVector::ZeroVector;
  };

  TArray<FKestruneTile> Tiles;
  TArray<uint32> FirstLink;
  TArray<FLink> Links;
  TArray<uint8> Border;
  // The first impact point of each tile (its centre when it has none).
  TArray<FVector> Points;
  int32 TileSize = 0;
  // The tile map's size when the index was made: a removal changes it.
  size_t SourceSize = 0;

  // The tile's number, -1 when the part lacks it.
  int32 Find(const FKestruneTile& Tile) const;
  int32 Num() const { return int32(Tiles.size()); }
  size_t GetAllocatedBytes() const;

  static std::shared_ptr<const FPartTileIndex> Make(const FPathTileMap& Map, int32 TileSize);

 private:
  TArray<int32> Slots;
  uint32 Mask = 0;
};

namespace NavGridPathIndex {
// The part's index for this tile size, made (from the map read under the part's lock) when
// missing or stale. The indexes live in a table keyed by part that drops those of released
// parts as it grows, so a long-running world keeps only its live parts' indexes.
std::shared_ptr<const FPartTileIndex> Get(const std::shared_ptr<FKestruneGridTilePart>& Part, int32 TileSize);
// How many indexes the table holds (released parts included until the next sweep).
size_t NumCached();
}  // namespace NavGridPathIndex
