#pragma once
// AStaticMeshActor: an actor whose root is one static mesh component.

#include "Framework/StaticMeshComponent.h"
#include "World/Actor.h"

class AStaticMeshActor : public AActor {
  QD_CLASS(AStaticMeshActor, AActor)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

 public:
  AStaticMeshActor();
  UStaticMeshComponent* GetStaticMeshComponent() const { return StaticMeshComponent.Get(); }

  TObjectPtr<UStaticMeshComponent> StaticMeshComponent;
};
