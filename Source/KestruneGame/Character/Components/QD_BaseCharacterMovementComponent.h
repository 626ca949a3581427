#pragma once
// The game's common character movement: the engine's walking, falling, swimming and flying,
// plus a landing class for each fall by the time spent falling, ground friction and braking
// that fade with speed, script multipliers on speed and turn rate, extra root-motion velocity
// and branch walking (a different walkable floor angle for a while).

#include <cfloat>
#include <optional>

#include "Framework/CharacterMovementComponent.h"
#include "KestruneGame/Character/QD_CharacterActorComponent.h"
#include "Object/WeakObjectPtr.h"

class UCurveFloat;

enum class ELandingMode : uint8 { NoLanding = 0, NormalLanding = 1, HardLanding = 2, CriticalLanding = 3 };
QD_DECLARE_ENUM(ELandingMode)

class UQD_BaseCharacterMovementComponent : public UCharacterMovementComponent,
                                           public IQD_CharacterActorComponentInterface {
  QD_CLASS(UQD_BaseCharacterMovementComponent, UCharacterMovementComponent)

  float GetMaxSpeed() const override;
  void StartNewPhysics(float DeltaTime, int32 Iterations) override;
  FRotator GetDeltaRotation(float DeltaTime) const override;
  float GetMaxBrakingDeceleration() const override;
  FVector ConstrainAnimRootMotionVelocity(const FVector& RootMotionVelocity, const FVector& CurrentVelocity) const override;

  // Script-overridable.
  virtual float GetRotationRateMultiplier() const { return 1.f; }
  virtual float GetMoveSpeedMultiplier() const { return 1.f; }
  virtual bool IsClimbing() const { return false; }
  // 1 unless walking with a curve and a positive threshold: then the curve at speed / threshold.
  virtual float GetHighVelocityWalkingControl() const;
  virtual float GetGroundFrictionForSpeed() const;

  // The owner restarted: the base values branch walking, friction and landing return to.
  void OnOwnerRestart() override;
  virtual void ReceiveRestart() {}

  void StartBranchWalking(float BranchWalkableFloorAngle);
  void EndBranchWalking();
  void ForceCriticalLandingModeUntilLanded() { bForceCriticalLandingModeUntilLanded = true; }
  void ResetCriticalLandingModeUntilLanded() { bForceCriticalLandingModeUntilLanded = false; }
  void ResetFallingFast();
  ELandingMode GetCurrentLandingMode() const;
  bool GetIsFallingFast() const;
  void UpdateCurrentFloor(bool bCanUseCachedLocation);
  void ScriptRequestDirectMove(const FVector& MoveVelocity, bool bForceMaxSpeed) {
    RequestDirectMove(MoveVelocity, bForceMaxSpeed);
  }
  FVector GetExtraRootMotionVelocity() const { return ExtraRootMotionVelocity; }
  void SetExtraRootMotionVelocity(const FVector& ExtraVelocity) { ExtraRootMotionVelocity = ExtraVelocity; }
  FVector GetLastLandLocation() const { return LastLandLocation; }
  float GetStartedFallingTimeStamp() const { return StartedFallingTimeStamp; }
  float GetWalkableFloorAngleBase() const { return WalkableFloorAngleBase; }
  float GetJumpZVelocity() const { return JumpZVelocity; }
  void SetJumpZVelocity(float NewZVelocity) { JumpZVelocity = NewZVelocity; }
  float GetMinTickTime() const { return 1e-6f; }
  bool GetCurrentRootMotionHasOverrideVelocity() const { return CurrentRootMotionHasOverrideVelocity(); }
  bool GetHasAnimRootMotion() const { return HasAnimRootMotion(); }
  // The class a fall of FallTime seconds lands in; the highest threshold reached wins.
  ELandingMode GetLandingModeForFallTime(float FallTime) const;

  TObjectPtr<UCurveFloat> HighVelocityNormalizedWalkingControl;
  float HighVelocityThreshold = 700.f;
  float GroundFrictionNoControl = 0.1f;
  ELandingMode CurrentLandingMode = ELandingMode::NoLanding;
  float NormalLanding_RequiredTimeInAir = 0.25f;
  float HardLanding_RequiredTimeInAir = 1.3f;
  float CriticalLanding_RequiredTimeInAir = 1.7f;
  // The last input acceleration that was not zero; unset again on every mode change.
  std::optional<FVector> LastNonZeroAccelerationVector;

 protected:
  void OnMovementModeChanged(EMovementMode PreviousMovementMode, uint8 PreviousCustomMode) override;
  void PhysFalling(float DeltaTime, int32 Iterations) override;
  void OnMovementUpdated(float DeltaSeconds, const FVector& OldLocation, const FVector& OldVelocity) override;

  // Not moving downwards: no fall is being timed.
  static constexpr float NotFallingTimeStamp = FLT_MAX;

  FVector ExtraRootMotionVelocity = FVector::ZeroVector;
  float WalkableFloorAngleBase = 0.f;
  float BaseGroundFriction = 0.f;
  float BaseAirControl = 0.f;
  float StartedFallingTimeStamp = 0.f;
  FVector LastLandLocation = FVector::ZeroVector;
  bool bForceCriticalLandingModeUntilLanded = false;

 private:
  double GetWorldTime() const;
};
