/*
 * Moves a character's capsule according to its movement mode and network role. TickComponent turns
 * input into Acceleration and calls PerformMovement, which settles crouching, runs the mode's
 * physics in time slices, then turns the character. After each slice StartNewPhysics looks at the
 * mode again, so a change in mid-tick governs the time left. The modes share Velocity,
 * Acceleration and CurrentFloor, and move by SafeMove, which sweeps the capsule and stops short of
 * obstacles. ServerMoveHandled replays a client's move on the server and sends a correction when
 * the results differ; simulated proxies are carried along their last velocity.
 */
#include "Framework/CharacterMovementComponent.h"

#include <algorithm>
#include <cmath>

#include "Core/Logging.h"
#include "Framework/Character.h"
#include "Object/Reflection.h"
#include "Physics/CollisionQueries.h"
#include "Physics/ShapeComponent.h"
#include "World/World.h"

QD_IMPLEMENT_ENUM(EMovementMode, Engine) {
  E.Value("MOVE_None", MOVE_None, "None");
  E.Value("MOVE_Walking", MOVE_Walking, "Walking");
  E.Value("MOVE_NavWalking", MOVE_NavWalking, "Navmesh Walking");
  E.Value("MOVE_Falling", MOVE_Falling, "Falling");
  E.Value("MOVE_Swimming", MOVE_Swimming, "Swimming");
  E.Value("MOVE_Flying", MOVE_Flying, "Flying");
  E.Value("MOVE_Custom", MOVE_Custom, "Custom");
  E.Value("MOVE_MAX", MOVE_MAX);
}

QD_IMPLEMENT_STRUCT(FMovementProperties, QDFramework) { QD_PROPERTY(R, bCanJump, CPF_Edit | CPF_BlueprintVisible); }
QD_IMPLEMENT_STRUCT(FNavAgentProperties, QDFramework) {
  QD_PROPERTY(R, AgentRadius, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, AgentHeight, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, AgentStepHeight, CPF_Edit | CPF_BlueprintVisible);
}
QD_IMPLEMENT_STRUCT(FFindFloorResult, QDFramework) {
  QD_PROPERTY(R, bBlockingHit, CPF_BlueprintVisible);
  QD_PROPERTY(R, bWalkableFloor, CPF_BlueprintVisible);
  QD_PROPERTY(R, FloorDist, CPF_BlueprintVisible);
  QD_PROPERTY(R, HitResult, CPF_BlueprintVisible);
}

QD_IMPLEMENT_CLASS(UCharacterMovementComponent, Engine) {
  QD_PROPERTY(R, MovementMode, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, CustomMovementMode,
             CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, Velocity, CPF_BlueprintVisible);
  QD_PROPERTY(R, DefaultLandMovementMode,
             CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, MaxWalkSpeed, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, MaxFlySpeed, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, MaxAcceleration, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, MaxStepHeight, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, GravityScale, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, JumpZVelocity, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, NavAgentProps, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, MovementState, CPF_None);
  QD_FUNCTION(R, SetMovementMode, FUNC_Native | FUNC_BlueprintCallable,
             {"NewMovementMode", "NewCustomMode"});
}

namespace {
DEFINE_LOG_CATEGORY_STATIC(LogCharacterMovement, Log, All)
// The shortest physics step worth taking.
constexpr float MinTickTime = 1e-6f;
// The capsule rests this far above its floor, so sliding over it meets nothing.
constexpr float MinFloorDist = 1.9f;
// Heights from 1.9 to 2.4 are left as they are, so tiny differences do not make the capsule bob;
// outside that band it is put at the middle, 2.15.
constexpr float MaxFloorDist = 2.4f;
constexpr float FloorTargetDist = 2.15f;
// A swept capsule stops this short of what it hit.
constexpr double PullBack = 0.125;
// Floor probes use a slightly thinner capsule, so walls beside it are not taken for floors.
constexpr float FloorSweepShrink = 0.15f;
}  // namespace

UCharacterMovementComponent::UCharacterMovementComponent() {
  SetIsReplicatedByDefault(true);
  PrimaryComponentTick.bCanEverTick = true;
}

// Switches the mode and brings velocity and jump count into line before OnMovementModeChanged
// runs. MOVE_None and MOVE_Walking alter Velocity, so a caller with its own velocity for those
// modes must assign it afterwards, as SmoothCorrection does.
void UCharacterMovementComponent::SetMovementMode(EMovementMode NewMovementMode, uint8 NewCustomMode) {
  const EMovementMode PreviousMode = MovementMode;
  const uint8 PreviousCustomMode = CustomMovementMode;
  MovementMode = NewMovementMode;
  // The custom number counts only under MOVE_Custom; forcing 0 elsewhere keeps a stray argument
  // from looking like a mode change below.
  CustomMovementMode = NewMovementMode == MOVE_Custom ? NewCustomMode : 0;
  if (NewMovementMode == MOVE_None) Velocity = FVector::ZeroVector;
  if (NewMovementMode == MOVE_Walking) Velocity.Z = 0.0;
  // Runs even when the mode stays the same, so setting a ground mode again also gives the jumps
  // back.
  if (IsMovingOnGround()) {
    if (ACharacter* Character = GetCharacterOwner()) Character->JumpCurrentCount = 0;
  }
  if (PreviousMode != MovementMode || PreviousCustomMode != CustomMovementMode) {
    OnMovementModeChanged(PreviousMode, PreviousCustomMode);
  }
}

void UCharacterMovementComponent::OnMovementModeChanged(EMovementMode, uint8) {}

// Keeps the angle and the cosine derived from it in step; setting WalkableFloorAngle directly
// would leave WalkableFloorZ behind. An angle of 60 degrees gives 0.5, and a smaller angle gives a
// larger value, so floors must be flatter.
void UCharacterMovementComponent::SetWalkableFloorAngle(float InWalkableFloorAngle) {
  WalkableFloorAngle = std::clamp(InWalkableFloorAngle, 0.f, 90.f);
  WalkableFloorZ = static_cast<float>(std::cos(FMath::DegreesToRadians(double(WalkableFloorAngle))));
}

// Null when the owner is not an ACharacter; the tick and PerformMovement then do nothing.
ACharacter* UCharacterMovementComponent::GetCharacterOwner() const { return Cast<ACharacter>(GetOwner()); }

UCapsuleComponent* UCharacterMovementComponent::GetUpdatedCapsule() const {
  ACharacter* Character = GetCharacterOwner();
  return Character ? Character->GetCapsuleComponent() : nullptr;
}

