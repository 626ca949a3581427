/*
 * Bridges state-tree states to gameplay tasks that live across frames. Entering a state binds the
 * controller, fills a request and starts or restarts the gameplay task; Tick polls that task and
 * turns its end into a state result; leaving the state lets it go. Path finding and path following
 * share no instance data: the points travel through the state-tree component on the pawn, so a
 * find-path state has to succeed before a follow state can use them. The plain move needs no such
 * preparation, as it asks for pathfinding itself.
 */
#include "KestruneGame/AISystem/StateTree/Tasks/QD_StateTreeNavigationTasks.h"

#include "AI/NavigationSystem.h"
#include "AI/PathFollowingComponent.h"
#include "Framework/AIController.h"
#include "Framework/Character.h"
#include "KestruneGame/AISystem/QD_AITask_MoveTo.h"
#include "KestruneGame/AISystem/QD_RequestPathTask.h"
#include "KestruneGame/AISystem/QD_StateTreeComponent.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigation.h"
#include "Object/UObjectGlobals.h"

namespace {
// Run data is not walked by the collector: the tasks' gameplay tasks stay rooted while held.
template <class T>
void Hold(TObjectPtr<T>& Slot, T* Task) {
  // Holding the same task again must change nothing, since the root set keeps a flag and not a
  // count. Passing null only releases the old task.
  if (Slot.Get() == Task) return;
  if (T* Old = Slot.Get()) Old->RemoveFromRoot();
  Slot = Task;
  if (Task) Task->AddToRoot();
}

// A controller not bound by the tree's author is the run's own.
void BindController(TWeakObjectPtr<AAIController>& Controller, const FStateTreeExecutionContext& Context) {
  if (!Controller.Get()) Controller = Context.GetContextData<AAIController>(FName("AIController"));
}

UQD_StateTreeComponent* StateTreeOf(AAIController* Controller) {
  // The component is looked up on the pawn, not on the controller, so a controller that possesses
  // nothing has no place to store or fetch path points.
  APawn* Pawn = Controller ? Controller->GetPawn() : nullptr;
  return Pawn ? Pawn->FindComponentByClass<UQD_StateTreeComponent>() : nullptr;
}
}  // namespace

// ---- Find path ---------------------------------------------------------------------------------------

EStateTreeRunStatus FStateTree_QD_RuzavFindPath::EnterState(FStateTreeExecutionContext& Context, const FStateTreeTransitionResult&) {
  BindController(InstanceData.AIController, Context);
  AAIController* Controller = InstanceData.AIController.Get();
  if (!Controller) return EStateTreeRunStatus::Failed;
  InstanceData.TaskOwner = Controller;
  UQD_RequestPathTask* Task = InstanceData.RequestPathTask.Get();
  // A task still held from an earlier entry is reused with new inputs; only a first entry creates
  // one.
  if (!Task) {
    Task = NewObject<UQD_RequestPathTask>(GetTransientPackage());
    Task->InitAITask(Controller, Controller, FGameplayTasks::DefaultPriority);
  }
  auto* Character = Cast<ACharacter>(Controller->GetPawn());
  UNavGenerationDataAsset* Profile = UKestruneRuzavNavigation::GetNavGenerationDataAsset(Character);
  if (!Profile) {
    Task->EndTask();
    return EStateTreeRunStatus::Failed;
  }
  Task->AIController = Controller;
  Task->CharacterBase = Character;
  Task->NavGenerationDataAsset = Profile;
  Task->NavController = UKestruneRuzavNavigation::GetWorldGridController(Profile, Character);
  Task->GoalLocation = InstanceData.Destination;
  Hold(InstanceData.RequestPathTask, Task);
  // An active task won't be activated a second time, so its request is issued directly; a new one
  // issues it through activation. The result is read in Tick in both cases.
  if (Task->IsActive()) {
    Task->PerformPathRequest();
  } else {
    Task->ReadyForActivation();
  }
  return EStateTreeRunStatus::Running;
}

