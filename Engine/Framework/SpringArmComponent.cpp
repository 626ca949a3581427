/*
 * Holds a socket at the end of an arm that reaches back from the component, typically for a
 * camera. Each tick it picks a rotation, lets rotation and pivot lag behind if enabled, steps back
 * by the arm length and sweeps a sphere along the arm to stop at obstacles. The result is kept
 * relative to the component. The Previous fields carry the lagged state from one tick to the next,
 * so OnRegister seeds them before the first tick.
 */
#include "Framework/SpringArmComponent.h"

#include <algorithm>
#include <cmath>

#include "Core/Math/MathUtility.h"
#include "Framework/Pawn.h"
#include "Object/Reflection.h"
#include "Physics/CollisionQueries.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(USpringArmComponent, QDFramework) {
  QD_PROPERTY(R, TargetArmLength, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, SocketOffset, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, TargetOffset, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, ProbeSize, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, bDoCollisionTest, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, bUsePawnControlRotation, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, bEnableCameraLag, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, bEnableCameraRotationLag, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, CameraLagSpeed, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, CameraRotationLagSpeed, CPF_Edit | CPF_BlueprintVisible);
}

const FName USpringArmComponent::SocketName("SpringEndpoint");

USpringArmComponent::USpringArmComponent() { PrimaryComponentTick.bCanEverTick = true; }

void USpringArmComponent::OnRegister() {
  Super::OnRegister();
  // Without this the first lagged tick would start from stale values instead of the component's
  // own place.
  PreviousDesiredLoc = PreviousArmOrigin = GetComponentLocation();
  PreviousDesiredRot = GetComponentRotation();
  // Gives the socket a usable position before the first tick, without lag or sweep.
  UpdateDesiredArmLocation(false, false, false, 0.f);
}

void USpringArmComponent::TickComponent(float DeltaTime, ELevelTick TickType,
                                        FActorComponentTickFunction* ThisTickFunction) {
  Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
  UpdateDesiredArmLocation(bDoCollisionTest, bEnableCameraLag, bEnableCameraRotationLag, DeltaTime);
}

// An owner that is not a pawn falls back to the component's rotation.
FRotator USpringArmComponent::GetTargetRotation() const {
  if (bUsePawnControlRotation) {
    if (const auto* Pawn = Cast<APawn>(GetOwner())) return Pawn->GetControlRotation();
  }
  return GetComponentRotation();
}

FTransform USpringArmComponent::GetEndpointTransform() const {
  const FTransform Relative(RelativeSocketRotation, RelativeSocketLocation);
  // Because the socket is stored relative, the endpoint moves along with the component between
  // updates.
  return Relative * GetComponentTransform();
}

FVector USpringArmComponent::BlendLocations(const FVector& DesiredArmLocation, const FVector& TraceHitLocation,
                                            bool bHitSomething, float) {
  return bHitSomething ? TraceHitLocation : DesiredArmLocation;
}

// Long frames are cut into steps so that the lag depends less on frame rate. At speed 10 a frame
// of 0.05 covers half the turn in one go, but about 42 percent in three steps of 1/60. The cap at
// 1 prevents overshoot.
FRotator USpringArmComponent::LagRotation(const FRotator& Desired, float DeltaTime) {
  FQuat Result(Desired);
  if (bUseCameraLagSubstepping && DeltaTime > CameraLagMaxTimeStep && CameraRotationLagSpeed > 0.f) {
    FQuat Current(PreviousDesiredRot);
    const float Step = CameraLagMaxTimeStep;
    float Remaining = DeltaTime;
    // The small threshold keeps float residue from causing an extra step.
    while (Remaining > 1e-6f) {
      const float Delta = std::min(Step, Remaining);
      Current = FQuat::Slerp(Current, Result, std::min(1.0, double(Delta) * CameraRotationLagSpeed));
      Remaining -= Delta;
    }
    Result = Current;
  } else {
    Result = FQuat::Slerp(FQuat(PreviousDesiredRot), Result, std::min(1.0, double(DeltaTime) * CameraRotationLagSpeed));
  }
  return Result.Rotator();
}

