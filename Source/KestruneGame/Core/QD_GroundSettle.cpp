/*
 * Finds static ground on a vertical line through a place and puts actors on it. SettleActor passes
 * the actor's location to FindGround and moves the actor only if its height is off by more than
 * the tolerance.
 */
#include "KestruneGame/Core/QD_GroundSettle.h"

#include "Physics/CollisionQueries.h"
#include "World/Actor.h"

namespace QD_GroundSettle {

std::optional<FVector> FindGround(const UWorld* World, const FVector& At, double SearchDistance) {
  if (!World) return std::nullopt;
  FCollisionResponseParams Ground;
  // Without these two a character or movable body at the spot could be hit first and taken for
  // ground.
  Ground.CollisionResponse.SetResponse(ECC_Pawn, ECR_Ignore);
  Ground.CollisionResponse.SetResponse(ECC_WorldDynamic, ECR_Ignore);
  FHitResult Hit;
  // From above: the first hit is the topmost ground, not a cave floor under it.
  if (!QD::Physics::LineTraceSingleByChannel(World, Hit, At + FVector(0.0, 0.0, SearchDistance),
                                            At - FVector(0.0, 0.0, SearchDistance), ECC_WorldStatic, {}, Ground)) {
    return std::nullopt;
  }
  return Hit.Location;
}

bool SettleActor(AActor* Actor, double HeightAboveGround, double SearchDistance) {
  if (!IsValid(Actor)) return false;
  const FVector At = Actor->GetActorLocation();
  const std::optional<FVector> Ground = FindGround(Actor->GetWorld(), At, SearchDistance);
  if (!Ground) return false;
  const FVector Target = *Ground + FVector(0.0, 0.0, HeightAboveGround);
  // Ground at Z 100 and a height of 50 give a target of 150: an actor at 150.6 stays, one at 152
  // moves.
  if (FMath::Abs(Target.Z - At.Z) <= SettledTolerance) return false;
  Actor->SetActorLocation(Target);
  return true;
}

}  // namespace QD_GroundSettle
