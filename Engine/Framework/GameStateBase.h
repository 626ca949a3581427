#pragma once
// AGameStateBase: the replicated state of the match. The game mode spawns it on the server;
// it reaches every client and registers itself as its world's game state there. Each machine
// keeps the player array itself: player states add and remove themselves as they come and go.

#include "Framework/Info.h"

class APlayerState;

class AGameStateBase : public AInfo {
  QD_CLASS(AGameStateBase, AInfo)

  AGameStateBase();

  void PostInitializeComponents() override;
  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  // Seamless travel passes the transition map: every player state is marked as coming from
  // the previous level.
  virtual void SeamlessTravelTransitionCheckpoint(bool bToTransitionMap);

  virtual void AddPlayerState(APlayerState* PlayerState);
  virtual void RemovePlayerState(APlayerState* PlayerState);

  // Live player states in arrival order.
  TArray<TObjectPtr<APlayerState>> PlayerArray;

  // The server's world time: its own clock on the server, an estimate on a client (the local
  // clock shifted by the offset seen at the last update).
  double GetServerWorldTimeSeconds() const;
  void OnRep_ReplicatedWorldTimeSecondsDouble();

  // The server's clock, kept current every ServerWorldTimeSecondsUpdateFrequency seconds and
  // sent to each client when the game state reaches it.
  double ReplicatedWorldTimeSecondsDouble = 0.0;
  float ServerWorldTimeSecondsUpdateFrequency = 0.1f;

 protected:
  void UpdateServerTimeSeconds();

  double ServerWorldTimeSecondsDelta = 0.0;
  FTimerHandle TimerHandle_UpdateServerTimeSeconds;
};
