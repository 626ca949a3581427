/*
 * Ties shape components to their world's collision scene and turns components into the shapes,
 * bounds, channels and parameters that queries work with. Registering adds a component to the
 * scene, moving or resizing refreshes its entry, and unregistering or destruction removes it. The
 * Scene pointer guards these steps, so a component outside a scene skips them. The free functions
 * read a shape's own collision settings first and fall back on the named profile for other
 * primitives.
 */
#include "Physics/ShapeComponent.h"

#include <algorithm>
#include <cmath>

#include "Object/Reflection.h"
#include "Physics/CollisionScene.h"
#include "Physics/OverlapEvents.h"
#include "Physics/Private/CollisionSceneInternal.h"
#include "World/Actor.h"

QD_IMPLEMENT_CLASS(UShapeComponent, QDPhysics) { R.ClassFlags(CLASS_Abstract); }
QD_IMPLEMENT_CLASS(UBoxComponent, QDPhysics) { QD_PROPERTY(R, BoxExtent, CPF_Edit); }
QD_IMPLEMENT_CLASS(USphereComponent, QDPhysics) { QD_PROPERTY(R, SphereRadius, CPF_Edit); }
QD_IMPLEMENT_CLASS(UCapsuleComponent, QDPhysics) {
  QD_PROPERTY(R, CapsuleRadius, CPF_Edit);
  QD_PROPERTY(R, CapsuleHalfHeight, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UPlaneComponent, QDPhysics) {}

UShapeComponent::UShapeComponent() { SetCollisionProfile(GetCollisionProfileName()); }

UShapeComponent::~UShapeComponent() {
  // Covers a component destroyed while Scene is still set, so that the scene does not keep its
  // entry.
  if (Scene) Scene->Remove(this);
}

void UShapeComponent::OnRegister() {
  Super::OnRegister();
  // A component registered where no scene exists is simply not added.
  if (QD::Physics::FCollisionScene* WorldScene = QD::Physics::FindCollisionScene(GetWorld())) WorldScene->Add(this);
}

void UShapeComponent::OnUnregister() {
  // The trigger entry goes first, so no listener is called for this shape while it leaves the
  // scene.
  QD::Physics::ForgetShape(this);
  if (Scene) Scene->Remove(this);
  Super::OnUnregister();
}

void UShapeComponent::OnUpdateTransform(EUpdateTransformFlags UpdateTransformFlags, ETeleportType Teleport) {
  Super::OnUpdateTransform(UpdateTransformFlags, Teleport);
  if (Scene) {
    // The scene has to follow before the notification, because the overlap tests query it and
    // would otherwise find the shape at its old place.
    Scene->UpdateTransform(this);
    QD::Physics::NotifyShapeMoved(this);
  }
}

// Remakes the shape but does not itself test overlaps; a trigger that was resized needs
// UpdateOverlaps for that.
void UShapeComponent::MarkShapeChanged() {
  if (Scene) Scene->UpdateShape(this);
}

UPlaneComponent::UPlaneComponent() {
  // Runs after the base constructor and so replaces the profile applied there.
  SetCollisionProfile("BlockAll");
}

bool UShapeComponent::SetCollisionProfile(FName ProfileName) {
  FCollisionProfileTemplate Profile;
  // An unknown profile name changes nothing; a known one sets name, enabled state, object type and
  // responses together, overwriting values set by hand.
  if (!UCollisionProfile::Get()->GetProfileTemplate(ProfileName, Profile)) return false;
  SetCollisionProfileName(ProfileName);
  SetCollisionEnabled(Profile.CollisionEnabled);
  ObjectType = Profile.ObjectType;
  Responses = Profile.Responses;
  return true;
}

// ---- Query parameters -----------------------------------------------------------------------

FCollisionQueryParams::FCollisionQueryParams(FName InTraceTag, bool bInTraceComplex, const AActor* InIgnoreActor)
    : TraceTag(InTraceTag), bTraceComplex(bInTraceComplex) {
  AddIgnoredActor(InIgnoreActor);
}

void FCollisionQueryParams::AddIgnoredActor(const AActor* Actor) {
  // Null and repeated actors are dropped, so callers can pass an owner without checking it.
  if (Actor && !IsIgnored(Actor)) IgnoredActors.push_back(const_cast<AActor*>(Actor));
}

bool FCollisionQueryParams::IsIgnored(const AActor* Actor) const {
  for (const TWeakObjectPtr<AActor>& Ignored : IgnoredActors) {
    if (Ignored.Get() == Actor) return true;
  }
  return false;
}

void FCollisionQueryParams::AddIgnoredComponent(const UPrimitiveComponent* Component) {
  if (!Component || !Component->IsQueryCollisionEnabled() || IsIgnored(Component)) return;
  IgnoredComponents.push_back(const_cast<UPrimitiveComponent*>(Component));
}

bool FCollisionQueryParams::IsIgnored(const UPrimitiveComponent* Component) const {
  for (const TWeakObjectPtr<UPrimitiveComponent>& Ignored : IgnoredComponents) {
    if (Ignored.Get() == Component) return true;
  }
  return false;
}

namespace QD::Physics {

ECollisionChannel ConvertToCollisionChannel(ETraceTypeQuery TraceType) {
  if (TraceType == TraceTypeQuery1) return ECC_Visibility;
  if (TraceType == TraceTypeQuery2) return ECC_Camera;
  // The first two query types are taken above, hence the minus 2: TraceTypeQuery3 has value 2 and
  // gives 14 + 2 - 2 = 14, ECC_GameTraceChannel1. Value 19 gives 31, the last channel in range; 20
  // gives 32 and so ECC_MAX.
  const int32 Channel = int32(ECC_GameTraceChannel1) + int32(TraceType) - 2;
  return Channel < int32(ECC_MAX) ? static_cast<ECollisionChannel>(Channel) : ECC_MAX;
}

// Inflation is added to each half size, and a negative one shrinks the shape. A capsule grows in
// both radius and half height, which keeps its straight part: 30 and 90 inflated by 2 become 32
// and 92, still 60 apart.
FCollisionShape GetCollisionShape(const UPrimitiveComponent* Component, float Inflation) {
  if (const UBoxComponent* Box = Cast<UBoxComponent>(Component)) {
    return FCollisionShape::MakeBox(Box->BoxExtent + FVector(Inflation));
  }
  if (const USphereComponent* Sphere = Cast<USphereComponent>(Component)) {
    return FCollisionShape::MakeSphere(Sphere->SphereRadius + Inflation);
  }
  if (const UCapsuleComponent* Capsule = Cast<UCapsuleComponent>(Component)) {
    return FCollisionShape::MakeCapsule(Capsule->CapsuleRadius + Inflation, Capsule->CapsuleHalfHeight + Inflation);
  }
  // Other kinds of component get the default line shape with zero extent.
  return FCollisionShape();
}

FBox CalcBounds(const UPrimitiveComponent* Component) {
  if (!Component) return FBox();
  const FTransform& T = Component->GetComponentTransform();
  FVector Extent = FVector::ZeroVector;
  if (const UBoxComponent* Box = Cast<UBoxComponent>(Component)) {
    // The box around the rotated box: each world axis takes the sum of the projections.
    const FVector X = T.GetRotation().RotateVector(FVector(Box->BoxExtent.X, 0, 0));
    const FVector Y = T.GetRotation().RotateVector(FVector(0, Box->BoxExtent.Y, 0));
    const FVector Z = T.GetRotation().RotateVector(FVector(0, 0, Box->BoxExtent.Z));
    // Half extents 100, 50, 10 turned 45 degrees about Z give 70.7 + 35.4 = 106.1 along both world
    // X and Y, and still 10 along Z.
    Extent = FVector(std::abs(X.X) + std::abs(Y.X) + std::abs(Z.X), std::abs(X.Y) + std::abs(Y.Y) + std::abs(Z.Y),
                     std::abs(X.Z) + std::abs(Y.Z) + std::abs(Z.Z));
  } else if (const USphereComponent* Sphere = Cast<USphereComponent>(Component)) {
    Extent = FVector(Sphere->SphereRadius);
  } else if (const UCapsuleComponent* Capsule = Cast<UCapsuleComponent>(Component)) {
    // The distance from the centre to a cap's centre, held at 0 so that a half height below the
    // radius is bounded as a sphere. Radius 30 and half height 90 give 60; laid along X, the
    // extent becomes (60, 0, 0) plus 30 on each axis, or (90, 30, 30).
    const double Half = std::max(0.0, double(Capsule->CapsuleHalfHeight) - Capsule->CapsuleRadius);
    const FVector Axis = T.GetRotation().RotateVector(FVector(0, 0, Half));
    Extent = FVector(std::abs(Axis.X), std::abs(Axis.Y), std::abs(Axis.Z)) + FVector(Capsule->CapsuleRadius);
  }
  return FBox::BuildAABB(T.GetLocation(), Extent);
}

ECollisionChannel GetCollisionObjectType(const UPrimitiveComponent* Component) {
  // The shape's own value wins over its profile, since it can be set directly after the profile
  // was applied.
  if (const UShapeComponent* Shape = Cast<UShapeComponent>(Component)) return Shape->ObjectType;
  FCollisionProfileTemplate Profile;
  if (Component && UCollisionProfile::Get()->GetProfileTemplate(Component->GetCollisionProfileName(), Profile)) {
    return Profile.ObjectType;
  }
  // Null or an unknown profile counts as a dynamic object, and GetCollisionResponseToChannels
  // likewise answers Block to every channel.
  return ECC_WorldDynamic;
}

FCollisionResponseContainer GetCollisionResponseToChannels(const UPrimitiveComponent* Component) {
  if (const UShapeComponent* Shape = Cast<UShapeComponent>(Component)) return Shape->Responses;
  FCollisionProfileTemplate Profile;
  if (Component && UCollisionProfile::Get()->GetProfileTemplate(Component->GetCollisionProfileName(), Profile)) {
    return Profile.Responses;
  }
  return FCollisionResponseContainer(ECR_Block);
}

bool GetTraceComplexOnMove(const UPrimitiveComponent* Component) {
  const UShapeComponent* Shape = Cast<UShapeComponent>(Component);
  return Shape && Shape->bTraceComplexOnMove;
}

void InitSweepCollisionParams(const UPrimitiveComponent* Component, FCollisionQueryParams& OutParams,
                              FCollisionResponseParams& OutResponseParams) {
  if (!Component) return;
  // Ignores the whole owning actor, so that a sweep does not hit the mover's other components.
  OutParams.AddIgnoredActor(Component->GetOwner());
  // Replaces the caller's responses whole; with a null component both outputs keep what they held.
  OutResponseParams.CollisionResponse = GetCollisionResponseToChannels(Component);
}

// Measures the root component only. Without an actor, or with a root of another kind, both outputs
// are 0.
void GetSimpleCollisionCylinder(const AActor* Actor, float& OutRadius, float& OutHalfHeight) {
  OutRadius = 0.f;
  OutHalfHeight = 0.f;
  if (!Actor) return;
  USceneComponent* Root = Actor->GetRootComponent();
  if (const UCapsuleComponent* Capsule = Cast<UCapsuleComponent>(Root)) {
    OutRadius = Capsule->GetScaledCapsuleRadius();
    OutHalfHeight = Capsule->GetScaledCapsuleHalfHeight();
  } else if (const USphereComponent* Sphere = Cast<USphereComponent>(Root)) {
    OutRadius = Sphere->SphereRadius;
    // The half height equals the radius, so the cylinder encloses the sphere.
    OutHalfHeight = Sphere->SphereRadius;
  } else if (const UBoxComponent* Box = Cast<UBoxComponent>(Root)) {
    // The half diagonal in X and Y, so that the cylinder takes in the box's corners: 30 by 40
    // gives a radius of 50.
    OutRadius = static_cast<float>(FVector(Box->BoxExtent.X, Box->BoxExtent.Y, 0.0).Size());
    OutHalfHeight = static_cast<float>(Box->BoxExtent.Z);
  }
}

}  // namespace QD::Physics
