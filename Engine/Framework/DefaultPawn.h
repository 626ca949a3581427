#pragma once
// ADefaultPawn: the pawn a game mode gives a player who has none yet. It has no body, only a
// place in the world (its root), where the player's own character can take over.

#include "Framework/Pawn.h"

class ADefaultPawn : public APawn {
  QD_CLASS(ADefaultPawn, APawn)
  ADefaultPawn();
};