bool UCharacterMovementComponent::IsCrouching() const {
  const ACharacter* Character = GetCharacterOwner();
  return Character && Character->bIsCrouched;
}

float UCharacterMovementComponent::GetMaxSpeed() const {
  switch (MovementMode) {
    case MOVE_Walking:
    case MOVE_NavWalking:
    case MOVE_Falling:
      // Falling shares the walking limits, so leaving the ground does not change the speed a
      // character may steer to.
      return IsCrouching() ? MaxWalkSpeedCrouched : MaxWalkSpeed;
    case MOVE_Swimming:
      return MaxSwimSpeed;
    case MOVE_Flying:
      return MaxFlySpeed;
    case MOVE_Custom:
      return MaxCustomMovementSpeed;
    default:
      return 0.f;
  }
}

float UCharacterMovementComponent::GetMaxBrakingDeceleration() const {
  switch (MovementMode) {
    case MOVE_Walking:
    case MOVE_NavWalking:
      return BrakingDecelerationWalking;
    case MOVE_Falling:
      return BrakingDecelerationFalling;
    case MOVE_Swimming:
      return BrakingDecelerationSwimming;
    case MOVE_Flying:
      return BrakingDecelerationFlying;
    // Custom and unset modes get no braking deceleration; only friction slows them in
    // CalcVelocity.
    default:
      return 0.f;
  }
}

// The shrink narrows the radius and leaves the half-height alone, so a floor probe still measures
// from the true bottom of the capsule. Without a capsule the shape is a sphere of radius 0.
FCollisionShape UCharacterMovementComponent::GetCapsuleShape(float RadiusShrink) const {
  const UCapsuleComponent* Capsule = GetUpdatedCapsule();
  if (!Capsule) return FCollisionShape::MakeSphere(0.f);
  return FCollisionShape::MakeCapsule(std::max(0.f, Capsule->CapsuleRadius - RadiusShrink), Capsule->CapsuleHalfHeight);
}

// Builds the parameters afresh for each move or floor probe, so a change to the character's ignore
// list takes effect on the next one.
void UCharacterMovementComponent::MakeQueryParams(FCollisionQueryParams& OutParams) const {
  OutParams = FCollisionQueryParams(FName("CharacterMovement"), false, GetOwner());
  if (const UCapsuleComponent* Capsule = GetUpdatedCapsule()) OutParams.bTraceComplex = Capsule->bTraceComplexOnMove;
  if (const ACharacter* Character = GetCharacterOwner()) {
    for (const TObjectPtr<AActor>& Ignored : Character->GetMoveIgnoreActors()) OutParams.AddIgnoredActor(Ignored.Get());
  }
}

void UCharacterMovementComponent::TickComponent(float DeltaTime, ELevelTick TickType,
                                                FActorComponentTickFunction* ThisTickFunction) {
  Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
  ACharacter* Character = GetCharacterOwner();
  if (!Character || !GetUpdatedCapsule() || DeltaTime <= 0.f) return;
  const ENetRole Role = Character->GetLocalRole();
  // Simulated proxies follow the server's state, carried along between updates; the server
  // moves a remote player's character only when that player's moves arrive.
  if (Role == ROLE_SimulatedProxy) {
    SimulateMovement(DeltaTime);
    return;
  }
  if (Role == ROLE_Authority && Character->GetRemoteRole() == ROLE_AutonomousProxy) {
    // The input is drained though unused, so that it does not wait on the server and act in some
    // later tick.
    Character->ConsumeMovementInputVector();
    return;
  }
  // Clamping the length keeps diagonal input from being stronger: (1, 1, 0) has length 1.41 and is
  // scaled back to 1, while half input stays half.
  const FVector Input = Character->ConsumeMovementInputVector().GetClampedToMaxSize(1.0);
  Acceleration = Input * double(GetMaxAcceleration());
  // Has to come before PerformMovement: DoJump switches to falling, whereas a walking slice would
  // set the upward velocity back to 0. A refused jump leaves the flag up for the next tick.
  if (Character->bPressedJump && DoJump()) Character->bPressedJump = false;
  PerformMovement(DeltaTime);
  if (Role == ROLE_AutonomousProxy) {
    // Sent after the local move, so the location and mode are the client's result, which the
    // server compares with its own.
    Character->ServerMove(Acceleration, DeltaTime, Character->GetActorLocation(), uint8(MovementMode.GetValue()));
  } else {
    UpdateReplicatedState();
  }
}

// Copies the movement state into the property that replicates to simulated proxies. Call it after
// a move on the server, or proxies keep following the older state.
void UCharacterMovementComponent::UpdateReplicatedState() {
  ACharacter* Character = GetCharacterOwner();
  if (!Character || !Character->HasAuthority()) return;
  FRepMovement State;
  State.Location = Character->GetActorLocation();
  State.Rotation = Character->GetActorRotation();
  State.LinearVelocity = Velocity;
  State.MovementMode = uint8(MovementMode.GetValue());
  State.CustomMovementMode = CustomMovementMode;
  Character->ReplicatedMovement = State;
}

void UCharacterMovementComponent::ServerMoveHandled(const FVector& ClientAcceleration, float ClientDeltaTime,
                                                    const FVector& ClientLocation, uint8 ClientMovementMode) {
  ACharacter* Character = GetCharacterOwner();
  if (!Character || !Character->HasAuthority() || !GetUpdatedCapsule()) return;
  // The client's values are only a request: the time and acceleration are bounded, and its
  // location and mode are compared, never taken.
  if (!std::isfinite(ClientDeltaTime) || ClientAcceleration.ContainsNaN() || ClientLocation.ContainsNaN()) return;
  // The test for finite values has to come first: every comparison with NaN is false, so the clamp
  // would let one through.
  float DeltaTime = std::clamp(ClientDeltaTime, 0.f, MaxServerMoveDeltaTime);
  // The claimed time is spent from a budget that grows with the server's clock alone.
  const UWorld* World = GetWorld();
  const double Now = World ? World->GetTimeSeconds() : 0.0;
  // The larger of the two limits, so that a full budget can always pay for one move of the
  // greatest permitted length.
  const double Allowance = std::max(double(MaxServerMoveTimeAhead), double(MaxServerMoveDeltaTime));
  // The first move starts with a full budget, marked by a negative time; later ones add the server
  // time passed, up to Allowance. With 0.05 s left and 0.03 s passed the budget is 0.08 s, so a
  // claimed 0.1 s is simulated as 0.08 s and leaves nothing.
  ServerMoveTimeBudget = ServerMoveBudgetTime < 0.0 ? Allowance
                                                    : std::min(Allowance, ServerMoveTimeBudget + std::max(0.0, Now - ServerMoveBudgetTime));
  ServerMoveBudgetTime = Now;
  DeltaTime = static_cast<float>(std::min(double(DeltaTime), ServerMoveTimeBudget));
  ServerMoveTimeBudget -= DeltaTime;
  Acceleration = ClientAcceleration.GetClampedToMaxSize(GetMaxAcceleration());
  // With the budget spent the character stays put, but the comparison below still runs, so a
  // client that ran ahead is told where it is.
  if (DeltaTime > 0.f) PerformMovement(DeltaTime);
  UpdateReplicatedState();
  // The mode is compared too, because a client that is falling where the server walks will drift
  // apart even if the locations still agree.
  const bool bModeDiffers = ClientMovementMode != uint8(MovementMode.GetValue());
  if (FVector::DistSquared(ClientLocation, Character->GetActorLocation()) > MaxPositionErrorSquared || bModeDiffers) {
    Character->ClientAdjustPosition(Character->GetActorLocation(), Velocity, uint8(MovementMode.GetValue()));
  }
}

