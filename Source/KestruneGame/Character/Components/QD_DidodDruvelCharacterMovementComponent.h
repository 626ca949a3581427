/*
 * Gives a character a single movement component whose state decides how each tick moves it. The
 * rope and parachute starts store their data first and then switch the mode through
 * SetMovementMode; the Is... queries read that mode back. Within a tick, a native step handles one
 * time slice and hands the rest to whichever mode is then current, so a step may end its own mode.
 * Wishes are plain flags kept apart from the mode: setting one does not by itself move the
 * character. Tuning lives in public fields that the steps read afresh on each slice, so a changed
 * value acts from the next slice.
 */
#pragma once
// The movement of the game's characters: six custom modes on top of the engine's (climbing,
// sliding, flight, zipline, parachute, external movement), the sprint, slow-walk and crouch
// wishes with their server calls, each mode's input contexts, a swimming step driven by a
// scripted immersion depth, and tuning from the character's movement data asset.
//
// Climbing, sliding, flight and external movement move as scripts make them, through the
// per-mode delegates; the zipline and parachute steps are native.

#include "Core/Math/RandomStream.h"
#include "Input/EnhancedPlayerInput.h"
#include "KestruneGame/Character/Components/QD_BaseCharacterMovementComponent.h"
#include "Object/Delegates.h"

class UInputMappingContext;
class UKestruneAbilitySystemComponent;

// The value travels as the uint8 custom mode beside MOVE_Custom, in SetMovementMode and in
// IsCustomMode. Renumbering an entry changes what that byte means to whoever else reads it, so new
// modes belong just before CMOVE_MAX.
enum class ECustomMovementMode : uint8 {
  CMOVE_Climbing = 0,
  CMOVE_Sliding = 1,
  CMOVE_Flight = 2,
  CMOVE_Zipline = 3,
  CMOVE_Parachute = 4,
  CMOVE_External = 5,
  CMOVE_MAX = 6,
};
QD_DECLARE_ENUM(ECustomMovementMode)

DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FQD_OnPhysMovement, float, DeltaTime, int32, Iterations);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FQD_OnSwimImmersionUpdated, float, Immersion);
DECLARE_DYNAMIC_MULTICAST_DELEGATE(FQD_OnZiplineEvent);

// Mode queries are cheap comparisons with no cached state, so they are right as soon as
// SetMovementMode has stored the new mode, even in the middle of a step.
class UQD_DidodDruvelCharacterMovementComponent : public UQD_BaseCharacterMovementComponent {
  QD_CLASS(UQD_DidodDruvelCharacterMovementComponent, UQD_BaseCharacterMovementComponent)

  UQD_DidodDruvelCharacterMovementComponent();

  float GetMaxSpeed() const override;
  float GetMaxAcceleration() const override;
  bool CanAttemptJump() const override;
  bool CanCrouchInCurrentState() const override;
  bool IsMovingOnGround() const override;
  // Reports the custom flight mode, not the engine's MOVE_Flying, so engine code that asks
  // IsFlying gets a yes for CMOVE_Flight only.
  bool IsFlying() const override { return IsInFlight(); }
  void SimulateMovement(float DeltaTime) override;

  // ---- Modes ----
  bool IsCustomMode(ECustomMovementMode Mode) const {
    // Both halves are needed. Climbing is 0, so a test of the byte alone would report climbing in
    // an ordinary mode such as walking whenever the byte is zero.
    return MovementMode == MOVE_Custom && CustomMovementMode == uint8(Mode);
  }
  bool IsClimbing() const override { return IsCustomMode(ECustomMovementMode::CMOVE_Climbing); }
  bool IsSliding() const { return IsCustomMode(ECustomMovementMode::CMOVE_Sliding); }
  bool IsInFlight() const { return IsCustomMode(ECustomMovementMode::CMOVE_Flight); }
  bool IsZiplining() const { return IsCustomMode(ECustomMovementMode::CMOVE_Zipline); }
  bool IsParachuting() const { return IsCustomMode(ECustomMovementMode::CMOVE_Parachute); }
  bool IsExternalMovement() const { return IsCustomMode(ECustomMovementMode::CMOVE_External); }
  // The surface a climbing character holds on to (read by the walk component).
  const FVector& GetClimbingSurfaceNormal() const { return ClimbingSurfaceNormal; }
  // Stored as given, without normalizing, so the caller passes a unit vector if readers are to get
  // one.
  void SetClimbingSurfaceNormal(const FVector& SurfaceNormal) { ClimbingSurfaceNormal = SurfaceNormal; }

