#include "Framework/CharacterMovementComponent.h"

#include <algorithm>
#include <cmath>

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

QD_IMPLEMENT_CLASS(UCharacterMovementComponent, Engine) {
  R.Property("MovementMode", &UCharacterMovementComponent::MovementMode, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  R.Property("CustomMovementMode", &UCharacterMovementComponent::CustomMovementMode,
             CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  R.Property("Velocity", &UCharacterMovementComponent::Velocity, CPF_BlueprintVisible);
  R.Property("DefaultLandMovementMode", &UCharacterMovementComponent::DefaultLandMovementMode,
             CPF_Edit | CPF_BlueprintVisible);
  R.Property("MaxWalkSpeed", &UCharacterMovementComponent::MaxWalkSpeed, CPF_Edit | CPF_BlueprintVisible);
  R.Property("MaxFlySpeed", &UCharacterMovementComponent::MaxFlySpeed, CPF_Edit | CPF_BlueprintVisible);
  R.Property("MaxAcceleration", &UCharacterMovementComponent::MaxAcceleration, CPF_Edit | CPF_BlueprintVisible);
  R.Property("MaxStepHeight", &UCharacterMovementComponent::MaxStepHeight, CPF_Edit | CPF_BlueprintVisible);
  R.Property("GravityScale", &UCharacterMovementComponent::GravityScale, CPF_Edit | CPF_BlueprintVisible);
  R.Property("JumpZVelocity", &UCharacterMovementComponent::JumpZVelocity, CPF_Edit | CPF_BlueprintVisible);
  R.Function("SetMovementMode", &UCharacterMovementComponent::SetMovementMode, FUNC_Native | FUNC_BlueprintCallable,
             {"NewMovementMode", "NewCustomMode"});
}

namespace {
// The capsule rests this far above its floor, so sliding over it meets nothing.
constexpr float MinFloorDist = 1.9f;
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

void UCharacterMovementComponent::SetMovementMode(EMovementMode NewMovementMode, uint8 NewCustomMode) {
  MovementMode = NewMovementMode;
  CustomMovementMode = NewMovementMode == MOVE_Custom ? NewCustomMode : 0;
  if (NewMovementMode == MOVE_None) Velocity = FVector::ZeroVector;
  if (NewMovementMode == MOVE_Walking) Velocity.Z = 0.0;
  if (IsMovingOnGround()) {
    if (ACharacter* Character = GetCharacterOwner()) Character->JumpCurrentCount = 0;
  }
}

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
      return IsCrouching() ? MaxWalkSpeedCrouched : MaxWalkSpeed;
    case MOVE_Flying:
      return MaxFlySpeed;
    default:
      return 0.f;
  }
}

FCollisionShape UCharacterMovementComponent::GetCapsuleShape(float RadiusShrink) const {
  const UCapsuleComponent* Capsule = GetUpdatedCapsule();
  if (!Capsule) return FCollisionShape::MakeSphere(0.f);
  return FCollisionShape::MakeCapsule(std::max(0.f, Capsule->CapsuleRadius - RadiusShrink), Capsule->CapsuleHalfHeight);
}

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
  // Simulated proxies follow the server's state; the server moves a remote player's
  // character only when that player's moves arrive.
  if (Role == ROLE_SimulatedProxy) return;
  if (Role == ROLE_Authority && Character->GetRemoteRole() == ROLE_AutonomousProxy) {
    Character->ConsumeMovementInputVector();
    return;
  }
  const FVector Input = Character->ConsumeMovementInputVector().GetClampedToMaxSize(1.0);
  Acceleration = Input * double(MaxAcceleration);
  if (Character->bPressedJump && DoJump()) Character->bPressedJump = false;
  PerformMovement(DeltaTime);
  if (Role == ROLE_AutonomousProxy) {
    Character->ServerMove(Acceleration, DeltaTime, Character->GetActorLocation(), uint8(MovementMode.GetValue()));
  } else {
    UpdateReplicatedState();
  }
}

