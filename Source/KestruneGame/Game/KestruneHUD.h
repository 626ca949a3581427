#pragma once
// AKestruneHUD: follows its player's pawn and player state and initialises the game's UI once
// both exist and the player's game layout is up: at once when the pawn arrives with its player
// state, otherwise when the character's player state arrives. The player controller's client
// initialisation resets and re-runs it.

#include "Framework/HUD.h"
#include "Object/Delegates.h"

class APawn;
class APlayerState;

DECLARE_MULTICAST_DELEGATE_TwoParams(FOnNewPlayerPawnSet, APawn* /*NewPawn*/, APawn* /*OldPawn*/);

class AKestruneHUD : public AHUD {
  QD_CLASS(AKestruneHUD, AHUD)

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  FOnNewPlayerPawnSet& OnNewPlayerPawnSetDelegate() { return OnNewPlayerPawnSet; }

  // Only after begin play: ResetHUD, then initialisation for the controller's living pawn.
  void ReinitializeHUD();

  // Script events.
  virtual void InitializeHUD() {}
  virtual void ResetHUD() {}

 private:
  void OnPossessedPawnChanged(APawn* OldPawn, APawn* NewPawn);
  void OnPlayerStateChanged(APawn* Pawn, APlayerState* NewPlayerState);

  FOnNewPlayerPawnSet OnNewPlayerPawnSet;
  FDelegateHandle PossessedPawnChangedHandle;
};
