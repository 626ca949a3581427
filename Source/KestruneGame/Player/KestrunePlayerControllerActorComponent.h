#pragma once
// UKestrunePlayerControllerActorComponent: base of components that live on the player
// controller; they can tick.

#include "World/ActorComponent.h"

class UKestrunePlayerControllerActorComponent : public UActorComponent {
  QD_CLASS(UKestrunePlayerControllerActorComponent, UActorComponent)
  UKestrunePlayerControllerActorComponent() { PrimaryComponentTick.bCanEverTick = true; }
};
