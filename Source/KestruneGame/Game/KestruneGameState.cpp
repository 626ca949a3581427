/*
 * Builds the game state's components in its constructor, publishes the server's frame rate and
 * gives access to the map manager from any object that has a world. Tick writes the frame rate on
 * the authority and replication carries it to clients. The static lookup goes from context object
 * to world to game state, and logs an error where that chain breaks.
 */
#include "KestruneGame/Game/KestruneGameState.h"

#include "KestruneGame/Compendium/QD_LoreComponent.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Object/Reflection.h"
#include "KestruneGame/PCG/QD_PCGSaveComponent.h"
#include "KestruneGame/Game/QD_GeneratedWorldMapManager.h"
#include "QD_SaveSessionComponent.h"
#include "QD_SpawnPointRegistryComponent.h"
#include "World/Engine.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(AKestruneGameState, KestruneGame) {
  const EPropertyFlags ReadOnly = CPF_BlueprintVisible | CPF_BlueprintReadOnly;
  // The one property here marked as replicated. The component pointers below are not: each
  // machine's constructor makes its own components.
  QD_PROPERTY(R, ServerFPS, CPF_BlueprintVisible).Replicated();
  QD_PROPERTY(R, MapManager, ReadOnly);
  QD_PROPERTY(R, SaveSessionComponent, ReadOnly);
  QD_PROPERTY(R, LoreComponent, ReadOnly);
  QD_PROPERTY(R, PCGSaveComponent, ReadOnly);
  QD_PROPERTY(R, SpawnPointRegistryComponent, ReadOnly);
  QD_FUNCTION(R, GetGlobalMapManager, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure,
             {"WorldContextObject"});
}

AKestruneGameState::AKestruneGameState() {
  // Without this flag Tick would not run and ServerFPS would stay 0.
  PrimaryActorTick.bCanEverTick = true;
  MapManager = CreateDefaultSubobject<UQD_GeneratedWorldMapManager>("MapManager");
  SaveSessionComponent = CreateDefaultSubobject<UQD_SaveSessionComponent>("SaveSessionComponent");
  LoreComponent = CreateDefaultSubobject<UQD_LoreComponent>("LoreComponent");
  PCGSaveComponent = CreateDefaultSubobject<UQD_PCGSaveComponent>("PCGSaveComponent");
  SpawnPointRegistryComponent = CreateDefaultSubobject<UQD_SpawnPointRegistryComponent>("SpawnPointRegistryComponent");
}

void AKestruneGameState::Tick(float DeltaSeconds) {
  Super::Tick(DeltaSeconds);
  // Clients must not write it, or their own frame rate would replace the replicated one.
  if (HasAuthority()) ServerFPS = GAverageFPS;
}

void AKestruneGameState::SeamlessTravelTransitionCheckpoint(bool bToTransitionMap) {
  Super::SeamlessTravelTransitionCheckpoint(bToTransitionMap);
  // Seamless travel reaches this checkpoint twice, on entering the transition map and on leaving
  // it for the destination; the tables are reset on entering.
  if (bToTransitionMap && IsValid(LoreComponent.Get())) LoreComponent->ResetLookupTables();
}

UQD_GeneratedWorldMapManager* AKestruneGameState::GetGlobalMapManager(const UObject* WorldContextObject) {
  const UWorld* World = IsValid(WorldContextObject) ? WorldContextObject->GetWorld() : nullptr;
  if (!World) {
    UE_LOG(LogKestrune, Error, "AKestruneGameState::GetWorldMapManager: WorldContextObject is not valid");
    return nullptr;
  }
  // A game state of another class gives null here, so it ends in the same error as a missing one.
  // On a client this also happens before the game state has arrived.
  const auto* GameState = World->GetGameState<AKestruneGameState>();
  if (!IsValid(GameState)) {
    UE_LOG(LogKestrune, Error, "AKestruneGameState::GetWorldMapManager: GameState is not valid");
    return nullptr;
  }
  return GameState->GetMapManager();
}

// This and the getters below hand out plain pointers; the components stay owned by the game state,
// so callers should not keep them beyond its life.
UQD_GeneratedWorldMapManager* AKestruneGameState::GetMapManager() const { return MapManager.Get(); }

UQD_SaveSessionComponent* AKestruneGameState::GetSaveSessionComponent() const { return SaveSessionComponent.Get(); }

UQD_LoreComponent* AKestruneGameState::GetLoreComponent() const { return LoreComponent.Get(); }

UQD_PCGSaveComponent* AKestruneGameState::GetPCGSaveComponent() const { return PCGSaveComponent.Get(); }

UQD_SpawnPointRegistryComponent* AKestruneGameState::GetSpawnPointRegistryComponent() const { return SpawnPointRegistryComponent.Get(); }
