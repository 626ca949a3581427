#pragma once
// A holder for one interactable resource mesh; scripts give it its instance.

#include "World/Actor.h"

class UQD_InteractableFoliageStaticMeshComponent;
class USceneComponent;
class UStaticMesh;

class AQD_SingleResourceSpawner : public AActor {
  QD_CLASS(AQD_SingleResourceSpawner, AActor)

 public:
  AQD_SingleResourceSpawner();

  TObjectPtr<UStaticMesh> ResourceMesh;
  TObjectPtr<USceneComponent> SceneRoot;
  TObjectPtr<UQD_InteractableFoliageStaticMeshComponent> InteractableMeshComponent;
};
