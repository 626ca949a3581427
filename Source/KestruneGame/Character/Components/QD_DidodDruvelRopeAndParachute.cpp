// The zipline and parachute steps of the Druvel's movement.

#include <algorithm>
#include <cmath>

#include "Core/Math/SlopeAngles.h"
#include "Framework/Character.h"
#include "KestruneGame/Character/Components/QD_DidodDruvelCharacterMovementComponent.h"

namespace {
// Zero has a sign of its own, so a character at rest matches neither direction of pull in
// UpdateZiplineSpeed.
float Sign(float Value) { return Value > 0.f ? 1.f : (Value < 0.f ? -1.f : 0.f); }
// A unit vector, or the vector itself when it is too short to have a direction.
FVector UnitOrSelf(const FVector& V) { return V.SizeSquared() > 1e-8 ? V / V.Size() : V; }
}  // namespace

// ---- Zipline ----

void UQD_DidodDruvelCharacterMovementComponent::StartZiplining(const FVector& Start, const FVector& End) {
  // A zero vector stands for a missing rope end; the call then changes nothing, the mode included.
  if (Start.IsZero() || End.IsZero()) return;
  ZiplineStart = Start;
  ZiplineEnd = End;
  Acceleration = FVector::ZeroVector;
  // The rope ends must be stored before this point, since the align hook needs the rope to work
  // with. A velocity below the threshold is cleared instead of being given a direction from
  // rounding noise.
  if (Velocity.GetAbsMax() > 1e-4) {
    AlignVelocityWithZipline();
  } else {
    Velocity = FVector::ZeroVector;
  }
  SetMovementMode(MOVE_Custom, uint8(ECustomMovementMode::CMOVE_Zipline));
}

FVector UQD_DidodDruvelCharacterMovementComponent::GetCurrentLocationOnZipline() const {
  const AActor* Owner = GetOwner();
  FVector Point = Owner ? Owner->GetActorLocation() : FVector::ZeroVector;
  // Subtracting the negative offset moves the point up: an actor at Z 300 with offset -50 gives a
  // rope point at Z 350. Without an owner the offset is applied to the world origin.
  Point.Z -= ZiplineVerticalOffset;
  return Point;
}

FVector UQD_DidodDruvelCharacterMovementComponent::GetDirectionAlongZipline() const {
  const FVector Direction = UnitOrSelf(ZiplineEnd - ZiplineStart);
  if (ZiplineSpeed < 0.f) return -Direction;
  // At rest the direction points downhill.
  if (ZiplineSpeed == 0.f && Direction.Z > 0.0) return -Direction;
  return Direction;
}

FVector UQD_DidodDruvelCharacterMovementComponent::GetDirectionToOtherEndOfZipline() const {
  if (ZiplineStart == ZiplineEnd) return FVector::ZeroVector;
  const FVector Point = GetCurrentLocationOnZipline();
  const float ToStart = static_cast<float>(FVector::DistSquared(Point, ZiplineStart));
  const float ToEnd = static_cast<float>(FVector::DistSquared(Point, ZiplineEnd));
  // Gives the direction of the whole rope, not the one from the character to the end. Halfway
  // between the ends the strict comparison fails and the answer points to ZiplineEnd.
  return ToEnd < ToStart ? (ZiplineStart - ZiplineEnd).GetSafeNormal() : (ZiplineEnd - ZiplineStart).GetSafeNormal();
}

bool UQD_DidodDruvelCharacterMovementComponent::GetIsCloserToStartOfZiplineRope() const {
  const FVector Point = GetCurrentLocationOnZipline();
  return FVector::DistSquared(Point, ZiplineStart) < FVector::DistSquared(Point, ZiplineEnd);
}

float UQD_DidodDruvelCharacterMovementComponent::GetZiplineSpeedNormalized() const {
  // Guards the division, and written this way it also turns away a maximum that is not a number.
  // With a maximum of 1024, a speed of -512 gives 0.5.
  if (!(MaxZiplineSpeed > 0.f)) return 0.f;
  return std::clamp(std::abs(ZiplineSpeed) / MaxZiplineSpeed, 0.f, 1.f);
}

void UQD_DidodDruvelCharacterMovementComponent::TurnOwnerTowards(const FRotator& Target, float TimeSlice,
                                                                 float InterpSpeed) {
  AActor* Owner = GetOwner();
  if (!Owner) return;
  Owner->SetActorRotation(FMath::RInterpTo(Owner->GetActorRotation(), Target, TimeSlice, InterpSpeed));
}

