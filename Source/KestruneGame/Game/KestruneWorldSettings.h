#pragma once
// AKestruneWorldSettings: the game's world settings. A level may make navigation wait for
// procedural generation: the navigation holds its builds for WaitWithGenerationTime seconds
// after the world starts.

#include "World/WorldSettings.h"

class AKestruneWorldSettings : public AWorldSettings {
  QD_CLASS(AKestruneWorldSettings, AWorldSettings)

  AKestruneWorldSettings();

  bool ForceWaitNavigationGeneration = false;
  float WaitWithGenerationTime = 16.0f;
};
