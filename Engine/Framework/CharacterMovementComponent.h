#pragma once
// Character movement as a kinematic model on the collision queries: walking on walkable floors
// (step-ups, slopes, sliding along walls, walking off ledges), falling under gravity and
// flying. The character's capsule is swept; nothing is simulated.
//
// Networking: the server moves its own and AI characters and replicates the result to
// simulated proxies. A client moves the character it controls at once and sends each move
// (acceleration, delta time, where it ended) to the server, which moves the character the
// same way and corrects the client when the two ends differ by more than the allowed error.

#include "Core/CoreMinimal.h"
#include "Framework/NavigationTypes.h"
#include "Object/SubclassOf.h"
#include "World/Actor.h"
#include "World/PrimitiveComponent.h"
#include "Physics/CollisionTypes.h"
#include "World/ActorComponent.h"

class ACharacter;
class UCapsuleComponent;

// The values are saved and replicated as bytes.
enum EMovementMode : uint8 {
  MOVE_None = 0,
  MOVE_Walking,
  MOVE_NavWalking,
  MOVE_Falling,
  MOVE_Swimming,
  MOVE_Flying,
  MOVE_Custom,
  MOVE_MAX,
};
QD_DECLARE_ENUM(EMovementMode)

struct FFindFloorResult {
  QD_STRUCT(FFindFloorResult)
  bool bBlockingHit = false;
  bool bWalkableFloor = false;
  // From the capsule's bottom to the floor.
  float FloorDist = 0.f;
  FHitResult HitResult;
  bool IsWalkableFloor() const { return bBlockingHit && bWalkableFloor; }
};

class UCharacterMovementComponent : public UActorComponent {
  QD_CLASS(UCharacterMovementComponent, UActorComponent)

  UCharacterMovementComponent();
  void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;

  // The custom mode is kept only with MOVE_Custom and is 0 otherwise. MOVE_None disables
  // movement: the velocity drops to zero. A change of mode calls OnMovementModeChanged.
  void SetMovementMode(EMovementMode NewMovementMode, uint8 NewCustomMode = 0);
  virtual bool IsMovingOnGround() const { return MovementMode == MOVE_Walking || MovementMode == MOVE_NavWalking; }
  bool IsFalling() const { return MovementMode == MOVE_Falling; }
  virtual bool IsFlying() const { return MovementMode == MOVE_Flying; }
  bool IsSwimming() const { return MovementMode == MOVE_Swimming; }
  bool IsCrouching() const;

  ACharacter* GetCharacterOwner() const;
  UCapsuleComponent* GetUpdatedCapsule() const;
  float GetGravityZ() const { return GravityZ * GravityScale; }
  FVector GetGravityDirection() const { return FVector(0, 0, -1); }
  virtual float GetMaxSpeed() const;
  virtual float GetMaxAcceleration() const { return MaxAcceleration; }
  virtual float GetMaxBrakingDeceleration() const;
  bool IsWalkableNormal(const FVector& ImpactNormal) const { return ImpactNormal.Z >= WalkableFloorZ; }
  bool IsWalkable(const FHitResult& Hit) const { return Hit.IsValidBlockingHit() && IsWalkableNormal(Hit.ImpactNormal); }
  // The angle and its cosine are kept together.
  void SetWalkableFloorAngle(float InWalkableFloorAngle);
  float GetWalkableFloorAngle() const { return WalkableFloorAngle; }
  void SetCrouchedHalfHeight(float NewValue) { CrouchedHalfHeight = NewValue; }
  float GetCrouchedHalfHeight() const { return CrouchedHalfHeight; }

  // Moves the character by Acceleration for DeltaTime in its current mode (in sub-steps).
  void PerformMovement(float DeltaTime);
  // One physics step of the current mode; each mode's step runs its slice and hands the rest
  // of the time back here, so a mode change mid-step carries on in the new mode.
  virtual void StartNewPhysics(float DeltaTime, int32 Iterations);
  // The slice of RemainingTime the next step takes: at most MaxSimulationTimeStep, all of it
  // on the last iteration.
  float GetSimulationTimeStep(float RemainingTime, int32 Iterations) const;
  // Looks for a walkable floor below the capsule at CapsuleLocation.
  void FindFloor(const FVector& CapsuleLocation, FFindFloorResult& OutFloor, bool bCanUseCachedLocation = false) const;
  // Sets the velocity for a launch and starts falling.
  void Launch(const FVector& LaunchVelocity);
  bool DoJump();
  // Whether a jump may start now (the character's own rules come on top).
  virtual bool CanAttemptJump() const;
  virtual bool CanCrouchInCurrentState() const;
  bool CanEverCrouch() const { return bCanEverCrouch; }
  // The agent's capability, and on top of it what the movement allows at the moment.
  bool CanEverJump() const { return NavAgentProps.bCanJump; }
  bool IsJumpAllowed() const { return CanEverJump() && MovementState.bCanJump; }
  void Crouch();
  void UnCrouch();
  void StopMovementImmediately() { Velocity = FVector::ZeroVector; }