void UQD_DidodDruvelCharacterMovementComponent::PhysZipline(float DeltaTime, int32 Iterations) {
  if (DeltaTime < GetMinTickTime() || Iterations > MaxSimulationIterations) return;
  const float TimeSlice = GetSimulationTimeStep(DeltaTime, Iterations);
  RestorePreAdditiveRootMotionVelocity();
  // Comes before the move because climbing a level rope reads the input direction this hook
  // refreshes.
  UpdateZiplineInputDirection();
  // At rest the character keeps its facing. Otherwise only the yaw turns to the travel direction,
  // taken from the previous slice's speed, while pitch and roll keep their current values.
  if (ZiplineSpeed != 0.f) {
    if (const AActor* Owner = GetOwner()) {
      const FRotator Current = Owner->GetActorRotation();
      const FRotator Target(Current.Pitch, GetDirectionAlongZipline().Rotation().Yaw, Current.Roll);
      TurnOwnerTowards(Target, TimeSlice,
                       IsZiplineClimbing ? ZiplineYawRotationRateClimbing : std::abs(ZiplineSpeed) * ZiplineYawRotationRate);
    }
  }
  MoveAlongZipline(TimeSlice);
  // The rest of the tick goes through the mode dispatch again, so if the move ended in falling,
  // the remaining time is already simulated as a fall.
  StartNewPhysics(DeltaTime - TimeSlice, Iterations + 1);
}

void UQD_DidodDruvelCharacterMovementComponent::MoveAlongZipline(float TimeSlice) {
  const FVector Direction = UnitOrSelf(ZiplineEnd - ZiplineStart);
  UpdateZiplineSpeed(TimeSlice, Direction);
  // Must follow the speed update and precede the choice of target, so the step length uses the
  // limited speed.
  ZiplineSpeed = std::clamp(ZiplineSpeed, -MaxZiplineSpeed, MaxZiplineSpeed);
  const FVector Target = ZiplineSpeed >= 0.f ? ZiplineEnd : ZiplineStart;
  const FVector Other = ZiplineSpeed >= 0.f ? ZiplineStart : ZiplineEnd;
  const FVector Point = GetCurrentLocationOnZipline();
  const float Distance = static_cast<float>((Target - Point).Size());
  float Step = ZiplineSpeed * TimeSlice;
  bool bReachedEnd = false;
  // Shortens the last step so it ends level with the rope end: at speed 1000 and a slice of 0.02
  // the step is 20, and with 15 left it becomes 15, or -15 when heading back to the start.
  if (std::abs(Step) >= Distance) {
    bReachedEnd = true;
    Step = Sign(ZiplineSpeed) * Distance;
  } else {
    // A rope point beyond an end sees both ends on the same side.
    const FVector ToTarget = Target - Point;
    const FVector ToOther = Other - Point;
    // With ends at X 0 and 1000, a point at 1050 sees them at -1050 and -50; the product is
    // positive, so it lies outside. At 500 the product is negative. The one-unit margins keep a
    // character right at an end from being taken for one beyond it.
    if (ToTarget.GetAbsMax() > 1.0 && ToOther.GetAbsMax() > 1.0 && (ToTarget | ToOther) > 0.0) {
      bReachedEnd = true;
      Step = 0.f;
    }
  }
  const AActor* Owner = GetOwner();
  FHitResult Hit;
  const bool bMoved =
      SafeMoveUpdatedComponent(Direction * double(Step), Owner ? Owner->GetActorQuat() : FQuat::Identity, true, Hit);
  // Leaving or changing the rope is the server's decision; it reaches clients as the mode.
  if (!OwnerHasAuthority()) return;
  // A blocking hit is tested before the rope end, so a character stopped by an obstacle falls
  // without being offered the next rope.
  if (!bMoved || Hit.IsValidBlockingHit()) {
    SetMovementMode(MOVE_Falling);
  } else if (bReachedEnd) {
    // The order matters: first the new rope is chosen, then the character is placed on it, then
    // its velocity is turned along it, and listeners hear of the change last, when all of that is
    // done.
    if (TryGetNextZipline()) {
      SnapToZiplineLocation();
      RedirectVelocityToZipline();
      OnZiplineRopeChange.Broadcast();
    } else {
      SetMovementMode(MOVE_Falling);
    }
  }
}

