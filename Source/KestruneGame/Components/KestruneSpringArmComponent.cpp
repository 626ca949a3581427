/*
 * Places the camera at the end of an arm on each update. The aim is remapped and lagged first,
 * because the sideways shift, the arm's direction and the socket offset all use the resulting
 * rotation. A sweep from the pivot then shortens the reach at obstacles, and a ground probe from
 * the spot found sets a lift that is smoothed across updates in CurrentGroundLift. The result goes
 * to the socket last.
 */
#include "KestruneGame/Components/KestruneSpringArmComponent.h"

#include <algorithm>
#include <cmath>

#include "Core/Math/MathUtility.h"
#include "Framework/CurveFloat.h"
#include "Object/Reflection.h"
#include "Physics/CollisionQueries.h"
#include "World/Actor.h"

QD_IMPLEMENT_CLASS(UKestruneSpringArmComponent, KestruneGame) {
  QD_PROPERTY(R, GroundDistanceTarget, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, GroundProbeSize, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, SideProbeSize, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, ProbeOffsetDistance, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, GroundDistanceLerpSpeed, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, PitchRemapCurve, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, RemappedPitchSpringArmLengthFactor, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, TargetOffsetHeightModifier, CPF_BlueprintVisible | CPF_Transient);
  QD_PROPERTY(R, TargetOffsetRelativeRightModifier,
             CPF_BlueprintVisible | CPF_Transient);
}

// With Distance 110 and ground hit after 70, 40 is left over, so the result lies 40 above Origin.
// If nothing is hit, Origin itself comes back, which the caller reads as no lift.
FVector UKestruneSpringArmComponent::GroundProbe(const FVector& Origin, const FVector& Direction, float Distance,
                                                 float Radius) const {
  FCollisionQueryParams Params(FName("SpringArmGroundAvoidance"), true, GetOwner());
  const FCollisionShape Sphere = FCollisionShape::MakeSphere(Radius);
  FHitResult Hit;
  if (!QD::Physics::SweepSingleByChannel(GetWorld(), Hit, Origin, Origin + Direction * double(Distance), FQuat::Identity,
                                         ProbeChannel, Sphere, Params)) {
    return Origin;
  }
  const double Remaining = double(Distance) - FVector::Dist(Origin, Hit.Location);
  if (Remaining <= 0.0) return Origin;
  FHitResult Back;
  const FVector End = Origin - Direction * Remaining;
  // The way back is swept too, so a ceiling stops the rise at the point of contact.
  if (QD::Physics::SweepSingleByChannel(GetWorld(), Back, Origin, End, FQuat::Identity, ProbeChannel, Sphere, Params)) {
    return Back.Location;
  }
  return End;
}

