/*
 * Times each fall, turns that time into a landing class, and scales speed, turn rate, friction and
 * braking around the engine's own movement step. Two hooks keep the fall timer: a mode change
 * stamps a fall that begins downwards, a movement update stamps one that passes its highest point,
 * and the falling step reads the stamp. OnOwnerRestart has to run before branch walking, friction
 * or landing are used, because they work from the base values it stores.
 */
#include "KestruneGame/Character/Components/QD_BaseCharacterMovementComponent.h"

#include "Framework/Character.h"
#include "Framework/CurveFloat.h"
#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_ENUM(ELandingMode, KestruneGame) {
  E.Value("ELandingMode::NoLanding", int64(ELandingMode::NoLanding));
  E.Value("ELandingMode::NormalLanding", int64(ELandingMode::NormalLanding));
  E.Value("ELandingMode::HardLanding", int64(ELandingMode::HardLanding));
  E.Value("ELandingMode::CriticalLanding", int64(ELandingMode::CriticalLanding));
}

QD_IMPLEMENT_CLASS(UQD_BaseCharacterMovementComponent, KestruneGame) {
  R.Interface<UQD_CharacterActorComponentInterface>();
  QD_PROPERTY(R, HighVelocityNormalizedWalkingControl, CPF_Edit);
  QD_PROPERTY(R, HighVelocityThreshold, CPF_Edit);
  QD_PROPERTY(R, GroundFrictionNoControl, CPF_Edit);
  // Scripts can read this but not write it. The forced critical state is kept in a separate flag,
  // so code that must honour it has to call GetCurrentLandingMode instead of reading the property.
  QD_PROPERTY(R, CurrentLandingMode, CPF_BlueprintVisible | CPF_BlueprintReadOnly).Replicated();
  QD_PROPERTY(R, NormalLanding_RequiredTimeInAir, CPF_Edit);
  QD_PROPERTY(R, HardLanding_RequiredTimeInAir, CPF_Edit);
  QD_PROPERTY(R, CriticalLanding_RequiredTimeInAir, CPF_Edit);
  QD_FUNCTION(R, StartBranchWalking, FUNC_Native | FUNC_BlueprintCallable,
             {"BranchWalkableFloorAngle"});
  QD_FUNCTION(R, EndBranchWalking, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, ForceCriticalLandingModeUntilLanded,
             FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, ResetCriticalLandingModeUntilLanded,
             FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, ResetFallingFast, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, GetCurrentLandingMode, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, GetIsFallingFast, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, UpdateCurrentFloor, FUNC_Native | FUNC_BlueprintCallable,
             {"bCanUseCachedLocation"});
  QD_FUNCTION(R, ScriptRequestDirectMove, FUNC_Native | FUNC_BlueprintCallable,
             {"MoveVelocity", "bForceMaxSpeed"});
  QD_FUNCTION(R, GetExtraRootMotionVelocity, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, SetExtraRootMotionVelocity, FUNC_Native | FUNC_BlueprintCallable,
             {"ExtraVelocity"});
  QD_FUNCTION(R, GetLastLandLocation, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, GetStartedFallingTimeStamp, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, GetWalkableFloorAngleBase, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, GetJumpZVelocity, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, SetJumpZVelocity, FUNC_Native | FUNC_BlueprintCallable, {"NewZVelocity"});
  QD_FUNCTION(R, GetMinTickTime, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, GetCurrentRootMotionHasOverrideVelocity,
             FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, GetHasAnimRootMotion, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, GetMoveSpeedMultiplier, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, GetRotationRateMultiplier, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, IsClimbing, FUNC_Native | FUNC_BlueprintCallable);
}

double UQD_BaseCharacterMovementComponent::GetWorldTime() const {
  const UWorld* World = GetWorld();
  return World ? World->GetTimeSeconds() : 0.0;
}

