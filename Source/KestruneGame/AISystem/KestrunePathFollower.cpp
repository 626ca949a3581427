/*
 * Steers a character along a planned tile path. Start adopts a plan and picks the first part and
 * tile; each Tick then refreshes the agent data, moves the target on when it is reached and asks
 * ReceiveOnFollowPathSegment for the input direction. The plan is held through a weak pointer and
 * locked anew by each step that uses it. Finished and failed moves go through EndMove, which
 * clears the follower before telling the navigation component. Calls out to that component or to
 * the hooks can therefore end or replace the move, and the code after them has to check for that.
 */
#include "KestruneGame/AISystem/KestrunePathFollower.h"

#include <cfloat>
#include <cmath>

#include "Framework/Character.h"
#include "KestruneGame/AISystem/KestruneNavigationComponent.h"
#include "KestruneGame/Character/Components/QD_BaseCharacterMovementComponent.h"
#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FAgentMovementData, KestruneGame) {
  QD_PROPERTY(R, CurrentTile);
  QD_PROPERTY(R, CurrentGridTile);
  QD_PROPERTY(R, CurrentLocation);
  QD_PROPERTY(R, ForwardVector);
  QD_PROPERTY(R, BreakingDistance);
  QD_PROPERTY(R, IsAccelerationBased);
  QD_PROPERTY(R, ShouldDecelerate);
}
// The target tiles and the target part are used by the follower but not registered, so reflection
// shows just the agent data, indices and locations.
QD_IMPLEMENT_STRUCT(FPathSegmentData, KestruneGame) {
  QD_PROPERTY(R, AgentData);
  QD_PROPERTY(R, SegmentIndex);
  QD_PROPERTY(R, Target_NextSegmentLocation);
  QD_PROPERTY(R, GridTilePartSegmentIndex);
  QD_PROPERTY(R, Target_GridTilePartLocation);
  QD_PROPERTY(R, Target_EndLocation);
}
QD_IMPLEMENT_CLASS(UKestrunePathFollower, KestruneGame) {
  QD_PROPERTY(R, Character);
  QD_PROPERTY(R, NavigationComponent);
  QD_PROPERTY(R, PathSegmentData);
  QD_PROPERTY(R, InputVector);
  QD_PROPERTY(R, InputScale);
  QD_PROPERTY(R, AgentHalfHeight);
  QD_PROPERTY(R, AgentRadius);
  QD_PROPERTY(R, AgentRadiusMultiplier);
  QD_PROPERTY(R, BlockDetectionDistance);
  QD_PROPERTY(R, BlockDetectionInterval);
  QD_PROPERTY(R, BlockDetectionSampleCount);
  QD_PROPERTY(R, LastSampleTime);
  QD_PROPERTY(R, NextSampleIdx);
  QD_PROPERTY(R, BlockedCount);
  QD_PROPERTY(R, MinimumBlockCountUntilNotification);
  QD_PROPERTY(R, HasMovementAuthority);
  QD_PROPERTY(R, UseBlockDetection);
  QD_FUNCTION(R, IsBlocked);
  QD_FUNCTION(R, IsClimbing);
  QD_FUNCTION(R, RequestJump);
  QD_FUNCTION(R, RequestStopClimb);
  QD_FUNCTION(R, SetInputScale, FUNC_Native, {"InScale"});
  QD_FUNCTION(R, StopPathing);
  QD_FUNCTION(R, ReportMovementIsBlocked);
}
QD_IMPLEMENT_CLASS(UKestruneDefaultPathFollower, KestruneGame) {}

namespace {
// Stands for "no location". Even squared, about 1.2e77, it stays finite in a double, so distance
// tests against it simply fail.
constexpr double Far = FLT_MAX;
}

// Targets start out of reach. With zero vectors, an agent standing near the world origin would
// count as having arrived before a target was set.
FPathSegmentData::FPathSegmentData()
    : Target_NextSegmentLocation(Far, Far, Far),
      Target_GridTilePartLocation(Far, Far, Far),
      Target_EndLocation(Far, Far, Far) {}

