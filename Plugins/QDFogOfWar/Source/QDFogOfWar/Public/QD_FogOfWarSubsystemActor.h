#pragma once
// AQD_FogOfWarSubsystemActor: carries the fog grid and the world size it covers to every
// machine. Never dormant, sent ten times a second; each arrival refreshes the fog texture.

#include "QD_FogOfWarBuffer.h"
#include "QD_SubsystemActor.h"

class AQD_FogOfWarSubsystemActor : public AQD_SubsystemActor {
  QD_CLASS(AQD_FogOfWarSubsystemActor, AQD_SubsystemActor)

  AQD_FogOfWarSubsystemActor();

  void OnRep_FogOfWar();

  FQD_FogOfWarBuffer Buffer;
  // World units covered by the grid's side.
  int32 MapSize = 0;
};
