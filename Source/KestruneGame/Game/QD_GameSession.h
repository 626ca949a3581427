#pragma once
// AQD_GameSession: the game's session actor (the game mode's session class).

#include "Framework/GameSession.h"

class AQD_GameSession : public AGameSession {
  QD_CLASS(AQD_GameSession, AGameSession)
};
