#pragma once
// UQD_GeneratedWorldMapManager: the world map of the generated world, carried by the game
// state (its contents arrive with the map).

#include "World/ActorComponent.h"

class UQD_GeneratedWorldMapManager : public UActorComponent {
  QD_CLASS(UQD_GeneratedWorldMapManager, UActorComponent)
};