  // ---- Movement primitives the game's components build on ----
  // Sweeps the capsule by Delta (or teleports it without a sweep) and turns it to NewRotation;
  // true when the whole move was made.
  bool SafeMoveUpdatedComponent(const FVector& Delta, const FQuat& NewRotation, bool bSweep, FHitResult& OutHit,
                                ETeleportType Teleport = ETeleportType::None);
  // Walks by InVelocity over DeltaSeconds: ramps are followed, steps climbed, walls slid along.
  void MoveAlongFloor(const FVector& InVelocity, float DeltaSeconds);
  // Slides the rest of Delta (after Time of it) along the surface; the share of it moved.
  float SlideAlongSurface(const FVector& Delta, float Time, const FVector& Normal, FHitResult& Hit,
                          bool bHandleImpact = false);
  virtual void HandleImpact(const FHitResult& Hit, float TimeSlice = 0.f, const FVector& MoveDelta = FVector::ZeroVector) {}
  // Falls for the rest of the step.
  void StartFalling(int32 Iterations, float RemainingTime, float TimeTick, const FVector& Delta, const FVector& SubLoc);
  // The velocity from the acceleration (braking when there is none), capped at the maximum
  // speed; a fluid also slows it by its friction.
  virtual void CalcVelocity(float DeltaTime, float Friction, bool bFluid, float BrakingDeceleration);
  virtual FVector NewFallVelocity(const FVector& InitialVelocity, const FVector& Gravity, float DeltaTime) const;
  void AdjustFloorHeight();
  // How far the character may turn in DeltaTime, from RotationRate.
  virtual FRotator GetDeltaRotation(float DeltaTime) const;
  // Turns towards the acceleration when bOrientRotationToMovement.
  void PhysicsRotation(float DeltaTime);

  // ---- Root motion ----
  // There is no animation here: tests and scripts set these, and the getters answer false
  // without them.
  bool HasAnimRootMotion() const { return bHasAnimRootMotion; }
  bool CurrentRootMotionHasOverrideVelocity() const { return bRootMotionHasOverrideVelocity; }
  virtual FVector ConstrainAnimRootMotionVelocity(const FVector& RootMotionVelocity, const FVector& CurrentVelocity) const;
  void ApplyRootMotionToVelocity(float DeltaTime);
  void RestorePreAdditiveRootMotionVelocity() {}
  bool bHasAnimRootMotion = false;
  bool bRootMotionHasOverrideVelocity = false;
  FVector AnimRootMotionVelocity = FVector::ZeroVector;

  // Set while a cheat ("Fly", "Ghost") keeps the character flying; "Walk" clears it.
  bool bCheatFlying = false;

  // ---- Navigation movement ----
  // A path follower's wish: a velocity to take (or, with bUseAccelerationForPaths, an input).
  void RequestDirectMove(const FVector& MoveVelocity, bool bForceMaxSpeed);
  void RequestPathMove(const FVector& MoveInput);
  bool bUseAccelerationForPaths = false;

  // Server: a move sent by the owning client.
  void ServerMoveHandled(const FVector& ClientAcceleration, float ClientDeltaTime, const FVector& ClientLocation,
                         uint8 ClientMovementMode);
  // Owning client: the server's correction.
  void ClientAdjustPosition(const FVector& NewLocation, const FVector& NewVelocity, uint8 NewMovementMode);
  // Simulated proxy: the server's state arrived.
  void SmoothCorrection(const FVector& NewLocation, const FVector& NewVelocity, uint8 NewMovementMode,
                        uint8 NewCustomMode = 0);
  // Simulated proxy: carries the character along its replicated velocity between updates,
  // finding floors and falling off ledges as the server would.
  virtual void SimulateMovement(float DeltaTime);