// Finishing is not enough for success: the plan must be usable and the pawn must have a state-tree
// component to receive the points. Until the task finishes, the state keeps running.
EStateTreeRunStatus FStateTree_QD_RuzavFindPath::Tick(FStateTreeExecutionContext&, float) {
  UQD_RequestPathTask* Task = InstanceData.RequestPathTask.Get();
  if (!Task) return EStateTreeRunStatus::Failed;
  if (!Task->IsFinished()) return EStateTreeRunStatus::Running;
  if (!Task->HasUsablePlan()) return EStateTreeRunStatus::Failed;
  UQD_StateTreeComponent* Brain = StateTreeOf(InstanceData.AIController.Get());
  if (!Brain) return EStateTreeRunStatus::Failed;
  Brain->StorePathPoints(Task->GetPathPoints());
  return EStateTreeRunStatus::Succeeded;
}

void FStateTree_QD_RuzavFindPath::ExitState(FStateTreeExecutionContext&, const FStateTreeTransitionResult&) {
  // The points were already handed over in Tick, so the task is no longer needed and the collector
  // may take it.
  Hold<UQD_RequestPathTask>(InstanceData.RequestPathTask, nullptr);
}

// ---- Follow the found path ---------------------------------------------------------------------------

EStateTreeRunStatus FStateTree_QD_RuzavMoveTo::EnterState(FStateTreeExecutionContext& Context, const FStateTreeTransitionResult&) {
  BindController(InstanceData.AIController, Context);
  AAIController* Controller = InstanceData.AIController.Get();
  auto* Following = Controller ? Cast<UPathFollowingComponent>(Controller->PathFollowingComponent.Get()) : nullptr;
  InstanceData.PathFollowingComponent = Following;
  // Checked before the stored points are taken, so a controller that can't follow a path doesn't
  // use them up.
  if (!Following) return EStateTreeRunStatus::Failed;
  FAIMoveRequest Request;
  Request.GoalLocation = InstanceData.Destination;
  Request.AcceptanceRadius = InstanceData.AcceptableRadius;
  Request.bAllowPartialPath = InstanceData.bAllowPartialPath;
  // The path is given.
  Request.bUsePathfinding = false;
  Request.bProjectGoalOnNavigation = false;
  Request.bRequireNavigableEndLocation = false;
  Request.bReachTestIncludesAgentRadius = false;
  UQD_StateTreeComponent* Brain = StateTreeOf(Controller);
  if (!Brain) return EStateTreeRunStatus::Failed;
  const TArray<FVector> Points = Brain->TakeStoredPathPoints();
  // No points means that no find-path state has left a path here; the move fails instead of
  // starting on an empty path.
  if (Points.empty()) return EStateTreeRunStatus::Failed;
  auto Path = std::make_shared<FNavigationPath>();
  for (const FVector& Point : Points) Path->PathPoints.push_back({Point});
  Path->BaseActor = Controller;
  // No navigation query will complete this hand-built path, so it is marked ready here for the
  // following component to accept it.
  Path->bReady = true;
  if (Following->RequestMove(Request, Path) == FAIRequestID::InvalidRequest) return EStateTreeRunStatus::Failed;
  // The state completes while the creature walks.
  return EStateTreeRunStatus::Succeeded;
}

// ---- Move to -----------------------------------------------------------------------------------------

EStateTreeRunStatus FStateTree_QD_MoveTo::EnterState(FStateTreeExecutionContext& Context, const FStateTreeTransitionResult&) {
  BindController(InstanceData.AIController, Context);
  AAIController* Controller = InstanceData.AIController.Get();
  if (!Controller) return EStateTreeRunStatus::Failed;
  InstanceData.TaskOwner = Controller;
  const EStateTreeRunStatus Result = PerformMove();
  // The move may have been planned during PerformMove already, so a partial path is recorded now
  // and not only from the first Tick.
  if (UQD_AITask_MoveTo* Task = InstanceData.MoveToTask.Get(); Task && Task->IsPartialPath()) InstanceData.IsPartial = true;
  return Result;
}

