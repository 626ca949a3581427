#include "KestruneGame/AISystem/KestruneRuzavNavigation.h"

#include <cmath>

#include "KestruneGame/AISystem/KestruneAISubsystem.h"
#include "KestruneGame/AISystem/KestruneAITask_MoveTo.h"
#include "KestruneGame/AISystem/KestruneNavigationComponent.h"
#include "KestruneGame/AISystem/KestruneNavigationTypes.h"
#include "KestruneGame/AISystem/KestrunePathFollower.h"
#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/FunctionLibraries/QD_CharacterFunctionLibrary.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/GameInstance.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_WorldGridController, KestruneGame) {}
QD_IMPLEMENT_CLASS(UKestruneRuzavNavigation, KestruneGame) {}
QD_IMPLEMENT_CLASS(UTileFunctionLibrary, KestruneGame) {}

// ---- Grid and Ruzav navigation ----

void UQD_WorldGridController::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  for (const auto& [Character, Tile] : RegisteredCharacters) Collector.AddReferencedObject(Character.Get());
}

void UKestruneRuzavNavigation::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  for (const auto& [Asset, Grid] : WorldGridControllers) {
    Collector.AddReferencedObject(Asset.Get());
    Collector.AddReferencedObject(Grid.Get());
  }
  for (const auto& [Character, Asset] : CharacterToNavGenerationDataAsset) {
    Collector.AddReferencedObject(Character.Get());
    Collector.AddReferencedObject(Asset.Get());
  }
}

UKestruneRuzavNavigation* UKestruneRuzavNavigation::Get(const UWorld* World) {
  return UWorld::GetSubsystem<UKestruneRuzavNavigation>(World);
}

void UKestruneRuzavNavigation::RegisterCharacterNavGenerationDataAsset(ACharacter* Character,
                                                                      UNavGenerationDataAsset* DataAsset,
                                                                      const UObject* WorldContextObject) {
  UKestruneRuzavNavigation* Navigation =
      IsValid(WorldContextObject) ? Get(WorldContextObject->GetWorld()) : nullptr;
  if (!IsValid(Navigation) || !IsValid(Character)) return;
  Navigation->CharacterToNavGenerationDataAsset[Character] = DataAsset;
}

UQD_WorldGridController* UKestruneRuzavNavigation::GetGridForAgent(UNavGenerationDataAsset* GenerationDataAsset,
                                                                   UKestruneNavigationComponent* NavigationComponent) {
  if (!GenerationDataAsset || !NavigationComponent) return nullptr;
  UKestruneRuzavNavigation* Navigation = Get(NavigationComponent->GetWorld());
  if (!Navigation) return nullptr;
  TObjectPtr<UQD_WorldGridController>& Grid = Navigation->WorldGridControllers[GenerationDataAsset];
  if (!Grid) {
    Grid = NewObject<UQD_WorldGridController>(Navigation);
    Grid->GridSize = GenerationDataAsset->NavGenerationData.GridSize;
    Grid->TileSize = GenerationDataAsset->NavGenerationData.TileSize;
  }
  return Grid.Get();
}

FVector UTileFunctionLibrary::GetWorldByTile(const FKestruneTile& Tile, int32 TileSize, int32 Level) {
  const double Size = double(TileSize) * std::max(1, Level);
  return FVector(Tile.X * Size, Tile.Y * Size, Tile.Z * Size);
}
