/*
 * Stores collision and physics settings as plain fields. The setters only record values: they move
 * nothing and raise no event. Reading the collision mode is the exception, because it also takes
 * the owning actor's switch into account.
 */
#include "World/PrimitiveComponent.h"

#include "Object/CoreStructs.h"
#include "Object/Reflection.h"
#include "World/Actor.h"

QD_IMPLEMENT_CLASS(UPrimitiveComponent, Engine) {
  QD_PROPERTY(R, bGenerateOverlapEvents);
  QD_PROPERTY(R, CollisionProfileName);
  QD_PROPERTY(R, bSimulatePhysics);
  QD_PROPERTY(R, bEnableGravity);
  QD_PROPERTY(R, bOnlyOwnerSee);
  QD_PROPERTY(R, bOwnerNoSee);
  QD_PROPERTY(R, CastShadow);
}

UPrimitiveComponent::UPrimitiveComponent() = default;

void UPrimitiveComponent::SetCollisionEnabled(ECollisionEnabled::Type NewType) { CollisionEnabled = NewType; }

ECollisionEnabled::Type UPrimitiveComponent::GetCollisionEnabled() const {
  const AActor* Owner = GetOwner();
  // The actor's switch masks the stored mode without changing it, so the component's own setting
  // returns when the actor's collision is enabled again.
  if (Owner && !Owner->GetActorEnableCollision()) return ECollisionEnabled::NoCollision;
  return CollisionEnabled;
}

void UPrimitiveComponent::SetCollisionProfileName(FName InCollisionProfileName, bool bUpdateOverlaps) {
  (void)bUpdateOverlaps;
  // Only the name changes; CollisionEnabled is not derived from the profile.
  CollisionProfileName = InCollisionProfileName;
}

void UPrimitiveComponent::SetSimulatePhysics(bool bSimulate) { bSimulatePhysics = bSimulate; }

void UPrimitiveComponent::SetPhysicsLinearVelocity(const FVector& NewVel, bool bAddToCurrent, FName BoneName) {
  (void)BoneName;
  // With a stored X velocity of 100, adding 50 gives 150; without bAddToCurrent it becomes 50.
  LinearVelocity = bAddToCurrent ? LinearVelocity + NewVel : NewVel;
}

void UPrimitiveComponent::SetPhysicsAngularVelocityInDegrees(const FVector& NewAngVel, bool bAddToCurrent,
                                                             FName BoneName) {
  (void)BoneName;
  AngularVelocityInDegrees = bAddToCurrent ? AngularVelocityInDegrees + NewAngVel : NewAngVel;
}
