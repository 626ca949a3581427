#pragma once
// UKestruneGameStateActorComponent: the base of the game's components that live on the game
// state.

#include "World/ActorComponent.h"

class UKestruneGameStateActorComponent : public UActorComponent {
  QD_CLASS(UKestruneGameStateActorComponent, UActorComponent)

  UKestruneGameStateActorComponent();
};