// Tests run from the longest time down, so the thresholds have to rise from normal to critical.
// With the defaults 0.25, 1.3 and 1.7, a fall of 1.5 seconds fails the critical test and returns
// HardLanding; a negative time fails all three.
ELandingMode UQD_BaseCharacterMovementComponent::GetLandingModeForFallTime(float FallTime) const {
  if (FallTime >= CriticalLanding_RequiredTimeInAir) return ELandingMode::CriticalLanding;
  if (FallTime >= HardLanding_RequiredTimeInAir) return ELandingMode::HardLanding;
  if (FallTime >= NormalLanding_RequiredTimeInAir) return ELandingMode::NormalLanding;
  return ELandingMode::NoLanding;
}

float UQD_BaseCharacterMovementComponent::GetMaxSpeed() const { return Super::GetMaxSpeed() * GetMoveSpeedMultiplier(); }

FRotator UQD_BaseCharacterMovementComponent::GetDeltaRotation(float DeltaTime) const {
  return Super::GetDeltaRotation(DeltaTime) * GetRotationRateMultiplier();
}

float UQD_BaseCharacterMovementComponent::GetHighVelocityWalkingControl() const {
  if (MovementMode != MOVE_Walking && MovementMode != MOVE_NavWalking) return 1.f;
  const UCurveFloat* Curve = HighVelocityNormalizedWalkingControl.Get();
  // Written as a negated comparison so that zero, negative and NaN thresholds all leave here
  // before the division below.
  if (!IsValid(Curve) || !(HighVelocityThreshold > 0.f)) return 1.f;
  // Velocity.Size() includes vertical speed. At speed 350 with the default threshold of 700 the
  // curve is read at 0.5.
  return Curve->GetFloatValue(static_cast<float>(Velocity.Size() / HighVelocityThreshold));
}

float UQD_BaseCharacterMovementComponent::GetGroundFrictionForSpeed() const {
  // Blends between two frictions: control 1 gives BaseGroundFriction, control 0 gives
  // GroundFrictionNoControl. With a base of 8, the default 0.1 and control 0.5 the result is 0.1 +
  // 7.9 * 0.5 = 4.05.
  return GroundFrictionNoControl + (BaseGroundFriction - GroundFrictionNoControl) * GetHighVelocityWalkingControl();
}

float UQD_BaseCharacterMovementComponent::GetMaxBrakingDeceleration() const {
  return Super::GetMaxBrakingDeceleration() * GetHighVelocityWalkingControl();
}

void UQD_BaseCharacterMovementComponent::StartNewPhysics(float DeltaTime, int32 Iterations) {
  // Has to precede the engine's step, which reads GroundFriction. The field is overwritten here at
  // every step, so a value written to it elsewhere does not last; the blend starts from
  // BaseGroundFriction.
  GroundFriction = GetGroundFrictionForSpeed();
  Super::StartNewPhysics(DeltaTime, Iterations);
}

FVector UQD_BaseCharacterMovementComponent::ConstrainAnimRootMotionVelocity(const FVector& RootMotionVelocity,
                                                                            const FVector& CurrentVelocity) const {
  // The extra velocity is added after the engine's constraint, so it is not constrained itself. It
  // stays in force until SetExtraRootMotionVelocity is called again.
  return Super::ConstrainAnimRootMotionVelocity(RootMotionVelocity, CurrentVelocity) + ExtraRootMotionVelocity;
}

void UQD_BaseCharacterMovementComponent::OnOwnerRestart() {
  WalkableFloorAngleBase = GetWalkableFloorAngle();
  BaseGroundFriction = GroundFriction;
  BaseAirControl = AirControl;
  ReceiveRestart();
}

void UQD_BaseCharacterMovementComponent::StartBranchWalking(float BranchWalkableFloorAngle) {
  SetWalkableFloorAngle(BranchWalkableFloorAngle);
  // Ledge walking is off for the whole branch walk; EndBranchWalking turns it on again without
  // looking at what it was before.
  bCanWalkOffLedges = false;
}

void UQD_BaseCharacterMovementComponent::EndBranchWalking() {
  SetWalkableFloorAngle(WalkableFloorAngleBase);
  bCanWalkOffLedges = true;
}

