#pragma once
// Construction collections for scripts.

#include "Object/Class.h"
#include "Object/Object.h"

// A set of construction tiles: each tile a list of variation names. Only the tiles are read
// here; the rest belongs to construction.
struct FKestruneConstructionCollection {
  QD_STRUCT(FKestruneConstructionCollection)
  TArray<TArray<FString>> Tiles;
};

class UKestruneConstructionCollectionFunctionLibrary : public UObject {
  QD_CLASS(UKestruneConstructionCollectionFunctionLibrary, UObject)

  // Copies the variations of the tile at the index; false (output untouched) for an index
  // outside the tiles.
  static bool GetTileVariations(const FKestruneConstructionCollection& TileCollection, int32 AtIndex,
                                TArray<FString>& OutVariations);
};