  void StartSlide();
  void EndSlide();
  void StartExternalMovement();
  void EndExternalMovement();

  // ---- Wishes ----
  void StartCrouch();
  void StopCrouch();
  void SetWantToSprint(bool WantTo);
  void SetWantToWalk(bool WantTo);
  // Sets the local flag alone: no server call and no mode change happen here. The same holds for
  // SetWantToFlyTrue.
  void SetWantToClimb(bool WantTo) { WantsToClimb = WantTo; }
  void SetWantToFlyTrue() { WantsToFly = true; }
  void SetWantToFlyFalse(bool ResetRotation);
  // Reliable calls to the server, accepted from the owning connection only.
  void ServerSetCrouch(bool WantTo);
  void ServerSetSprint(bool WantTo);
  void ServerSetWalk(bool WantTo);

  // ---- Tuning ----
  void SetMaxWalkSpeedAndAcceleration(float Speed, float InAcceleration);
  void SetMaxSprintSpeedAndAcceleration(float Speed, float InAcceleration);
  void SetMaxClimbingSpeedAndAcceleration(float Speed, float InAcceleration);
  void SetMaxSlideSpeedAndAcceleration(float Speed, float InAcceleration);
  void SetMaxFlightSpeed(float Speed) { MaxFlightSpeed = Speed; }
  void SetMaxFlightAcceleration(float InAcceleration) { MaxFlightAcceleration = InAcceleration; }
  void SetSwimFluidFriction(float Friction) { SwimFluidFriction = Friction; }
  void SetSwimImmersionDepth(float NewDepth);
  bool GetShouldSprint() const;
  float GetMaxWalkingSpeed(float MoveSpeedMultiplier) const;
  float GetSwimImmersionDepth() const { return SwimImmersionDepth; }
  float GetMaxClimbingSpeed() const { return MaxClimbingSpeed; }
  float GetMaxFlightSpeed() const { return MaxFlightSpeed; }
  float GetMaxFlightAcceleration() const { return MaxFlightAcceleration; }

  // ---- Input contexts ----
  void AddMappingContext(const UInputMappingContext* Context, int32 Priority, const FModifyContextOptions& Options);
  void AddMappingContextNoOptions(const UInputMappingContext* IMC, int32 Priority) { AddMappingContext(IMC, Priority, {}); }
  void RemoveMappingContext(const UInputMappingContext* IMC);

  // Player input is being set up: the data asset's tuning, then the walking and camera contexts.
  void OnOwnerSetupInput(UEnhancedInputComponent* EnhancedInputComponent) override;
  virtual void ReceiveSetupInput(UEnhancedInputComponent* EnhancedInputComponent) {}
  void InitializeFromDataAsset();
  void ResetRotationToUpright();

  // ---- Wrappers of the movement primitives, for scripts ----
  void DoFindFloor(const FVector& CapsuleLocation, FFindFloorResult& OutFloorResult, bool bCanUseCachedLocation) {
    FindFloor(CapsuleLocation, OutFloorResult, bCanUseCachedLocation);
  }
  void DoMoveAlongFloor(const FVector& InVelocity, float DeltaSeconds);
  // Moves any scene component by Delta to NewRotation; a sweep collides for this component's
  // own capsule, whose moves go through the movement's sweeps.
  bool DoMoveComponent(USceneComponent* SceneComponent, const FVector& Delta, const FRotator& NewRotation, bool Sweep);
  // Scripts work with rotators while the movement code takes quaternions, hence the conversion.
  // OutHit is filled by the move and tells the caller what stopped it.
  bool DoSafeMoveUpdatedComponent(const FVector& Delta, const FRotator& NewRotation, bool Sweep, FHitResult& OutHit) {
    return SafeMoveUpdatedComponent(Delta, NewRotation.Quaternion(), Sweep, OutHit);
  }
  float DoSlideAlongSurface(const FVector& Delta, float Time, const FVector& Normal, FHitResult& Hit, bool HandleImpactFlag) {
    return SlideAlongSurface(Delta, Time, Normal, Hit, HandleImpactFlag);
  }
  void DoHandleImpact(const FHitResult& Hit, float TimeSlice, const FVector& MoveDelta) { HandleImpact(Hit, TimeSlice, MoveDelta); }
  void DoStartFalling(int32 Iterations, float remainingTime, float timeTick, const FVector& Delta, const FVector& subLoc) {
    StartFalling(Iterations, remainingTime, timeTick, Delta, subLoc);
  }
  void DoApplyRootMotionToVelocity(float DeltaTime) { ApplyRootMotionToVelocity(DeltaTime); }
  void DoRestorePreAdditiveRootMotionVelocity() { RestorePreAdditiveRootMotionVelocity(); }
  void DoAdjustFloorHeight() { AdjustFloorHeight(); }
  void OnMovementUpdated(float DeltaSeconds, const FVector& OldLocation, const FVector& OldVelocity) override {
    Super::OnMovementUpdated(DeltaSeconds, OldLocation, OldVelocity);
  }

