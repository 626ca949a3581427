#pragma once
// A placed foliage actor for the foliage tests: an interactable foliage component showing the
// shared test mesh, with instances on a line along X.

#include "KestruneGame/Foliage/QD_InteractableFoliageStaticMeshComponent.h"
#include "Tags/GameplayTag.h"
#include "World/Actor.h"

class AFoliageTestActor : public AActor {
  QD_CLASS(AFoliageTestActor, AActor)
 public:
  AFoliageTestActor();
  TObjectPtr<UQD_InteractableFoliageStaticMeshComponent> Foliage;
};

namespace FoliageTest {
// A mesh 20 units wide, in memory at /Game/FoliageTest/Plant for the life of the process.
UStaticMesh* Mesh();
// Points the project's instanced-foliage grid tag at a registered tag for the test's life.
struct FScopedFoliageTag {
  FScopedFoliageTag();
  ~FScopedFoliageTag();
  FGameplayTag Saved;
};
// An actor at Origin with Count instances, 100 units apart along X (world space).
AFoliageTestActor* Spawn(UWorld* World, const FVector& Origin, int32 Count, FName Name = NAME_None);
FVector InstanceLocation(const UQD_InteractableFoliageStaticMeshComponent* Component, int32 Index);
}  // namespace FoliageTest