void UCharacterMovementComponent::ClientAdjustPosition(const FVector& NewLocation, const FVector& NewVelocity,
                                                       uint8 NewMovementMode) {
  SmoothCorrection(NewLocation, NewVelocity, NewMovementMode);
}

// Takes over the server's state in one step, without blending. Both the owning client's
// corrections and the proxies' updates end here.
void UCharacterMovementComponent::SmoothCorrection(const FVector& NewLocation, const FVector& NewVelocity,
                                                   uint8 NewMovementMode, uint8 NewCustomMode) {
  ACharacter* Character = GetCharacterOwner();
  if (!Character || NewLocation.ContainsNaN() || NewVelocity.ContainsNaN()) return;
  Character->SetActorLocation(NewLocation);
  // The mode arrives as a plain byte; a value outside the enum leaves the current mode in place.
  if (NewMovementMode < MOVE_MAX) SetMovementMode(static_cast<EMovementMode>(NewMovementMode), NewCustomMode);
  // Assigned after the mode, since SetMovementMode clears all or part of Velocity for some modes.
  Velocity = NewVelocity;
  bSimulatedNetUpdate = true;
}

// Runs one whole move. Crouching comes first so that the physics sweeps the right capsule size,
// and OnMovementUpdated comes last with the location and velocity from before the move.
void UCharacterMovementComponent::PerformMovement(float DeltaTime) {
  ACharacter* Character = GetCharacterOwner();
  if (MovementMode == MOVE_None || !Character || !GetUpdatedCapsule()) return;
  const FVector OldLocation = Character->GetActorLocation();
  const FVector OldVelocity = Velocity;
  UpdateCharacterStateBeforeMovement();
  StartNewPhysics(DeltaTime, 0);
  PhysicsRotation(DeltaTime);
  // Cleared only after all slices, so one RequestDirectMove drives the whole of one move and must
  // be repeated for the next.
  bHasRequestedVelocity = false;
  OnMovementUpdated(DeltaTime, OldLocation, OldVelocity);
}

// Cuts the time into slices, with the last permitted one taking everything left so that no time is
// lost. If the limits were 0.05 s and 8 iterations, a 1 s tick would run seven slices of 0.05 s
// and one of 0.65 s.
float UCharacterMovementComponent::GetSimulationTimeStep(float RemainingTime, int32 Iterations) const {
  if (Iterations + 1 >= MaxSimulationIterations) return RemainingTime;
  return std::min(RemainingTime, MaxSimulationTimeStep);
}

// Picks the physics for the current mode. The Phys methods call back into it with the time left
// and a raised count; the count and the smallest step end that recursion.
void UCharacterMovementComponent::StartNewPhysics(float DeltaTime, int32 Iterations) {
  if (DeltaTime <= MinTickTime || Iterations >= MaxSimulationIterations || !GetUpdatedCapsule()) return;
  switch (MovementMode) {
    case MOVE_Walking:
    case MOVE_NavWalking:
      PhysWalking(DeltaTime, Iterations);
      break;
    case MOVE_Falling:
      PhysFalling(DeltaTime, Iterations);
      break;
    case MOVE_Flying:
      PhysFlying(DeltaTime, Iterations);
      break;
    case MOVE_Swimming:
      PhysSwimming(DeltaTime, Iterations);
      break;
    case MOVE_Custom:
      PhysCustom(DeltaTime, Iterations);
      break;
    default:
      break;
  }
}

void UCharacterMovementComponent::PhysWalking(float DeltaTime, int32 Iterations) {
  const float Slice = GetSimulationTimeStep(DeltaTime, Iterations);
  WalkingSlice(Slice);
  // If the slice walked off a ledge, the mode is now falling and the remaining time is spent
  // falling.
  StartNewPhysics(DeltaTime - Slice, Iterations + 1);
}

void UCharacterMovementComponent::PhysFalling(float DeltaTime, int32 Iterations) {
  const float Slice = GetSimulationTimeStep(DeltaTime, Iterations);
  FallingSlice(Slice);
  StartNewPhysics(DeltaTime - Slice, Iterations + 1);
}

void UCharacterMovementComponent::PhysFlying(float DeltaTime, int32 Iterations) {
  const float Slice = GetSimulationTimeStep(DeltaTime, Iterations);
  FlyingSlice(Slice);
  StartNewPhysics(DeltaTime - Slice, Iterations + 1);
}

void UCharacterMovementComponent::PhysSwimming(float DeltaTime, int32 Iterations) {
  const float Slice = GetSimulationTimeStep(DeltaTime, Iterations);
  // Water slows the character and lifts it against gravity by its buoyancy.
  CalcVelocity(Slice, SwimFriction, true, GetMaxBrakingDeceleration());
  // A Buoyancy of 1 cancels gravity, 0 leaves it whole, and anything above 1 makes the character
  // rise.
  Velocity.Z += double(GetGravityZ()) * Slice * (1.0 - Buoyancy);
  const FVector Delta = Velocity * double(Slice);
  FHitResult Hit;
  if (SafeMove(Delta, Hit) && Hit.IsValidBlockingHit()) SlideAlongSurface(Delta, Hit.Time, Hit.Normal);
  StartNewPhysics(DeltaTime - Slice, Iterations + 1);
}

// Brings the capsule into line with the crouch wish. A wish that the present mode refuses stays
// set and is tried again before the next move.
void UCharacterMovementComponent::UpdateCharacterStateBeforeMovement() {
  if (bWantsToCrouch == IsCrouching()) return;
  if (bWantsToCrouch) {
    if (CanCrouchInCurrentState()) Crouch();
  } else {
    UnCrouch();
  }
}

