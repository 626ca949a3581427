/*
 * Runs one move request through the controller's path-following component, from activation to a
 * broadcast result. PerformMove checks the request, gets a path, starts the move and records its
 * id in a table shared by the move tasks; the component's finish callback looks the task up there
 * and hands it the result. OnRequestFinished then ignores the report, schedules another
 * PerformMove or ends the task. SetUp and InitTask must run before activation, since the move
 * needs a controller and activation needs the awaiting state.
 */
#include "AI/AITask_MoveTo.h"

#include "Framework/AIController.h"
#include "Framework/Pawn.h"
#include "Object/Reflection.h"
#include "World/TimerManager.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UAITask_MoveTo, QDAI) {}

namespace {
// The move tasks by the id of the move they wait for. The path-following component has one
// finish callback: it reaches the task of the finished id through here.
TMap<int32, TWeakObjectPtr<UAITask_MoveTo>>& TasksByRequest() {
  static TMap<int32, TWeakObjectPtr<UAITask_MoveTo>> Tasks;
  return Tasks;
}
// Set while a task asks the component for its move: a move that ends meanwhile was replaced.
bool GReplacingRequest = false;

void DispatchFinished(int32 RequestId, EPathFollowingResult Code) {
  auto It = TasksByRequest().find(RequestId);
  if (It == TasksByRequest().end()) return;
  UAITask_MoveTo* Task = It->second.Get();
  // The entry goes before the task is called, since the task may end or start a move, and both
  // change this table.
  TasksByRequest().erase(It);
  if (!Task) return;
  FPathFollowingResult Result(Code);
  if (Code == EPathFollowingResult::Aborted) {
    Result.Flags |= FPathFollowingResultFlags::UserAbort;
    if (GReplacingRequest) Result.Flags |= FPathFollowingResultFlags::NewRequest;
  }
  Task->OnRequestFinished(RequestId, Result);
}
}  // namespace

UAITask_MoveTo::UAITask_MoveTo() {
  AddRequiredResource(UAIResource_Movement::StaticClass());
  AddClaimedResource(UAIResource_Movement::StaticClass());
}

void UAITask_MoveTo::SetUp(AAIController* Controller, const FAIMoveRequest& InMoveRequest) {
  OwnerController = Controller;
  MoveRequest = InMoveRequest;
}

UPathFollowingComponent* UAITask_MoveTo::GetPathFollowing() const {
  AAIController* Controller = OwnerController.Get();
  return Controller ? Cast<UPathFollowingComponent>(Controller->PathFollowingComponent.Get()) : nullptr;
}

FNavPathSharedPtr UAITask_MoveTo::GetCurrentPath() const {
  UPathFollowingComponent* Following = GetPathFollowing();
  // The component's path counts only while it runs this task's id; otherwise the path last planned
  // here is given, which is null if there was none.
  return Following && MoveRequestID != FAIRequestID::InvalidRequest && Following->GetCurrentRequestId() == MoveRequestID
             ? Following->GetPath()
             : Path;
}

bool UAITask_MoveTo::IsPartialPath() const {
  const FNavPathSharedPtr Current = GetCurrentPath();
  return Current && Current->bIsPartial;
}

void UAITask_MoveTo::Activate() {
  Super::Activate();
  PerformMove();
}

bool UAITask_MoveTo::FindPathForMove(const FAIMoveRequest& Request, FNavPathSharedPtr& OutPath) {
  AAIController* Controller = OwnerController.Get();
  APawn* Pawn = Controller ? Controller->GetPawn() : nullptr;
  if (!Pawn) return false;
  AActor* GoalActor = Request.GoalActor.Get();
  auto NewPath = std::make_shared<FNavigationPath>();
  NewPath->PathPoints.push_back({Pawn->GetActorLocation()});
  NewPath->PathPoints.push_back({GoalActor ? GoalActor->GetActorLocation() : Request.GoalLocation});
  NewPath->BaseActor = Controller;
  NewPath->bReady = true;
  OutPath = std::move(NewPath);
  return true;
}

