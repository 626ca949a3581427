#pragma once
// UQD_ProximitySpawningSubsystem: on the server, creates one proximity spawn manager per enabled
// actor type once the world start-up asks for it, then drives every manager on a repeating
// timer with the players' pawn locations; hosts the "ProximitySpawning" debug text.

#include "Core/CoreMinimal.h"
#include "World/TimerManager.h"
#include "World/WorldSubsystem.h"

class AActor;
class AHUD;
class FDebugDisplayInfo;
class UCanvas;
class UQD_ProximitySpawnManager;

class UQD_ProximitySpawningSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_ProximitySpawningSubsystem, UWorldSubsystem)

  bool ShouldCreateSubsystem(UObject* Outer) const override;
  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;

  // Creates the managers (once), arms the update timer and updates at once.
  void StartSpawning();
  void Update();
  // The update timer is armed.
  bool IsSpawningStarted() const;

  const TArray<TObjectPtr<UQD_ProximitySpawnManager>>& GetProximitySpawnManagers() const {
    return ProximitySpawnManagers;
  }

 private:
  void CreateManagers();
  void OnShowDebugInfo(AHUD* HUD, UCanvas* Canvas, const FDebugDisplayInfo& DisplayInfo);

  FTimerHandle UpdateTimerHandle;
  TArray<TObjectPtr<UQD_ProximitySpawnManager>> ProximitySpawnManagers;
};

class UQD_DynamicSpawningBlueprintFunctionLibrary : public UObject {
  QD_CLASS(UQD_DynamicSpawningBlueprintFunctionLibrary, UObject)

  // Ends the record life of an actor that proximity spawning spawned.
  static void RequestActorTeardown(AActor* Actor);
};

namespace QD_DynamicSpawning {
// One location per player whose pawn exists, in the game state's player order; untouched when
// the world has no game state.
void GetPlayerPawnLocations(const UWorld* World, TArray<FVector>& OutLocations);
}  // namespace QD_DynamicSpawning