bool UCharacterMovementComponent::CanAttemptJump() const {
  // The engine's own rule also holds a crouching character down; game components may drop it.
  return IsJumpAllowed() && !bWantsToCrouch && (IsMovingOnGround() || IsFalling());
}

bool UCharacterMovementComponent::CanCrouchInCurrentState() const {
  const UCapsuleComponent* Capsule = GetUpdatedCapsule();
  return bCanEverCrouch && (IsFalling() || IsMovingOnGround()) && Capsule && !Capsule->IsSimulatingPhysics();
}

// Gives the largest turn per axis for this step: a rate of 540 degrees per second over 0.1 s
// allows 54. A negative rate means no limit, and 360 covers any difference.
FRotator UCharacterMovementComponent::GetDeltaRotation(float DeltaTime) const {
  auto Axis = [DeltaTime](double Rate) { return Rate >= 0.0 ? std::min(Rate * DeltaTime, 360.0) : 360.0; };
  return FRotator(Axis(RotationRate.Pitch), Axis(RotationRate.Yaw), Axis(RotationRate.Roll));
}

// Turns the character towards its acceleration, not its velocity, so it faces where it wants to go
// and keeps its heading once input stops. Pitch and roll are brought back to 0.
void UCharacterMovementComponent::PhysicsRotation(float DeltaTime) {
  ACharacter* Character = GetCharacterOwner();
  if (!bOrientRotationToMovement || !Character || Acceleration.SizeSquared() < 1e-8) return;
  const FRotator Current = Character->GetActorRotation();
  const FRotator Desired(0.0, Acceleration.GetSafeNormal2D().Rotation().Yaw, 0.0);
  const FRotator Delta = GetDeltaRotation(DeltaTime);
  auto Turn = [](double From, double To, double Step) {
    // Normalising picks the shorter way round: from 170 to -170 the raw difference is -340, which
    // becomes 20, so a step of 10 leads to 180.
    const double Diff = FRotator::NormalizeAxis(To - From);
    return std::abs(Diff) <= Step ? To : From + (Diff > 0.0 ? Step : -Step);
  };
  const FRotator Next(Turn(Current.Pitch, Desired.Pitch, Delta.Pitch), Turn(Current.Yaw, Desired.Yaw, Delta.Yaw),
                      Turn(Current.Roll, Desired.Roll, Delta.Roll));
  if (!Next.Equals(Current, 1e-3)) Character->SetActorRotation(Next);
}

void UCharacterMovementComponent::CalcVelocity(float DeltaTime, float Friction, bool bFluid, float BrakingDeceleration) {
  // A requested velocity bypasses acceleration, friction, braking and the fluid damping. On the
  // ground its vertical part is ignored.
  if (bHasRequestedVelocity) {
    // A navigation move asks for its velocity outright.
    Velocity = IsMovingOnGround() ? FVector(RequestedVelocity.X, RequestedVelocity.Y, Velocity.Z) : RequestedVelocity;
    return;
  }
  CalcVelocityOnAxes(DeltaTime, Friction, IsMovingOnGround(), BrakingDeceleration);
  // The factor is capped at 1, so a long slice or high friction can stop the character but never
  // reverse it.
  if (bFluid) Velocity *= 1.0 - std::min(double(Friction) * DeltaTime, 1.0);
}

// Applies gravity with a limit on downward speed only; upward speed is not capped.
// TerminalVelocity is given as a positive number.
FVector UCharacterMovementComponent::NewFallVelocity(const FVector& InitialVelocity, const FVector& Gravity,
                                                     float DeltaTime) const {
  FVector Result = InitialVelocity + Gravity * double(DeltaTime);
  Result.Z = std::max(-double(TerminalVelocity), Result.Z);
  return Result;
}

FVector UCharacterMovementComponent::ConstrainAnimRootMotionVelocity(const FVector& RootMotionVelocity,
                                                                     const FVector& CurrentVelocity) const {
  // In the air gravity keeps the vertical speed.
  FVector Result = RootMotionVelocity;
  if (IsFalling()) Result.Z = CurrentVelocity.Z;
  return Result;
}

void UCharacterMovementComponent::ApplyRootMotionToVelocity(float) {
  if (HasAnimRootMotion()) Velocity = ConstrainAnimRootMotionVelocity(AnimRootMotionVelocity, Velocity);
}

// Stores a velocity for the next PerformMovement, or, when paths use acceleration, turns the
// direction into ordinary input. The input route drops the requested speed, because only the unit
// direction is passed on.
void UCharacterMovementComponent::RequestDirectMove(const FVector& MoveVelocity, bool bForceMaxSpeed) {
  if (MoveVelocity.ContainsNaN()) return;
  if (bUseAccelerationForPaths) {
    RequestPathMove(MoveVelocity.GetSafeNormal());
    return;
  }
  const double MaxSpeed = GetMaxSpeed();
  RequestedVelocity = bForceMaxSpeed ? MoveVelocity.GetSafeNormal() * MaxSpeed : MoveVelocity.GetClampedToMaxSize(MaxSpeed);
  bHasRequestedVelocity = true;
}

void UCharacterMovementComponent::RequestPathMove(const FVector& MoveInput) {
  if (ACharacter* Character = GetCharacterOwner()) Character->AddMovementInput(MoveInput);
}

// Returns true when nothing blocked the move, the reverse of SafeMove, which returns true for a
// hit. The rotation is applied first and stays even if the move is then blocked.
bool UCharacterMovementComponent::SafeMoveUpdatedComponent(const FVector& Delta, const FQuat& NewRotation, bool bSweep,
                                                           FHitResult& OutHit, ETeleportType Teleport) {
  OutHit = FHitResult();
  ACharacter* Character = GetCharacterOwner();
  if (!Character) return false;
  if (!NewRotation.Equals(Character->GetActorQuat(), 1e-6)) Character->SetActorRotation(NewRotation);
  if (!bSweep) {
    Character->SetActorLocation(Character->GetActorLocation() + Delta, false, nullptr, Teleport);
    return true;
  }
  return !SafeMove(Delta, OutHit);
}

