#pragma once
// AQD_SpatialStreamingTestActor: a streamed actor with a mesh, for trying spatial loading out.

#include "World/Actor.h"

class UQD_SpatialStreamingComponent;
class UStaticMeshComponent;

class AQD_SpatialStreamingTestActor : public AActor {
  QD_CLASS(AQD_SpatialStreamingTestActor, AActor)

  AQD_SpatialStreamingTestActor();

  TObjectPtr<UQD_SpatialStreamingComponent> StreamingComponent;
  TObjectPtr<UStaticMeshComponent> TestMesh;
};
