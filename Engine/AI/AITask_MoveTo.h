#pragma once
// UAITask_MoveTo: moves the controller's pawn to a goal actor or location along a path, through
// the controller's path-following component. The path comes from FindPathForMove (a straight
// path to the goal here; subclasses plan over their own navigation). The task ends once, with a
// path-following result: OnMoveFinished tells it, or OnRequestFailed when no move could start.
// With continuous goal tracking a move to an actor starts again when it arrives.

#include "AI/AITask.h"
#include "AI/PathFollowingComponent.h"
#include "Object/Delegates.h"

class UPathFollowingComponent;

DECLARE_MULTICAST_DELEGATE(FMoveTaskFailedSignature);
DECLARE_MULTICAST_DELEGATE_TwoParams(FMoveTaskCompletedSignature, EPathFollowingResult, AAIController*);

class UAITask_MoveTo : public UAITask {
  QD_CLASS(UAITask_MoveTo, UAITask)

  UAITask_MoveTo();

  void SetUp(AAIController* Controller, const FAIMoveRequest& InMoveRequest);
  // Asks for a path and hands it to the path-following component; ends the task when none.
  virtual void PerformMove();
  // The path the pawn follows for the request; false when there is none.
  virtual bool FindPathForMove(const FAIMoveRequest& Request, FNavPathSharedPtr& OutPath);
  // The path-following component finished the request.
  virtual void OnRequestFinished(int32 InRequestId, const FPathFollowingResult& Result);
  void FinishMoveTask(EPathFollowingResult InResult);

  const FAIMoveRequest& GetMoveRequest() const { return MoveRequest; }
  FAIMoveRequest& GetMoveRequestRef() { return MoveRequest; }
  EPathFollowingResult GetMoveResult() const { return MoveResult; }
  bool WasMoveSuccessful() const { return MoveResult == EPathFollowingResult::Success; }
  // The path currently followed for this task, or none.
  FNavPathSharedPtr GetCurrentPath() const;
  bool IsPartialPath() const;
  int32 GetMoveRequestId() const { return MoveRequestID; }
  UPathFollowingComponent* GetPathFollowing() const;

  FMoveTaskFailedSignature OnRequestFailed;
  FMoveTaskCompletedSignature OnMoveFinished;
  bool bUseContinuousTracking = false;

 protected:
  void Activate() override;
  void OnDestroy(bool bInOwnerFinished) override;

  FAIMoveRequest MoveRequest;
  int32 MoveRequestID = FAIRequestID::InvalidRequest;
  EPathFollowingResult MoveResult = EPathFollowingResult::Invalid;
  FNavPathSharedPtr Path;
};