void UKestruneSpringArmComponent::UpdateDesiredArmLocation(bool bDoTrace, bool bDoLocationLag, bool bDoRotationLag,
                                                           float DeltaTime) {
  // 1. The aim, each axis in (-180, 180], the pitch through the curve.
  FRotator DesiredRot = GetTargetRotation().GetNormalized();
  double PitchChangeRadians = 0.0;
  if (const UCurveFloat* Curve = PitchRemapCurve.Get()) {
    const double Remapped = Curve->GetFloatValue(static_cast<float>(DesiredRot.Pitch));
    // The change is kept in radians for the sine in the arm length step. Without a curve it stays
    // zero and the arm keeps its plain length.
    PitchChangeRadians = (Remapped - DesiredRot.Pitch) * UE_DOUBLE_PI / 180.0;
    DesiredRot.Pitch = Remapped;
  }
  // 2-3. Physics-step clamp and rotation lag.
  if (bClampToMaxPhysicsDeltaTime) DeltaTime = std::min(DeltaTime, MaxPhysicsDeltaTime);
  if (bDoRotationLag) DesiredRot = LagRotation(DesiredRot, DeltaTime);
  PreviousDesiredRot = DesiredRot;
  const FQuat Rotation(DesiredRot);

  // 4. The pivot, shifted sideways out of walls.
  FVector Pivot = GetComponentLocation();
  if (TargetOffsetRelativeRightModifier != 0.f) {
    // The shift follows the lagged aim's right axis, so a negative modifier moves the pivot to the
    // left.
    const FVector Shifted = Pivot + Rotation.RotateVector(FVector(0, 1, 0)) * double(TargetOffsetRelativeRightModifier);
    if (!bDoTrace) {
      Pivot = Shifted;
    } else {
      FCollisionQueryParams Params(FName("SpringArm"), false, GetOwner());
      FHitResult Hit;
      QD::Physics::SweepSingleByChannel(GetWorld(), Hit, Pivot, Shifted, FQuat::Identity, ProbeChannel,
                                        FCollisionShape::MakeSphere(SideProbeSize), Params);
      Pivot = BlendLocations(Shifted, Hit.Location, Hit.bBlockingHit, DeltaTime);
    }
  }
  // 5. The arm's origin, lagged.
  FVector ArmOrigin = Pivot + TargetOffset + FVector(0, 0, TargetOffsetHeightModifier);
  if (bDoLocationLag) ArmOrigin = LagLocation(ArmOrigin, DeltaTime);
  PreviousArmOrigin = Pivot;
  PreviousDesiredLoc = ArmOrigin;

  // 6-7. The arm length, lengthened by the pitch change, and the desired end.
  float ArmLength = TargetArmLength;
  if (PitchChangeRadians != 0.0) {
    // A pitch remapped from -40 to -10 changes by 30 degrees, whose sine is 0.5. With a factor of
    // 0.25, an arm of 400 grows by 0.5 * 0.25 * 400 = 50 to 450. The absolute value makes the arm
    // grow for a change in either direction.
    ArmLength += static_cast<float>(std::abs(std::sin(PitchChangeRadians)) * RemappedPitchSpringArmLengthFactor * ArmLength);
  }
  LastArmLength = ArmLength;
  const FVector Forward = Rotation.RotateVector(FVector::ForwardVector);
  // The end lies ProbeOffsetDistance further back than the arm length asks for, so the sweep also
  // sees walls just behind the camera.
  const FVector DesiredLoc = ArmOrigin - Forward * double(ArmLength + ProbeOffsetDistance) + Rotation.RotateVector(SocketOffset);

  // 8-9. The probe and the ground lift target.
  FVector CameraLoc = DesiredLoc;
  // Stays zero when no probe runs, so an earlier lift fades out instead of snapping back.
  float LiftTarget = 0.f;
  bIsCameraFixed = false;
  UnfixedCameraPosition = DesiredLoc;
  if (bDoTrace && ArmLength != 0.f) {
    bIsCameraFixed = true;
    FCollisionQueryParams Params(FName("SpringArm"), bTraceComplex, GetOwner());
    FHitResult Hit;
    // Starting at the pivot and not at the arm's origin also covers the stretch added by the
    // target offset and the lag.
    QD::Physics::SweepSingleByChannel(GetWorld(), Hit, Pivot, DesiredLoc, FQuat::Identity, ProbeChannel,
                                      FCollisionShape::MakeSphere(ProbeSize), Params);
    // Moving forward by the same margin cancels the extra reach when nothing was hit, and
    // otherwise holds the camera that far in front of the contact point.
    CameraLoc = (Hit.bBlockingHit ? Hit.Location : DesiredLoc) + Forward * double(ProbeOffsetDistance);
    if (CameraLoc == DesiredLoc) bIsCameraFixed = false;
    if (GroundDistanceTarget != 0.f) {
      const FVector Ground = GroundProbe(CameraLoc, FVector(0, 0, -1), GroundDistanceTarget, GroundProbeSize);
      LiftTarget = static_cast<float>(Ground.Z - CameraLoc.Z);
    }
  }
  // 10. The smoothed lift.
  GroundLiftTarget = LiftTarget;
  if (GroundLiftTarget != CurrentGroundLift) {
    // At a speed of 20, an update of 0.02 s closes 0.4 of the gap, so a lift going from 0 to 40
    // reaches 16. The cap of 1 keeps updates longer than 0.05 s from overshooting the target.
    CurrentGroundLift += std::min(DeltaTime * GroundDistanceLerpSpeed, 1.f) * (GroundLiftTarget - CurrentGroundLift);
  }
  CameraLoc.Z += CurrentGroundLift;
  // 11. The socket.
  SetSocketFromWorld(DesiredRot, CameraLoc);
}
