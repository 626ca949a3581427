#pragma once
// What navigation asks of the world's settings (the game's world settings answer it).

#include "Core/CoreMinimal.h"

class IKestruneNavigationWorldSettings {
 public:
  virtual ~IKestruneNavigationWorldSettings() = default;
  // Whether navigation holds the start until procedural generation has run.
  virtual bool ShouldWaitForNavigationGeneration() const = 0;
  // How long it waits for generation at most, in seconds.
  virtual float GetNavigationGenerationWait() const = 0;
};