// Moves horizontally and deals with a hit in a fixed order: a walkable slope is followed, a low
// obstacle is stepped onto, and only what remains counts as an impact and is slid along.
void UCharacterMovementComponent::MoveAlongFloor(const FVector& InVelocity, float DeltaSeconds) {
  const FVector Delta = FVector(InVelocity.X, InVelocity.Y, 0.0) * double(DeltaSeconds);
  FHitResult Hit;
  if (!SafeMove(Delta, Hit) || !Hit.IsValidBlockingHit()) return;
  if (IsWalkable(Hit)) {
    // A ramp: carry on along it.
    const FVector N = Hit.ImpactNormal;
    FVector Rest = Delta * double(1.f - Hit.Time);
    // Chooses the height that keeps the move in the slope's plane, with the horizontal part
    // unchanged. For a normal of (-0.6, 0, 0.8) and 8 units left along X, Z becomes 0.6 * 8 / 0.8
    // = 6.
    Rest.Z = -(N.X * Rest.X + N.Y * Rest.Y) / N.Z;
    FHitResult RampHit;
    if (SafeMove(Rest, RampHit) && RampHit.IsValidBlockingHit()) SlideAlongSurface(Rest, RampHit.Time, RampHit.Normal);
  } else if (!StepUp(Delta, Hit)) {
    HandleImpact(Hit, DeltaSeconds, Delta);
    SlideAlongSurface(Delta, Hit.Time, Hit.Normal);
  }
}

// Wraps the plain slide and reports which share of the remaining move was covered. With a Delta of
// 10 units and Time 0.4, 6 remain; ending 3 units away returns 0.5.
float UCharacterMovementComponent::SlideAlongSurface(const FVector& Delta, float Time, const FVector& Normal,
                                                     FHitResult& Hit, bool bHandleImpact) {
  if (bHandleImpact && Hit.IsValidBlockingHit()) HandleImpact(Hit, 0.f, Delta);
  ACharacter* Character = GetCharacterOwner();
  if (!Character) return 0.f;
  const FVector Before = Character->GetActorLocation();
  SlideAlongSurface(Delta, Time, Normal);
  const double Rest = (Delta * double(1.f - Time)).Size();
  return Rest > 0.0 ? static_cast<float>(std::min(1.0, (Character->GetActorLocation() - Before).Size() / Rest)) : 0.f;
}

void UCharacterMovementComponent::StartFalling(int32 Iterations, float RemainingTime, float, const FVector&,
                                               const FVector&) {
  SetMovementMode(MOVE_Falling);
  // Iterations is passed on unchanged, so the fall shares the slice limit of the move it
  // interrupts.
  StartNewPhysics(RemainingTime, Iterations);
}

void UCharacterMovementComponent::SimulateMovement(float DeltaTime) { SimulateMovementAlongVelocity(DeltaTime, true); }

// Carries a proxy along its last velocity until the next server state arrives. There is no input,
// friction or sliding here; a blocked proxy just stops at the obstacle, and the next update puts
// it right.
void UCharacterMovementComponent::SimulateMovementAlongVelocity(float DeltaTime, bool bFindFloor) {
  ACharacter* Character = GetCharacterOwner();
  if (!Character) return;
  // The base was set but its object is gone, so the proxy waits in place instead of moving without
  // it.
  if (Character->HasUnresolvedMovementBase()) {
    UE_LOG(LogCharacterMovement, Verbose,
           "Base for simulated character '%s' is not resolved on client, skipping SimulateMovement",
           *Character->GetName());
    return;
  }
  if (bSimulatedNetUpdate) {
    UE_LOG(LogCharacterMovement, Verbose, "Proxy %s received net update", *Character->GetName());
    bSimulatedNetUpdate = false;
  }
  if (MovementMode == MOVE_None || !GetUpdatedCapsule() || Velocity.IsNearlyZero(1e-4)) {
    UE_LOG(LogCharacterMovement, Verbose, "Proxy %s SKIPPING simulate movement", *Character->GetName());
    return;
  }
  UE_LOG(LogCharacterMovement, Verbose, "Proxy %s simulating movement", *Character->GetName());
  if (IsFalling()) Velocity = NewFallVelocity(Velocity, FVector(0, 0, GetGravityZ()), DeltaTime);
  const FVector Delta = Velocity * double(DeltaTime);
  FHitResult Hit;
  SafeMove(Delta, Hit);
  if (!bFindFloor) return;
  if (IsMovingOnGround()) {
    // Looks for the floor after the move, so a proxy follows slopes and small steps by the height
    // adjustment, and starts falling past an edge.
    FindFloor(Character->GetActorLocation(), CurrentFloor);
    if (CurrentFloor.IsWalkableFloor()) {
      AdjustFloorHeight();
    } else if (bCanWalkOffLedges) {
      SetMovementMode(MOVE_Falling);
    }
  } else if (IsFalling() && Hit.IsValidBlockingHit() && IsWalkable(Hit) && Velocity.Z <= 0.0) {
    // An unset landing mode would freeze the character, so walking stands in for it.
    SetMovementMode(DefaultLandMovementMode == MOVE_None ? MOVE_Walking : EMovementMode(DefaultLandMovementMode.GetValue()));
  }
}

// Updates Velocity from acceleration or, without any, from braking. In the horizontal case the
// vertical speed is set aside, so it neither counts towards the speed limit nor gets braked, and
// is put back at the end.
void UCharacterMovementComponent::CalcVelocityOnAxes(float DeltaTime, float Friction, bool bHorizontalOnly,
                                                     float BrakingDeceleration) {
  FVector Accel = Acceleration;
  if (bHorizontalOnly) Accel.Z = 0.0;
  FVector V = Velocity;
  const double SavedZ = V.Z;
  if (bHorizontalOnly) V.Z = 0.0;
  const double MaxSpeed = GetMaxSpeed();
  if (Accel.IsNearlyZero()) {
    // Braking: friction and deceleration, never reversing.
    const FVector OldV = V;
    const FVector Brake = V.GetSafeNormal() * -double(BrakingDeceleration);
    // At speed 100 with friction 8, deceleration 2000 and a slice of 0.01 s, the loss is (800 +
    // 2000) * 0.01 = 28, leaving 72.
    V += (V * -double(Friction) + Brake) * double(DeltaTime);
    // A slice that would brake past zero turns the velocity round; the dot product shows this, and
    // the character stops instead.
    if ((V | OldV) <= 0.0) V = FVector::ZeroVector;
    if (V.SizeSquared() < 1e-4) V = FVector::ZeroVector;
  } else {
    const FVector AccelDir = Accel.GetSafeNormal();
    const double Speed = V.Size();
    // Friction turns the velocity towards the input without a full stop. With friction 8 and 0.025
    // s the share is 0.2, so (600, 0) steered towards Y becomes (480, 120). At a share of 1 the
    // turn is immediate.
    V = V - (V - AccelDir * Speed) * std::min(double(DeltaTime) * Friction, 1.0);
    V += Accel * double(DeltaTime);
    // Clamped after accelerating, so speed above the mode's limit is cut to it at once while input
    // is held.
    V = V.GetClampedToMaxSize(MaxSpeed);
  }
  if (bHorizontalOnly) V.Z = SavedZ;
  Velocity = V;
}


