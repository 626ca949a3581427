/*
 * Turns a path into movement requests, one segment per tick at most. RequestMove stores the path,
 * draws an id and aims at the second point; TickComponent then runs UpdatePathSegment, which moves
 * on or ends the move, and after it FollowPathSegment, which steers towards CurrentDestination.
 * The segment indexes and that destination change together in SetMoveSegment. Success and abort
 * both end in OnPathFinished, which clears the shared state before it tells the listener.
 */
#include "AI/PathFollowingComponent.h"

#include <atomic>
#include <cfloat>

#include "Framework/AIController.h"
#include "Framework/Character.h"
#include "Framework/CharacterMovementComponent.h"
#include "Object/Reflection.h"
#include "Physics/ShapeComponent.h"

QD_IMPLEMENT_CLASS(UPathFollowingComponent, QDAI) {
  QD_PROPERTY(R, bUseBlockDetection);
  QD_PROPERTY(R, BlockDetectionDistance);
  QD_PROPERTY(R, BlockDetectionInterval);
  QD_PROPERTY(R, BlockDetectionSampleCount);
  QD_PROPERTY(R, bStopMovementOnFinish);
}

int32 FAIRequestID::Next() {
  static std::atomic<int32> Counter{0};
  int32 Id = ++Counter;
  // Zero and below are reserved for "any" and "none", so an id that wraps to a negative number
  // must never reach a caller.
  if (Id <= 0) {  // wrapped after two billion moves: start over above "any"
    Counter = 1;
    Id = 1;
  }
  return Id;
}

UPathFollowingComponent::UPathFollowingComponent() { PrimaryComponentTick.bCanEverTick = true; }

UCharacterMovementComponent* UPathFollowingComponent::GetMovementComponent() const {
  // A component set by hand wins over the controller's pawn. It is held weakly, so once it is gone
  // the lookup falls back to the pawn's own.
  if (UCharacterMovementComponent* Set = MovementComp.Get()) return Set;
  const auto* Controller = Cast<AAIController>(GetOwner());
  const auto* Character = Controller ? Cast<ACharacter>(Controller->GetPawn()) : nullptr;
  return Character ? Character->GetCharacterMovement() : nullptr;
}

void UPathFollowingComponent::SetMovementComponent(UCharacterMovementComponent* InMovement) { MovementComp = InMovement; }

FVector UPathFollowingComponent::GetCurrentNavLocation() const {
  const UCharacterMovementComponent* Movement = GetMovementComponent();
  const ACharacter* Character = Movement ? Movement->GetCharacterOwner() : nullptr;
  // Without a character there is no position to report, and the zero vector stands for that.
  if (!Character) return FVector::ZeroVector;
  const UCapsuleComponent* Capsule = Character->GetCapsuleComponent();
  const double HalfHeight = Capsule ? Capsule->GetScaledCapsuleHalfHeight() : 0.0;
  return Character->GetActorLocation() - FVector(0, 0, HalfHeight);
}

void UPathFollowingComponent::SetBlockDetection(float DistanceThreshold, float Interval, int32 NumSamples) {
  BlockDetectionDistance = DistanceThreshold;
  BlockDetectionInterval = Interval;
  BlockDetectionSampleCount = NumSamples;
}

FVector UPathFollowingComponent::GetCurrentTargetLocation() const { return CurrentDestination; }

int32 UPathFollowingComponent::RequestMove(const FAIMoveRequest& Request, FNavPathSharedPtr InPath) {
  if (!InPath || !InPath->IsValid()) return FAIRequestID::InvalidRequest;
  // The old move is finished first, so its listener gets the old id with Aborted before a new id
  // is drawn.
  if (Status != EPathFollowingStatus::Idle) OnPathFinished(EPathFollowingResult::Aborted);
  Path = std::move(InPath);
  // A negative radius means the request has no wish, and the radius already in use stays.
  if (Request.AcceptanceRadius >= 0.f) AcceptanceRadius = Request.AcceptanceRadius;
  CurrentRequestId = FAIRequestID::Next();
  Status = EPathFollowingStatus::Moving;
  // Index of the last segment's first point, from which braking may start: 4 points give 2, and a
  // single point gives 0.
  DecelerationSegmentIndex = int32(Path->PathPoints.size()) > 1 ? int32(Path->PathPoints.size()) - 2 : 0;
  SetMoveSegment(0);
  return CurrentRequestId;
}

void UPathFollowingComponent::AbortMove(int32 RequestID) {
  if (Status == EPathFollowingStatus::Idle) return;
  // An id from an earlier move matches nothing here, so a late abort cannot stop the move that
  // replaced it.
  if (RequestID != FAIRequestID::AnyRequest && RequestID != CurrentRequestId) return;
  OnPathFinished(EPathFollowingResult::Aborted);
}

