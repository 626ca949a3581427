#pragma once
// Foliage instances players can interact with. Bodies are made per instance on demand: each
// instance has an entry in the body list, empty until the instance is first needed.

#include "Framework/StaticMeshComponent.h"

class UQD_InteractableFoliageStaticMeshComponent : public UHierarchicalInstancedStaticMeshComponent {
  QD_CLASS(UQD_InteractableFoliageStaticMeshComponent, UHierarchicalInstancedStaticMeshComponent)
  int32 AddInstance(const FTransform& InstanceTransform) override;
};
