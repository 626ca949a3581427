/*
 * Turns the movement input gathered by a pawn into motion of one scene component. On a tick the
 * floating movement checks that this machine drives the pawn, consumes the input into Velocity and
 * hands the resulting step to MoveUpdatedComponent, which passes it to the overridable
 * MoveUpdatedComponentImpl. Velocity carries over between ticks and is rewritten from the distance
 * actually covered, so the input has to be applied before the move and the location read on both
 * sides of it.
 */
#include "Framework/PawnMovementComponent.h"

#include <algorithm>
#include <cmath>

#include "Framework/FloatingPawnMovement.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "World/SceneComponent.h"

QD_IMPLEMENT_CLASS(UPawnMovementComponent, QDFramework) {
  QD_PROPERTY(R, Velocity);
}
QD_IMPLEMENT_CLASS(UFloatingPawnMovement, QDFramework) {
  QD_PROPERTY(R, MaxSpeed, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, Acceleration, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, Deceleration, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, TurningBoost, CPF_Edit | CPF_BlueprintVisible);
}

UPawnMovementComponent::UPawnMovementComponent() { PrimaryComponentTick.bCanEverTick = true; }

// UpdatedComponent is not registered as a property above, so it is reported to the collector by
// hand.
void UPawnMovementComponent::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(UpdatedComponent);
}

void UPawnMovementComponent::OnRegister() {
  Super::OnRegister();
  // A component set before registration is kept; the owner's root is only the default.
  if (!UpdatedComponent) {
    if (AActor* Owner = GetOwner()) UpdatedComponent = Owner->GetRootComponent();
  }
}

APawn* UPawnMovementComponent::GetPawnOwner() const { return Cast<APawn>(GetOwner()); }

FVector UPawnMovementComponent::GetPendingInputVector() const {
  const APawn* Pawn = GetPawnOwner();
  return Pawn ? Pawn->GetPendingMovementInputVector() : FVector::ZeroVector;
}

FVector UPawnMovementComponent::ConsumeInputVector() {
  APawn* Pawn = GetPawnOwner();
  return Pawn ? Pawn->ConsumeMovementInputVector() : FVector::ZeroVector;
}

bool UPawnMovementComponent::MoveUpdatedComponent(const FVector& Delta, const FQuat& NewRotation, bool bSweep,
                                                  FHitResult* OutHit, ETeleportType Teleport) {
  if (!IsValid(UpdatedComponent.Get())) return false;
  return MoveUpdatedComponentImpl(Delta, NewRotation, bSweep, OutHit, Teleport);
}

bool UPawnMovementComponent::MoveUpdatedComponentImpl(const FVector& Delta, const FQuat& NewRotation, bool bSweep,
                                                      FHitResult* OutHit, ETeleportType Teleport) {
  USceneComponent* Updated = UpdatedComponent.Get();
  if (!IsValid(Updated)) return false;
  // True means the move was issued, not that it covered the whole Delta; TickComponent compares
  // locations to learn that.
  Updated->SetWorldLocationAndRotation(Updated->GetComponentLocation() + Delta, NewRotation.Rotator(), bSweep, OutHit,
                                       Teleport);
  return true;
}

UFloatingPawnMovement::UFloatingPawnMovement() = default;

namespace {
// An AI controller moves its pawn on the server; a player's controller on its own machine.
bool IsControlledHere(const APawn* Pawn) {
  AActor* Controller = Pawn ? Pawn->GetController() : nullptr;
  if (!IsValid(Controller)) return false;
  // This has to come before the authority test: the server has authority over a remote player's
  // controller too and would otherwise move that pawn as well.
  if (const auto* PC = Cast<APlayerController>(Controller)) return PC->IsLocalController();
  return Controller->HasAuthority();
}
}  // namespace

void UFloatingPawnMovement::TickComponent(float DeltaTime, ELevelTick TickType,
                                          FActorComponentTickFunction* ThisTickFunction) {
  Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
  USceneComponent* Updated = GetUpdatedComponent();
  // A zero DeltaTime must not get past here, since the achieved velocity is a division by it.
  if (!IsValid(Updated) || DeltaTime <= 0.f || !IsControlledHere(GetPawnOwner())) return;
  ApplyControlInputToVelocity(DeltaTime);
  const FVector Delta = Velocity * double(DeltaTime);
  if (Delta.IsNearlyZero(1e-6)) return;
  const FVector OldLocation = Updated->GetComponentLocation();
  MoveUpdatedComponent(Delta, Updated->GetComponentQuat(), true);
  // The velocity is what the move achieved, so a move cut short by a limit stops the pawn there.
  Velocity = (Updated->GetComponentLocation() - OldLocation) / double(DeltaTime);
}

void UFloatingPawnMovement::ApplyControlInputToVelocity(float DeltaTime) {
  // Inputs of length 1 at right angles sum to about 1.41 and are cut to 1, so diagonals are no
  // faster. An input of 0.5 stays as it is and halves the speed limit below.
  const FVector Input = ConsumeInputVector().GetClampedToMaxSize(1.0);
  const double Analog = Input.Size();
  const double MaxPawnSpeed = double(GetMaxSpeed()) * Analog;
  // The 1.01 scales squared speeds, so it tolerates about half a percent: with a limit of 500,
  // braking starts just above 502.
  const bool bExceedingMaxSpeed = Velocity.SizeSquared() > MaxPawnSpeed * MaxPawnSpeed * 1.01;
  if (Analog > 0.0 && !bExceedingMaxSpeed) {
    // Turn towards the input faster than acceleration alone would, never gaining speed by it.
    if (Velocity.SizeSquared() > 0.0) {
      // With DeltaTime 0.02 and TurningBoost 8 the velocity goes 16 percent of the way to the
      // input's direction; the clamp keeps a long frame from overshooting it.
      const double TimeScale = std::clamp(double(DeltaTime) * TurningBoost, 0.0, 1.0);
      Velocity = Velocity + (Input * Velocity.Size() - Velocity) * TimeScale;
    }
  } else if (Velocity.SizeSquared() > 0.0) {
    const FVector OldVelocity = Velocity;
    const double Speed = std::max(Velocity.Size() - std::abs(double(Deceleration)) * DeltaTime, 0.0);
    Velocity = Velocity.GetSafeNormal() * Speed;
    // Braking from above the input's speed stops at that speed, not below it.
    if (bExceedingMaxSpeed && Velocity.SizeSquared() < MaxPawnSpeed * MaxPawnSpeed) {
      Velocity = OldVelocity.GetSafeNormal() * MaxPawnSpeed;
    }
  }
  // A pawn still above the limit is capped at its present speed, so acceleration can steer it but
  // not speed it up: braked from 800 to 700 against a limit of 500, it is held to 700.
  const double NewMaxSpeed = Velocity.SizeSquared() > MaxPawnSpeed * MaxPawnSpeed * 1.01 ? Velocity.Size() : MaxPawnSpeed;
  Velocity += Input * (std::abs(double(Acceleration)) * DeltaTime);
  Velocity = Velocity.GetClampedToMaxSize(NewMaxSpeed);
}
