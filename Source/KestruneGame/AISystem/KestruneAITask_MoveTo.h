#pragma once
// Moves a creature over the Ruzav grid: 0.2 s after activation it plans from the character's
// feet to the goal (grid-tile parts, then tiles), hands the plan to the navigation component and
// re-plans on its requests. It ends once, with a path-following result: the controller's brain
// hears "MoveFinished" and the component goes back to idle. Progress shows as the component's
// state line.

#include <memory>

#include "AI/AITask.h"
#include "KestruneGame/AISystem/KestruneNavGridPathPlanner.h"
#include "KestruneGame/AISystem/KestruneNavigationTypes.h"
#include "Object/Delegates.h"
#include "Object/WeakObjectPtr.h"
#include "World/TimerManager.h"

class ACharacter;
class AAIController;
class UKestruneNavigationComponent;

DECLARE_MULTICAST_DELEGATE(FKestruneMoveRequestFailed);
DECLARE_MULTICAST_DELEGATE_TwoParams(FKestruneMoveFinished, EPathFollowingResult, AAIController*);

class UKestruneAITask_MoveTo : public UAITask {
  QD_CLASS(UKestruneAITask_MoveTo, UAITask)

  UKestruneAITask_MoveTo();

  // Starts a move of the controller's pawn to the goal actor (followed while it lives) or the
  // goal location: the task is filled, the navigation component takes its id, and it is
  // activated. A move already running is aborted first. None without a pawn with a navigation
  // component.
  static UKestruneAITask_MoveTo* MoveTo(AAIController* Controller, const FVector& GoalLocation,
                                        AActor* GoalActor = nullptr);

  void BeginMove();
  void RecomputePath(const std::optional<FVector>& StartLocation);
  void UpdateMove(const std::shared_ptr<FKestruneGridTilePart>& Part, const FKestruneTile& StartTile);
  void FinishMove(int32 InRequestId, EPathFollowingResult Result);

  FKestruneMoveRequestFailed OnRequestFailed;
  FKestruneMoveFinished OnMoveFinished;

  TWeakObjectPtr<AAIController> BrainTarget;
  TWeakObjectPtr<UKestruneNavigationComponent> NavigationComponent;
  TWeakObjectPtr<ACharacter> Character;
  int32 RequestId = -1;
  FPathPlanRequest Request;
  std::shared_ptr<FNavGridPathPlan> Plan;
  FTimerHandle StartTimer;
  uint8 MoveResult = uint8(EPathFollowingResult::Invalid);
  // Plans made so far, and tile paths re-planned from a part (debug views).
  int32 PlanCount = 0;
  int32 ReplanCount = 0;

 protected:
  void Activate() override;
  void OnDestroy(bool bInOwnerFinished) override;

 private:
  bool RefreshGoal();
  bool CalculatePath(const std::shared_ptr<FNavGridPathPlan>& InPlan, const FVector& Start);
  void ShowState(const FString& Text) const;
  void DropPlan();
  bool bMoveFinished = false;
};