void UQD_DidodDruvelCharacterMovementComponent::UpdateZiplineSpeed(float TimeSlice, const FVector& RopeDirection) {
  // The pull of gravity along the rope, positive towards its end.
  FVector Downhill = RopeDirection.Z > 0.0 ? -RopeDirection : RopeDirection;
  if (Downhill.SizeSquared() > 1e-8) Downhill = Downhill.GetSafeNormal();
  // The sine of the rope's slope: 0 for a level rope, 1 for a vertical one, 0.5 at 30 degrees.
  const float Slope = static_cast<float>(Downhill | FVector(0, 0, -1));
  const float GravityStep = GetGravityZ() * Slope * TimeSlice;
  float Pull = 0.f;
  // GetGravityZ is negative, so GravityStep is too. With gravity -980, slope 0.5 and a slice of
  // 0.02 it is -9.8: a rope rising to its end is pulled back by 9.8, one descending to its end is
  // pulled forward by 9.8.
  if (RopeDirection.Z > 0.0) {
    Pull = GravityStep;
  } else {
    Pull = -GravityStep;
    const float Least = ZiplineMinimumAcceleration * TimeSlice;
    // A zero pull is left at zero, so a level rope gains no speed from the minimum.
    if (IsZiplineAccelerating && Pull != 0.f && std::abs(Pull) < Least) Pull = Sign(Pull) * Least;
  }

  if (IsZiplineClimbing) {
    // Climbing goes against the pull, hence the minus. A level rope has no pull, so the input's
    // component along the rope decides; input straight across it gives 0 and brings the character
    // to rest.
    const float ClimbDirection = RopeDirection.Z == 0.0 ? Sign(static_cast<float>(ZiplineInputDirection | RopeDirection))
                                                        : -Sign(Pull);
    const float TargetSpeed = ClimbDirection * ZiplineClimbSpeed;
    const float MaxChange = ZiplineClimbAcceleration * TimeSlice;
    // Approaches the target by a limited change per slice. With the defaults and a slice of 0.02
    // that is 20.48, so reaching 128 from rest takes seven slices, the last one shortened by the
    // clamp.
    ZiplineSpeed += std::clamp(TargetSpeed - ZiplineSpeed, -MaxChange, MaxChange);
    if ((TargetSpeed - ZiplineSpeed) * (TargetSpeed - ZiplineSpeed) < 1e-8f) ZiplineSpeed = TargetSpeed;
  } else if (IsZiplineBraking) {
    // Kept as tuned: the rate is itself per slice, so braking scales with the slice squared.
    const float Rate = std::max(std::abs(ZiplineSpeed) * TimeSlice * ZiplineSpeedRelativeBrakeRate,
                                TimeSlice * ZiplineMinimumBrakeRate);
    const float MaxChange = Rate * TimeSlice;
    // The clamp takes off no more than the speed itself, so braking ends at zero and cannot
    // reverse the ride. At speed 1000, a slice of 0.02 and rates of 1, Rate is 20 and the speed
    // drops by 0.4.
    ZiplineSpeed -= std::clamp(ZiplineSpeed, -MaxChange, MaxChange);
    if (ZiplineSpeed * ZiplineSpeed < 1e-8f) ZiplineSpeed = 0.f;
  } else {
    float Factor = ZiplineDefaultAcceleration;
    if (IsZiplineAccelerating) {
      // Riding with the pull uses the Down factor, riding against it the Up factor; with the
      // defaults, accelerating uphill loses speed at a third of the default rate. Starting from
      // rest the signs differ, so the Up factor applies.
      Factor = Sign(Pull) == Sign(ZiplineSpeed) ? ZiplineIncreasedAccelerationDown : ZiplineIncreasedAccelerationUp;
    }
    ZiplineSpeed += Factor * Pull;
  }
}

// ---- Parachute ----

void UQD_DidodDruvelCharacterMovementComponent::StartParachuting() {
  if (OwnerHasAuthority()) {
    const FVector Random = ParachuteRandom.VRand();
    // The random vector has length one in three dimensions, so dropping Z leaves at most length
    // one and the wind starts within its maximum: (0.6, 0, 0.8) gives (60, 0, 0) at a maximum of
    // 100.
    CurrentParachuteWind = FVector(Random.X, Random.Y, 0.0) * double(ParachuteMaxWind);
  }
  SetMovementMode(MOVE_Custom, uint8(ECustomMovementMode::CMOVE_Parachute));
}

void UQD_DidodDruvelCharacterMovementComponent::StopParachuting() {
  CurrentParachuteWind = FVector::ZeroVector;
  SetMovementMode(MOVE_Falling);
}

