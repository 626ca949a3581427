/*
 * Creates the mesh component in the constructor, makes it the actor's root, and reports it to the
 * reference collector after the base class has reported its own references.
 */
#include "Framework/StaticMeshActor.h"

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(AStaticMeshActor, QDFramework) { QD_PROPERTY(R, StaticMeshComponent, CPF_Edit | CPF_BlueprintVisible); }

AStaticMeshActor::AStaticMeshActor() {
  StaticMeshComponent = CreateDefaultSubobject<UStaticMeshComponent>("StaticMeshComponent0");
  SetRootComponent(StaticMeshComponent.Get());
}

void AStaticMeshActor::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(StaticMeshComponent);
}
