#pragma once
// AModularGameState: the game state that carries game-state components (UGameStateComponent)
// added by the game or its features.

#include "Framework/GameStateBase.h"

class AModularGameState : public AGameStateBase {
  QD_CLASS(AModularGameState, AGameStateBase)
};
