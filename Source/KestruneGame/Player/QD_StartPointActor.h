#pragma once
// AQD_StartPointActor: marks a start point in a level; it holds only its scene root and never
// ticks.

#include "World/Actor.h"
#include "World/SceneComponent.h"

class AQD_StartPointActor : public AActor {
  QD_CLASS(AQD_StartPointActor, AActor)

  AQD_StartPointActor();

  TObjectPtr<USceneComponent> SceneRootComponent;
};
