#pragma once
// UPathFollowingComponent: moves an AI controller's pawn along a given path of points. Every
// tick while moving it advances the segment whose end the pawn has reached and asks the pawn's
// movement component for a move along the current segment (FollowPathSegment, the override
// point). A move ends with a path-following result: Success at the last point, Aborted when
// aborted. Block detection samples the pawn's location; its settings live here for the
// subclasses and scripts that use them.

#include <functional>
#include <memory>

#include "Core/CoreMinimal.h"
#include "AI/PathFollowingTypes.h"
#include "World/ActorComponent.h"

class AAIController;
class APawn;
class UCharacterMovementComponent;

enum class EPathFollowingStatus : uint8 { Idle, Waiting, Paused, Moving };

struct FNavPathPoint {
  FVector Location = FVector::ZeroVector;
};

struct FNavigationPath {
  TArray<FNavPathPoint> PathPoints;
  TWeakObjectPtr<AActor> BaseActor;
  bool bReady = false;
  bool bIsPartial = false;
  bool IsValid() const { return bReady && !PathPoints.empty(); }
};
using FNavPathSharedPtr = std::shared_ptr<FNavigationPath>;

// An AI request id: -1 none, 0 any.
namespace FAIRequestID {
constexpr int32 InvalidRequest = -1;
constexpr int32 AnyRequest = 0;
// A fresh id, above 0, unique in the process.
int32 Next();
}  // namespace FAIRequestID

struct FAIMoveRequest {
  FVector GoalLocation = FVector::ZeroVector;
  TWeakObjectPtr<AActor> GoalActor;
  float AcceptanceRadius = -1.f;
  bool bUsePathfinding = true;
  bool bAllowPartialPath = true;
  bool bProjectGoalOnNavigation = true;
  bool bRequireNavigableEndLocation = true;
  bool bReachTestIncludesAgentRadius = true;
  bool bReachTestIncludesGoalRadius = true;
  bool bCanStrafe = false;
  bool IsValid() const { return !GoalLocation.ContainsNaN(); }
};

// What the component last asked of the movement component (kept for debug views).
struct FPathFollowingMoveRequestRecord {
  bool bPathMove = false;
  FVector Value = FVector::ZeroVector;
  bool bForceMaxSpeed = false;
  int32 Count = 0;
};

class UPathFollowingComponent : public UActorComponent {
  QD_CLASS(UPathFollowingComponent, UActorComponent)

  UPathFollowingComponent();
  void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;

  // Follows the path for the request; returns the move's id, or -1 when the path is unusable.
  int32 RequestMove(const FAIMoveRequest& Request, FNavPathSharedPtr InPath);
  void AbortMove(int32 RequestID = FAIRequestID::AnyRequest);
  EPathFollowingStatus GetStatus() const { return Status; }
  bool HasPath() const { return Path != nullptr; }
  const FNavPathSharedPtr& GetPath() const { return Path; }
  int32 GetCurrentRequestId() const { return CurrentRequestId; }
  // Index of the segment's first point.
  int32 GetCurrentPathIndex() const { return MoveSegmentStartIndex; }
  int32 GetNextPathIndex() const { return MoveSegmentEndIndex; }
  FVector GetCurrentTargetLocation() const;
  FVector GetCurrentMoveInput() const { return CurrentMoveInput; }
  bool IsDecelerating() const { return bIsDecelerating; }
  // The pawn's movement component, or none.
  UCharacterMovementComponent* GetMovementComponent() const;
  // The pawn's feet: its location less the capsule's half height.
  FVector GetCurrentNavLocation() const;
  // Points the movement at another pawn's component (tests, possession).
  void SetMovementComponent(UCharacterMovementComponent* InMovement);

  // Block-detection settings.
  void SetBlockDetection(float DistanceThreshold, float Interval, int32 NumSamples);
  bool bUseBlockDetection = true;
  float BlockDetectionDistance = 10.f;
  float BlockDetectionInterval = 0.5f;
  int32 BlockDetectionSampleCount = 10;

  // Deceleration at the path's end.
  bool bStopMovementOnFinish = true;
  int32 DecelerationSegmentIndex = 0;
  float CachedBrakingDistance = 0.f;
  float AcceptanceRadius = 10.f;

  // Runs before every move request with the component and the move input or velocity.
  std::function<void(UPathFollowingComponent*, FVector&)> PostProcessMove;
  std::function<void(int32 RequestID, EPathFollowingResult)> OnRequestFinished;

  FPathFollowingMoveRequestRecord LastMoveRequest;

 protected:
  // Steers along the current segment: asks the movement component for a move.
  virtual void FollowPathSegment(float DeltaTime);
  // Moves to the next segment when the current end is reached; ends the move at the last.
  virtual void UpdatePathSegment();
  virtual void OnPathFinished(EPathFollowingResult Result);
  void SetMoveSegment(int32 SegmentStartIndex);
  void RequestPathMoveOnMovement(const FVector& MoveInput);
  void RequestDirectMoveOnMovement(const FVector& Velocity, bool bForceMaxSpeed);

  EPathFollowingStatus Status = EPathFollowingStatus::Idle;
  FNavPathSharedPtr Path;
  int32 CurrentRequestId = FAIRequestID::InvalidRequest;
  int32 MoveSegmentStartIndex = 0;
  int32 MoveSegmentEndIndex = 0;
  FVector CurrentDestination = FVector::ZeroVector;
  FVector CurrentMoveInput = FVector::ZeroVector;
  bool bIsDecelerating = false;

 private:
  TWeakObjectPtr<UCharacterMovementComponent> MovementComp;
};
