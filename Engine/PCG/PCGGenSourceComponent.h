#pragma once
// A generation source: runtime-generated procedural components generate their cells around
// every registered source (a pawn carries one so that content appears where players are).

#include "World/SceneComponent.h"

class UPCGGenSourceComponent : public USceneComponent {
  QD_CLASS(UPCGGenSourceComponent, USceneComponent)

  void OnRegister() override;
  void OnUnregister() override;
  // Where the cells in range are measured from: the owner's place, as a pawn's sources need
  // not be attached to its root; a component without an owning actor uses its own place.
  FVector GetGenerationSourcePosition() const;

  // Whether the source keeps track of the cells in its range (the scheduler reads it).
  bool ShouldComponentTrackTilesInRange = false;
};