void UCharacterMovementComponent::UpdateReplicatedState() {
  ACharacter* Character = GetCharacterOwner();
  if (!Character || !Character->HasAuthority()) return;
  FRepMovement State;
  State.Location = Character->GetActorLocation();
  State.Rotation = Character->GetActorRotation();
  State.LinearVelocity = Velocity;
  State.MovementMode = uint8(MovementMode.GetValue());
  Character->ReplicatedMovement = State;
}

void UCharacterMovementComponent::ServerMoveHandled(const FVector& ClientAcceleration, float ClientDeltaTime,
                                                    const FVector& ClientLocation, uint8 ClientMovementMode) {
  ACharacter* Character = GetCharacterOwner();
  if (!Character || !Character->HasAuthority() || !GetUpdatedCapsule()) return;
  // The client's values are only a request: the time and acceleration are bounded, and its
  // location and mode are compared, never taken.
  if (!std::isfinite(ClientDeltaTime) || ClientAcceleration.ContainsNaN() || ClientLocation.ContainsNaN()) return;
  const float DeltaTime = std::clamp(ClientDeltaTime, 0.f, MaxServerMoveDeltaTime);
  Acceleration = ClientAcceleration.GetClampedToMaxSize(MaxAcceleration);
  if (DeltaTime > 0.f) PerformMovement(DeltaTime);
  UpdateReplicatedState();
  const bool bModeDiffers = ClientMovementMode != uint8(MovementMode.GetValue());
  if (FVector::DistSquared(ClientLocation, Character->GetActorLocation()) > MaxPositionErrorSquared || bModeDiffers) {
    Character->ClientAdjustPosition(Character->GetActorLocation(), Velocity, uint8(MovementMode.GetValue()));
  }
}

void UCharacterMovementComponent::ClientAdjustPosition(const FVector& NewLocation, const FVector& NewVelocity,
                                                       uint8 NewMovementMode) {
  SmoothCorrection(NewLocation, NewVelocity, NewMovementMode);
}

void UCharacterMovementComponent::SmoothCorrection(const FVector& NewLocation, const FVector& NewVelocity,
                                                   uint8 NewMovementMode) {
  ACharacter* Character = GetCharacterOwner();
  if (!Character || NewLocation.ContainsNaN() || NewVelocity.ContainsNaN()) return;
  Character->SetActorLocation(NewLocation);
  Velocity = NewVelocity;
  if (NewMovementMode < MOVE_MAX) {
    MovementMode = static_cast<EMovementMode>(NewMovementMode);
    CustomMovementMode = 0;
  }
}

void UCharacterMovementComponent::PerformMovement(float DeltaTime) {
  if (MovementMode == MOVE_None || MovementMode == MOVE_Custom || !GetUpdatedCapsule()) return;
  float Remaining = DeltaTime;
  for (int32 Iteration = 0; Remaining > 1e-6f && Iteration < MaxSimulationIterations; ++Iteration) {
    const float StepTime = Iteration + 1 == MaxSimulationIterations ? Remaining : std::min(Remaining, MaxSimulationTimeStep);
    Step(StepTime);
    Remaining -= StepTime;
  }
}

void UCharacterMovementComponent::Step(float DeltaTime) {
  switch (MovementMode) {
    case MOVE_Walking:
    case MOVE_NavWalking:
      PhysWalking(DeltaTime);
      break;
    case MOVE_Falling:
      PhysFalling(DeltaTime);
      break;
    case MOVE_Flying:
    case MOVE_Swimming:
      PhysFlying(DeltaTime);
      break;
    default:
      break;
  }
}

void UCharacterMovementComponent::CalcVelocity(float DeltaTime, float Friction, bool bHorizontalOnly,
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
    V += (V * -double(Friction) + Brake) * double(DeltaTime);
    if ((V | OldV) <= 0.0) V = FVector::ZeroVector;
    if (V.SizeSquared() < 1e-4) V = FVector::ZeroVector;
  } else {
    const FVector AccelDir = Accel.GetSafeNormal();
    const double Speed = V.Size();
    V = V - (V - AccelDir * Speed) * std::min(double(DeltaTime) * Friction, 1.0);
    V += Accel * double(DeltaTime);
    V = V.GetClampedToMaxSize(MaxSpeed);
  }
  if (bHorizontalOnly) V.Z = SavedZ;
  Velocity = V;
}