namespace {
// Steps a capsule caught inside something out along the contact's normal: the shortest of a few
// growing steps that leaves it clear, then back until it just touches again.
bool ResolvePenetration(ACharacter& Character, const FCollisionShape& Shape, const FCollisionQueryParams& Params,
                        const FVector& Normal) {
  UWorld* World = Character.GetWorld();
  const FVector Start = Character.GetActorLocation();
  // The search goes no further than twice the shape's X extent, so a bad normal cannot throw the
  // character far. With an extent of 34 the steps double from 0.25 up to 64.
  const double MaxOut = 2.0 * std::max(double(Shape.Extent.X), 1.0);
  for (double Out = 0.25; Out <= MaxOut; Out *= 2.0) {
    const FVector Clear = Start + Normal * Out;
    FHitResult Probe;
    // A sweep of no length reports only what the capsule starts inside.
    if (QD::Physics::SweepSingleByChannel(World, Probe, Clear, Clear, FQuat::Identity, ECC_Pawn, Shape, Params)) continue;
    FHitResult Back;
    FVector Settled = Clear;
    if (QD::Physics::SweepSingleByChannel(World, Back, Clear, Start, FQuat::Identity, ECC_Pawn, Shape, Params) &&
        !Back.bStartPenetrating) {
      // Goes back towards the start but keeps the usual gap. With Out at 1 and contact at Time
      // 0.5, it returns 0.5 - 0.125 = 0.375 and ends 0.625 from the start.
      Settled = Clear + (Start - Clear) * (std::max(0.0, double(Back.Time) * Out - PullBack) / Out);
    }
    Character.SetActorLocation(Settled);
    return true;
  }
  return false;
}
}  // namespace

// Sweeps the capsule along Delta and moves it as far as it can go. True means something blocked it
// and OutHit holds the contact; false means the whole move was made, or there was nothing to do.
// It leaves Velocity alone, so callers decide how a hit changes it.
bool UCharacterMovementComponent::SafeMove(const FVector& Delta, FHitResult& OutHit) {
  OutHit = FHitResult();
  ACharacter* Character = GetCharacterOwner();
  if (!Character || Delta.IsNearlyZero(1e-6)) return false;
  FCollisionQueryParams Params;
  MakeQueryParams(Params);
  const FCollisionShape Shape = GetCapsuleShape();
  // Runs at most twice: the second pass, after stepping out of an overlap, sweeps again from the
  // new location and returns in every case.
  for (int32 Attempt = 0;; ++Attempt) {
    const FVector Start = Character->GetActorLocation();
    FHitResult Hit;
    const bool bHit =
        QD::Physics::SweepSingleByChannel(Character->GetWorld(), Hit, Start, Start + Delta, FQuat::Identity, ECC_Pawn, Shape, Params);
    if (bHit && Hit.bStartPenetrating) {
      // Already touching: moving away from the surface is allowed, into it is not.
      if ((Delta | Hit.Normal) >= 0.0) {
        // Placed without regard to the sweep, which has only reported the overlap at the start.
        // Refusing this move would pin the character to the surface it is leaving.
        Character->SetActorLocation(Start + Delta);
        return false;
      }
      // Caught inside (a box's edge under a falling capsule): step out and try once more, or
      // every move would be refused and the capsule would hang there.
      if (Attempt == 0 && ResolvePenetration(*Character, Shape, Params, Hit.Normal)) continue;
      OutHit = Hit;
      return true;
    }
    if (!bHit) {
      Character->SetActorLocation(Start + Delta);
      return false;
    }
    const double Length = Delta.Size();
    // With a 10 unit move hit at Time 0.5, the capsule travels 5 - 0.125 = 4.875. The floor of 0
    // keeps a hit nearer than the gap from pushing it backwards. Length cannot be 0, as tiny moves
    // returned above.
    const double Travel = std::max(0.0, double(Hit.Time) * Length - PullBack);
    Character->SetActorLocation(Start + Delta * (Travel / Length));
    OutHit = Hit;
    return true;
  }
}

// Spends the rest of a blocked move along the surface. Time is the fraction already used, so the
// caller must pass the values of the hit that stopped this same Delta.
void UCharacterMovementComponent::SlideAlongSurface(const FVector& Delta, float Time, const FVector& Normal) {
  FVector SlideNormal = Normal;
  // On the ground a wall is slid along horizontally; it never lifts the character.
  if (IsMovingOnGround()) {
    SlideNormal.Z = 0.0;
    SlideNormal = SlideNormal.GetSafeNormal();
  }
  // On the ground a floor or ceiling normal has no horizontal part and ends up zero, which leaves
  // no direction to slide in.
  if (SlideNormal.IsNearlyZero()) return;
  const FVector Remaining = Delta * double(1.f - Time);
  // Takes out the part that points into the surface: with (6, 8, 0) left and a normal of (-1, 0,
  // 0), the slide is (0, 8, 0).
  FVector Slide = Remaining - SlideNormal * (Remaining | SlideNormal);
  if (Slide.IsNearlyZero(1e-4)) return;
  FHitResult Hit;
  if (SafeMove(Slide, Hit) && Hit.IsValidBlockingHit()) {
    // A second wall: slide along the crease of the two.
    FVector Crease = SlideNormal ^ Hit.Normal;
    // Two upright walls meet in a vertical crease, which becomes zero here, so a walking character
    // stops in the corner and does not climb it.
    if (IsMovingOnGround()) Crease.Z = 0.0;
    Crease = Crease.GetSafeNormal();
    const FVector Rest = Slide * double(1.f - Hit.Time);
    const FVector Along = Crease * (Rest | Crease);
    FHitResult Third;
    if (!Along.IsNearlyZero(1e-4)) SafeMove(Along, Third);
  }
  // What the wall took from the velocity is gone.
  if ((Velocity | SlideNormal) < 0.0) Velocity -= SlideNormal * (Velocity | SlideNormal);
}