  // ---- Zipline ----
  void StartZiplining(const FVector& Start, const FVector& End);
  // Only the mode is changed here; this call itself leaves the rope ends and ZiplineSpeed as they
  // were.
  void StopZiplining() { SetMovementMode(MOVE_Falling); }
  FVector GetCurrentLocationOnZipline() const;
  FVector GetDirectionAlongZipline() const;
  FVector GetDirectionToOtherEndOfZipline() const;
  bool GetIsCloserToStartOfZiplineRope() const;
  // Drops the sign, which holds the travel direction; use GetDirectionAlongZipline when that
  // matters.
  float GetZiplineSpeedAbsolute() const { return std::abs(ZiplineSpeed); }
  float GetZiplineSpeedNormalized() const;
  bool GetIsZiplineBraking() const { return IsZiplineBraking; }
  bool GetIsZiplineAccelerating() const { return IsZiplineAccelerating; }
  bool GetIsZiplineClimbing() const { return IsZiplineClimbing; }
  // Script-overridable; the native defaults do nothing and find no next rope.
  virtual void UpdateZiplineInputDirection() {}
  virtual void SnapToZiplineRotation() {}
  // Runs on the server after TryGetNextZipline has returned true and before
  // RedirectVelocityToZipline, so an override can already work with the new rope.
  virtual void SnapToZiplineLocation() {}
  virtual void RedirectVelocityToZipline() {}
  // Called by StartZiplining once both rope ends are stored, and only when the character arrives
  // with some velocity.
  virtual void AlignVelocityWithZipline() {}
  // Asked on the server when a rope end is reached. An override that returns true must already
  // have put the new rope into ZiplineStart and ZiplineEnd, because the next slice reads them;
  // false makes the character fall.
  virtual bool TryGetNextZipline() { return false; }

  // ---- Parachute ----
  void StartParachuting();
  // Also clears the wind, so none is left over for the next jump.
  void StopParachuting();
  // The wind's wandering draws from this stream; tests seed it.
  FRandomStream ParachuteRandom{1};

  // ---- Reflected state ----
  FQD_OnPhysMovement PhysClimbingDelegate;
  FQD_OnPhysMovement PhysFlightDelegate;
  FQD_OnPhysMovement PhysSlideDelegate;
  FQD_OnPhysMovement PhysExternalDelegate;
  FQD_OnSwimImmersionUpdated OnSwimImmersionUpdated;
  FQD_OnZiplineEvent OnZiplineSnap;
  FQD_OnZiplineEvent OnZiplineRopeChange;
  FVector WaterNormal = FVector::ZeroVector;
  FVector SwimStreamVelocity = FVector::ZeroVector;
  TObjectPtr<UKestruneAbilitySystemComponent> KestruneAbilitySystemComponent;
  TObjectPtr<UInputMappingContext> InputMappingContextCamera;
  TObjectPtr<UInputMappingContext> InputMappingContextWalking;
  TObjectPtr<UInputMappingContext> InputMappingContextClimbing;
  TObjectPtr<UInputMappingContext> InputMappingContextFlight;
  TObjectPtr<UInputMappingContext> InputMappingContextParachute;
  TObjectPtr<UInputMappingContext> InputMappingContextSlide;
  TObjectPtr<UInputMappingContext> InputMappingContextExternal;
  bool WantsToSlowWalk = false;
  bool WantsToSprint = false;
  bool WantsToClimb = false;
  bool WantsToClimbDash = false;
  bool WantsToFly = false;