  TEnumAsByte<EMovementMode> MovementMode = MOVE_None;
  uint8 CustomMovementMode = 0;
  FVector Velocity = FVector::ZeroVector;
  FVector Acceleration = FVector::ZeroVector;
  // The mode a character takes when it lands.
  TEnumAsByte<EMovementMode> DefaultLandMovementMode = MOVE_Walking;
  // Floors whose normal points up at least this much (cos 44.765 degrees) can be walked on.
  float WalkableFloorZ = 0.71f;
  float MaxStepHeight = 45.f;
  float MaxWalkSpeed = 600.f;
  float MaxWalkSpeedCrouched = 300.f;
  float MaxSwimSpeed = 300.f;
  float MaxFlySpeed = 600.f;
  float MaxCustomMovementSpeed = 600.f;
  float MaxAcceleration = 2048.f;
  float BrakingDecelerationWalking = 2048.f;
  float BrakingDecelerationFalling = 0.f;
  float BrakingDecelerationSwimming = 0.f;
  float BrakingDecelerationFlying = 0.f;
  float GroundFriction = 8.f;
  float FlyingFriction = 0.15f;
  // Water: how strongly it lifts (1 cancels gravity when fully in) and slows.
  float Buoyancy = 1.f;
  float SwimFriction = 0.3f;
  float GravityZ = -980.f;
  float GravityScale = 1.f;
  float JumpZVelocity = 420.f;
  float AirControl = 0.05f;
  float TerminalVelocity = 4000.f;
  bool bCanWalkOffLedges = true;
  bool bWantsToCrouch = false;
  bool bCanEverCrouch = true;
  // What the agent can do (navigation reads it too) and the movement's passing state of it.
  FNavAgentProperties NavAgentProps;
  FMovementProperties MovementState;
  // Crouching in the air keeps the capsule's centre; this keeps its base instead.
  bool bCrouchMaintainsBaseLocation = false;
  bool bOrientRotationToMovement = false;
  // Turns towards the controller's desired rotation (its focus) instead.
  bool bUseControllerDesiredRotation = false;
  FRotator RotationRate = FRotator(0.f, 360.f, 0.f);
  float MaxSimulationTimeStep = 0.05f;
  int32 MaxSimulationIterations = 8;
  // Server: a client's end point further than this (squared) from the server's is corrected.
  float MaxPositionErrorSquared = 3.f;
  // Server: the longest move a client may claim.
  float MaxServerMoveDeltaTime = 0.125f;
  // Server: the move time a client may claim beyond the server's own elapsed time (its frames
  // and the network's jitter): moves past it are cut short, so that many moves in one frame
  // cannot carry a character ahead of time.
  float MaxServerMoveTimeAhead = 0.25f;
  FFindFloorResult CurrentFloor;

 private:
  // Server: the client's move time still unclaimed, and the world time it was last topped up.
  double ServerMoveTimeBudget = 0.0;
  double ServerMoveBudgetTime = -1.0;

 public:

 protected:
  // Before the mode-specific handling of a derived class; the velocity and jump count follow
  // the new mode here.
  virtual void OnMovementModeChanged(EMovementMode PreviousMovementMode, uint8 PreviousCustomMode);
  virtual void OnMovementUpdated(float DeltaSeconds, const FVector& OldLocation, const FVector& OldVelocity) {}
  virtual void PhysWalking(float DeltaTime, int32 Iterations);
  virtual void PhysFalling(float DeltaTime, int32 Iterations);
  virtual void PhysFlying(float DeltaTime, int32 Iterations);
  virtual void PhysSwimming(float DeltaTime, int32 Iterations);
  // A custom mode moves only as a derived class makes it.
  virtual void PhysCustom(float DeltaTime, int32 Iterations) {}
  // Crouches or stands up as bWantsToCrouch asks, where the mode allows it.
  void UpdateCharacterStateBeforeMovement();
  // The simulated-proxy step; bFindFloor false keeps the replicated mode whatever lies below.
  void SimulateMovementAlongVelocity(float DeltaTime, bool bFindFloor);
  void SlideAlongSurface(const FVector& Delta, float Time, const FVector& Normal);
  // Sweeps the capsule by Delta and places it at the first blocking hit (pulled back a little).
  bool SafeMove(const FVector& Delta, FHitResult& OutHit);
  // Climbs onto what Hit met, when it is no higher than a step.
  bool StepUp(const FVector& Delta, const FHitResult& Hit);
  float WalkableFloorAngle = 44.765f;
  float CrouchedHalfHeight = 40.f;

 private:
  void WalkingSlice(float DeltaTime);
  void FallingSlice(float DeltaTime);
  void FlyingSlice(float DeltaTime);
  void CalcVelocityOnAxes(float DeltaTime, float Friction, bool bHorizontalOnly, float BrakingDeceleration);
  void ProcessLanded(const FHitResult& Hit);
  FCollisionShape GetCapsuleShape(float RadiusShrink = 0.f) const;
  void MakeQueryParams(FCollisionQueryParams& OutParams) const;
  void UpdateReplicatedState();

  FVector RequestedVelocity = FVector::ZeroVector;
  bool bHasRequestedVelocity = false;
  bool bSimulatedNetUpdate = false;
};
