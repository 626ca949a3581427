#pragma once
// The game's static mesh actor: it can put its mesh into the instanced-foliage grid when placed
// with RegisterToGrid, so gameplay finds it like a foliage instance.

#include "Framework/StaticMeshActor.h"
#include "QD_GridInstanceComponent.h"

class AQD_StaticMeshActor : public AStaticMeshActor {
  QD_CLASS(AQD_StaticMeshActor, AStaticMeshActor)

 public:
  AQD_StaticMeshActor();
  void BeginPlay() override;

  TObjectPtr<UQD_GridInstanceComponent> GridInstanceComponent;
  bool RegisterToGrid = false;
};

// Turns its actor to the yaw the world seed gives: the same on every machine, one per world.
class UQD_RandomRotatorComponent : public UActorComponent {
  QD_CLASS(UQD_RandomRotatorComponent, UActorComponent)

 public:
  void BeginPlay() override;
  void ApplyRandomYaw();
  // 0 to 360 inclusive: one step of the engine's random stream from the seed.
  static int32 YawFromSeed(int32 Seed);
};
