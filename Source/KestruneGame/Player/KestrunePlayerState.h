#pragma once
// The game's player state: carries the player's UI visibility.

#include "Framework/PlayerState.h"

class UQD_UIVisibilityComponent;

class AKestrunePlayerState : public APlayerState {
  QD_CLASS(AKestrunePlayerState, APlayerState)

  AKestrunePlayerState();

  UQD_UIVisibilityComponent* GetUIVisibilityComponent() const;

 private:
  TObjectPtr<UQD_UIVisibilityComponent> UIVisibilityComponent;
};
