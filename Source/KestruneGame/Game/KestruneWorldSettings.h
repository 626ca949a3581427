#pragma once
// AKestruneWorldSettings: the game's world settings. A level may make navigation wait for
// procedural generation: the navigation holds its builds for WaitWithGenerationTime seconds
// after the world starts.

#include "KestruneGame/AISystem/KestruneNavigationWorldSettings.h"
#include "World/WorldSettings.h"

class AKestruneWorldSettings : public AWorldSettings, public IKestruneNavigationWorldSettings {
  QD_CLASS(AKestruneWorldSettings, AWorldSettings)

  AKestruneWorldSettings();

  bool ForceWaitNavigationGeneration = false;
  float WaitWithGenerationTime = 16.0f;

  bool ShouldWaitForNavigationGeneration() const override { return ForceWaitNavigationGeneration; }
  float GetNavigationGenerationWait() const override { return WaitWithGenerationTime; }
};
