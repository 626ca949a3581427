#pragma once
// The game's generation source: pawns carry it so that runtime procedural content is generated
// around them. Unlike the engine's source it tracks the cells in its range by default.

#include "PCG/PCGGenSourceComponent.h"

class UQD_PCGGenSourceComponent : public UPCGGenSourceComponent {
  QD_CLASS(UQD_PCGGenSourceComponent, UPCGGenSourceComponent)
  UQD_PCGGenSourceComponent() { ShouldComponentTrackTilesInRange = true; }
};
