#pragma once
// AWorldSettings: the actor that carries a world's settings. Every world has one, placed first
// in its persistent level; projects use their own subclass through the creation parameters.

#include "Core/Math/Vector.h"
#include "Object/SubclassOf.h"
#include "World/Actor.h"

class AWorldSettings : public AActor {
  QD_CLASS(AWorldSettings, AActor)

  AWorldSettings();

  // Scales the world's game time (and every tick's delta).
  float TimeDilation = 1.f;
  float MinGlobalTimeDilation = 0.0001f;
  float MaxGlobalTimeDilation = 20.f;
  float GetEffectiveTimeDilation() const;
  float KillZ = -1048575.f;
  float WorldGravityZ = 0.f;
  float GlobalGravityZ = 0.f;
  float GetGravityZ() const;
  // Clients decide themselves which levels streaming volumes load; the server then sends no
  // level-streaming status.
  bool bUseClientSideLevelStreamingVolumes = false;
  // The colour scale cameras return to after an effect.
  FVector DefaultColorScale = FVector(1.0, 1.0, 1.0);
  // The game mode class of this map's worlds (a subclass of AGameModeBase); none: the game's
  // default. A travel's "game=" option wins over it.
  TSubclassOf<AActor> DefaultGameMode;
};