// Builds the request from the instance data and starts it; EnterState uses it for the first move
// and Tick for a changed destination. A target actor wins over Destination: with tracking the
// actor itself is the goal, without it only the place where the actor stands now.
EStateTreeRunStatus FStateTree_QD_MoveTo::PerformMove() {
  FStateTreeQDMoveToTaskInstanceData& Data = InstanceData;
  AAIController* Controller = Data.AIController.Get();
  if (!Controller) return EStateTreeRunStatus::Failed;
  FAIMoveRequest Request;
  Request.bUsePathfinding = true;
  Request.bCanStrafe = Data.bAllowStrafe;
  Request.bAllowPartialPath = Data.bAllowPartialPath;
  Request.bReachTestIncludesAgentRadius = Data.bReachTestIncludesAgentRadius;
  Request.bReachTestIncludesGoalRadius = Data.bReachTestIncludesGoalRadius;
  Request.bRequireNavigableEndLocation = Data.bRequireNavigableEndLocation;
  Request.bProjectGoalOnNavigation = Data.bProjectGoalLocation;
  Request.AcceptanceRadius = Data.AcceptableRadius;
  AActor* Target = Data.TargetActor.Get();
  if (!Target) {
    Request.GoalLocation = Data.Destination;
  } else if (Data.bTrackMovingGoal) {
    Request.GoalActor = Target;
    Request.GoalLocation = Target->GetActorLocation();
  } else {
    Request.GoalLocation = Target->GetRootComponent() ? Target->GetActorLocation() : FVector::ZeroVector;
  }
  if (!Request.IsValid()) return EStateTreeRunStatus::Failed;
  UQD_AITask_MoveTo* Task = Data.MoveToTask.Get();
  if (!Task) {
    Task = NewObject<UQD_AITask_MoveTo>(GetTransientPackage());
    Task->InitAITask(Controller, Data.TaskOwner.Get(), FGameplayTasks::DefaultPriority);
    // Rooted before activation, as from here on the task has to outlive this call.
    Hold(Data.MoveToTask, Task);
  }
  Task->SetUp(Controller, Request);
  if (Task->IsActive()) {
    Task->PerformMove();
  } else {
    Task->ReadyForActivation();
  }
  // A move can end while it is being started, for example when the creature is already at the
  // goal, so the outcome is checked at once.
  if (!Task->IsFinished()) return EStateTreeRunStatus::Running;
  return Task->WasMoveSuccessful() ? EStateTreeRunStatus::Succeeded : EStateTreeRunStatus::Failed;
}

EStateTreeRunStatus FStateTree_QD_MoveTo::Tick(FStateTreeExecutionContext&, float) {
  FStateTreeQDMoveToTaskInstanceData& Data = InstanceData;
  UQD_AITask_MoveTo* Task = Data.MoveToTask.Get();
  if (!Task) {
    Data.MoveToOutputData = {Data.Destination, EPathFollowingResult::Invalid, Data.IsPartial};
    return EStateTreeRunStatus::Failed;
  }
  if (!Task->IsFinished()) {
    if (Task->IsPartialPath()) Data.IsPartial = true;
    const double Tolerance = Data.DestinationMoveTolerance;
    // Only a bare destination is watched here; a tracked actor is already the request's goal. The
    // distance is measured to the running request's goal, so small shifts add up until they count.
    // With a tolerance of 100, a shift of 80 gives 6400 against 10000 and the move goes on, while
    // 150 gives 22500 and starts a new one. A tolerance of 0 reacts to any change.
    if (Data.bTrackMovingGoal && !Data.TargetActor.Get() &&
        FVector::DistSquared(Data.Destination, Task->GetMoveRequest().GoalLocation) > Tolerance * Tolerance) {
      Data.MoveToOutputData = {Data.Destination, Task->GetMoveResult(), Data.IsPartial};
      return PerformMove();
    }
    return EStateTreeRunStatus::Running;
  }
  Data.MoveToOutputData = {Data.Destination, Task->GetMoveResult(), Data.IsPartial};
  // Reaching the end of a partial path is a success unless ReportPartialAsFailed is set.
  const bool bFailed = !Task->WasMoveSuccessful() || (Data.IsPartial && Data.ReportPartialAsFailed);
  return bFailed ? EStateTreeRunStatus::Failed : EStateTreeRunStatus::Succeeded;
}

void FStateTree_QD_MoveTo::ExitState(FStateTreeExecutionContext&, const FStateTreeTransitionResult&) {
  // Leaving the state early has to stop the walk too. The task is ended while it is still rooted,
  // and only then released.
  if (UQD_AITask_MoveTo* Task = InstanceData.MoveToTask.Get(); Task && !Task->IsFinished()) Task->EndTask();
  Hold<UQD_AITask_MoveTo>(InstanceData.MoveToTask, nullptr);
}
