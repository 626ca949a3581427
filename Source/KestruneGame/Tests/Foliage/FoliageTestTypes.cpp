/*
 * Supplies the foliage tests with a placed actor, the mesh it shows and the grid tag it needs.
 * Spawn creates the actor, whose constructor takes the shared mesh, and then adds its instances in
 * world space. A FScopedFoliageTag should exist before that and outlive the worlds, since it
 * changes the tag settings that the whole process shares.
 */
#include "FoliageTestTypes.h"

#include "KestruneGame/Settings/KestruneTags.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Tags/GameplayTagsManager.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(AFoliageTestActor, KestruneGameTests) { QD_PROPERTY(R, Foliage); }

AFoliageTestActor::AFoliageTestActor() {
  Foliage = CreateDefaultSubobject<UQD_InteractableFoliageStaticMeshComponent>("Foliage");
  SetRootComponent(Foliage.Get());
  // The class template is left without a mesh, so creating it does not build the shared one.
  if (!IsTemplate()) Foliage->SetStaticMesh(FoliageTest::Mesh());
}

namespace FoliageTest {

UStaticMesh* Mesh() {
  static UStaticMesh* Plant = [] {
    // RF_Standalone keeps the mesh through garbage collection, so the static pointer stays good
    // from test to test.
    auto* M = NewObject<UStaticMesh>(CreatePackage("/Game/FoliageTest/Plant"), "Plant", RF_Standalone | RF_Public);
    M->LocalBounds = FBox(FVector(-10.0), FVector(10.0));
    return M;
  }();
  return Plant;
}

FScopedFoliageTag::FScopedFoliageTag() {
  auto* Tags = GetMutableDefault<UKestruneTags>();
  Saved = Tags->TagGridQuery.GridQuery_InstancedFoliage;
  Tags->TagGridQuery.GridQuery_InstancedFoliage = UGameplayTagsManager::Get().AddNativeGameplayTag("GridQuery.InstancedFoliage");
}

FScopedFoliageTag::~FScopedFoliageTag() { GetMutableDefault<UKestruneTags>()->TagGridQuery.GridQuery_InstancedFoliage = Saved; }

AFoliageTestActor* Spawn(UWorld* World, const FVector& Origin, int32 Count, FName Name) {
  FActorSpawnParameters Params;
  Params.Name = Name;
  auto* Actor = World->SpawnActor<AFoliageTestActor>(Origin, FRotator::ZeroRotator, Params);
  TArray<FTransform> Transforms;
  for (int32 I = 0; I < Count; ++I) Transforms.push_back(FTransform(Origin + FVector(100.0 * I, 0, 0)));
  Actor->Foliage->AddInstances(Transforms, false, true);
  return Actor;
}

FVector InstanceLocation(const UQD_InteractableFoliageStaticMeshComponent* Component, int32 Index) {
  FTransform T;
  Component->GetInstanceTransform(Index, T, true);
  return T.GetLocation();
}

}  // namespace FoliageTest
