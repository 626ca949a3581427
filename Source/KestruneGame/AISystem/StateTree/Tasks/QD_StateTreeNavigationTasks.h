/*
 * Each task struct is paired with an instance data struct that holds its inputs, its results and
 * the objects it works with. Actors, controllers and components are referenced weakly and may
 * vanish between ticks, so the code looks them up again before use. The gameplay tasks are the
 * exception: they are kept alive by rooting from the time they are started until ExitState.
 */
#pragma once
// State-tree tasks that move creatures: plan a Ruzav path and leave its points with the
// creature's state-tree brain (FStateTree_QD_RuzavFindPath), follow those points through the
// controller's path-following component (FStateTree_QD_RuzavMoveTo), and move to an actor or a
// location with the game's AI move-to task (FStateTree_QD_MoveTo).

#include "AI/AITask_MoveTo.h"
#include "AI/StateTree.h"

class AAIController;
class UPathFollowingComponent;
class UQD_AITask_MoveTo;
class UQD_RequestPathTask;

struct FStateTreeQDRequestPathInstanceData {
  TWeakObjectPtr<AAIController> AIController;
  FVector Destination = FVector::ZeroVector;
  // Assign through Hold in the source file only; a plain assignment would leave the root flags of
  // the old and the new task wrong.
  TObjectPtr<UQD_RequestPathTask> RequestPathTask;
  TWeakObjectPtr<UObject> TaskOwner;
};

struct FStateTree_QD_RuzavFindPath : TStateTreeTask<FStateTree_QD_RuzavFindPath> {
  EStateTreeRunStatus EnterState(FStateTreeExecutionContext& Context, const FStateTreeTransitionResult& Transition) override;
  EStateTreeRunStatus Tick(FStateTreeExecutionContext& Context, float DeltaTime) override;
  void ExitState(FStateTreeExecutionContext& Context, const FStateTreeTransitionResult& Transition) override;
  FStateTreeQDRequestPathInstanceData InstanceData;
};

struct FStateTreeQDRuzavMoveToInstanceData {
  TWeakObjectPtr<AAIController> AIController;
  TWeakObjectPtr<UPathFollowingComponent> PathFollowingComponent;
  FVector Destination = FVector::ZeroVector;
  float AcceptableRadius = 50.f;
  bool bAllowPartialPath = true;
};

// Has no Tick or ExitState: everything happens on entry, and leaving the state doesn't stop the
// walk.
struct FStateTree_QD_RuzavMoveTo : TStateTreeTask<FStateTree_QD_RuzavMoveTo> {
  EStateTreeRunStatus EnterState(FStateTreeExecutionContext& Context, const FStateTreeTransitionResult& Transition) override;
  FStateTreeQDRuzavMoveToInstanceData InstanceData;
};

// Filled by the move task's Tick when a move ends, when it is replaced for a new destination and
// when the gameplay task is gone.
struct FMoveToOutputData {
  FVector Destination = FVector::ZeroVector;
  EPathFollowingResult MoveResult = EPathFollowingResult::Invalid;
  bool WasPartialPath = false;
};

struct FStateTreeQDMoveToTaskInstanceData {
  TWeakObjectPtr<AAIController> AIController;
  FVector Destination = FVector::ZeroVector;
  TWeakObjectPtr<AActor> TargetActor;
  float AcceptableRadius = 50.f;
  // Distance that Destination may shift from the running move's goal before a new move is
  // requested; at 0 any shift is enough.
  float DestinationMoveTolerance = 0.f;
  UClass* FilterClass = nullptr;
  bool bAllowStrafe = false;
  bool bAllowPartialPath = true;
  // With a target actor the move follows the actor; without one it follows changes of Destination.
  bool bTrackMovingGoal = true;
  bool bRequireNavigableEndLocation = true;
  bool bProjectGoalLocation = true;
  bool bReachTestIncludesAgentRadius = true;
  bool bReachTestIncludesGoalRadius = true;
  bool ReportPartialAsFailed = false;
  // Stays true once a partial path was seen, even if a later move of the same run finds a whole
  // one.
  bool IsPartial = false;
  FMoveToOutputData MoveToOutputData;
  TObjectPtr<UQD_AITask_MoveTo> MoveToTask;
  TWeakObjectPtr<UObject> TaskOwner;
};

struct FStateTree_QD_MoveTo : TStateTreeTask<FStateTree_QD_MoveTo> {
  EStateTreeRunStatus EnterState(FStateTreeExecutionContext& Context, const FStateTreeTransitionResult& Transition) override;
  EStateTreeRunStatus Tick(FStateTreeExecutionContext& Context, float DeltaTime) override;
  void ExitState(FStateTreeExecutionContext& Context, const FStateTreeTransitionResult& Transition) override;
  FStateTreeQDMoveToTaskInstanceData InstanceData;

 private:
  EStateTreeRunStatus PerformMove();
};
