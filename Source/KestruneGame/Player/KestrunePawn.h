#pragma once
// The game's plain pawn base.

#include "Framework/Pawn.h"

class AKestrunePawn : public APawn {
  QD_CLASS(AKestrunePawn, APawn)
  AKestrunePawn();
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override { Super::EndPlay(EndPlayReason); }
};