void UQD_DidodDruvelCharacterMovementComponent::PhysParachute(float DeltaTime, int32 Iterations) {
  if (DeltaTime < GetMinTickTime() || Iterations > MaxSimulationIterations) return;
  const float TimeSlice = GetSimulationTimeStep(DeltaTime, Iterations);
  RestorePreAdditiveRootMotionVelocity();
  const FVector Horizontal(Velocity.X, Velocity.Y, 0.0);
  // Without horizontal velocity there is no heading to turn to, so the yaw stays.
  if (const AActor* Owner = GetOwner(); Owner && !Horizontal.IsZero()) {
    const FRotator Current = Owner->GetActorRotation();
    TurnOwnerTowards(FRotator(Current.Pitch, Horizontal.Rotation().Yaw, Current.Roll), TimeSlice,
                     ParachuteTurnInterpSpeed);
  }
  // Runs after the yaw turn because it reads the owner's new right vector and yaw, and before the
  // velocity update, so the lean follows the previous slice's velocity.
  UpdateParachuteLean(TimeSlice);
  UpdateParachuteVelocity(TimeSlice);
  StartNewPhysics(DeltaTime - TimeSlice, Iterations + 1);
}

void UQD_DidodDruvelCharacterMovementComponent::UpdateParachuteLean(float TimeSlice) {
  const AActor* Owner = GetOwner();
  if (!Owner) return;
  const FVector Accel = Acceleration.SizeSquared() < 1e-8 ? FVector::ZeroVector : Acceleration.GetSafeNormal();
  const FVector Horizontal(Velocity.X, Velocity.Y, 0.0);
  const FVector Heading = Horizontal.SizeSquared() < 1e-8 ? FVector::ZeroVector : Horizontal.GetSafeNormal();
  const double Weight = ParachuteLeanSpeedReference > 0.f ? Horizontal.Size() / ParachuteLeanSpeedReference : 0.0;
  // Adds the input direction, straight up and the weighted heading. Without input, a horizontal
  // speed of 50 and a reference of 100 give a weight of 0.5, a lean of about 27 degrees towards
  // the travel direction. Without input or horizontal motion the result is upright.
  const FVector DesiredUp = (Accel + FVector(0, 0, 1) + Heading * Weight).GetSafeNormal();
  float Pitch = 0.f;
  float Roll = 0.f;
  QD::Math::GetSlopeDegreeAngles(Owner->GetActorRightVector(), DesiredUp, Owner->GetActorUpVector(), Pitch, Roll);
  TurnOwnerTowards(FRotator(Pitch, Owner->GetActorRotation().Yaw, Roll), TimeSlice, ParachuteLeanInterpSpeed);
}

void UQD_DidodDruvelCharacterMovementComponent::UpdateParachuteVelocity(float TimeSlice) {
  // Applies the input acceleration with no friction; the drag lines that follow slow the
  // horizontal motion instead. At 600 units per second, a slice of 0.02 and a drag of 1, they take
  // off 12.
  CalcVelocity(TimeSlice, 0.f, false, GetMaxBrakingDeceleration());
  Velocity.X -= TimeSlice * Velocity.X * ParachuteHorizontalDrag;
  Velocity.Y -= TimeSlice * Velocity.Y * ParachuteHorizontalDrag;
  if (OwnerHasAuthority()) {
    // The wind wanders on the server only; clients take it as it replicates.
    const FVector Random = ParachuteRandom.VRand();
    CurrentParachuteWind.X += TimeSlice * Random.X * ParachuteWindChangeRate;
    CurrentParachuteWind.Y += TimeSlice * Random.Y * ParachuteWindChangeRate;
    CurrentParachuteWind.Z = 0.0;
    // Compares squares to spare a root. Beyond the maximum the wind keeps its direction and is cut
    // to that length, so the random steps cannot build it up without limit.
    if (CurrentParachuteWind.SizeSquared2D() > double(ParachuteMaxWind) * ParachuteMaxWind) {
      CurrentParachuteWind = CurrentParachuteWind.GetSafeNormal2D() * double(ParachuteMaxWind);
    }
  }
  Velocity += CurrentParachuteWind * double(TimeSlice);
  Velocity = NewFallVelocity(Velocity, GetGravityDirection() * std::abs(double(GetGravityZ())), TimeSlice);
  // Velocity.Z is negative here, so the subtraction slows the fall: -400 with a drag of 2 and a
  // slice of 0.02 becomes -384. It follows gravity so that the drag counts this slice's gain in
  // fall speed.
  if (Velocity.Z < ParachuteDragFallSpeed) Velocity.Z -= double(ParachuteVerticalDrag) * TimeSlice * Velocity.Z;
  const AActor* Owner = GetOwner();
  FHitResult Hit;
  const bool bMoved =
      SafeMoveUpdatedComponent(Velocity * double(TimeSlice), Owner ? Owner->GetActorQuat() : FQuat::Identity, true, Hit);
  // Landing or hitting anything ends the parachute on server and clients alike, unlike the
  // zipline. Clearing the wind here does what StopParachuting would have done.
  if (!bMoved || Hit.IsValidBlockingHit()) {
    CurrentParachuteWind = FVector::ZeroVector;
    SetMovementMode(MOVE_Falling);
  }
}
