/*
 * Drives a character that can also slide, climb, fly, ride ziplines, parachute or be moved by
 * outside code, each as a custom movement mode. Input and scripts set wishes, which the locally
 * controlled owner also sends to the server; speed and acceleration are then chosen from wishes
 * first and the mode second. OnMovementModeChanged is where modes meet: it swaps input mappings,
 * gravity, rotation and carried velocity on the way in and out. PhysCustom hands most custom modes
 * to bound delegates, while zipline, parachute and swimming steps are native. OnOwnerSetupInput
 * must run for the data asset's tuning and input mappings to apply.
 */
#include "KestruneGame/Character/Components/QD_DidodDruvelCharacterMovementComponent.h"

#include <algorithm>
#include <cmath>

#include "Framework/Character.h"
#include "Framework/CurveFloat.h"
#include "Framework/PlayerController.h"
#include "Input/EnhancedInputSubsystems.h"
#include "Input/InputMappingContext.h"
#include "KestruneGame/Character/Components/DruvelMovementComponentDataAsset.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Character/QD_CharacterFunctionLibrary.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "Net/RemoteCall.h"
#include "Object/Reflection.h"
#include "Physics/ShapeComponent.h"
#include "World/LocalPlayer.h"

QD_IMPLEMENT_ENUM(ECustomMovementMode, KestruneGame) {
  E.Value("CMOVE_Climbing", int64(ECustomMovementMode::CMOVE_Climbing));
  E.Value("CMOVE_Sliding", int64(ECustomMovementMode::CMOVE_Sliding));
  E.Value("CMOVE_Flight", int64(ECustomMovementMode::CMOVE_Flight));
  E.Value("CMOVE_Zipline", int64(ECustomMovementMode::CMOVE_Zipline));
  E.Value("CMOVE_Parachute", int64(ECustomMovementMode::CMOVE_Parachute));
  E.Value("CMOVE_External", int64(ECustomMovementMode::CMOVE_External));
  E.Value("CMOVE_MAX", int64(ECustomMovementMode::CMOVE_MAX));
}

