#pragma once
// The procedural streaming subsystem: registers every partition actor's generated meshes with
// spatial loading at begin play, in the grids the streaming settings give each volume's graph.
// Its creation check refuses every world, so the engine never makes it.

#include "World/WorldSubsystem.h"

class UQD_PCGStreamingSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_PCGStreamingSubsystem, UWorldSubsystem)
  bool ShouldCreateSubsystem(UObject*) const override { return false; }
  void OnWorldBeginPlay(UWorld& InWorld) override;
};