// Tries to climb a low obstacle by moving up, forward and then down. Expects the character to
// stand where the blocked move left it. Every failure after the first move puts it back there, so
// the caller can slide as if nothing had been tried.
bool UCharacterMovementComponent::StepUp(const FVector& Delta, const FHitResult& Hit) {
  ACharacter* Character = GetCharacterOwner();
  const UCapsuleComponent* Capsule = GetUpdatedCapsule();
  if (!Character || !Capsule || MaxStepHeight <= 0.f) return false;
  const FVector Start = Character->GetActorLocation();
  const double Bottom = Start.Z - Capsule->CapsuleHalfHeight;
  // Only something lower than a step can be stepped onto.
  if (Hit.ImpactPoint.Z - Bottom > MaxStepHeight + MaxFloorDist) return false;
  FHitResult UpHit;
  // The result is not checked: under a low ceiling the capsule rises only part of the way, and the
  // forward move then shows whether that was enough.
  SafeMove(FVector(0, 0, MaxStepHeight), UpHit);
  FHitResult ForwardHit;
  const FVector Forward = Delta * double(1.f - Hit.Time);
  // A blocked forward move still counts if it gained at least 0.5 units horizontally; less than
  // that would only hop in front of the wall.
  if (SafeMove(Forward, ForwardHit) && (Character->GetActorLocation() - Start).Size2D() < 0.5) {
    Character->SetActorLocation(Start);
    return false;
  }
  FFindFloorResult Floor;
  FindFloor(Character->GetActorLocation(), Floor);
  // Landing on something too steep, or beyond the floor probe's reach, is no step.
  if (!Floor.IsWalkableFloor()) {
    Character->SetActorLocation(Start);
    return false;
  }
  // Lowers the capsule to the resting height: with the floor 20 below, it comes down 20 - 2.15 =
  // 17.85.
  Character->SetActorLocation(Character->GetActorLocation() - FVector(0, 0, Floor.FloorDist - FloorTargetDist));
  CurrentFloor = Floor;
  return true;
}

// Probes below the given location and only reports; neither the character nor CurrentFloor changes
// unless the caller passes CurrentFloor in. With nothing in reach the result keeps its defaults,
// which callers read as no walkable floor.
void UCharacterMovementComponent::FindFloor(const FVector& CapsuleLocation, FFindFloorResult& OutFloor, bool) const {
  OutFloor = FFindFloorResult();
  const ACharacter* Character = GetCharacterOwner();
  if (!Character || !GetUpdatedCapsule()) return;
  FCollisionQueryParams Params;
  MakeQueryParams(Params);
  // One step plus the resting gap, so walking down a stair finds the next tread and stays on the
  // ground instead of falling.
  const double Reach = MaxStepHeight + MaxFloorDist;
  FHitResult Hit;
  if (!QD::Physics::SweepSingleByChannel(Character->GetWorld(), Hit, CapsuleLocation, CapsuleLocation - FVector(0, 0, Reach),
                                         FQuat::Identity, ECC_Pawn, GetCapsuleShape(FloorSweepShrink), Params)) {
    return;
  }
  OutFloor.bBlockingHit = true;
  OutFloor.HitResult = Hit;
  // A probe that starts inside the floor counts as distance 0, which makes AdjustFloorHeight lift
  // the capsule by the full 2.15.
  OutFloor.FloorDist = Hit.bStartPenetrating ? 0.f : Hit.Distance;
  OutFloor.bWalkableFloor = IsWalkableNormal(Hit.ImpactNormal);
}

// Brings the capsule back to its resting height. A distance of 5 moves it down 2.85; a distance of
// 0.5 moves it up 1.65. Relies on CurrentFloor having been found at the present location.
void UCharacterMovementComponent::AdjustFloorHeight() {
  ACharacter* Character = GetCharacterOwner();
  if (!Character || !CurrentFloor.IsWalkableFloor()) return;
  const float Dist = CurrentFloor.FloorDist;
  if (Dist >= MinFloorDist && Dist <= MaxFloorDist) return;
  const FVector Location = Character->GetActorLocation();
  if (Dist > MaxFloorDist) {
    FHitResult Hit;
    // Going down is swept, because the probe was thinner than the capsule and the full width may
    // meet an edge on the way.
    SafeMove(FVector(0, 0, -(Dist - FloorTargetDist)), Hit);
  } else {
    Character->SetActorLocation(Location + FVector(0, 0, FloorTargetDist - Dist));
  }
  CurrentFloor.FloorDist = FloorTargetDist;
}

// One slice of walking: find the velocity, move, then look for a floor at the new place. The floor
// check must follow the move, since its result decides between staying grounded, going back and
// falling.
void UCharacterMovementComponent::WalkingSlice(float DeltaTime) {
  ACharacter* Character = GetCharacterOwner();
  CalcVelocity(DeltaTime, GroundFriction, false, GetMaxBrakingDeceleration());
  // Height on the ground comes from slopes, steps and floor adjustment, never from vertical
  // velocity.
  Velocity.Z = 0.0;
  const FVector Start = Character->GetActorLocation();
  MoveAlongFloor(Velocity, DeltaTime);
  FindFloor(Character->GetActorLocation(), CurrentFloor);
  if (CurrentFloor.IsWalkableFloor()) {
    AdjustFloorHeight();
    return;
  }
  // Without leave to walk off ledges the whole slice is undone, and the floor is found again
  // because CurrentFloor describes the place beyond the edge.
  if (!bCanWalkOffLedges) {
    Character->SetActorLocation(Start);
    Velocity = FVector::ZeroVector;
    FindFloor(Start, CurrentFloor);
    return;
  }
  SetMovementMode(MOVE_Falling);
}

