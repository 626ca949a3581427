#pragma once
// The behaviour-tree leaf that moves its owner's pawn to an actor or a location: it reads its
// options from the node's declared inputs, runs a UQD_BtMoveRequest on the pawn's AI controller,
// re-targets while the goal moves, and when the move ends writes the path-following result,
// whether the path was partial and the requested destination into its declared slots.

#include "BtRuntimeNode.h"
#include "KestruneGame/AISystem/QD_AITask_MoveTo.h"

class UQD_BtMoveToTask;

class UQD_BtMoveRequest : public UQD_AITask_MoveTo {
  QD_CLASS(UQD_BtMoveRequest, UQD_AITask_MoveTo)
  void PerformMove() override;
  void OnRequestFinished(int32 InRequestId, const FPathFollowingResult& Result) override;

  bool bSawPartialPath = false;
  TWeakObjectPtr<UQD_BtMoveToTask> OwnerTask;

 protected:
  void OnDestroy(bool bInOwnerFinished) override;
};

class UQD_BtMoveToTask : public UBtTask {
  QD_CLASS(UQD_BtMoveToTask, UBtTask)

  bool ValidateDeclaration(UBtNodeDefinition* Declaration, FString& Error) override;
  bool CanEnter() override;
  bool CanContinue() override;
  EBtResult Enter() override;
  EBtResult Tick(double DeltaTime) override;
  bool Cancel(EBtExitReason Reason) override;
  void Exit(EBtExitReason Reason) override;

  // Told by its move request as the request ends.
  void OnMoveRequestEnded(UQD_BtMoveRequest& Request);
  UQD_BtMoveRequest* GetMoveRequest() const { return MoveRequest.Get(); }

  TObjectPtr<UQD_BtMoveRequest> MoveRequest;
  TWeakObjectPtr<AAIController> Controller;
  bool bTrackMovingGoal = true;
  bool bReportPartialAsFailed = false;
  double DestinationMoveTolerance = 0.0;
  bool bFinished = false;
  EBtResult FinalResult = EBtResult::Running;
  bool bWasPartialPath = false;
  int32 MoveResult = int32(EPathFollowingResult::Invalid);
  FVector RequestedDestination = FVector::ZeroVector;

 private:
  AAIController* FindController() const;
  bool BuildGoal(FAIMoveRequest& Request) const;
  EBtResult StartMove(const FAIMoveRequest& Request);
  EBtResult Poll();
  bool WriteResults();
  void ReleaseMoveRequest();
};
