/*
 * Builds a path task for a character's AI controller and plans the path within the activation call
 * itself. RequestPath only fills in the weak pointers and the goal; activation resolves what is
 * missing, plans, stores the plan and broadcasts. Listeners must therefore bind between
 * RequestPath and activation. Each way through PerformPathRequest broadcasts one delegate and then
 * ends the task.
 */
#include "KestruneGame/AISystem/QD_RequestPathTask.h"

#include "Framework/AIController.h"
#include "Framework/Character.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigation.h"
#include "KestruneGame/AISystem/QD_AITask_MoveTo.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

QD_IMPLEMENT_CLASS(UQD_RequestPathTask, KestruneGame) {}

UQD_RequestPathTask::UQD_RequestPathTask() {
  AddRequiredResource(UAIResource_Movement::StaticClass());
  AddClaimedResource(UAIResource_Movement::StaticClass());
}

UQD_RequestPathTask* UQD_RequestPathTask::RequestPath(ACharacter* InCharacterBase, const FVector& InGoalLocation,
                                                      UNavGenerationDataAsset* InNavGenerationDataAsset,
                                                      UQD_WorldGridController* InNavController) {
  if (!IsValid(InCharacterBase) || InCharacterBase->IsActorBeingDestroyed()) return nullptr;
  auto* Controller = Cast<AAIController>(InCharacterBase->GetController());
  if (!Controller) return nullptr;
  auto* Task = NewObject<UQD_RequestPathTask>(GetTransientPackage());
  Task->InitAITask(Controller, Controller, AITaskPriority::High);
  Task->AIController = Controller;
  Task->CharacterBase = InCharacterBase;
  Task->GoalLocation = InGoalLocation;
  Task->NavGenerationDataAsset = InNavGenerationDataAsset;
  Task->NavController = InNavController;
  return Task;
}

void UQD_RequestPathTask::Activate() {
  Super::Activate();
  PerformPathRequest();
}

void UQD_RequestPathTask::PerformPathRequest() {
  ACharacter* Character = CharacterBase.Get();
  // An asset passed to RequestPath wins; the lookup runs only when none was given or the given one
  // has since been destroyed.
  if (!NavGenerationDataAsset.Get()) NavGenerationDataAsset = UKestruneRuzavNavigation::GetNavGenerationDataAsset(Character);
  UNavGenerationDataAsset* Profile = NavGenerationDataAsset.Get();
  if (!Profile) {
    OnRequestFailed.Broadcast();
    EndTask();
    return;
  }
  if (!NavController.Get()) NavController = UKestruneRuzavNavigation::GetWorldGridController(Profile, Character);
  UQD_WorldGridController* Grids = NavController.Get();
  if (!Grids || !Character) {
    OnRequestFailed.Broadcast();
    EndTask();
    return;
  }
  const FVector Start = Character->GetRootComponent() ? Character->GetActorLocation() : FVector::ZeroVector;
  FNavGridPathPlan Plan = NavGridPathPlanner::PlanPath(this, Start, GoalLocation, Profile, Grids);
  // The plan is stored before the broadcast because HasUsablePlan reads it, and so may listeners.
  ResultPlan.GridTileParts = std::move(Plan.GridTileParts);
  ResultPlan.TilePath = std::move(Plan.TilePath);
  ResultPlan.bTilePathPending = Plan.bTilePathPending;
  // An unusable plan, such as a tile order of one tile, still arrives through OnRequestFinished,
  // as Invalid. OnRequestFailed is kept for a missing asset, grid controller or character.
  OnRequestFinished.Broadcast(HasUsablePlan() ? EPathFollowingResult::Success : EPathFollowingResult::Invalid,
                              AIController.Get());
  EndTask();
}

TArray<FVector> UQD_RequestPathTask::GetPathPoints() const { return QD_Navigation::TilePathPoints(ResultPlan.TilePath); }
