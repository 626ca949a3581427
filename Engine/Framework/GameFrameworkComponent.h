#pragma once
// UGameFrameworkComponent: the modular-gameplay base of components that extend an actor's
// feature set; IGameFrameworkInitStateInterface: a feature that steps through named init states
// (scripts drive the states of the game's features).

#include "World/ActorComponent.h"

class IGameFrameworkInitStateInterface {
 public:
  virtual ~IGameFrameworkInitStateInterface() = default;
  // The feature the component's init states belong to.
  virtual FName GetFeatureName() const { return NAME_None; }
};

class UGameFrameworkComponent : public UActorComponent {
  QD_CLASS(UGameFrameworkComponent, UActorComponent)
};
