#pragma once
// The world's Ruzav tile navigation: one grid controller per generation data asset, and which
// characters use which.

#include "KestruneGame/AISystem/KestruneNavigationTypes.h"
#include "World/WorldSubsystem.h"

class ACharacter;
class UKestruneNavigationComponent;

// A navigation grid for one kind of agent, and the characters registered on it by tile.
class UQD_WorldGridController : public UObject {
  QD_CLASS(UQD_WorldGridController, UObject)
  void AddReferencedObjects(FReferenceCollector& Collector) override;
  int32 GridSize = 0;
  int32 TileSize = 0;
  TMap<TObjectPtr<ACharacter>, FKestruneTile> RegisteredCharacters;
};

class UKestruneRuzavNavigation : public UWorldSubsystem {
  QD_CLASS(UKestruneRuzavNavigation, UWorldSubsystem)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  static UKestruneRuzavNavigation* Get(const UWorld* World);
  // The grid for the generation data asset, created on first request; none without the
  // world's navigation.
  static UQD_WorldGridController* GetGridForAgent(UNavGenerationDataAsset* GenerationDataAsset,
                                                   UKestruneNavigationComponent* NavigationComponent);

  // Records which generation data asset the character navigates with (replacing an earlier
  // entry); nothing without the world's navigation.
  static void RegisterCharacterNavGenerationDataAsset(ACharacter* Character, UNavGenerationDataAsset* DataAsset,
                                                      const UObject* WorldContextObject);

  TMap<TObjectPtr<UNavGenerationDataAsset>, TObjectPtr<UQD_WorldGridController>> WorldGridControllers;
  TMap<TObjectPtr<ACharacter>, TObjectPtr<UNavGenerationDataAsset>> CharacterToNavGenerationDataAsset;
};

class UTileFunctionLibrary : public UObject {
  QD_CLASS(UTileFunctionLibrary, UObject)
  // The world location of a tile's corner at the given level of the grid.
  static FVector GetWorldByTile(const FKestruneTile& Tile, int32 TileSize, int32 Level);
};
