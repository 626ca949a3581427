/*
 * Finds micro-biome data collections by metadata, by colour or by a position on the world map. The
 * first two search a list that the caller supplies and return the first match. The map lookup goes
 * from the world's game state to its map manager, checks the fog, reads one texture pixel and
 * compares it with the loaded collections. Apart from the fog check, it relies on each biome
 * having its own colour, since that is the only link between a pixel and a collection.
 */
#include "KestruneGame/PCG/QD_WorldMapBlueprintFunctionLibrary.h"

#include "Framework/AssetManager.h"
#include "KestruneGame/PCG/QD_MicroBiomeData.h"
#include "Object/Reflection.h"
#include "Components/QD_MapManager.h"
#include "Framework/GameStateBase.h"
#include "KestruneGame/PCG/QD_MicroBiomeTexture.h"
#include "QD_FogOfWarSubsystem.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>

QD_IMPLEMENT_CLASS(UQD_WorldMapBlueprintFunctionLibrary, KestruneGame) {
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable | FUNC_Static;
  QD_FUNCTION(R, GetMicroBiomeCollectionFromMetaData, Callable, {"MicroBiomeCollection", "Metadata"});
  QD_FUNCTION(R, GetMicroBiomeDataCollectionFromColor, Callable, {"MicroBiomeCollection", "Color"});
  QD_FUNCTION(R, GetMicroBiomeFromUV, Callable, {"WorldContextObject", "UVPosition"});
}

UPCGMicroBiomeDataCollection* UQD_WorldMapBlueprintFunctionLibrary::GetMicroBiomeCollectionFromMetaData(
    const TArray<UPCGMicroBiomeDataCollection*>& MicroBiomeCollection, const UVoxelFloatMetadata* Metadata) {
  for (UPCGMicroBiomeDataCollection* Collection : MicroBiomeCollection) {
    if (Collection && Collection->MicroBiomeMetaData.Get() == Metadata) return Collection;
  }
  return nullptr;
}

UPCGMicroBiomeDataCollection* UQD_WorldMapBlueprintFunctionLibrary::GetMicroBiomeDataCollectionFromColor(
    const TArray<UPCGMicroBiomeDataCollection*>& MicroBiomeCollection, const FColor& Color) {
  for (UPCGMicroBiomeDataCollection* Collection : MicroBiomeCollection) {
    if (Collection && Collection->BiomeColor == Color) return Collection;
  }
  return nullptr;
}

UPCGMicroBiomeDataCollection* UQD_WorldMapBlueprintFunctionLibrary::GetMicroBiomeFromUV(const UObject* WorldContextObject,
                                                                                      const FVector2D& UVPosition) {
  // Each link may be missing, for example before a game state exists, and any gap ends in a null
  // result.
  UWorld* World = IsValid(WorldContextObject) ? WorldContextObject->GetWorld() : nullptr;
  AGameStateBase* GameState = World ? World->GetGameState() : nullptr;
  const UQD_MapManager* Manager = GameState ? GameState->FindComponentByClass<UQD_MapManager>() : nullptr;
  if (!Manager) return nullptr;
  // A world without fog of war shows nothing under a UV either.
  const UQD_FogOfWarSubsystem* Fog = UQD_FogOfWarSubsystem::GetSubsystem(WorldContextObject);
  // The fog is checked before the texture is read, so a covered spot gives the same answer as one
  // without a biome.
  if (!Fog || !Fog->IsUVPositionRevealed(UVPosition)) return nullptr;
  const auto* Texture = Cast<UQD_MicroBiomeTexture>(Manager->GetLayerTexture("MicrobiomeTexture"));
  if (!IsValid(Texture) || Texture->GetSizeX() <= 0) return nullptr;
  const int32 N = Texture->GetSizeX();
  // At a width of 1024, U = 0.5 gives pixel 512, while U = 1 gives 1024 and is clamped to 1023.
  // Both axes use the width, so the texture has to be square.
  const int32 X = std::clamp(static_cast<int32>(std::lround(UVPosition.X * N)), 0, N - 1);
  const int32 Y = std::clamp(static_cast<int32>(std::lround(UVPosition.Y * N)), 0, N - 1);
  const uint32 Pixel = Texture->GetPixel(X, Y);
  for (UPCGMicroBiomeDataCollection* Collection : GetMicroBiomeCollections()) {
    // The biome colour is converted to the pixel format first, so both sides have the same layout.
    // No null check is needed because GetMicroBiomeCollections leaves nulls out.
    if (UQD_MicroBiomeTexture::ToPixel(Collection->BiomeColor) == Pixel) return Collection;
  }
  return nullptr;
}

TArray<UPCGMicroBiomeDataCollection*> UQD_WorldMapBlueprintFunctionLibrary::GetMicroBiomeCollections() {
  TArray<UPCGMicroBiomeDataCollection*> Out;
  UAssetManager* Manager = UAssetManager::GetIfInitialized();
  TArray<FPrimaryAssetId> Ids;
  if (!Manager || !Manager->GetPrimaryAssetIdList(FPrimaryAssetType("MicroBiome"), Ids)) return Out;
  for (const FPrimaryAssetId& Id : Ids) {
    auto* Collection = Manager->GetPrimaryAssetObject<UPCGMicroBiomeDataCollection>(Id);
    // A known asset that is not in memory is skipped, so its painted colour finds no collection
    // until it is loaded.
    if (Collection && IsValid(Collection)) Out.push_back(Collection);
  }
  return Out;
}
