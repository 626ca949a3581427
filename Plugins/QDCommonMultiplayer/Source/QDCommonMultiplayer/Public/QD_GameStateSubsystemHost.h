#pragma once
// AQD_GameStateSubsystemHost: a game state that hosts the game-state subsystems. It creates one
// of every concrete UQD_GameStateSubsystem when its components initialise, registers them as
// replicated sub-objects on the authority and drives their play events. The game's own game
// state derives from it.

#include "Framework/ModularGameState.h"
#include "Object/Subsystem.h"
#include "QD_GameStateSubsystem.h"

class AQD_GameStateSubsystemHost : public AModularGameState {
  QD_CLASS(AQD_GameStateSubsystemHost, AModularGameState)

  void PostInitializeComponents() override;
  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  template <typename T>
  T* GetSubsystem() const {
    return GameStateSubsystems.GetSubsystem<T>();
  }
  TArray<UQD_GameStateSubsystem*> GetSubsystems() const { return GameStateSubsystems.GetSubsystemArray<UQD_GameStateSubsystem>(); }

 private:
  TSubsystemCollection<UQD_GameStateSubsystem> GameStateSubsystems;
};
