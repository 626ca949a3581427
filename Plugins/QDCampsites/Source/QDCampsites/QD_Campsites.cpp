/*
 * Spawns an actor relative to a component and records it with the anchor, which later destroys
 * what it lists.
 */
#include "QD_Campsites.h"

#include "QD_CampsiteAnchorActor.h"
#include "World/SceneComponent.h"
#include "World/World.h"

namespace QD_Campsites {

AActor* SpawnActorAtComponent(AQD_CampsiteAnchorActor* Owner, UClass* ActorClass, USceneComponent* Component,
                              const FTransform& RelativeTransform, bool bAttach) {
  if (!IsValid(Owner) || !ActorClass) return nullptr;
  UWorld* World = Owner->GetWorld();
  if (!World) return nullptr;
  if (!Component) Component = Owner->GetRootComponent();
  // The relative transform comes first, so it applies in the component's space: an offset of (0,
  // 0, 50) from an unrotated, unscaled component at (100, 0, 0) gives (100, 0, 50).
  const FTransform WorldTransform =
      Component ? RelativeTransform * Component->GetComponentTransform() : RelativeTransform;
  FActorSpawnParameters Params;
  Params.Owner = Owner;
  // A blocked spot must not cost the campsite an occupant.
  Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
  Params.ObjectFlags = RF_Transactional | RF_Transient;
  AActor* Spawned = World->SpawnActor(ActorClass, &WorldTransform, Params);
  if (!Spawned) return nullptr;
  if (bAttach && Component) {
    if (USceneComponent* Root = Spawned->GetRootComponent()) {
      Root->AttachToComponent(Component, FAttachmentTransformRules::KeepWorldTransform);
    }
  }
  Spawned->SetOwner(Owner);
  Owner->SpawnedActors.push_back(Spawned);
  return Spawned;
}

}  // namespace QD_Campsites
