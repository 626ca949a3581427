#pragma once
// UQD_GeneratedWorldMapManager: the world map of the generated world, carried by the game
// state; the start-up's Generate World Map task asks it for the map.

#include "KestruneGame/Game/QD_MapManager.h"

class UQD_GeneratedWorldMapManager : public UQD_MapManager {
  QD_CLASS(UQD_GeneratedWorldMapManager, UQD_MapManager)
};
