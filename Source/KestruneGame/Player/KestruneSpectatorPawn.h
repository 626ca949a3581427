#pragma once
// The spectator: it also drives location generation around itself.

#include "Framework/SpectatorPawn.h"

class UQD_LocationGenSource;

class AKestruneSpectatorPawn : public ASpectatorPawn {
  QD_CLASS(AKestruneSpectatorPawn, ASpectatorPawn)
  AKestruneSpectatorPawn();
  UQD_LocationGenSource* GetLocationGenSource() const;

 private:
  TObjectPtr<UQD_LocationGenSource> LocationGenSource;
};