void UPathFollowingComponent::SetMoveSegment(int32 SegmentStartIndex) {
  const int32 Count = Path ? int32(Path->PathPoints.size()) : 0;
  MoveSegmentStartIndex = SegmentStartIndex;
  // Clamped to the last point, so a path of one point has a segment that starts and ends at index
  // 0.
  MoveSegmentEndIndex = Count > 0 ? std::min(SegmentStartIndex + 1, Count - 1) : 0;
  CurrentDestination = Count > 0 ? Path->PathPoints[MoveSegmentEndIndex].Location : FVector::ZeroVector;
}

void UPathFollowingComponent::OnPathFinished(EPathFollowingResult Result) {
  // The id is kept aside because the state is reset before the callback runs. That order lets a
  // listener start another move from inside the callback without having it wiped afterwards.
  const int32 Finished = CurrentRequestId;
  Status = EPathFollowingStatus::Idle;
  Path.reset();
  CurrentMoveInput = FVector::ZeroVector;
  bIsDecelerating = false;
  CurrentRequestId = FAIRequestID::InvalidRequest;
  if (OnRequestFinished) OnRequestFinished(Finished, Result);
}

void UPathFollowingComponent::UpdatePathSegment() {
  if (!Path || Path->PathPoints.empty()) return;
  const FVector Here = GetCurrentNavLocation();
  const FVector Target = CurrentDestination;
  // Height is left out, so a point above or below the feet still counts as reached. The radius
  // applies to every point on the way, not just to the last.
  const double Horizontal = FVector(Target.X - Here.X, Target.Y - Here.Y, 0).Size();
  if (Horizontal > AcceptanceRadius) return;
  if (MoveSegmentEndIndex >= int32(Path->PathPoints.size()) - 1) {
    OnPathFinished(EPathFollowingResult::Success);
    return;
  }
  SetMoveSegment(MoveSegmentEndIndex);
}

void UPathFollowingComponent::TickComponent(float DeltaTime, ELevelTick TickType,
                                            FActorComponentTickFunction* ThisTickFunction) {
  Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
  if (Status != EPathFollowingStatus::Moving) return;
  UpdatePathSegment();
  // The status is read again because the update may have ended the move and released the path.
  if (Status == EPathFollowingStatus::Moving) FollowPathSegment(DeltaTime);
}

void UPathFollowingComponent::RequestPathMoveOnMovement(const FVector& MoveInput) {
  LastMoveRequest = {true, MoveInput, false, LastMoveRequest.Count + 1};
  if (UCharacterMovementComponent* Movement = GetMovementComponent()) Movement->RequestPathMove(MoveInput);
}

void UPathFollowingComponent::RequestDirectMoveOnMovement(const FVector& Velocity, bool bForceMaxSpeed) {
  LastMoveRequest = {false, Velocity, bForceMaxSpeed, LastMoveRequest.Count + 1};
  if (UCharacterMovementComponent* Movement = GetMovementComponent()) Movement->RequestDirectMove(Velocity, bForceMaxSpeed);
}

void UPathFollowingComponent::FollowPathSegment(float DeltaTime) {
  UCharacterMovementComponent* Movement = GetMovementComponent();
  if (!Path || !Movement) return;
  const FVector Current = GetCurrentNavLocation();
  const FVector Target = GetCurrentTargetLocation();
  bIsDecelerating = false;
  if (Movement->bUseAccelerationForPaths) {
    FVector Input = (Target - Current).GetSafeNormal();
    // Braking applies on the last segment only, and a braking distance of 0 turns it off, which
    // also keeps the division below from dividing by zero.
    if (bStopMovementOnFinish && MoveSegmentStartIndex >= DecelerationSegmentIndex && CachedBrakingDistance > 0.f) {
      const FVector End = Path->PathPoints.back().Location;
      const double Distance = (End - Current).Size();
      if (Distance < CachedBrakingDistance) {
        bIsDecelerating = true;
        // Scales the unit input by the share of the braking distance still left: 50 units from the
        // end with a distance of 200 gives an input of 0.25.
        Input *= std::clamp(Distance / CachedBrakingDistance, 0.0, 1.0);
      }
    }
    CurrentMoveInput = Input;
    // The hook gets the vector by reference, so what it writes is both what is sent and what
    // GetCurrentMoveInput reports.
    if (PostProcessMove) PostProcessMove(this, CurrentMoveInput);
    RequestPathMoveOnMovement(CurrentMoveInput);
  } else if (DeltaTime != 0.f) {
    // The velocity that would cover the rest of the segment in this one tick: 50 units at 0.1
    // seconds ask for 500 per second. A zero tick is excluded above because of this division.
    FVector Velocity = (Target - Current) / DeltaTime;
    // True on every segment but the last: with 4 points, for start indexes 0 and 1 but not 2. It
    // goes out as the force-max-speed flag.
    const bool bNotLast = MoveSegmentStartIndex < int32(Path->PathPoints.size()) - 2;
    if (PostProcessMove) PostProcessMove(this, Velocity);
    RequestDirectMoveOnMovement(Velocity, bNotLast);
  }
}
