/*
 * Puts campsite anchors and spatial points on the ground, either at begin play or when the restore
 * barrier reports the world ready. OnWorldBeginPlay chooses the moment, SettleCamp does the work
 * and ends its own binding, and Deinitialize removes a binding that is still waiting.
 */
#include "KestruneGame/Campsites/QD_CampGroundSubsystem.h"

#include "KestruneGame/Core/QD_GroundSettle.h"
#include "Object/Reflection.h"
#include "Physics/ShapeComponent.h"
#include "QD_CampsiteAnchorActor.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "QD_SpatialPointActor.h"
#include "World/ActorIterator.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_CampGroundSubsystem, KestruneGame) {
  QD_FUNCTION(R, SettleCamp, FUNC_Native);
}

bool UQD_CampGroundSubsystem::ShouldCreateSubsystem(UObject* Outer) const {
  const UWorld* World = Outer ? Outer->GetWorld() : nullptr;
  return Super::ShouldCreateSubsystem(Outer) && World && World->IsGameWorld();
}

void UQD_CampGroundSubsystem::OnWorldBeginPlay(UWorld& InWorld) {
  Super::OnWorldBeginPlay(InWorld);
  // The terrain's collision stands once the world's start-up is over.
  UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(&InWorld);
  if (Barrier && !Barrier->IsWorldReady()) {
    // After a failed start-up nothing is bound, so the camp keeps its authored heights.
    if (Barrier->GetStartupFailure().IsEmpty()) Barrier->OnWorldReady.AddUniqueDynamic(this, &UQD_CampGroundSubsystem::SettleCamp);
    return;
  }
  SettleCamp();
}

void UQD_CampGroundSubsystem::Deinitialize() {
  if (UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(GetWorld())) {
    Barrier->OnWorldReady.RemoveDynamic(this, &UQD_CampGroundSubsystem::SettleCamp);
  }
  Super::Deinitialize();
}

void UQD_CampGroundSubsystem::SettleCamp() {
  UWorld* World = GetWorld();
  if (!World) return;
  if (UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(World)) {
    // Unbinding first means a later ready broadcast does not settle the camp a second time.
    Barrier->OnWorldReady.RemoveDynamic(this, &UQD_CampGroundSubsystem::SettleCamp);
  }
  for (AQD_CampsiteAnchorActor* Anchor : TActorRange<AQD_CampsiteAnchorActor>(World)) QD_GroundSettle::SettleActor(Anchor);
  for (AQD_SpatialPointActor* Point : TActorRange<AQD_SpatialPointActor>(World)) {
    // The box's floor on the ground, as authored over the default terrain.
    double FloorBelow = 0.0;
    // Distance from the actor's origin down to the box's bottom: an origin at Z 300 and a box
    // bottom at 250 give 50. A point without a box uses 0.
    if (Point->BoxComponent) FloorBelow = Point->GetActorLocation().Z - QD::Physics::CalcBounds(Point->BoxComponent.Get()).Min.Z;
    if (QD_GroundSettle::SettleActor(Point, FloorBelow)) Point->RefreshPoint();
  }
}
