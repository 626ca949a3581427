/*
 * Builds an actor from a scene root with one interactable foliage mesh component attached to it,
 * and exposes both to reflection along with a mesh property.
 */
#include "KestruneGame/ResourceSpawners/QD_SingleResourceSpawner.h"

#include "KestruneGame/Foliage/QD_InteractableFoliageStaticMeshComponent.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(AQD_SingleResourceSpawner, KestruneGame) {
  QD_PROPERTY(R, ResourceMesh, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, SceneRoot, CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_EditConst);
  QD_PROPERTY(R, InteractableMeshComponent, CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_EditConst);
}

AQD_SingleResourceSpawner::AQD_SingleResourceSpawner() {
  SceneRoot = CreateDefaultSubobject<USceneComponent>(FName("Scene Root"));
  SetRootComponent(SceneRoot.Get());
  // Default subobjects are matched by name when saved content is loaded, so this spelling has to
  // stay as it is.
  InteractableMeshComponent = CreateDefaultSubobject<UQD_InteractableFoliageStaticMeshComponent>(FName("Interactible Mesh"));
  InteractableMeshComponent->SetupAttachment(SceneRoot.Get());
}