void UKestrunePathFollower::Initialize(UKestruneNavigationComponent* InNavigationComponent, float InAgentHalfHeight,
                                       float InAgentRadius, bool InUseBlockDetection, float InBlockDetectionDistance,
                                       float InBlockDetectionInterval, int32 InBlockDetectionSampleCount,
                                       int32 InGridSize, int32 InTileSize, int32 InGridTileSearches) {
  NavigationComponent = InNavigationComponent;
  // An owner that is not an ACharacter leaves this null; IsClimbing then gives false and
  // RequestJump does nothing.
  Character = InNavigationComponent ? Cast<ACharacter>(InNavigationComponent->GetOwner()) : nullptr;
  AgentHalfHeight = InAgentHalfHeight;
  AgentRadius = InAgentRadius;
  AgentQuarterRadius = InAgentRadius * 0.25f;
  UseBlockDetection = InUseBlockDetection;
  BlockDetectionDistance = InBlockDetectionDistance;
  BlockDetectionInterval = InBlockDetectionInterval;
  BlockDetectionSampleCount = InBlockDetectionSampleCount;
  GridSize = InGridSize;
  TileSize = InTileSize;
  GridTileSearches = InGridTileSearches;
  LastSampleTime = 0.0;
  NextSampleIdx = 0;
  BlockedCount = 0;
  LocationSamples.clear();
  // Clears an earlier plan without reporting a result to the component, and does so before the
  // hook so that ReceiveOnInitialize starts with no move in progress.
  ResetPath();
  ReceiveOnInitialize();
}

// PathSegmentData is left as it was; Start replaces it. ResetCount grows with each reset, so two
// readings that differ show that one took place in between.
void UKestrunePathFollower::ResetPath() {
  Plan.reset();
  bHasRequest = false;
  InputVector = FVector::ZeroVector;
  ++ResetCount;
}

// After this returns the follower may already be on another plan, so callers should return at once
// and not go on with values from the old move.
void UKestrunePathFollower::EndMove(EPathFollowingResult Result) {
  // Reset first: finishing may start the next move on this follower.
  ResetPath();
  if (UKestruneNavigationComponent* Navigation = NavigationComponent.Get()) Navigation->FinishMoveRequest(Result);
}

// Blocked means that a full set of samples lies within BlockDetectionDistance of its own mean.
// Samples at X 0, 10 and 20 have their mean at 10 and lie up to 10 away, so a distance of 10
// counts as blocked and 9 does not. Too few samples give false.
bool UKestrunePathFollower::IsBlocked() const {
  if (BlockDetectionSampleCount < 1 || int32(LocationSamples.size()) < BlockDetectionSampleCount) return false;
  FVector Mean = FVector::ZeroVector;
  for (const FVector& Sample : LocationSamples) Mean += Sample;
  Mean /= double(LocationSamples.size());
  for (const FVector& Sample : LocationSamples) {
    if (FVector::Dist(Sample, Mean) > BlockDetectionDistance) return false;
  }
  return true;
}

bool UKestrunePathFollower::IsClimbing() const {
  const ACharacter* Owner = Character.Get();
  const auto* Movement = Owner ? Cast<UQD_BaseCharacterMovementComponent>(Owner->GetCharacterMovement()) : nullptr;
  return Movement && Movement->IsClimbing();
}

void UKestrunePathFollower::RequestJump() {
  if (!NavigationComponent.IsValid()) return;
  if (ACharacter* Owner = Character.Get()) Owner->Jump();
}

void UKestrunePathFollower::StopPathing() { EndMove(EPathFollowingResult::Aborted); }

void UKestrunePathFollower::ReportMovementIsBlocked() {
  // Taken by value because the calls below may change PathSegmentData. With no target yet, the
  // tile the agent stands on is used instead.
  const FKestruneTile Tile =
      PathSegmentData.TargetTile ? *PathSegmentData.TargetTile : PathSegmentData.AgentData.CurrentTile;
  // The tile has to be marked before EndMove, which drops the plan that this condition asks for.
  if (UKestruneNavigationComponent* Navigation = NavigationComponent.Get(); Navigation && HasPlan()) {
    Navigation->MarkTileAsStuck(Tile, false);
  }
  EndMove(EPathFollowingResult::Aborted);
}

void UKestrunePathFollower::Start(const std::shared_ptr<FNavGridPathPlan>& InPlan, const FPathPlanRequest& InRequest,
                                  const FAgentMovementData& InAgentData) {
  // Segment state and block samples of the last move are dropped first; old samples would
  // otherwise count toward blocking in the new one.
  PathSegmentData = FPathSegmentData();
  LastSampleTime = 0.0;
  NextSampleIdx = 0;
  BlockedCount = 0;
  LocationSamples.clear();
  bHasRequest = false;
  // An unusable plan still goes through EndMove, so the component hears of the failure as Invalid.
  if (!InPlan || InPlan->TilePath.TileOrder.empty() || InPlan->GridTileParts.empty() || !InPlan->GridTileParts[0]) {
    EndMove(EPathFollowingResult::Invalid);
    return;
  }
  PathSegmentData.TargetPart = InPlan->GridTileParts[0];
  // The follower does not own the plan. The caller must keep its shared pointer alive, or the next
  // lock fails and the move ends as Invalid.
  Plan = InPlan;
  Request = InRequest;
  bHasRequest = true;
  PathSegmentData.AgentData = InAgentData;
  PathSegmentData.EndTile = InPlan->GoalTile;
  // The part comes first because AdvancePart puts SegmentIndex back to -1, from which AdvanceTile
  // steps to tile 0.
  if (!AdvancePart() || !AdvanceTile()) {
    EndMove(EPathFollowingResult::Invalid);
    return;
  }
  // A tick of zero length gives the move its first input straight away, and ends it at once if the
  // agent already stands at the goal.
  Tick(InAgentData, 0.f);
}

