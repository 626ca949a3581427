#pragma once
// AGameSession: the server's session rules beside its game mode. Only the authority has one;
// it is never replicated.

#include "Framework/Info.h"

class AGameSession : public AInfo {
  QD_CLASS(AGameSession, AInfo)

  AGameSession();

  // Players the server admits; a remote player past it is refused.
  int32 MaxPlayers = 16;
  bool AtCapacity(int32 NumPlayers) const { return NumPlayers >= MaxPlayers; }
};
