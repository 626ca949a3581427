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
  // movement: the velocity drops to zero.
  void SetMovementMode(EMovementMode NewMovementMode, uint8 NewCustomMode = 0);
  bool IsMovingOnGround() const { return MovementMode == MOVE_Walking || MovementMode == MOVE_NavWalking; }
  bool IsFalling() const { return MovementMode == MOVE_Falling; }
  bool IsFlying() const { return MovementMode == MOVE_Flying; }
  bool IsCrouching() const;

  ACharacter* GetCharacterOwner() const;
  UCapsuleComponent* GetUpdatedCapsule() const;
  float GetGravityZ() const { return GravityZ * GravityScale; }
  float GetMaxSpeed() const;
  bool IsWalkableNormal(const FVector& ImpactNormal) const { return ImpactNormal.Z >= WalkableFloorZ; }
  bool IsWalkable(const FHitResult& Hit) const { return Hit.IsValidBlockingHit() && IsWalkableNormal(Hit.ImpactNormal); }

  // Moves the character by Acceleration for DeltaTime in its current mode (in sub-steps).
  void PerformMovement(float DeltaTime);
  // Looks for a walkable floor below the capsule at CapsuleLocation.
  void FindFloor(const FVector& CapsuleLocation, FFindFloorResult& OutFloor) const;
  // Sets the velocity for a launch and starts falling.
  void Launch(const FVector& LaunchVelocity);
  bool DoJump();
  void Crouch();
  void UnCrouch();

  // Server: a move sent by the owning client.
  void ServerMoveHandled(const FVector& ClientAcceleration, float ClientDeltaTime, const FVector& ClientLocation,
                         uint8 ClientMovementMode);
  // Owning client: the server's correction.
  void ClientAdjustPosition(const FVector& NewLocation, const FVector& NewVelocity, uint8 NewMovementMode);
  // Simulated proxy: the server's state arrived.
  void SmoothCorrection(const FVector& NewLocation, const FVector& NewVelocity, uint8 NewMovementMode);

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
  float MaxFlySpeed = 600.f;
  float MaxAcceleration = 2048.f;
  float BrakingDecelerationWalking = 2048.f;
  float BrakingDecelerationFalling = 0.f;
  float BrakingDecelerationFlying = 0.f;
  float GroundFriction = 8.f;
  float FlyingFriction = 0.15f;
  float GravityZ = -980.f;
  float GravityScale = 1.f;
  float JumpZVelocity = 420.f;
  float AirControl = 0.05f;
  float TerminalVelocity = 4000.f;
  float CrouchedHalfHeight = 40.f;
  bool bCanWalkOffLedges = true;
  bool bWantsToCrouch = false;
  float MaxSimulationTimeStep = 0.05f;
  int32 MaxSimulationIterations = 8;
  // Server: a client's end point further than this (squared) from the server's is corrected.
  float MaxPositionErrorSquared = 3.f;
  // Server: the longest move a client may claim.
  float MaxServerMoveDeltaTime = 0.125f;
  FFindFloorResult CurrentFloor;

 private:
  void Step(float DeltaTime);
  void PhysWalking(float DeltaTime);
  void PhysFalling(float DeltaTime);
  void PhysFlying(float DeltaTime);
  void CalcVelocity(float DeltaTime, float Friction, bool bHorizontalOnly, float BrakingDeceleration);
  // Sweeps the capsule by Delta and places it at the first blocking hit (pulled back a little).
  bool SafeMove(const FVector& Delta, FHitResult& OutHit);
  void SlideAlongSurface(const FVector& Delta, float Time, const FVector& Normal);
  bool StepUp(const FVector& Delta, const FHitResult& Hit);
  void AdjustFloorHeight();
  void ProcessLanded(const FHitResult& Hit);
  FCollisionShape GetCapsuleShape(float RadiusShrink = 0.f) const;
  void MakeQueryParams(FCollisionQueryParams& OutParams) const;
  void UpdateReplicatedState();
};
