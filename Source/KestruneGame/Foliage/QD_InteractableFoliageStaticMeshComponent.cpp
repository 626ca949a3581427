#include "KestruneGame/Foliage/QD_InteractableFoliageStaticMeshComponent.h"

#include "KestruneGame/Foliage/QD_FoliageStaticMeshActorSettings.h"
#include "KestruneGame/Foliage/QD_StaticMeshActorSettings.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_InteractableFoliageStaticMeshComponent, KestruneGame) {}

int32 UQD_InteractableFoliageStaticMeshComponent::AddInstance(const FTransform& InstanceTransform) {
  const int32 Index = Super::AddInstance(InstanceTransform);
  InstanceBodies.resize(static_cast<size_t>(GetInstanceCount()));
  return Index;
}
