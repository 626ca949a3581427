#pragma once
// ASpectatorPawn: the pawn a spectating player flies around with; it has no body.

#include "Framework/Pawn.h"

class ASpectatorPawn : public APawn {
  QD_CLASS(ASpectatorPawn, APawn)
  ASpectatorPawn();
};