// Returns false when no part is left or the next one has expired. In the second case the index has
// already moved, so a caller must end the move and not try again, as both callers do.
bool UKestrunePathFollower::AdvancePart() {
  const std::shared_ptr<FNavGridPathPlan> Current = Plan.lock();
  if (!Current) return false;
  const int32 Last = int32(Current->GridTileParts.size()) - 1;
  if (PathSegmentData.GridTilePartSegmentIndex >= Last) return false;
  const int32 Index = ++PathSegmentData.GridTilePartSegmentIndex;
  PathSegmentData.TargetPart = Current->GridTileParts[size_t(Index)];
  if (PathSegmentData.TargetPart.expired()) return false;
  PathSegmentData.SegmentIndex = -1;
  const TArray<FKestruneTile>& Order = Current->TilePath.TileOrder;
  auto PointOf = [&](const FKestruneTile& Tile) {
    const auto It = Current->TilePath.TilesToVectorMap.find(Tile);
    // A tile without a mapped point gets the Far location and so cannot be reached by distance.
    return It != Current->TilePath.TilesToVectorMap.end() ? It->second : FVector(Far, Far, Far);
  };
  if (!Order.empty()) {
    PathSegmentData.PartTargetTile = Order.back();
    PathSegmentData.Target_GridTilePartLocation = PointOf(Order.back());
  }
  // Target_EndLocation is filled in for the last part only. Until then it stays at Far, which
  // keeps UpdateSegment from reporting success at the end of an earlier part.
  if (Index == Last) {
    PathSegmentData.Target_EndLocation = Order.empty() ? FVector(Far, Far, Far) : PointOf(Order.back());
    if (!Order.empty()) PathSegmentData.EndTile = Order.back();
  }
  return true;
}

// At the last tile this returns false and leaves the targets unchanged.
bool UKestrunePathFollower::AdvanceTile() {
  const std::shared_ptr<FNavGridPathPlan> Current = Plan.lock();
  if (!Current) return false;
  const TArray<FKestruneTile>& Order = Current->TilePath.TileOrder;
  if (PathSegmentData.SegmentIndex >= int32(Order.size()) - 1) return false;
  const int32 Index = ++PathSegmentData.SegmentIndex;
  if (PathSegmentData.TargetTile) PathSegmentData.PreviousTargetTile = PathSegmentData.TargetTile;
  PathSegmentData.TargetTile = Order[size_t(Index)];
  const auto It = Current->TilePath.TilesToVectorMap.find(Order[size_t(Index)]);
  PathSegmentData.Target_NextSegmentLocation =
      It != Current->TilePath.TilesToVectorMap.end() ? It->second : FVector(Far, Far, Far);
  return true;
}

// The test is an upright cylinder: the radius applies on the ground plane and TileSize to the
// height. With a radius of 5 and a TileSize of 100, a target 3 and 4 units off in X and Y is
// reached (9 + 16 = 25), but not if it lies 101 higher.
bool UKestrunePathFollower::Reached(const FVector& Point, const FVector& Target) const {
  const double Radius =
      double(Request.AcceptableRadius) + (bAddAgentRadiusToAcceptance ? double(AgentRadiusMultiplier * AgentRadius) : 0.0);
  const double Dx = Target.X - Point.X, Dy = Target.Y - Point.Y;
  return Dx * Dx + Dy * Dy <= Radius * Radius && std::abs(Target.Z - Point.Z) <= double(TileSize);
}

