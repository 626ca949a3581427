#pragma once
// A placed patch of interactable foliage: its mesh and instance transforms (relative to the
// actor) are data of the map, handed to the component before it begins play.

#include "KestruneGame/Foliage/QD_InteractableFoliageStaticMeshComponent.h"
#include "Object/SoftObjectPath.h"
#include "World/Actor.h"

class AQD_InteractableFoliageActor : public AActor {
  QD_CLASS(AQD_InteractableFoliageActor, AActor)

 public:
  // A map may ask for no more instances than this.
  static constexpr int32 MaxInstances = 65536;

  AQD_InteractableFoliageActor();
  void PostInitializeComponents() override;

  TObjectPtr<UQD_InteractableFoliageStaticMeshComponent> FoliageComponent;
  TSoftObjectPtr<UStaticMesh> FoliageMesh;
  TArray<FTransform> InstanceTransforms;
};
