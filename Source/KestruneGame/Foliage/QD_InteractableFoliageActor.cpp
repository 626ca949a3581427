/*
 * Fills one foliage component from the actor's own mesh and transform list, once the components
 * are initialised.
 */
#include "KestruneGame/Foliage/QD_InteractableFoliageActor.h"

#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(AQD_InteractableFoliageActor, KestruneGame) {
  QD_PROPERTY(R, FoliageComponent, CPF_BlueprintVisible);
  QD_PROPERTY(R, FoliageMesh, CPF_Edit);
  QD_PROPERTY(R, InstanceTransforms, CPF_Edit);
}

AQD_InteractableFoliageActor::AQD_InteractableFoliageActor() {
  FoliageComponent = CreateDefaultSubobject<UQD_InteractableFoliageStaticMeshComponent>("FoliageComponent");
  SetRootComponent(FoliageComponent.Get());
}

void AQD_InteractableFoliageActor::PostInitializeComponents() {
  Super::PostInitializeComponents();
  UQD_InteractableFoliageStaticMeshComponent* Foliage = FoliageComponent.Get();
  if (!Foliage) return;
  if (!FoliageMesh.IsNull()) Foliage->SetStaticMesh(FoliageMesh.LoadSynchronous());
  if (Num(InstanceTransforms) > MaxInstances) {
    UE_LOG(LogKestrune, Warning, "%s: %d foliage instances asked for, the first %d are placed", *GetName(),
           Num(InstanceTransforms), MaxInstances);
    // Shortens the actor's own list too, so it matches what is placed.
    InstanceTransforms.resize(MaxInstances);
  }
  // Instances already present are kept and the list is then not added, which avoids doubles. The
  // transforms are relative to the component, unlike the world transforms used for restores.
  if (Foliage->GetInstanceCount() == 0) Foliage->AddInstances(InstanceTransforms, false, false);
}