// Returns false when Tick must stop because the move ended during the step, and true while there
// is a segment to follow.
bool UKestrunePathFollower::UpdateSegment() {
  const std::shared_ptr<FNavGridPathPlan> Current = Plan.lock();
  if (!Current) {
    EndMove(EPathFollowingResult::Invalid);
    return false;
  }
  if (Current->TilePath.TileOrder.empty()) {
    EndMove(EPathFollowingResult::OffPath);
    return false;
  }
  const FVector Here = PathSegmentData.AgentData.CurrentLocation;
  // The end is tested before the next tile, so an agent that comes close enough to the goal
  // finishes even with tiles left in the order.
  if (Reached(Here, PathSegmentData.Target_EndLocation)) {
    EndMove(EPathFollowingResult::Success);
    return false;
  }
  if (Reached(Here, PathSegmentData.Target_NextSegmentLocation)) {
    if (PathSegmentData.TargetTile == PathSegmentData.PartTargetTile) {
      if (!AdvancePart()) {
        EndMove(EPathFollowingResult::Aborted);
        return false;
      }
      // This is the part after the one just entered. With three parts, entering index 1 gives 2
      // and the goal is updated; entering index 2 gives 3, and there is nothing further to aim
      // for.
      const size_t Next = size_t(PathSegmentData.GridTilePartSegmentIndex) + 1;
      if (Next < Current->GridTileParts.size() && PathSegmentData.PartTargetTile) {
        if (UKestruneNavigationComponent* Navigation = NavigationComponent.Get()) {
          Navigation->UpdateMoveGoal(FPartAndTile{Current->GridTileParts[Next], *PathSegmentData.PartTargetTile},
                                     *PathSegmentData.PartTargetTile);
          if (!HasPlan()) return false;  // the re-plan ended the move
        }
      }
    }
    // The tile reported is the target before the one just reached.
    const std::optional<FKestruneTile> Before = PathSegmentData.PreviousTargetTile;
    // AdvanceTile overwrites PreviousTargetTile, so Before has to be read ahead of it. With
    // targets A, B and C, reaching B reports A; reaching the first tile of a move reports nothing.
    if (AdvanceTile() && Before) {
      if (UKestruneNavigationComponent* Navigation = NavigationComponent.Get()) Navigation->AddRecentTile(*Before);
    }
    return true;
  }
  // Only ticks that reached no tile get here, so samples are taken while the agent is still on its
  // way to a target.
  if (HasMovementAuthority && UseBlockDetection && BlockDetectionSampleCount >= 1) {
    const UWorld* World = GetWorld();
    const double Now = World ? World->GetTimeSeconds() : 0.0;
    if (Now > LastSampleTime + BlockDetectionInterval) {
      LastSampleTime = Now;
      const size_t Index = size_t(NextSampleIdx);
      if (LocationSamples.size() <= Index) LocationSamples.resize(Index + 1);
      LocationSamples[Index] = Here;
      // The samples form a ring. With a count of 4 the index runs 0, 1, 2, 3, 0, and once full
      // each new sample replaces the oldest.
      NextSampleIdx = (NextSampleIdx + 1) % BlockDetectionSampleCount;
      if (int32(LocationSamples.size()) >= BlockDetectionSampleCount && IsBlocked()) {
        // Blocked samples are counted first and notified later: with a minimum of 2, the third one
        // calls the hook. An unblocked sample does not lower the count; Initialize and Start set
        // it to zero.
        if (BlockedCount < MinimumBlockCountUntilNotification) {
          ++BlockedCount;
        } else {
          ReceiveOnIsBlocked();
          // The hook may have ended the move, for example through ReportMovementIsBlocked.
          if (!HasPlan()) return false;
        }
      }
    }
  }
  return true;
}

void UKestrunePathFollower::Tick(const FAgentMovementData& InAgentData, float DeltaTime) {
  const std::shared_ptr<FNavGridPathPlan> Current = Plan.lock();
  // While the tile path is pending its tiles are not read, and the input of the last tick stays in
  // place.
  if (Current && Current->bTilePathPending) return;
  bool bLost = false;
  if (Current) {
    // One null or invalidated part is enough to count the whole plan as lost, even if the agent
    // has already passed it.
    for (const auto& Part : Current->GridTileParts) bLost |= !Part || Part->bInvalidated.load();
  }
  UKestruneNavigationComponent* Navigation = NavigationComponent.Get();
  if (bLost && Navigation) {
    Navigation->RepathFromTile(std::nullopt);
  } else {
    PathSegmentData.AgentData = InAgentData;
    // InputVector needs no write here: the reset in EndMove zeroed it, and a move started from
    // there has set its own.
    if (!UpdateSegment()) return;
  }
  // The input is stored before ReceiveOnTick, so that hook can read or change this tick's value.
  InputVector = ReceiveOnFollowPathSegment(PathSegmentData, DeltaTime);
  ReceiveOnTick(DeltaTime);
}

FVector UKestruneDefaultPathFollower::ReceiveOnFollowPathSegment(const FPathSegmentData& Data, float) {
  // A target at Far has no location to head for, so the agent gets no input.
  if (!HasPlan() || Data.Target_NextSegmentLocation.X >= Far) return FVector::ZeroVector;
  FVector Direction = Data.Target_NextSegmentLocation - Data.AgentData.CurrentLocation;
  // Height is dropped before normalising so that slopes do not weaken the input: an offset of (30,
  // 40, 100) gives (0.6, 0.8, 0). A target straight above or below gives a zero vector.
  Direction.Z = 0;
  return Direction.GetSafeNormal();
}
