#pragma once
// AKestruneGameState: the game's replicated match state. It carries the world's always-present
// components (map, save session, lore, generation save, spawn points), hosts the game-state
// subsystems and replicates the server's smoothed frame rate.

#include "QD_GameStateSubsystemHost.h"

class UObject;
class UQD_GeneratedWorldMapManager;
class UQD_LoreComponent;
class UQD_PCGSaveComponent;
class UQD_SaveSessionComponent;
class UQD_SpawnPointRegistryComponent;

class AKestruneGameState : public AQD_GameStateSubsystemHost {
  QD_CLASS(AKestruneGameState, AQD_GameStateSubsystemHost)

  AKestruneGameState();

  void Tick(float DeltaSeconds) override;
  void SeamlessTravelTransitionCheckpoint(bool bToTransitionMap) override;

  // The map manager of the context world's game state; none (with an error) otherwise.
  static UQD_GeneratedWorldMapManager* GetGlobalMapManager(const UObject* WorldContextObject);

  float GetServerFPS() const { return ServerFPS; }
  UQD_GeneratedWorldMapManager* GetMapManager() const;
  UQD_SaveSessionComponent* GetSaveSessionComponent() const;
  UQD_LoreComponent* GetLoreComponent() const;
  UQD_PCGSaveComponent* GetPCGSaveComponent() const;
  UQD_SpawnPointRegistryComponent* GetSpawnPointRegistryComponent() const;

 protected:
  float ServerFPS = 0.f;

 private:
  TObjectPtr<UQD_GeneratedWorldMapManager> MapManager;
  TObjectPtr<UQD_SaveSessionComponent> SaveSessionComponent;
  TObjectPtr<UQD_LoreComponent> LoreComponent;
  TObjectPtr<UQD_PCGSaveComponent> PCGSaveComponent;
  TObjectPtr<UQD_SpawnPointRegistryComponent> SpawnPointRegistryComponent;
};