// One slice of falling, with horizontal and vertical motion worked out apart: air control and
// braking affect only the former, gravity and the terminal limit only the latter.
void UCharacterMovementComponent::FallingSlice(float DeltaTime) {
  ACharacter* Character = GetCharacterOwner();
  // Air control: a share of the acceleration steers horizontally.
  FVector Accel = Acceleration * double(AirControl);
  Accel.Z = 0.0;
  FVector Horizontal(Velocity.X, Velocity.Y, 0.0);
  Horizontal += Accel * double(DeltaTime);
  const float Braking = GetMaxBrakingDeceleration();
  // Braking in the air waits until there is no input, and stops at zero speed.
  if (Braking > 0.f && Acceleration.IsNearlyZero()) {
    const double Speed = std::max(0.0, Horizontal.Size() - double(Braking) * DeltaTime);
    Horizontal = Horizontal.GetSafeNormal() * Speed;
  }
  // Air control cannot push past the mode's limit, yet a faster launch is not cut down: at 1000
  // units with a limit of 600, the cap is 1000.
  const double MaxHorizontal = std::max(double(GetMaxSpeed()), FVector(Velocity.X, Velocity.Y, 0).Size());
  Horizontal = Horizontal.GetClampedToMaxSize(MaxHorizontal);
  const double OldZ = Velocity.Z;
  const double NewZ = std::max(-double(TerminalVelocity), OldZ + double(GetGravityZ()) * DeltaTime);
  Velocity = FVector(Horizontal.X, Horizontal.Y, NewZ);
  // Uses the mean of the old and new vertical speeds, so the height hardly depends on slice
  // length. From rest with gravity -980 over 0.1 s, NewZ is -98 and the drop 4.9.
  const FVector Delta = FVector(Horizontal.X, Horizontal.Y, 0.5 * (OldZ + NewZ)) * double(DeltaTime);
  FHitResult Hit;
  if (!SafeMove(Delta, Hit) || !Hit.IsValidBlockingHit()) return;
  // While still rising, touching a slope is no landing, or a jump beside a ramp would end at once.
  if (IsWalkable(Hit) && Velocity.Z <= 0.0) {
    ProcessLanded(Hit);
    return;
  }
  SlideAlongSurface(Delta, Hit.Time, Hit.Normal);
  // Sliding may have brought the capsule onto a floor.
  FindFloor(Character->GetActorLocation(), CurrentFloor);
  // FindFloor reaches a whole step down, so the distance is checked as well; otherwise the
  // character would snap to a floor it has not yet reached.
  if (CurrentFloor.IsWalkableFloor() && CurrentFloor.FloorDist <= MaxFloorDist && Velocity.Z <= 0.0) {
    ProcessLanded(CurrentFloor.HitResult);
  }
}

void UCharacterMovementComponent::ProcessLanded(const FHitResult& Hit) {
  ACharacter* Character = GetCharacterOwner();
  // The character hears of the landing while the fall's state is still there to read.
  Character->Landed(Hit);
  // Landed may have changed the mode; if the character is no longer falling, that choice stands.
  if (!IsFalling()) return;
  SetMovementMode(DefaultLandMovementMode == MOVE_None ? MOVE_Walking : EMovementMode(DefaultLandMovementMode.GetValue()));
  Velocity.Z = 0.0;
  FindFloor(Character->GetActorLocation(), CurrentFloor);
  // The fall ended just above the contact, so the capsule is now raised or lowered to its resting
  // height.
  AdjustFloorHeight();
}

// Flying takes its vertical motion from acceleration like the other axes; no gravity is added and
// no floor is sought.
void UCharacterMovementComponent::FlyingSlice(float DeltaTime) {
  CalcVelocity(DeltaTime, FlyingFriction, false, GetMaxBrakingDeceleration());
  const FVector Delta = Velocity * double(DeltaTime);
  FHitResult Hit;
  if (SafeMove(Delta, Hit) && Hit.IsValidBlockingHit()) SlideAlongSurface(Delta, Hit.Time, Hit.Normal);
}

// Replaces the velocity outright; adding to the old one is left to LaunchCharacter. Switching to
// falling is what lets an upward launch leave the ground, as walking would zero its vertical part.
// Ignored while movement is off.
void UCharacterMovementComponent::Launch(const FVector& LaunchVelocity) {
  if (MovementMode == MOVE_None || LaunchVelocity.ContainsNaN()) return;
  Velocity = LaunchVelocity;
  SetMovementMode(MOVE_Falling);
}

// Tries one jump and tells the caller whether it happened, so that the press can be kept for
// later.
bool UCharacterMovementComponent::DoJump() {
  ACharacter* Character = GetCharacterOwner();
  if (!Character || !Character->CanJump()) return false;
  // Sets a minimum upward speed instead of adding: with a jump speed of 420, falling at -300
  // becomes 420, while rising at 600 stays 600.
  Velocity.Z = std::max(Velocity.Z, double(JumpZVelocity));
  SetMovementMode(MOVE_Falling);
  // Counted before the hook runs, so OnJumped_Implementation sees a count that includes this jump.
  ++Character->JumpCurrentCount;
  Character->OnJumped_Implementation();
  return true;
}

// Shrinks the capsule about its centre and, on the ground, lowers the centre by the same amount.
// In the air the centre stays and the feet come up, unless bCrouchMaintainsBaseLocation is set. A
// repeated call does nothing.
void UCharacterMovementComponent::Crouch() {
  ACharacter* Character = GetCharacterOwner();
  UCapsuleComponent* Capsule = GetUpdatedCapsule();
  if (!Character || !Capsule || Character->bIsCrouched) return;
  const float OldHalfHeight = Capsule->CapsuleHalfHeight;
  // Never lower than the radius, as a capsule cannot be, and never taller than it was. From 88
  // with a crouched height of 40 and radius 34, the result is 40 and Adjust is 48.
  const float NewHalfHeight = std::min(OldHalfHeight, std::max(CrouchedHalfHeight, Capsule->CapsuleRadius));
  const float Adjust = OldHalfHeight - NewHalfHeight;
  Capsule->SetCapsuleSize(Capsule->CapsuleRadius, NewHalfHeight);
  // The feet stay where they were.
  if (IsMovingOnGround() || bCrouchMaintainsBaseLocation) Character->SetActorLocation(Character->GetActorLocation() - FVector(0, 0, Adjust));
  Character->bIsCrouched = true;
  Character->OnStartCrouch(Adjust, Adjust);
}

// Reverses Crouch: grows the capsule and, where crouching lowered the centre, raises it by the
// difference so the feet do not sink into the floor.
void UCharacterMovementComponent::UnCrouch() {
  ACharacter* Character = GetCharacterOwner();
  UCapsuleComponent* Capsule = GetUpdatedCapsule();
  if (!Character || !Capsule || !Character->bIsCrouched) return;
  // The standing height is read from the class's default object, since Crouch does not store the
  // one it replaced. Without a default capsule the present height is kept and Adjust is 0.
  const ACharacter* Defaults = Cast<ACharacter>(Character->GetClass()->GetDefaultObject());
  const float FullHalfHeight =
      Defaults && Defaults->GetCapsuleComponent() ? Defaults->GetCapsuleComponent()->CapsuleHalfHeight : Capsule->CapsuleHalfHeight;
  const float Adjust = FullHalfHeight - Capsule->CapsuleHalfHeight;
  Capsule->SetCapsuleSize(Capsule->CapsuleRadius, FullHalfHeight);
  if (IsMovingOnGround() || bCrouchMaintainsBaseLocation) {
    Character->SetActorLocation(Character->GetActorLocation() + FVector(0, 0, Adjust));
  }
  Character->bIsCrouched = false;
  Character->OnEndCrouch(Adjust, Adjust);
}
