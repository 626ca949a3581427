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
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  // Seamless travel passes the transition map: every player state is marked as coming from
  // the previous level.
  virtual void SeamlessTravelTransitionCheckpoint(bool bToTransitionMap);

  virtual void AddPlayerState(APlayerState* PlayerState);
  virtual void RemovePlayerState(APlayerState* PlayerState);

  // Live player states in arrival order.
  TArray<TObjectPtr<APlayerState>> PlayerArray;
};