void UAITask_MoveTo::PerformMove() {
  AAIController* Controller = OwnerController.Get();
  UPathFollowingComponent* Following = GetPathFollowing();
  // A goal actor that was set but has since been destroyed fails the move. Without this test
  // FindPathForMove would take it for no actor and head for GoalLocation.
  const bool bGoalActorGone = !MoveRequest.GoalActor.IsExplicitlyNull() && !MoveRequest.GoalActor.Get();
  if (!Controller || !Following || !MoveRequest.IsValid() || bGoalActorGone) {
    FinishMoveTask(EPathFollowingResult::Invalid);
    return;
  }
  FNavPathSharedPtr NewPath;
  if (!FindPathForMove(MoveRequest, NewPath) || !NewPath || !NewPath->IsValid()) {
    FinishMoveTask(EPathFollowingResult::Invalid);
    return;
  }
  Path = NewPath;
  Following->OnRequestFinished = &DispatchFinished;
  // RequestMove may abort the move in progress and so call DispatchFinished before it returns; the
  // flag spans exactly this call.
  GReplacingRequest = true;
  const int32 Id = Following->RequestMove(MoveRequest, NewPath);
  GReplacingRequest = false;
  if (Id == FAIRequestID::InvalidRequest) {
    FinishMoveTask(EPathFollowingResult::Invalid);
    return;
  }
  if (MoveRequestID != FAIRequestID::InvalidRequest) TasksByRequest().erase(MoveRequestID);
  MoveRequestID = Id;
  TasksByRequest()[Id] = this;
}

void UAITask_MoveTo::OnRequestFinished(int32 InRequestId, const FPathFollowingResult& Result) {
  if (InRequestId != MoveRequestID) return;
  const uint16 Replaced = FPathFollowingResultFlags::UserAbort | FPathFollowingResultFlags::NewRequest;
  // When PerformMove replaces this task's own move, the old id's abort arrives here and must not
  // end the task; PerformMove stores the new id afterwards.
  if ((Result.Flags & Replaced) == Replaced && !(Result.Flags & FPathFollowingResultFlags::ForcedScript)) return;
  MoveRequestID = FAIRequestID::InvalidRequest;
  if (bUseContinuousTracking && MoveRequest.GoalActor.Get() && Result.IsSuccess()) {
    if (UWorld* World = GetWorld()) {
      // The restart waits for the next tick, so it runs outside the component's callback; a pawn
      // already at its goal would otherwise start a move from within the finish of the last.
      World->GetTimerManager().SetTimerForNextTick(this, &UAITask_MoveTo::PerformMove);
      return;
    }
  }
  FinishMoveTask(Result.Code);
}

void UAITask_MoveTo::FinishMoveTask(EPathFollowingResult InResult) {
  if (IsFinished()) return;
  if (MoveRequestID != FAIRequestID::InvalidRequest) {
    // The entry is removed before AbortMove, so the abort finds no task in DispatchFinished and
    // cannot come back in here.
    TasksByRequest().erase(MoveRequestID);
    if (UPathFollowingComponent* Following = GetPathFollowing()) {
      if (Following->GetStatus() != EPathFollowingStatus::Idle) Following->AbortMove(MoveRequestID);
    }
    MoveRequestID = FAIRequestID::InvalidRequest;
  }
  MoveResult = InResult;
  AAIController* Controller = OwnerController.Get();
  // The task is finished before listeners hear of it, so a listener that calls FinishMoveTask
  // again returns at the top. MoveRequestID is already cleared, so OnDestroy has nothing left to
  // abort.
  EndTask();
  if (InResult == EPathFollowingResult::Invalid) {
    OnRequestFailed.Broadcast();
  } else {
    OnMoveFinished.Broadcast(InResult, Controller);
  }
}

void UAITask_MoveTo::OnDestroy(bool bInOwnerFinished) {
  // A move still running for this task is aborted with it.
  if (MoveRequestID != FAIRequestID::InvalidRequest) {
    const int32 Id = MoveRequestID;
    TasksByRequest().erase(Id);
    MoveRequestID = FAIRequestID::InvalidRequest;
    if (UPathFollowingComponent* Following = GetPathFollowing()) Following->AbortMove(Id);
  }
  Super::OnDestroy(bInOwnerFinished);
}