void UQD_BaseCharacterMovementComponent::ResetFallingFast() {
  StartedFallingTimeStamp = NotFallingTimeStamp;
  // A time of zero is below the default thresholds, so this yields NoLanding. The forced flag is
  // left alone and still wins in the getters.
  CurrentLandingMode = GetLandingModeForFallTime(0.f);
}

ELandingMode UQD_BaseCharacterMovementComponent::GetCurrentLandingMode() const {
  return bForceCriticalLandingModeUntilLanded ? ELandingMode::CriticalLanding : CurrentLandingMode;
}

bool UQD_BaseCharacterMovementComponent::GetIsFallingFast() const {
  return bForceCriticalLandingModeUntilLanded || CurrentLandingMode == ELandingMode::HardLanding ||
         CurrentLandingMode == ELandingMode::CriticalLanding;
}

void UQD_BaseCharacterMovementComponent::UpdateCurrentFloor(bool bCanUseCachedLocation) {
  const ACharacter* Character = GetCharacterOwner();
  // Without an owner or capsule CurrentFloor keeps its previous result, so callers may then be
  // reading an old floor.
  if (!Character || !GetUpdatedCapsule()) return;
  FindFloor(Character->GetActorLocation(), CurrentFloor, bCanUseCachedLocation);
}

void UQD_BaseCharacterMovementComponent::OnMovementModeChanged(EMovementMode PreviousMovementMode,
                                                               uint8 PreviousCustomMode) {
  LastNonZeroAccelerationVector.reset();
  CurrentLandingMode = ELandingMode::NoLanding;
  if (IsFalling()) {
    // Only a fall that already moves downwards, such as stepping off an edge, is timed from here.
    // A jump starts upwards and is stamped by OnMovementUpdated at its top.
    StartedFallingTimeStamp = Velocity.Z < 0.0 ? static_cast<float>(GetWorldTime()) : NotFallingTimeStamp;
  } else if (PreviousMovementMode == MOVE_Falling) {
    // Leaving the falling mode undoes changes made for that one fall: air control returns to its
    // stored base and a forced critical landing ends.
    AirControl = BaseAirControl;
    bForceCriticalLandingModeUntilLanded = false;
  }
  Super::OnMovementModeChanged(PreviousMovementMode, PreviousCustomMode);
}

void UQD_BaseCharacterMovementComponent::OnMovementUpdated(float DeltaSeconds, const FVector& OldLocation,
                                                           const FVector& OldVelocity) {
  if (!Acceleration.IsZero()) LastNonZeroAccelerationVector = Acceleration;
  if (IsMovingOnGround()) {
    const AActor* Owner = GetOwner();
    const USceneComponent* Root = Owner ? Owner->GetRootComponent() : nullptr;
    // Refreshed on every grounded update, so once the character is airborne it still holds the
    // last place it stood.
    LastLandLocation = Root ? Root->GetComponentLocation() : FVector::ZeroVector;
  }
  if (IsFalling()) {
    if (Velocity.Z >= 0.0) {
      StartedFallingTimeStamp = NotFallingTimeStamp;
    } else if (OldVelocity.Z >= 0.0) {
      // Runs only on the update where vertical speed turns from zero or up to down, say from 20 to
      // -5. Later downward updates match neither branch and leave the stamp alone, so the time
      // keeps growing.
      StartedFallingTimeStamp = static_cast<float>(GetWorldTime());
    }
  }
  Super::OnMovementUpdated(DeltaSeconds, OldLocation, OldVelocity);
}

void UQD_BaseCharacterMovementComponent::PhysFalling(float DeltaTime, int32 Iterations) {
  // While no fall is timed the stamp is the largest float, so the time is hugely negative.
  const float FallTime = static_cast<float>(GetWorldTime() - double(StartedFallingTimeStamp));
  // Set before the engine's falling step, so whatever runs inside that step reads the class for
  // the time fallen so far.
  CurrentLandingMode = GetLandingModeForFallTime(FallTime);
  Super::PhysFalling(DeltaTime, Iterations);
}
