#pragma once
// UQD_CampGroundSubsystem: a camp authored over terrain whose height the seed decides finds
// the ground once the world's start-up is over. Campsite anchors settle onto it, and a spatial
// point's box rests its floor on it (its point follows). Every machine generates the same
// terrain, so each settles its own copies.

#include "Core/CoreMinimal.h"
#include "World/WorldSubsystem.h"

class UQD_CampGroundSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_CampGroundSubsystem, UWorldSubsystem)

 public:
  bool ShouldCreateSubsystem(UObject* Outer) const override;
  void OnWorldBeginPlay(UWorld& InWorld) override;
  void Deinitialize() override;

  // Settles every campsite anchor and spatial point of the world.
  void SettleCamp();
};
