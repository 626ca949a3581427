#pragma once
// AGameMode: the match-based game mode. A match waits to start, is in progress, then ends;
// HasMatchStarted tells code whether players already took their start spots.

#include "Framework/GameModeBase.h"

namespace MatchState {
extern const FName EnteringMap;
extern const FName WaitingToStart;
extern const FName InProgress;
extern const FName WaitingPostMatch;
extern const FName LeavingMap;
}  // namespace MatchState

class AGameMode : public AGameModeBase {
  QD_CLASS(AGameMode, AGameModeBase)

  AGameMode();

  // While waiting to start, the match starts on the first frame ReadyToStartMatch allows.
  void Tick(float DeltaSeconds) override;
  // Whether the match may start now: when a player has joined.
  virtual bool ReadyToStartMatch();

  FName GetMatchState() const { return MatchStateName; }
  // Past waiting to start (in progress or later).
  virtual bool HasMatchStarted() const;
  virtual bool IsMatchInProgress() const { return MatchStateName == MatchState::InProgress; }
  virtual void StartMatch();
  virtual void EndMatch();
  void SetMatchState(FName NewState) { MatchStateName = NewState; }

 protected:
  FName MatchStateName = MatchState::WaitingToStart;
};