bool UCharacterMovementComponent::SafeMove(const FVector& Delta, FHitResult& OutHit) {
  OutHit = FHitResult();
  ACharacter* Character = GetCharacterOwner();
  if (!Character || Delta.IsNearlyZero(1e-6)) return false;
  const FVector Start = Character->GetActorLocation();
  FCollisionQueryParams Params;
  MakeQueryParams(Params);
  FHitResult Hit;
  const bool bHit = QD::Physics::SweepSingleByChannel(Character->GetWorld(), Hit, Start, Start + Delta,
                                                      FQuat::Identity, ECC_Pawn, GetCapsuleShape(), Params);
  if (bHit && Hit.bStartPenetrating) {
    // Already touching: moving away from the surface is allowed, into it is not.
    if ((Delta | Hit.Normal) >= 0.0) {
      Character->SetActorLocation(Start + Delta);
      return false;
    }
    OutHit = Hit;
    return true;
  }
  if (!bHit) {
    Character->SetActorLocation(Start + Delta);
    return false;
  }
  const double Length = Delta.Size();
  const double Travel = std::max(0.0, double(Hit.Time) * Length - PullBack);
  Character->SetActorLocation(Start + Delta * (Travel / Length));
  OutHit = Hit;
  return true;
}

void UCharacterMovementComponent::SlideAlongSurface(const FVector& Delta, float Time, const FVector& Normal) {
  FVector SlideNormal = Normal;
  // On the ground a wall is slid along horizontally; it never lifts the character.
  if (IsMovingOnGround()) {
    SlideNormal.Z = 0.0;
    SlideNormal = SlideNormal.GetSafeNormal();
  }
  if (SlideNormal.IsNearlyZero()) return;
  const FVector Remaining = Delta * double(1.f - Time);
  FVector Slide = Remaining - SlideNormal * (Remaining | SlideNormal);
  if (Slide.IsNearlyZero(1e-4)) return;
  FHitResult Hit;
  if (SafeMove(Slide, Hit) && Hit.IsValidBlockingHit()) {
    // A second wall: slide along the crease of the two.
    FVector Crease = SlideNormal ^ Hit.Normal;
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

bool UCharacterMovementComponent::StepUp(const FVector& Delta, const FHitResult& Hit) {
  ACharacter* Character = GetCharacterOwner();
  const UCapsuleComponent* Capsule = GetUpdatedCapsule();
  if (!Character || !Capsule || MaxStepHeight <= 0.f) return false;
  const FVector Start = Character->GetActorLocation();
  const double Bottom = Start.Z - Capsule->CapsuleHalfHeight;
  // Only something lower than a step can be stepped onto.
  if (Hit.ImpactPoint.Z - Bottom > MaxStepHeight + MaxFloorDist) return false;
  FHitResult UpHit;
  SafeMove(FVector(0, 0, MaxStepHeight), UpHit);
  FHitResult ForwardHit;
  const FVector Forward = Delta * double(1.f - Hit.Time);
  if (SafeMove(Forward, ForwardHit) && (Character->GetActorLocation() - Start).Size2D() < 0.5) {
    Character->SetActorLocation(Start);
    return false;
  }
  FFindFloorResult Floor;
  FindFloor(Character->GetActorLocation(), Floor);
  if (!Floor.IsWalkableFloor()) {
    Character->SetActorLocation(Start);
    return false;
  }
  Character->SetActorLocation(Character->GetActorLocation() - FVector(0, 0, Floor.FloorDist - FloorTargetDist));
  CurrentFloor = Floor;
  return true;
}

void UCharacterMovementComponent::FindFloor(const FVector& CapsuleLocation, FFindFloorResult& OutFloor) const {
  OutFloor = FFindFloorResult();
  const ACharacter* Character = GetCharacterOwner();
  if (!Character || !GetUpdatedCapsule()) return;
  FCollisionQueryParams Params;
  MakeQueryParams(Params);
  const double Reach = MaxStepHeight + MaxFloorDist;
  FHitResult Hit;
  if (!QD::Physics::SweepSingleByChannel(Character->GetWorld(), Hit, CapsuleLocation, CapsuleLocation - FVector(0, 0, Reach),
                                         FQuat::Identity, ECC_Pawn, GetCapsuleShape(FloorSweepShrink), Params)) {
    return;
  }
  OutFloor.bBlockingHit = true;
  OutFloor.HitResult = Hit;
  OutFloor.FloorDist = Hit.bStartPenetrating ? 0.f : Hit.Distance;
  OutFloor.bWalkableFloor = IsWalkableNormal(Hit.ImpactNormal);
}

void UCharacterMovementComponent::AdjustFloorHeight() {
  ACharacter* Character = GetCharacterOwner();
  if (!Character || !CurrentFloor.IsWalkableFloor()) return;
  const float Dist = CurrentFloor.FloorDist;
  if (Dist >= MinFloorDist && Dist <= MaxFloorDist) return;
  const FVector Location = Character->GetActorLocation();
  if (Dist > MaxFloorDist) {
    FHitResult Hit;
    SafeMove(FVector(0, 0, -(Dist - FloorTargetDist)), Hit);
  } else {
    Character->SetActorLocation(Location + FVector(0, 0, FloorTargetDist - Dist));
  }
  CurrentFloor.FloorDist = FloorTargetDist;
}

void UCharacterMovementComponent::PhysWalking(float DeltaTime) {
  ACharacter* Character = GetCharacterOwner();
  CalcVelocity(DeltaTime, GroundFriction, true, BrakingDecelerationWalking);
  Velocity.Z = 0.0;
  const FVector Start = Character->GetActorLocation();
  const FVector Delta = Velocity * double(DeltaTime);
  FHitResult Hit;
  if (SafeMove(Delta, Hit) && Hit.IsValidBlockingHit()) {
    if (IsWalkable(Hit)) {
      // A ramp: carry on along it.
      const FVector N = Hit.ImpactNormal;
      FVector Rest = Delta * double(1.f - Hit.Time);
      Rest.Z = -(N.X * Rest.X + N.Y * Rest.Y) / N.Z;
      FHitResult RampHit;
      if (SafeMove(Rest, RampHit) && RampHit.IsValidBlockingHit()) SlideAlongSurface(Rest, RampHit.Time, RampHit.Normal);
    } else if (!StepUp(Delta, Hit)) {
      SlideAlongSurface(Delta, Hit.Time, Hit.Normal);
    }
  }
  FindFloor(Character->GetActorLocation(), CurrentFloor);
  if (CurrentFloor.IsWalkableFloor()) {
    AdjustFloorHeight();
    return;
  }
  if (!bCanWalkOffLedges) {
    Character->SetActorLocation(Start);
    Velocity = FVector::ZeroVector;
    FindFloor(Start, CurrentFloor);
    return;
  }
  SetMovementMode(MOVE_Falling);
}

void UCharacterMovementComponent::PhysFalling(float DeltaTime) {
  ACharacter* Character = GetCharacterOwner();
  // Air control: a share of the acceleration steers horizontally.
  FVector Accel = Acceleration * double(AirControl);
  Accel.Z = 0.0;
  FVector Horizontal(Velocity.X, Velocity.Y, 0.0);
  Horizontal += Accel * double(DeltaTime);
  if (BrakingDecelerationFalling > 0.f && Acceleration.IsNearlyZero()) {
    const double Speed = std::max(0.0, Horizontal.Size() - double(BrakingDecelerationFalling) * DeltaTime);
    Horizontal = Horizontal.GetSafeNormal() * Speed;
  }
  const double MaxHorizontal = std::max(double(GetMaxSpeed()), FVector(Velocity.X, Velocity.Y, 0).Size());
  Horizontal = Horizontal.GetClampedToMaxSize(MaxHorizontal);
  const double OldZ = Velocity.Z;
  const double NewZ = std::max(-double(TerminalVelocity), OldZ + double(GetGravityZ()) * DeltaTime);
  Velocity = FVector(Horizontal.X, Horizontal.Y, NewZ);
  const FVector Delta = FVector(Horizontal.X, Horizontal.Y, 0.5 * (OldZ + NewZ)) * double(DeltaTime);
  FHitResult Hit;
  if (!SafeMove(Delta, Hit) || !Hit.IsValidBlockingHit()) return;
  if (IsWalkable(Hit) && Velocity.Z <= 0.0) {
    ProcessLanded(Hit);
    return;
  }
  SlideAlongSurface(Delta, Hit.Time, Hit.Normal);
  // Sliding may have brought the capsule onto a floor.
  FindFloor(Character->GetActorLocation(), CurrentFloor);
  if (CurrentFloor.IsWalkableFloor() && CurrentFloor.FloorDist <= MaxFloorDist && Velocity.Z <= 0.0) {
    ProcessLanded(CurrentFloor.HitResult);
  }
}

void UCharacterMovementComponent::ProcessLanded(const FHitResult& Hit) {
  ACharacter* Character = GetCharacterOwner();
  SetMovementMode(DefaultLandMovementMode == MOVE_None ? MOVE_Walking : EMovementMode(DefaultLandMovementMode.GetValue()));
  Velocity.Z = 0.0;
  FindFloor(Character->GetActorLocation(), CurrentFloor);
  AdjustFloorHeight();
  Character->Landed(Hit);
}

void UCharacterMovementComponent::PhysFlying(float DeltaTime) {
  CalcVelocity(DeltaTime, FlyingFriction, false, BrakingDecelerationFlying);
  const FVector Delta = Velocity * double(DeltaTime);
  FHitResult Hit;
  if (SafeMove(Delta, Hit) && Hit.IsValidBlockingHit()) SlideAlongSurface(Delta, Hit.Time, Hit.Normal);
}

void UCharacterMovementComponent::Launch(const FVector& LaunchVelocity) {
  if (MovementMode == MOVE_None || LaunchVelocity.ContainsNaN()) return;
  Velocity = LaunchVelocity;
  SetMovementMode(MOVE_Falling);
}

bool UCharacterMovementComponent::DoJump() {
  ACharacter* Character = GetCharacterOwner();
  if (!Character || !Character->CanJump()) return false;
  Velocity.Z = std::max(Velocity.Z, double(JumpZVelocity));
  SetMovementMode(MOVE_Falling);
  ++Character->JumpCurrentCount;
  Character->OnJumped_Implementation();
  return true;
}

void UCharacterMovementComponent::Crouch() {
  ACharacter* Character = GetCharacterOwner();
  UCapsuleComponent* Capsule = GetUpdatedCapsule();
  if (!Character || !Capsule || Character->bIsCrouched) return;
  const float OldHalfHeight = Capsule->CapsuleHalfHeight;
  const float NewHalfHeight = std::min(OldHalfHeight, std::max(CrouchedHalfHeight, Capsule->CapsuleRadius));
  const float Adjust = OldHalfHeight - NewHalfHeight;
  Capsule->SetCapsuleSize(Capsule->CapsuleRadius, NewHalfHeight);
  // The feet stay where they were.
  if (IsMovingOnGround()) Character->SetActorLocation(Character->GetActorLocation() - FVector(0, 0, Adjust));
  Character->bIsCrouched = true;
  Character->OnStartCrouch(Adjust, Adjust);
}

void UCharacterMovementComponent::UnCrouch() {
  ACharacter* Character = GetCharacterOwner();
  UCapsuleComponent* Capsule = GetUpdatedCapsule();
  if (!Character || !Capsule || !Character->bIsCrouched) return;
  const ACharacter* Defaults = Cast<ACharacter>(Character->GetClass()->GetDefaultObject());
  const float FullHalfHeight =
      Defaults && Defaults->GetCapsuleComponent() ? Defaults->GetCapsuleComponent()->CapsuleHalfHeight : Capsule->CapsuleHalfHeight;
  const float Adjust = FullHalfHeight - Capsule->CapsuleHalfHeight;
  Capsule->SetCapsuleSize(Capsule->CapsuleRadius, FullHalfHeight);
  if (IsMovingOnGround()) Character->SetActorLocation(Character->GetActorLocation() + FVector(0, 0, Adjust));
  Character->bIsCrouched = false;
  Character->OnEndCrouch(Adjust, Adjust);
}