  FVector ZiplineStart = FVector::ZeroVector;
  FVector ZiplineEnd = FVector::ZeroVector;
  // Signed speed along the rope: positive runs from ZiplineStart to ZiplineEnd, negative runs
  // back. Zero counts as heading for ZiplineEnd when the step picks its target.
  float ZiplineSpeed = 0.f;
  // Limits the speed in both directions. Zero or less makes GetZiplineSpeedNormalized return 0.
  float MaxZiplineSpeed = 1024.f;
  // Height of the actor relative to the rope. Negative means it hangs below: -50 puts the rope
  // point 50 units above the actor's location.
  double ZiplineVerticalOffset = -50.0;
  // Multiplied by the absolute speed to get the turn's interpolation speed, so a faster ride turns
  // the character sooner. The climbing rate below is used as it stands, without the speed.
  float ZiplineYawRotationRate = 1.f;
  float ZiplineYawRotationRateClimbing = 1.f;
  // Of the three flags climbing wins over braking, and braking over accelerating, so more than one
  // may be set at once.
  bool IsZiplineBraking = false;
  bool IsZiplineAccelerating = false;
  bool IsZiplineClimbing = false;
  // Matters to the speed only while climbing a level rope, where gravity gives no uphill side to
  // choose.
  FVector ZiplineInputDirection = FVector::ZeroVector;
  float ZiplineSpeedRelativeBrakeRate = 1.f;
  float ZiplineMinimumBrakeRate = 1.f;
  // A factor on gravity's pull along the rope, not an acceleration of its own, so it has no effect
  // on a level rope. The two increased factors work the same way.
  float ZiplineDefaultAcceleration = 1.5f;
  float ZiplineIncreasedAccelerationUp = 0.5f;
  float ZiplineIncreasedAccelerationDown = 1.5f;
  // A true acceleration, unlike the factors above: the least pull per second on a rope that
  // descends towards its end, while accelerating.
  float ZiplineMinimumAcceleration = 0.1f;
  float ZiplineClimbSpeed = 128.f;
  float ZiplineClimbAcceleration = 1024.f;

  // Acts as an acceleration: each slice adds it to the velocity times the slice. It stays
  // horizontal, and the server picks it.
  FVector CurrentParachuteWind = FVector::ZeroVector;

  // ---- Not reflected ----
  float SwimImmersionDepth = 0.f;
  float SwimFluidFriction = 0.3f;
  float MaxSlowWalkSpeed = 1.f;
  float MaxSlowWalkAcceleration = 1.f;
  float MaxSprintSpeed = 1.f;
  float MaxSprintAcceleration = 1.f;
  float MaxClimbingSpeed = 1.f;
  float MaxClimbingAcceleration = 1.f;
  float MaxFlightSpeed = 1.f;
  float MaxFlightAcceleration = 1.f;
  float MaxSlideSpeed = 1.f;
  float MaxSlideAcceleration = 1.f;
  float DefaultGravityScale = 1.25f;
  float ParachuteGravityScale = 0.5f;
  float ParachuteAcceleration = 200.f;
  float ParachuteHorizontalDrag = 1.f;
  // Negative because it is compared with Velocity.Z. Vertical drag works only on falls faster than
  // this.
  float ParachuteDragFallSpeed = -200.f;
  float ParachuteVerticalDrag = 2.f;
  // Largest change of the wind per second on each horizontal axis; ParachuteMaxWind then caps the
  // resulting length.
  float ParachuteWindChangeRate = 200.f;
  float ParachuteMaxWind = 100.f;
  float ParachuteTurnInterpSpeed = 135.f;
  float ParachuteLeanInterpSpeed = 7.5f;
  // Horizontal speed at which the travel direction weighs as much as straight up in the lean. Zero
  // or less takes the travel direction out of the lean.
  float ParachuteLeanSpeedReference = 100.f;

 protected:
  void OnMovementModeChanged(EMovementMode PreviousMovementMode, uint8 PreviousCustomMode) override;
  void PhysSwimming(float DeltaTime, int32 Iterations) override;
  void PhysCustom(float DeltaTime, int32 Iterations) override;
  virtual void PhysZipline(float DeltaTime, int32 Iterations);
  virtual void PhysParachute(float DeltaTime, int32 Iterations);

 private:
  bool IsOwnerLocallyControlled() const;
  bool OwnerHasAuthority() const;
  // Zipline steps.
  void MoveAlongZipline(float TimeSlice);
  void UpdateZiplineSpeed(float TimeSlice, const FVector& RopeDirection);
  // Parachute steps.
  void UpdateParachuteLean(float TimeSlice);
  void UpdateParachuteVelocity(float TimeSlice);
  // Interpolates all three angles, so a caller that wants to turn just one fills the others with
  // the owner's current values.
  void TurnOwnerTowards(const FRotator& Target, float TimeSlice, float InterpSpeed);

  FVector ClimbingSurfaceNormal = FVector::ZeroVector;
  // The share of the velocity the water's push gave it in the last swimming step.
  FVector StreamVelocityInVelocity = FVector::ZeroVector;
};
