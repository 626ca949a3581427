#pragma once
// UQD_RequestPathTask: plans a Ruzav path for a character to a goal, synchronously on
// activation, and tells whether the plan leads somewhere (Success) or not (Invalid). The plan stays with the task for the state-tree find task to read.

#include "AI/AITask.h"
#include "AI/PathFollowingTypes.h"
#include "KestruneGame/AISystem/KestruneNavGridPathPlanner.h"
#include "Object/Delegates.h"

class AAIController;
class ACharacter;
class UNavGenerationDataAsset;
class UQD_WorldGridController;

DECLARE_MULTICAST_DELEGATE(FRequestPathTaskFailed_Signature);
DECLARE_MULTICAST_DELEGATE_TwoParams(FRequestPathTaskFinished_Signature, EPathFollowingResult, AAIController*);

class UQD_RequestPathTask : public UAITask {
  QD_CLASS(UQD_RequestPathTask, UAITask)
  UQD_RequestPathTask();

  // A new task for the character's AI controller (the controller as task owner, high priority),
  // not yet activated; none without such a controller.
  static UQD_RequestPathTask* RequestPath(ACharacter* InCharacterBase, const FVector& InGoalLocation,
                                          UNavGenerationDataAsset* InNavGenerationDataAsset,
                                          UQD_WorldGridController* InNavController);
  void PerformPathRequest();
  // The plan's path points: for each tile of the tile order, its world point.
  TArray<FVector> GetPathPoints() const;
  // A plan with grid-tile parts and a tile path of two tiles or more: a single tile is where the
  // creature stands already, and a path of one point leads nowhere.
  bool HasUsablePlan() const { return !ResultPlan.GridTileParts.empty() && ResultPlan.TilePath.TileOrder.size() >= 2; }

  FRequestPathTaskFailed_Signature OnRequestFailed;
  FRequestPathTaskFinished_Signature OnRequestFinished;
  TWeakObjectPtr<AAIController> AIController;
  TWeakObjectPtr<ACharacter> CharacterBase;
  TWeakObjectPtr<UNavGenerationDataAsset> NavGenerationDataAsset;
  TWeakObjectPtr<UQD_WorldGridController> NavController;
  FVector GoalLocation = FVector::ZeroVector;
  FNavGridPathPlan ResultPlan;

 protected:
  void Activate() override;
};
