#pragma once
// Walks a path plan for a navigation component: keeps which grid-tile part and which tile of the
// tile path it heads for, decides when a tile, a part and the end are reached, asks for the input
// vector toward the current target (a script event; the default follower steers straight at
// it), asks for a re-plan when it enters the next part, detects being blocked, and ends the move
// with a path-following result.

#include <memory>

#include "KestruneGame/AISystem/KestruneNavGridPathPlanner.h"
#include "KestruneGame/AISystem/KestruneNavigationTypes.h"
#include "Object/WeakObjectPtr.h"

class ACharacter;
class UKestruneNavigationComponent;

// What the follower knows of its agent each tick.
struct FAgentMovementData {
  QD_STRUCT(FAgentMovementData)
  FKestruneTile CurrentTile;
  FKestruneTile CurrentGridTile;
  FVector CurrentLocation = FVector::ZeroVector;
  FVector ForwardVector = FVector::ZeroVector;
  float BreakingDistance = 5.f;
  bool IsAccelerationBased = true;
  bool ShouldDecelerate = false;
};

struct FPathSegmentData {
  QD_STRUCT(FPathSegmentData)
  FPathSegmentData();
  FAgentMovementData AgentData;
  int32 SegmentIndex = -1;
  FVector Target_NextSegmentLocation;
  std::optional<FKestruneTile> TargetTile;
  int32 GridTilePartSegmentIndex = -1;
  FVector Target_GridTilePartLocation;
  std::optional<FKestruneTile> PartTargetTile;
  std::weak_ptr<FKestruneGridTilePart> TargetPart;
  FVector Target_EndLocation;
  std::optional<FKestruneTile> EndTile;
  std::optional<FKestruneTile> PreviousTargetTile;
};

class UKestrunePathFollower : public UObject {
  QD_CLASS(UKestrunePathFollower, UObject)

  void Initialize(UKestruneNavigationComponent* InNavigationComponent, float InAgentHalfHeight, float InAgentRadius,
                  bool InUseBlockDetection, float InBlockDetectionDistance, float InBlockDetectionInterval,
                  int32 InBlockDetectionSampleCount, int32 InGridSize, int32 InTileSize, int32 InGridTileSearches);
  void Start(const std::shared_ptr<FNavGridPathPlan>& InPlan, const FPathPlanRequest& InRequest,
             const FAgentMovementData& InAgentData);
  void Tick(const FAgentMovementData& InAgentData, float DeltaTime);
  // Drops the plan, clears the request flag and zeroes the input vector.
  virtual void ResetPath();

  bool IsBlocked() const;
  bool IsClimbing() const;
  void RequestJump();
  void RequestStopClimb() {}
  void SetInputScale(float InScale) { InputScale = InScale; }
  void StopPathing();
  void ReportMovementIsBlocked();
  bool HasPlan() const { return !Plan.expired(); }
  std::shared_ptr<FNavGridPathPlan> GetPlan() const { return Plan.lock(); }

  // Script events.
  virtual FVector ReceiveOnFollowPathSegment(const FPathSegmentData& InPathSegmentData, float DeltaTime) {
    return FVector::ZeroVector;
  }
  virtual void ReceiveOnTick(float DeltaTime) {}
  virtual void ReceiveOnIsBlocked() {}
  virtual void ReceiveOnInitialize() {}

  TWeakObjectPtr<ACharacter> Character;
  TWeakObjectPtr<UKestruneNavigationComponent> NavigationComponent;
  FPathSegmentData PathSegmentData;
  FVector InputVector = FVector::ZeroVector;
  TArray<FVector> LocationSamples;
  float InputScale = 1.f;
  float AgentHalfHeight = 50.f;
  float AgentRadius = 25.f;
  float AgentRadiusMultiplier = 1.05f;
  bool UseBlockDetection = true;
  float BlockDetectionDistance = 0.f;
  float BlockDetectionInterval = 0.f;
  int32 BlockDetectionSampleCount = 0;
  double LastSampleTime = 0.0;
  int32 NextSampleIdx = 0;
  int32 BlockedCount = 0;
  int32 MinimumBlockCountUntilNotification = 3;
  bool HasMovementAuthority = true;

  int32 GridSize = 0;
  int32 TileSize = 0;
  int32 GridTileSearches = 0;
  float AgentQuarterRadius = 15.f;
  bool bAddAgentRadiusToAcceptance = true;
  // Resets so far (debug views).
  int32 ResetCount = 0;

 protected:
  // Ends the move through the navigation component, then resets the path.
  void EndMove(EPathFollowingResult Result);
  bool AdvancePart();
  bool AdvanceTile();
  bool Reached(const FVector& Point, const FVector& Target) const;
  // Returns whether the move is still on after the step.
  bool UpdateSegment();

  std::weak_ptr<FNavGridPathPlan> Plan;
  FPathPlanRequest Request;
  bool bHasRequest = false;
};

// The follower used without a script: steers straight at the next tile's point along the ground
// and reports a block as soon as it is noticed.
class UKestruneDefaultPathFollower : public UKestrunePathFollower {
  QD_CLASS(UKestruneDefaultPathFollower, UKestrunePathFollower)
  FVector ReceiveOnFollowPathSegment(const FPathSegmentData& InPathSegmentData, float DeltaTime) override;
  void ReceiveOnIsBlocked() override { ReportMovementIsBlocked(); }
};