FVector USpringArmComponent::LagLocation(const FVector& Desired, float DeltaTime) {
  FVector Result = FMath::VInterpTo(PreviousDesiredLoc, Desired, DeltaTime, CameraLagSpeed);
  if (bUseCameraLagSubstepping && DeltaTime > CameraLagMaxTimeStep && CameraLagSpeed > 0.f) {
    FVector Current = PreviousDesiredLoc;
    float Remaining = DeltaTime;
    // The target is moved in even steps too, as if the pivot had travelled steadily during the
    // frame. For a move of 10 units over 0.05 with steps of 0.02, the targets are 4, 8 and 10, the
    // last step being half as long.
    const FVector Step = (Desired - PreviousDesiredLoc) * double(CameraLagMaxTimeStep / DeltaTime);
    FVector Target = PreviousDesiredLoc;
    while (Remaining > 1e-6f) {
      const float Delta = std::min(CameraLagMaxTimeStep, Remaining);
      Target += Step * double(Delta / CameraLagMaxTimeStep);
      Current = FMath::VInterpTo(Current, Target, Delta, CameraLagSpeed);
      Remaining -= Delta;
    }
    Result = Current;
  }
  // Limits how far the pivot may trail: 150 units behind with a maximum of 100 becomes 100 behind
  // in the same direction. A maximum of 0 means no limit.
  if (CameraLagMaxDistance > 0.f && (Result - Desired).SizeSquared() > double(CameraLagMaxDistance) * CameraLagMaxDistance) {
    Result = Desired + (Result - Desired).GetClampedToMaxSize(CameraLagMaxDistance);
  }
  return Result;
}

// The inverse of GetEndpointTransform, with the component's current transform.
void USpringArmComponent::SetSocketFromWorld(const FRotator& Rotation, const FVector& Location) {
  const FTransform& World = GetComponentTransform();
  RelativeSocketLocation = World.InverseTransformPosition(Location);
  RelativeSocketRotation = World.InverseTransformRotation(FQuat(Rotation));
}

void USpringArmComponent::UpdateDesiredArmLocation(bool bDoTrace, bool bDoLocationLag, bool bDoRotationLag,
                                                   float DeltaTime) {
  FRotator DesiredRot = GetTargetRotation();
  if (bDoRotationLag) DesiredRot = LagRotation(DesiredRot, DeltaTime);
  // The lagged rotation is stored, not the target, so the next tick continues from where the arm
  // actually points.
  PreviousDesiredRot = DesiredRot;
  FVector ArmOrigin = GetComponentLocation() + TargetOffset;
  FVector DesiredLoc = ArmOrigin;
  if (bDoLocationLag) DesiredLoc = LagLocation(DesiredLoc, DeltaTime);
  PreviousArmOrigin = ArmOrigin;
  // Saved before the arm and socket offset are added, so location lag works on the pivot alone and
  // turning does not add to it.
  PreviousDesiredLoc = DesiredLoc;
  const FQuat Rotation(DesiredRot);
  // With the origin at zero, no rotation, an arm of 300 and a socket offset of Y 50, the end lies
  // at (-300, 50, 0).
  DesiredLoc -= Rotation.RotateVector(FVector::ForwardVector) * double(TargetArmLength);
  DesiredLoc += Rotation.RotateVector(SocketOffset);
  FVector ResultLoc = DesiredLoc;
  bIsCameraFixed = false;
  // An arm of length zero skips the sweep, even with a socket offset.
  if (bDoTrace && TargetArmLength != 0.f) {
    bIsCameraFixed = true;
    FCollisionQueryParams Params(FName("SpringArm"), false, GetOwner());
    FHitResult Hit;
    // The sweep starts at the pivot without lag and ignores the owner, so the arm does not collide
    // with the actor carrying it.
    QD::Physics::SweepSingleByChannel(GetWorld(), Hit, ArmOrigin, DesiredLoc, FQuat::Identity, ProbeChannel,
                                      FCollisionShape::MakeSphere(ProbeSize), Params);
    UnfixedCameraPosition = DesiredLoc;
    ResultLoc = BlendLocations(DesiredLoc, Hit.Location, Hit.bBlockingHit, DeltaTime);
    // The flag stays set only if the sweep moved the endpoint; UnfixedCameraPosition keeps the
    // place it would have had.
    if (ResultLoc == DesiredLoc) bIsCameraFixed = false;
  } else {
    UnfixedCameraPosition = ResultLoc;
  }
  SetSocketFromWorld(DesiredRot, ResultLoc);
}
