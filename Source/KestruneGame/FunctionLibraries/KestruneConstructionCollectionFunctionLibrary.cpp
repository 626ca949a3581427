/*
 * Lets scripts read one tile's variation names out of a construction collection, with the index
 * checked before the array is touched.
 */
#include "KestruneGame/FunctionLibraries/KestruneConstructionCollectionFunctionLibrary.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FKestruneConstructionCollection, KestruneGame) {}

QD_IMPLEMENT_CLASS(UKestruneConstructionCollectionFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_FUNCTION(R, GetTileVariations,
             FUNC_Native | FUNC_BlueprintCallable, {"TileCollection", "AtIndex", "OutVariations"});
}

bool UKestruneConstructionCollectionFunctionLibrary::GetTileVariations(
    const FKestruneConstructionCollection& TileCollection, int32 AtIndex, TArray<FString>& OutVariations) {
  if (AtIndex < 0 || AtIndex >= Num(TileCollection.Tiles)) return false;
  const TArray<FString>& Variations = TileCollection.Tiles[static_cast<std::size_t>(AtIndex)];
  // An output that is the tile's own list already holds the answer, so copying it onto itself is
  // skipped.
  if (&OutVariations == &Variations) return true;
  OutVariations = Variations;
  return true;
}