// InitializeFromDataAsset copies values out of this asset, so editing the asset does not change a
// component already set up until that method runs again.
QD_IMPLEMENT_CLASS(UDruvelMovementComponentDataAsset, KestruneGame) {
  QD_PROPERTY(R, InputMappingContextCamera, CPF_Edit);
  QD_PROPERTY(R, InputMappingContextWalking, CPF_Edit);
  QD_PROPERTY(R, InputMappingContextClimbing, CPF_Edit);
  QD_PROPERTY(R, InputMappingContextFlight, CPF_Edit);
  QD_PROPERTY(R, InputMappingContextSlide, CPF_Edit);
  QD_PROPERTY(R, InputMappingContextZipline, CPF_Edit);
  QD_PROPERTY(R, InputMappingContextExternal, CPF_Edit);
  QD_PROPERTY(R, MaxStepHeight, CPF_Edit);
  QD_PROPERTY(R, WalkableFloorAngle, CPF_Edit);
  QD_PROPERTY(R, MaxWalkSpeed, CPF_Edit);
  QD_PROPERTY(R, MaxWalkSpeedCrouched, CPF_Edit);
  QD_PROPERTY(R, CrouchedHalfHeight, CPF_Edit);
  QD_PROPERTY(R, AirControl, CPF_Edit);
  QD_PROPERTY(R, MaxSwimSpeed, CPF_Edit);
  QD_PROPERTY(R, Buoyancy, CPF_Edit);
  QD_PROPERTY(R, RotationRate, CPF_Edit);
  QD_PROPERTY(R, OrientRotationToMovement, CPF_Edit);
  QD_PROPERTY(R, HighVelocityNormalizedWalkingControl, CPF_Edit);
  QD_PROPERTY(R, HighVelocityThreshold, CPF_Edit);
  QD_PROPERTY(R, GroundFrictionNoControl, CPF_Edit);
  QD_PROPERTY(R, NormalLanding_RequiredTimeInAir, CPF_Edit);
  QD_PROPERTY(R, HardLanding_RequiredTimeInAir, CPF_Edit);
  QD_PROPERTY(R, CriticalLanding_RequiredTimeInAir, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UQD_DidodDruvelCharacterMovementComponent, KestruneGame) {
  const auto Script = CPF_BlueprintVisible;
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_PROPERTY(R, PhysClimbingDelegate, CPF_BlueprintAssignable);
  QD_PROPERTY(R, PhysFlightDelegate, CPF_BlueprintAssignable);
  QD_PROPERTY(R, PhysSlideDelegate, CPF_BlueprintAssignable);
  QD_PROPERTY(R, PhysExternalDelegate, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnSwimImmersionUpdated, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnZiplineSnap, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnZiplineRopeChange, CPF_BlueprintAssignable);
  QD_PROPERTY(R, WaterNormal, Script);
  QD_PROPERTY(R, SwimStreamVelocity, Script);
  QD_PROPERTY(R, KestruneAbilitySystemComponent, CPF_BlueprintVisible | CPF_Transient);
  QD_PROPERTY(R, InputMappingContextCamera, CPF_Edit);
  QD_PROPERTY(R, InputMappingContextWalking, CPF_Edit);
  QD_PROPERTY(R, InputMappingContextClimbing, CPF_Edit);
  QD_PROPERTY(R, InputMappingContextFlight, CPF_Edit);
  QD_PROPERTY(R, InputMappingContextParachute, CPF_Edit);
  QD_PROPERTY(R, InputMappingContextSlide, CPF_Edit);
  QD_PROPERTY(R, InputMappingContextExternal, CPF_Edit);
  // The wishes replicate because GetMaxSpeed and GetMaxAcceleration read them directly: a machine
  // with a different wish would work out a different speed for the same character.
  QD_PROPERTY(R, WantsToSlowWalk, Script).Replicated();
  QD_PROPERTY(R, WantsToSprint, Script).Replicated();
  QD_PROPERTY(R, WantsToClimb, Script).Replicated();
  QD_PROPERTY(R, WantsToClimbDash, Script).Replicated();
  QD_PROPERTY(R, WantsToFly, Script).Replicated();
  // Both rope ends replicate, while ZiplineSpeed does not.
  QD_PROPERTY(R, ZiplineStart, Script).Replicated();
  QD_PROPERTY(R, ZiplineEnd, Script).Replicated();
  QD_PROPERTY(R, ZiplineSpeed, Script);
  QD_PROPERTY(R, MaxZiplineSpeed, CPF_Edit | Script);
  QD_PROPERTY(R, ZiplineVerticalOffset, CPF_Edit | Script);
  QD_PROPERTY(R, ZiplineYawRotationRate, CPF_Edit | Script);
  QD_PROPERTY(R, ZiplineYawRotationRateClimbing, CPF_Edit | Script);
  QD_PROPERTY(R, IsZiplineBraking, Script);
  QD_PROPERTY(R, IsZiplineAccelerating, Script);
  QD_PROPERTY(R, IsZiplineClimbing, Script);
  QD_PROPERTY(R, ZiplineInputDirection, Script);
  QD_PROPERTY(R, ZiplineSpeedRelativeBrakeRate, CPF_Edit | Script);
  QD_PROPERTY(R, ZiplineMinimumBrakeRate, CPF_Edit | Script);
  QD_PROPERTY(R, ZiplineDefaultAcceleration, CPF_Edit | Script);
  QD_PROPERTY(R, ZiplineIncreasedAccelerationUp, CPF_Edit | Script);
  QD_PROPERTY(R, ZiplineIncreasedAccelerationDown, CPF_Edit | Script);
  QD_PROPERTY(R, ZiplineMinimumAcceleration, CPF_Edit | Script);
  QD_PROPERTY(R, ZiplineClimbSpeed, CPF_Edit | Script);
  QD_PROPERTY(R, ZiplineClimbAcceleration, CPF_Edit | Script);
  QD_PROPERTY(R, CurrentParachuteWind, Script).Replicated();

  // Reliable, because a wish is sent once when it is set and not repeated every tick; a lost call
  // would leave the server on the old wish until the next change.
  QD_FUNCTION(R, ServerSetCrouch, FUNC_Net | FUNC_NetServer | FUNC_NetReliable, {"WantTo"});
  QD_FUNCTION(R, ServerSetSprint, FUNC_Net | FUNC_NetServer | FUNC_NetReliable, {"WantTo"});
  QD_FUNCTION(R, ServerSetWalk, FUNC_Net | FUNC_NetServer | FUNC_NetReliable, {"WantTo"});
  QD_FUNCTION(R, StartSlide, Callable);
  QD_FUNCTION(R, EndSlide, Callable);
  QD_FUNCTION(R, StartExternalMovement, Callable);
  QD_FUNCTION(R, EndExternalMovement, Callable);
  QD_FUNCTION(R, StartCrouch, Callable);
  QD_FUNCTION(R, StopCrouch, Callable);
  QD_FUNCTION(R, SetWantToSprint, Callable, {"WantTo"});
  QD_FUNCTION(R, SetWantToWalk, Callable, {"WantTo"});
  QD_FUNCTION(R, SetWantToClimb, Callable, {"WantTo"});
  QD_FUNCTION(R, SetWantToFlyTrue, Callable);
  QD_FUNCTION(R, SetWantToFlyFalse, Callable, {"ResetRotation"});
  QD_FUNCTION(R, SetMaxWalkSpeedAndAcceleration, Callable, {"Speed", "Acceleration"});
  QD_FUNCTION(R, SetMaxSprintSpeedAndAcceleration, Callable, {"Speed", "Acceleration"});
  QD_FUNCTION(R, SetMaxClimbingSpeedAndAcceleration, Callable,
             {"Speed", "Acceleration"});
  QD_FUNCTION(R, SetMaxSlideSpeedAndAcceleration, Callable, {"Speed", "Acceleration"});
  QD_FUNCTION(R, SetMaxFlightSpeed, Callable, {"Speed"});
  QD_FUNCTION(R, SetMaxFlightAcceleration, Callable, {"Acceleration"});
  QD_FUNCTION(R, SetSwimFluidFriction, Callable, {"Friction"});
  QD_FUNCTION(R, SetSwimImmersionDepth, Callable, {"NewDepth"});
  QD_FUNCTION(R, GetShouldSprint, Callable);
  QD_FUNCTION(R, GetMaxWalkingSpeed, Callable, {"MoveSpeedMultiplier"});
  QD_FUNCTION(R, GetSwimImmersionDepth, Callable);
  QD_FUNCTION(R, GetMaxClimbingSpeed, Callable);
  QD_FUNCTION(R, GetMaxFlightSpeed, Callable);
  QD_FUNCTION(R, GetMaxFlightAcceleration, Callable);
  QD_FUNCTION(R, IsSliding, Callable);
  QD_FUNCTION(R, IsInFlight, Callable);
  QD_FUNCTION(R, IsZiplining, Callable);
  QD_FUNCTION(R, IsParachuting, Callable);
  QD_FUNCTION(R, IsExternalMovement, Callable);
  QD_FUNCTION(R, AddMappingContext, Callable, {"Context", "Priority", "Options"});
  QD_FUNCTION(R, AddMappingContextNoOptions, Callable, {"IMC", "Priority"});
  QD_FUNCTION(R, RemoveMappingContext, Callable, {"IMC"});
  QD_FUNCTION(R, ResetRotationToUpright, Callable);
  // An event with its body in script, raised at the end of OnOwnerSetupInput.
  QD_FUNCTION(R, ReceiveSetupInput, FUNC_Event | FUNC_BlueprintEvent, {"EnhancedInputComponent"});
  QD_FUNCTION(R, DoFindFloor, Callable, {"CapsuleLocation", "OutFloorResult", "bCanUseCachedLocation"});
  QD_FUNCTION(R, DoMoveAlongFloor, Callable, {"InVelocity", "DeltaSeconds"});
  QD_FUNCTION(R, DoMoveComponent, Callable, {"SceneComponent", "Delta", "NewRotation", "Sweep"});
  QD_FUNCTION(R, DoSafeMoveUpdatedComponent, Callable, {"Delta", "NewRotation", "Sweep", "OutHit"});
  QD_FUNCTION(R, DoSlideAlongSurface, Callable, {"Delta", "Time", "Normal", "Hit", "HandleImpact"});
  QD_FUNCTION(R, DoHandleImpact, Callable, {"Hit", "TimeSlice", "MoveDelta"});
  QD_FUNCTION(R, DoStartFalling, Callable, {"Iterations", "remainingTime", "timeTick", "Delta", "subLoc"});
  QD_FUNCTION(R, OnMovementUpdated, Callable, {"DeltaSeconds", "OldLocation", "OldVelocity"});
  QD_FUNCTION(R, DoAdjustFloorHeight, Callable);
  QD_FUNCTION(R, DoApplyRootMotionToVelocity, Callable, {"DeltaTime"});
  QD_FUNCTION(R, DoRestorePreAdditiveRootMotionVelocity, Callable);
  QD_FUNCTION(R, StartZiplining, Callable, {"Start", "End"});
  QD_FUNCTION(R, StopZiplining, Callable);
  QD_FUNCTION(R, GetCurrentLocationOnZipline, Callable);
  QD_FUNCTION(R, GetDirectionAlongZipline, Callable);
  QD_FUNCTION(R, GetDirectionToOtherEndOfZipline, Callable);
  QD_FUNCTION(R, GetIsCloserToStartOfZiplineRope, Callable);
  QD_FUNCTION(R, GetZiplineSpeedAbsolute, Callable);
  QD_FUNCTION(R, GetZiplineSpeedNormalized, Callable);
  QD_FUNCTION(R, GetIsZiplineBraking, Callable);
  QD_FUNCTION(R, GetIsZiplineAccelerating, Callable);
  QD_FUNCTION(R, GetIsZiplineClimbing, Callable);
  QD_FUNCTION(R, StartParachuting, Callable);
  QD_FUNCTION(R, StopParachuting, Callable);
}

UQD_DidodDruvelCharacterMovementComponent::UQD_DidodDruvelCharacterMovementComponent() {
  // Needed for the replicated wishes and rope ends and for the server calls, which all belong to
  // this component.
  SetIsReplicatedByDefault(true);
  // Starts from the same constant that leaving the parachute restores, so gravity is equal before
  // and after a parachute ride.
  GravityScale = DefaultGravityScale;
}

bool UQD_DidodDruvelCharacterMovementComponent::IsOwnerLocallyControlled() const {
  const ACharacter* Character = GetCharacterOwner();
  // Gates every server call made from the wish setters. On the server a remote player's character
  // is not locally controlled, so the same setters can run there without sending anything back.
  return IsValid(Character) && Character->IsLocallyControlled();
}

bool UQD_DidodDruvelCharacterMovementComponent::OwnerHasAuthority() const {
  const AActor* Owner = GetOwner();
  return Owner && Owner->HasAuthority();
}

// ---- Speeds and permissions ----

float UQD_DidodDruvelCharacterMovementComponent::GetMaxSpeed() const {
  // The multiplier applies to sprinting, slow walking, climbing, walking and falling; flight,
  // swimming, sliding, zipline and other custom speeds are returned unscaled.
  const float M = GetMoveSpeedMultiplier();
  // Wishes are tested before the mode, in this order, and the first match wins. A slow walk wish
  // therefore also replaces the crouched speed, and with both flight and slow walk wished the
  // result is MaxFlightSpeed.
  if (WantsToFly) return MaxFlightSpeed;
  if (GetShouldSprint()) return MaxSprintSpeed * M;
  if (WantsToSlowWalk) return MaxSlowWalkSpeed * M;
  if (WantsToClimb) return MaxClimbingSpeed * M;
  switch (MovementMode) {
    case MOVE_Walking:
    case MOVE_NavWalking:
      return (IsCrouching() ? MaxWalkSpeedCrouched : MaxWalkSpeed) * M;
    case MOVE_Falling:
      // Falling uses the standing speed even for a crouched character.
      return MaxWalkSpeed * M;
    case MOVE_Swimming:
      return MaxSwimSpeed;
    case MOVE_Flying:
      return MaxFlySpeed;
    case MOVE_Custom:
      if (IsSliding()) return MaxSlideSpeed;
      if (IsZiplining()) return MaxZiplineSpeed;
      // Covers the custom modes without a case of their own, among them parachuting and external
      // movement.
      return MaxCustomMovementSpeed;
    default:
      return 0.f;
  }
}

// The speed multiplier is not applied here, so a slowed character still reaches its lower top
// speed at the full rate. Mode-specific values count only when none of the wishes above matched.
float UQD_DidodDruvelCharacterMovementComponent::GetMaxAcceleration() const {
  if (GetShouldSprint()) return MaxSprintAcceleration;
  if (WantsToSlowWalk) return MaxSlowWalkAcceleration;
  if (WantsToClimb) return MaxClimbingAcceleration;
  if (WantsToFly) return MaxFlightAcceleration;
  if (IsSliding()) return MaxSlideAcceleration;
  if (IsParachuting()) return ParachuteAcceleration;
  return MaxAcceleration;
}

bool UQD_DidodDruvelCharacterMovementComponent::GetShouldSprint() const {
  // The wish outlives the moments when it cannot act: a sprinting character that jumps stops
  // qualifying in the air and qualifies again on landing without new input.
  return WantsToSprint && IsMovingOnGround() && !IsCrouching();
}

float UQD_DidodDruvelCharacterMovementComponent::GetMaxWalkingSpeed(float MoveSpeedMultiplier) const {
  return (IsCrouching() ? MaxWalkSpeedCrouched : MaxWalkSpeed) * MoveSpeedMultiplier;
}

bool UQD_DidodDruvelCharacterMovementComponent::CanAttemptJump() const {
  // These two modes skip the IsJumpAllowed test below, so a jump can be attempted from a rope or a
  // slide in any case.
  if (IsZiplining() || IsSliding()) return true;
  // Below full immersion, for example at depth 0.8, a swimmer may jump; at 1 the test falls
  // through to the last line, which swimming does not meet.
  if (IsSwimming() && SwimImmersionDepth < 1.f) return true;
  // The engine's rule without its crouch condition: a crouching character may jump, an agent
  // that may not jump may not.
  return IsJumpAllowed() && (IsMovingOnGround() || IsFalling());
}

bool UQD_DidodDruvelCharacterMovementComponent::CanCrouchInCurrentState() const {
  const UCapsuleComponent* Capsule = GetUpdatedCapsule();
  // A capsule under physics simulation is refused, since its movement then belongs to the physics
  // engine.
  return bCanEverCrouch && (IsFalling() || IsMovingOnGround() || IsSliding()) && Capsule &&
         !Capsule->IsSimulatingPhysics();
}

bool UQD_DidodDruvelCharacterMovementComponent::IsMovingOnGround() const {
  // Sliding counts as ground, so sprinting, jumping and the record of the last land location treat
  // it like walking. The base class's high-velocity control tests MovementMode itself and so stays
  // at 1 during a slide.
  return (MovementMode == MOVE_Walking || MovementMode == MOVE_NavWalking || IsSliding()) && GetUpdatedCapsule();
}

// ---- Mode changes ----

void UQD_DidodDruvelCharacterMovementComponent::StartSlide() {
  SetMovementMode(MOVE_Custom, uint8(ECustomMovementMode::CMOVE_Sliding));
  // Keeps the feet in place when the capsule shrinks in a crouch. It follows SetMovementMode
  // because Unreal's handling of a change to a mode other than walking clears this flag.
  bCrouchMaintainsBaseLocation = true;
}

void UQD_DidodDruvelCharacterMovementComponent::EndSlide() {
  // Makes a late or repeated call harmless: once something else has ended the slide, the newer
  // mode is not overwritten.
  if (!IsSliding()) return;
  // False forces a new floor test at the present location, because the result decides between
  // walking and falling on the next line.
  UpdateCurrentFloor(false);
  SetMovementMode(CurrentFloor.bBlockingHit ? MOVE_Walking : MOVE_Falling);
}

void UQD_DidodDruvelCharacterMovementComponent::StartExternalMovement() {
  SetMovementMode(MOVE_Custom, uint8(ECustomMovementMode::CMOVE_External));
  // Stopping comes after the mode change on purpose. Leaving a zipline adds the rope's speed to
  // Velocity inside SetMovementMode, and stopping first would let that speed through.
  StopMovementImmediately();
}

void UQD_DidodDruvelCharacterMovementComponent::EndExternalMovement() {
  // There is no mode test here, unlike EndSlide: a call made in any mode ends in walking or
  // falling.
  UpdateCurrentFloor(false);
  SetMovementMode(CurrentFloor.bBlockingHit ? MOVE_Walking : MOVE_Falling);
}

void UQD_DidodDruvelCharacterMovementComponent::ResetRotationToUpright() {
  ACharacter* Character = GetCharacterOwner();
  UCapsuleComponent* Capsule = GetUpdatedCapsule();
  if (!Character || !Capsule) return;
  // Drops pitch and roll but keeps yaw, so the character stands up without turning away from its
  // heading.
  Capsule->SetWorldRotation(FRotator(0.0, Capsule->GetComponentRotation().Yaw, 0.0));
}

void UQD_DidodDruvelCharacterMovementComponent::OnMovementModeChanged(EMovementMode PreviousMovementMode,
                                                                      uint8 PreviousCustomMode) {
  using enum ECustomMovementMode;
  // The recorded water push belongs to one stretch of swimming. Kept across a mode change, it
  // would be subtracted from an unrelated velocity on the first step of the next swim.
  StreamVelocityInVelocity = FVector::ZeroVector;
  const bool bWasCustom = PreviousMovementMode == MOVE_Custom;
  // The previous custom mode number means something only if the previous mode was MOVE_Custom,
  // hence the extra test before comparing.
  auto Was = [&](ECustomMovementMode Mode) { return bWasCustom && PreviousCustomMode == uint8(Mode); };

  if (IsSliding()) {
    // Mode mappings go in at priority 1, above the walking and camera mappings at -1, so where
    // both bind a key the mode's binding is handled first.
    AddMappingContextNoOptions(InputMappingContextSlide.Get(), 1);
  } else if (Was(CMOVE_Sliding)) {
    RemoveMappingContext(InputMappingContextSlide.Get());
  }
  if (IsClimbing()) {
    AddMappingContextNoOptions(InputMappingContextClimbing.Get(), 1);
  } else if (Was(CMOVE_Climbing)) {
    ResetRotationToUpright();
    RemoveMappingContext(InputMappingContextClimbing.Get());
  }
  if (IsInFlight()) {
    // Ends the sprint wish on entering flight, so that the character does not break into a sprint
    // when it lands. The owner also tells the server, which keeps its own copy.
    WantsToSprint = false;
    if (IsOwnerLocallyControlled()) ServerSetSprint(false);
    AddMappingContextNoOptions(InputMappingContextFlight.Get(), 1);
  } else if (Was(CMOVE_Flight)) {
    RemoveMappingContext(InputMappingContextFlight.Get());
    // A climber takes its rotation from the climb, so a change from flight straight to climbing
    // leaves the capsule as it is.
    if (!IsClimbing()) ResetRotationToUpright();
  }
  if (IsZiplining()) {
    // Speed on the rope is held in ZiplineSpeed, so the velocity brought in is dropped before the
    // capsule is placed on the rope.
    Velocity = FVector::ZeroVector;
    SnapToZiplineLocation();
    SnapToZiplineRotation();
  } else if (Was(CMOVE_Zipline)) {
    // The rope's speed carries on as the character's velocity.
    const FVector Rope = ZiplineEnd - ZiplineStart;
    // Velocity points from start to end for a positive speed and back for a negative one. On a
    // rope from (0,0,0) to (1000,0,0) a speed of 600 adds (600,0,0). Ends that coincide give no
    // direction, so nothing is added. The speed and ends are cleared only after this line has used
    // them.
    if (!Rope.IsZero()) Velocity += Rope.GetSafeNormal(0.0) * double(ZiplineSpeed);
    ZiplineSpeed = 0.f;
    ZiplineStart = ZiplineEnd = FVector::ZeroVector;
  }
  if (IsParachuting()) {
    GravityScale = ParachuteGravityScale;
    AddMappingContextNoOptions(InputMappingContextParachute.Get(), -1);
  } else if (Was(CMOVE_Parachute)) {
    // Has to mirror the entry branch above; otherwise the parachute's gravity would stay on for
    // every later fall.
    GravityScale = DefaultGravityScale;
    RemoveMappingContext(InputMappingContextParachute.Get());
    // When the new mode is the zipline, its block above has already set the rope rotation in this
    // same call, and an upright reset here would undo it.
    if (!IsClimbing() && !IsZiplining()) ResetRotationToUpright();
  }
  if (IsExternalMovement()) {
    // External movement takes the walking mapping away altogether instead of outranking it. The
    // exit branch puts it back at -1, the priority OnOwnerSetupInput first gave it.
    RemoveMappingContext(InputMappingContextWalking.Get());
    AddMappingContextNoOptions(InputMappingContextExternal.Get(), 1);
  } else if (Was(CMOVE_External)) {
    RemoveMappingContext(InputMappingContextExternal.Get());
    AddMappingContextNoOptions(InputMappingContextWalking.Get(), -1);
  }
  // Called last, so the base class and the engine see gravity, velocity and rotation as already
  // settled for the new mode.
  Super::OnMovementModeChanged(PreviousMovementMode, PreviousCustomMode);
}

// ---- Wishes and their server calls ----

void UQD_DidodDruvelCharacterMovementComponent::StartCrouch() {
  // The wish changes locally first, so the owner reacts at once instead of waiting for the server.
  bWantsToCrouch = true;
  if (IsOwnerLocallyControlled()) ServerSetCrouch(true);
}

void UQD_DidodDruvelCharacterMovementComponent::StopCrouch() {
  bWantsToCrouch = false;
  if (IsOwnerLocallyControlled()) ServerSetCrouch(false);
}

void UQD_DidodDruvelCharacterMovementComponent::SetWantToSprint(bool WantTo) {
  // GetShouldSprint refuses a crouched character, so the crouch wish is withdrawn first, with its
  // own server call. Ending the sprint does not bring the crouch back.
  if (WantTo) StopCrouch();
  WantsToSprint = WantTo;
  if (IsOwnerLocallyControlled()) ServerSetSprint(WantTo);
}

void UQD_DidodDruvelCharacterMovementComponent::SetWantToWalk(bool WantTo) {
  WantsToSlowWalk = WantTo;
  if (IsOwnerLocallyControlled()) ServerSetWalk(WantTo);
}

void UQD_DidodDruvelCharacterMovementComponent::SetWantToFlyFalse(bool ResetRotation) {
  // Clears only the wish, which switches speed and acceleration away from flight values. The
  // movement mode is not changed here.
  WantsToFly = false;
  if (ResetRotation) ResetRotationToUpright();
}

void UQD_DidodDruvelCharacterMovementComponent::ServerSetCrouch(bool WantTo) {
  QD_RPC(ServerSetCrouch, WantTo);
  bWantsToCrouch = WantTo;
}

void UQD_DidodDruvelCharacterMovementComponent::ServerSetSprint(bool WantTo) {
  QD_RPC(ServerSetSprint, WantTo);
  // Repeats the owner's rule on the server, so sprint and crouch exclude each other there without
  // relying on a separate crouch call.
  if (WantTo) StopCrouch();
  WantsToSprint = WantTo;
}

void UQD_DidodDruvelCharacterMovementComponent::ServerSetWalk(bool WantTo) {
  QD_RPC(ServerSetWalk, WantTo);
  WantsToSlowWalk = WantTo;
}

// ---- Tuning ----

void UQD_DidodDruvelCharacterMovementComponent::SetMaxWalkSpeedAndAcceleration(float Speed, float InAcceleration) {
  // Tunes the slow walk that SetWantToWalk turns on; the normal pace, MaxWalkSpeed, is not
  // touched.
  MaxSlowWalkSpeed = Speed;
  MaxSlowWalkAcceleration = InAcceleration;
}
void UQD_DidodDruvelCharacterMovementComponent::SetMaxSprintSpeedAndAcceleration(float Speed, float InAcceleration) {
  MaxSprintSpeed = Speed;
  MaxSprintAcceleration = InAcceleration;
}
void UQD_DidodDruvelCharacterMovementComponent::SetMaxClimbingSpeedAndAcceleration(float Speed, float InAcceleration) {
  MaxClimbingSpeed = Speed;
  MaxClimbingAcceleration = InAcceleration;
}
void UQD_DidodDruvelCharacterMovementComponent::SetMaxSlideSpeedAndAcceleration(float Speed, float InAcceleration) {
  MaxSlideSpeed = Speed;
  MaxSlideAcceleration = InAcceleration;
}

void UQD_DidodDruvelCharacterMovementComponent::SetSwimImmersionDepth(float NewDepth) {
  // Stored before the broadcast, so listeners that ask the component read the new depth. The value
  // is not clamped, and listeners are called even when it has not changed.
  SwimImmersionDepth = NewDepth;
  OnSwimImmersionUpdated.Broadcast(NewDepth);
}

// ---- Input ----

void UQD_DidodDruvelCharacterMovementComponent::AddMappingContext(const UInputMappingContext* Context, int32 Priority,
                                                                  const FModifyContextOptions& Options) {
  static constexpr const char* Function = "UQD_DidodDruvelCharacterMovementComponent::AddMappingContext";
  const AActor* Owner = GetOwner();
  const FString OwnerName = Owner ? Owner->GetName() : FString("None");
  if (!IsValid(Context)) {
    UE_LOG(LogCharacterMovement, Verbose, "%s Trying to add an InputMappingContext that is nullptr to player %s", Function,
           *OwnerName);
  } else {
    UE_LOG(LogCharacterMovement, Verbose, "%s Trying to add InputMappingContext %s to player %s", Function,
           *Context->GetName(), *OwnerName);
  }
  const ACharacter* Character = GetCharacterOwner();
  const auto* Controller = Character ? Character->GetController<APlayerController>() : nullptr;
  // Characters without a player controller, such as AI ones, have no input to map and leave
  // quietly.
  if (!Controller) return;
  const ULocalPlayer* LocalPlayer = Controller->GetLocalPlayer();
  // A server also has controllers for remote players, and these have no local player. Mode changes
  // call this on every machine, so this is an ordinary case and is logged as Verbose only.
  if (!IsValid(LocalPlayer)) {
    UE_LOG(LogCharacterMovement, Verbose,
           "%s Trying to apply InputMappingContext to a PlayerController that isn't a local player controller", Function);
    return;
  }
  if (auto* Input = ULocalPlayer::GetSubsystem<UEnhancedInputLocalPlayerSubsystem>(LocalPlayer)) {
    Input->AddMappingContext(Context, Priority, Options);
  }
}

void UQD_DidodDruvelCharacterMovementComponent::RemoveMappingContext(const UInputMappingContext* IMC) {
  const ACharacter* Character = GetCharacterOwner();
  const auto* Controller = Character ? Character->GetController<APlayerController>() : nullptr;
  const ULocalPlayer* LocalPlayer = Controller ? Controller->GetLocalPlayer() : nullptr;
  // Mode changes run here for remote and AI characters too, so a missing local player is simply
  // ignored.
  if (!IsValid(LocalPlayer)) return;
  if (auto* Input = ULocalPlayer::GetSubsystem<UEnhancedInputLocalPlayerSubsystem>(LocalPlayer)) {
    Input->RemoveMappingContext(IMC);
  }
}

void UQD_DidodDruvelCharacterMovementComponent::OnOwnerSetupInput(UEnhancedInputComponent* EnhancedInputComponent) {
  // Must come first: the two mappings added below are members that this call fills from the asset.
  // The script event comes last and so finds tuning and mappings in place.
  InitializeFromDataAsset();
  AddMappingContextNoOptions(InputMappingContextWalking.Get(), -1);
  AddMappingContextNoOptions(InputMappingContextCamera.Get(), -1);
  ReceiveSetupInput(EnhancedInputComponent);
}

void UQD_DidodDruvelCharacterMovementComponent::InitializeFromDataAsset() {
  const AActor* Owner = GetOwner();
  const auto* Data = UQD_CharacterFunctionLibrary::GetComponentDataAssetByType<UDruvelMovementComponentDataAsset>(Owner);
  // With no asset the component keeps the values it already has, and the caller carries on with
  // adding mappings.
  if (!IsValid(Data)) {
    UE_LOG(LogCharacterMovement, Error, "%s No DidodDruvelCharacterMovementComponent found for %s",
           "UQD_DidodDruvelCharacterMovementComponent::InitializeFromDataAsset",
           Owner ? *Owner->GetName() : "None");
    return;
  }
  InputMappingContextCamera = Data->InputMappingContextCamera;
  InputMappingContextWalking = Data->InputMappingContextWalking;
  InputMappingContextClimbing = Data->InputMappingContextClimbing;
  InputMappingContextFlight = Data->InputMappingContextFlight;
  InputMappingContextSlide = Data->InputMappingContextSlide;
  InputMappingContextExternal = Data->InputMappingContextExternal;
  MaxStepHeight = Data->MaxStepHeight;
  // Goes through the setter because Unreal also keeps the floor limit as a normal's Z value
  // derived from the angle; writing the angle alone would leave the two apart.
  SetWalkableFloorAngle(Data->WalkableFloorAngle);
  MaxWalkSpeed = Data->MaxWalkSpeed;
  MaxWalkSpeedCrouched = Data->MaxWalkSpeedCrouched;
  SetCrouchedHalfHeight(Data->CrouchedHalfHeight);
  AirControl = Data->AirControl;
  MaxSwimSpeed = Data->MaxSwimSpeed;
  Buoyancy = Data->Buoyancy;
  RotationRate = Data->RotationRate;
  bOrientRotationToMovement = Data->OrientRotationToMovement;
  HighVelocityNormalizedWalkingControl = Data->HighVelocityNormalizedWalkingControl;
  HighVelocityThreshold = Data->HighVelocityThreshold;
  GroundFrictionNoControl = Data->GroundFrictionNoControl;
  // The three times have to rise in this order, since the landing test checks the critical one
  // first and stops at the first match.
  NormalLanding_RequiredTimeInAir = Data->NormalLanding_RequiredTimeInAir;
  HardLanding_RequiredTimeInAir = Data->HardLanding_RequiredTimeInAir;
  CriticalLanding_RequiredTimeInAir = Data->CriticalLanding_RequiredTimeInAir;
}

// ---- Physics ----

void UQD_DidodDruvelCharacterMovementComponent::DoMoveAlongFloor(const FVector& InVelocity, float DeltaSeconds) {
  // Finds the floor before moving, because the move follows the slope in CurrentFloor. A cached
  // result is accepted only when the velocity is nearly zero and the floor below cannot have
  // changed through this movement.
  UpdateCurrentFloor(InVelocity.IsNearlyZero(1e-4));
  MoveAlongFloor(InVelocity, DeltaSeconds);
}

bool UQD_DidodDruvelCharacterMovementComponent::DoMoveComponent(USceneComponent* SceneComponent, const FVector& Delta,
                                                                 const FRotator& NewRotation, bool Sweep) {
  if (!IsValid(SceneComponent)) return false;
  // The capsule takes the collision-aware move, and the hit is discarded; callers that need it use
  // DoSafeMoveUpdatedComponent. In both branches Delta is an offset while NewRotation is the final
  // rotation.
  if (SceneComponent == GetUpdatedCapsule()) {
    FHitResult Hit;
    return SafeMoveUpdatedComponent(Delta, NewRotation.Quaternion(), Sweep, Hit);
  }
  // Other components hold no collision shape the platform sweeps: they go where they are sent.
  SceneComponent->SetWorldLocationAndRotation(SceneComponent->GetComponentLocation() + Delta, NewRotation);
  return true;
}

void UQD_DidodDruvelCharacterMovementComponent::PhysCustom(float DeltaTime, int32 Iterations) {
  using enum ECustomMovementMode;
  // Climbing is asked through the virtual IsClimbing and so is settled before the switch, which
  // has no case for it.
  if (IsClimbing()) {
    PhysClimbingDelegate.Broadcast(DeltaTime, Iterations);
  } else {
    switch (static_cast<ECustomMovementMode>(CustomMovementMode)) {
      case CMOVE_Flight:
        // The delegate's listeners do the moving. With nothing bound, this class does not move the
        // character in that mode.
        PhysFlightDelegate.Broadcast(DeltaTime, Iterations);
        break;
      case CMOVE_Sliding:
        PhysSlideDelegate.Broadcast(DeltaTime, Iterations);
        break;
      case CMOVE_Zipline:
        PhysZipline(DeltaTime, Iterations);
        break;
      case CMOVE_Parachute:
        PhysParachute(DeltaTime, Iterations);
        break;
      case CMOVE_External:
        PhysExternalDelegate.Broadcast(DeltaTime, Iterations);
        break;
      default:
        break;
    }
  }
  Super::PhysCustom(DeltaTime, Iterations);
}

void UQD_DidodDruvelCharacterMovementComponent::PhysSwimming(float DeltaTime, int32 Iterations) {
  ACharacter* Character = GetCharacterOwner();
  // Steps under a microsecond are skipped whole, which leaves the recorded water push in place for
  // the next real step.
  if (DeltaTime < GetMinTickTime() || !Character) return;
  // The last step's push by the water is in the velocity; it is not the swimmer's own, so it
  // does not carry over, or a steady stream would speed the swimmer up without bound.
  Velocity -= StreamVelocityInVelocity;
  // Cleared at once because the block that records it again may be skipped, after which the next
  // step would subtract the same push a second time.
  StreamVelocityInVelocity = FVector::ZeroVector;
  const float Depth = SwimImmersionDepth;
  // Lift shrinks as the swimmer comes out of the water: buoyancy 1 at depth 0.8 gives 0.8.
  const float NetBuoyancy = Buoyancy * Depth;
  // Near the surface upward input is capped at almost nothing, so a swimmer cannot thrust out of
  // the water. Downward input passes unchanged.
  if (Depth < 0.65f) Acceleration.Z = std::min(0.1, Acceleration.Z);
  CalcVelocity(DeltaTime, 0.5f * SwimFluidFriction * Depth, true, GetMaxBrakingDeceleration());
  if (Velocity.Z > 0.33 * MaxSwimSpeed && NetBuoyancy != 0.f) {
    // Damps a fast rise by the square of the depth but never below a third of swim speed. With
    // MaxSwimSpeed 300 the floor is 99: a rise of 200 becomes 128 at depth 0.8, and at depth 0.5
    // the computed 50 is raised to 99.
    Velocity.Z = std::max(0.33 * MaxSwimSpeed, Velocity.Z * Depth * Depth);
  }
  // Gravity acts only as far as buoyancy does not cancel it. Net buoyancy 0.8 leaves a fifth, so
  // -980 over 0.1 seconds adds -19.6; a value above 1 lifts the swimmer.
  Velocity.Z += double(GetGravityZ()) * DeltaTime * (1.0 - NetBuoyancy);

  // Taken before the stream moves the character, so the distance measured at the end covers both
  // the push and the swimming.
  const FVector Start = Character->GetActorLocation();
  FHitResult Hit;
  if (!SwimStreamVelocity.IsZero()) SafeMove(SwimStreamVelocity * double(DeltaTime), Hit);
  // Measures the push that really happened: against a wall the stream may move the character less
  // than asked, or not at all.
  const FVector Pushed = Character->GetActorLocation() - Start;
  const FVector Delta = Velocity * double(DeltaTime);
  if (SafeMove(Delta, Hit) && Hit.IsValidBlockingHit()) {
    // The cosine of the angle to straight down: 0 for level swimming, 1 for a dive, -1 for a rise.
    const double DownDot = Velocity.GetSafeNormal() | FVector(0, 0, -1);
    // A step up is tried only against a steep surface and while swimming between roughly 12
    // degrees above level and 30 degrees below it, as when reaching a bank.
    const bool bTryStep = Hit.ImpactNormal.Z < 0.2 && DownDot > -0.2 && DownDot < 0.5;
    if (!bTryStep || !StepUp(Delta, Hit)) SlideAlongSurface(Delta, Hit.Time, Hit.Normal);
  }
  // What the character really did, the water's push included, is its velocity.
  if (DeltaTime > 1e-4f && !CurrentRootMotionHasOverrideVelocity()) {
    // Start and end positions give the true speed, so a blocked swimmer loses what the obstacle
    // took. Moving 30 units in 0.1 seconds gives 300. Very short steps are excluded because
    // dividing by them would magnify rounding, and overriding root motion keeps its own velocity.
    Velocity = (Character->GetActorLocation() - Start) / double(DeltaTime);
    // Records the stream's share for the subtraction at the next step. If 10 of those 30 units
    // were push, 100 is stored and the next step starts from the swimmer's own 200.
    StreamVelocityInVelocity = Pushed / double(DeltaTime);
  }
  // Scripts leave the water; a mode they set meanwhile carries on with no time left here.
  if (!IsSwimming()) StartNewPhysics(0.f, Iterations + 1);
}

// Moves simulated proxies along their velocity; the second argument is true in every mode except
// sliding.
void UQD_DidodDruvelCharacterMovementComponent::SimulateMovement(float DeltaTime) {
  // A sliding proxy keeps sliding until the server says otherwise, wherever its floor ends.
  SimulateMovementAlongVelocity(DeltaTime, !IsSliding());
}
