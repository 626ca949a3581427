#pragma once
// Spawning occupants of a campsite at a spot of its anchor.

#include "Core/CoreMinimal.h"

class AActor;
class AQD_CampsiteAnchorActor;
class UClass;
class USceneComponent;

namespace QD_Campsites {
// Spawns an actor of the class at RelativeTransform from the component (the anchor's root when
// none), owned by the anchor and recorded in its SpawnedActors; attached to the component
// keeping its place when bAttach. None when nothing was spawned.
AActor* SpawnActorAtComponent(AQD_CampsiteAnchorActor* Owner, UClass* ActorClass, USceneComponent* Component,
                              const FTransform& RelativeTransform, bool bAttach);
}  // namespace QD_Campsites
