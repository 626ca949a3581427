/*
 * Moves a character to a point or actor along a two-stage plan: first a route over grid tiles,
 * then a path through their smaller tiles. MoveTo builds the task, registers it with the pawn's
 * navigation component and activates it; after a short delay BeginMove plans and hands the shared
 * plan to that component to follow. RecomputePath and UpdateMove replan during the move. Arrivals
 * and failures found while planning end in FinishMove, which informs the brain and resets the
 * component.
 */
#include "KestruneGame/AISystem/KestruneAITask_MoveTo.h"

#include "AI/PathFollowingComponent.h"
#include "Framework/AIController.h"
#include "Framework/BrainComponent.h"
#include "Framework/Character.h"
#include "KestruneGame/AISystem/KestruneNavigationComponent.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigation.h"
#include "KestruneGame/Character/QD_CharacterFunctionLibrary.h"
#include "Object/Class.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UKestruneAITask_MoveTo, KestruneGame) {}

namespace {
FString EnumName(EPathPlanRequestResult Result) {
  return StaticEnum<EPathPlanRequestResult>()->GetNameStringByValue(int64(Result));
}
}  // namespace

UKestruneAITask_MoveTo::UKestruneAITask_MoveTo() {
  // Requiring the movement resource makes the task wait until it is free; claiming it holds back
  // other tasks that need it while this one is active.
  AddRequiredResource(UAIResource_Movement::StaticClass());
  AddClaimedResource(UAIResource_Movement::StaticClass());
}

// Null means that the controller has no character with a navigation component. Planning happens
// later, so a goal that can't be reached still returns a task and shows up in its finish message.
UKestruneAITask_MoveTo* UKestruneAITask_MoveTo::MoveTo(AAIController* Controller, const FVector& GoalLocation,
                                                       AActor* GoalActor) {
  if (!IsValid(Controller)) return nullptr;
  auto* Pawn = Cast<ACharacter>(Controller->GetPawn());
  auto* Navigation = Pawn ? Pawn->FindComponentByClass<UKestruneNavigationComponent>() : nullptr;
  if (!IsValid(Navigation)) return nullptr;
  // One move steers a pawn at a time: the new one takes the movement over.
  if (UKestruneAITask_MoveTo* Running = Navigation->GetMoveTask(); Running && !Running->IsFinished()) {
    // Must come before the new move is registered: FinishMove resets the navigation component,
    // which would otherwise already hold the new move's state.
    Running->FinishMove(Running->RequestId, EPathFollowingResult::Aborted);
  }
  auto* Task = NewObject<UKestruneAITask_MoveTo>(GetTransientPackage());
  Task->InitAITask(Controller, Controller, AITaskPriority::High);
  Task->BrainTarget = Controller;
  Task->NavigationComponent = Navigation;
  Task->Character = Pawn;
  Task->RequestId = FAIRequestID::Next();
  Task->Request.GoalActor = GoalActor;
  Task->Request.Goal = GoalLocation;
  // Without a profile the request keeps its default values, and BeginMove looks for a profile
  // again before it plans.
  if (UNavGenerationDataAsset* Profile = Navigation->GetNavGenerationDataAsset()) {
    Task->Request.AcceptableRadius = Profile->DefaultAcceptableRadius;
    Task->Request.GridTileSearches = Profile->GridTileSearches;
    Task->Request.TilePathfindingGreediness = Profile->TilePathfindingGreediness;
    Task->Request.GridTilePartPathfindingGreediness = Profile->GridTilePartPathfindingGreediness;
    Task->Request.HierarchicalRefinementPasses = Profile->HierarchicalRefinementPasses;
    Task->Request.UseFunnelSmoothing = Profile->UseFunnelSmoothing;
    Task->Request.UseHierarchicalSearch = Profile->UseHierarchicalSearch;
    Task->Request.LOSCheckRadius = Profile->LOSCheckRadius;
    Task->Request.LOSCollisionChannel = Profile->LOSCollisionChannel;
  }
  // The component gets the id, request and task before activation, so it is set up by the time the
  // task can run.
  Navigation->RequestId = Task->RequestId;
  Navigation->Request = Task->Request;
  Navigation->SetMoveTask(Task);
  Task->ReadyForActivation();
  return Task;
}

void UKestruneAITask_MoveTo::Activate() {
  Super::Activate();
  const AAIController* Controller = GetAIController();
  UWorld* World = Controller ? Controller->GetWorld() : nullptr;
  if (!World) return;
  // The timer holds the task weakly, so waiting neither keeps it alive nor touches it after it is
  // gone.
  TWeakObjectPtr<UKestruneAITask_MoveTo> Weak(this);
  World->GetTimerManager().SetTimer(
      StartTimer,
      [Weak]() {
        // A newer MoveTo can abort this task during the 0.2 second wait; it must not start
        // planning then.
        if (UKestruneAITask_MoveTo* Task = Weak.Get(); Task && !Task->IsFinished()) Task->BeginMove();
      },
      0.2f, false);
}

void UKestruneAITask_MoveTo::OnDestroy(bool bInOwnerFinished) {
  const AAIController* Controller = GetAIController();
  if (UWorld* World = Controller ? Controller->GetWorld() : nullptr) World->GetTimerManager().ClearTimer(StartTimer);
  Super::OnDestroy(bInOwnerFinished);
}

void UKestruneAITask_MoveTo::ShowState(const FString& Text) const {
  if (UKestruneNavigationComponent* Navigation = NavigationComponent.Get()) {
    Navigation->AddOnScreenNavigationStateMessage(Text, -1.0, -1);
  }
}

void UKestruneAITask_MoveTo::DropPlan() {
  // The navigation component was given the same shared pointer, so dropping this reference alone
  // need not end the plan; Reset empties it for every holder.
  if (Plan) Plan->Reset();
  Plan.reset();
}

// Updates the goal from the goal actor's present position. False means that there was an actor and
// it is gone, which callers treat as an aborted move.
bool UKestruneAITask_MoveTo::RefreshGoal() {
  // Explicitly null means that no actor was ever given, so the fixed location stands. A weak
  // pointer that has merely expired falls through and fails below.
  if (Request.GoalActor.IsExplicitlyNull()) return true;
  const AActor* Goal = Request.GoalActor.Get();
  if (!IsValid(Goal) || Goal->IsActorBeingDestroyed()) return false;
  const USceneComponent* Root = Goal->GetRootComponent();
  Request.Goal = Root ? Root->GetComponentLocation() : FVector::ZeroVector;
  // The component keeps its own copy of the request, which would otherwise still show the old
  // goal.
  if (UKestruneNavigationComponent* Navigation = NavigationComponent.Get()) Navigation->Request = Request;
  return true;
}

void UKestruneAITask_MoveTo::BeginMove() {
  // These are checked again because the pawn, its component or the controller can disappear during
  // the start delay.
  if (!GetAIController() || !NavigationComponent.IsValid() || !Character.IsValid()) {
    FinishMove(RequestId, EPathFollowingResult::Invalid);
    return;
  }
  if (!RefreshGoal()) {
    ShowState("MoveToTask: Could not set goal... no move request goal");
    FinishMove(RequestId, EPathFollowingResult::Aborted);
    return;
  }
  UNavGenerationDataAsset* Profile = UKestruneRuzavNavigation::GetNavGenerationDataAsset(Character.Get());
  if (!IsValid(Profile)) {
    ShowState("MoveToTask: NavGenerationDataAsset is nullptr");
    FinishMove(RequestId, EPathFollowingResult::Invalid);
    return;
  }
  DropPlan();
  Plan = std::make_shared<FNavGridPathPlan>();
  ++PlanCount;
  const FVector Start = UQD_CharacterFunctionLibrary::GetFeetTransform(Character.Get()).GetLocation();
  const EPathPlanRequestResult GridResult =
      NavGridPathPlanner::TryFindGridTilePathForAgent(Character.Get(), Plan, Profile, Request, Start);
  // Already at the goal still plans its tile step: the character is reachable where it stands.
  if (GridResult != EPathPlanRequestResult::Success_PathFound &&
      GridResult != EPathPlanRequestResult::Success_AlreadyAtGoal) {
    ShowState("MoveToTask: Failed to find path " + EnumName(GridResult));
    FinishMove(RequestId, EPathFollowingResult::Invalid);
    return;
  }
  const EPathPlanRequestResult TileResult =
      NavGridPathPlanner::TryFindTilePathForAgent(Character.Get(), Plan, Profile, Request, Start);
  // One stage reporting the goal as reached is enough. If the grid stage says so and the tile
  // stage then fails, the move still ends in success.
  if (GridResult == EPathPlanRequestResult::Success_AlreadyAtGoal ||
      TileResult == EPathPlanRequestResult::Success_AlreadyAtGoal) {
    FinishMove(RequestId, EPathFollowingResult::Success);
    ShowState("MoveToTask: Already at goal");
    return;
  }
  if (TileResult == EPathPlanRequestResult::Success_PathFound) {
    // The task stays unfinished from here while the component follows the plan; the end comes
    // through a later FinishMove.
    NavigationComponent->FollowPlan(Plan, RequestId);
    return;
  }
  FinishMove(RequestId, EPathFollowingResult::Invalid);
  ShowState("MoveToTask: " + EnumName(TileResult));
}

// True only if both stages found a path. On false the move has already been finished with a
// fitting result, so the caller must not follow the plan.
bool UKestruneAITask_MoveTo::CalculatePath(const std::shared_ptr<FNavGridPathPlan>& InPlan, const FVector& Start) {
  UNavGenerationDataAsset* Profile = UKestruneRuzavNavigation::GetNavGenerationDataAsset(Character.Get());
  if (!IsValid(Profile)) {
    ShowState("MoveToTask::CalculatePath No NavGenerationDataAsset");
    FinishMove(RequestId, EPathFollowingResult::Invalid);
    return false;
  }
  // PlanCount counts full two-stage plans, while ReplanCount counts the tile-only ones of
  // UpdateMove.
  ++PlanCount;
  const EPathPlanRequestResult GridResult =
      NavGridPathPlanner::TryFindGridTilePathForAgent(Character.Get(), InPlan, Profile, Request, Start);
  // Ends at once, unlike BeginMove, which runs the tile stage even in this case.
  if (GridResult == EPathPlanRequestResult::Success_AlreadyAtGoal) {
    FinishMove(RequestId, EPathFollowingResult::Success);
    ShowState("MoveToTask: Already at goal");
    return false;
  }
  if (GridResult != EPathPlanRequestResult::Success_PathFound) {
    ShowState("MoveToTask::TryFindTilePath " + EnumName(GridResult));
    FinishMove(RequestId, EPathFollowingResult::Invalid);
    return false;
  }
  const EPathPlanRequestResult TileResult =
      NavGridPathPlanner::TryFindTilePathForAgent(Character.Get(), InPlan, Profile, Request, Start);
  if (TileResult == EPathPlanRequestResult::Success_PathFound) return true;
  ShowState("MoveToTask::TryFindTilePath " + EnumName(TileResult));
  FinishMove(RequestId, TileResult == EPathPlanRequestResult::Success_AlreadyAtGoal ? EPathFollowingResult::Success
                                                                                     : EPathFollowingResult::Invalid);
  return false;
}

// Replans the whole route from the given location, or from the character's feet if there is none.
// It needs a plan made by BeginMove; called earlier, it finishes the move as invalid.
void UKestruneAITask_MoveTo::RecomputePath(const std::optional<FVector>& StartLocation) {
  if (!Plan || !GetAIController() || !NavigationComponent.IsValid() || !Character.IsValid()) {
    FinishMove(RequestId, EPathFollowingResult::Invalid);
    return;
  }
  if (!RefreshGoal()) {
    FinishMove(RequestId, EPathFollowingResult::Aborted);
    return;
  }
  // The plan is emptied and refilled rather than replaced, so whoever shares the pointer sees the
  // new route.
  Plan->Reset();
  const FVector Start =
      StartLocation ? *StartLocation : UQD_CharacterFunctionLibrary::GetFeetTransform(Character.Get()).GetLocation();
  // A failed calculation has finished the move already; it ends once.
  if (CalculatePath(Plan, Start)) NavigationComponent->FollowPlan(Plan, RequestId);
}

// Searches again only at tile level, from the given part and tile, and keeps the grid route. The
// goal isn't refreshed: Request is used as it stands. On success the move goes on with the same
// plan object and without another FollowPlan call.
void UKestruneAITask_MoveTo::UpdateMove(const std::shared_ptr<FKestruneGridTilePart>& Part,
                                        const FKestruneTile& StartTile) {
  if (!Plan) {
    FinishMove(RequestId, EPathFollowingResult::Invalid);
    return;
  }
  ++ReplanCount;
  const EPathPlanRequestResult Result =
      NavGridPathPlanner::TryFindTilePathFromPartForAgent(Plan, Character.Get(), Request, Part, StartTile);
  if (Result == EPathPlanRequestResult::Success_PathFound) return;
  FinishMove(RequestId, Result == EPathPlanRequestResult::Success_AlreadyAtGoal ? EPathFollowingResult::Success
                                                                               : EPathFollowingResult::Invalid);
}

void UKestruneAITask_MoveTo::FinishMove(int32 InRequestId, EPathFollowingResult Result) {
  // The first result wins. The flag is set before anything else, so a call that comes back here
  // from EndTask or from a message receiver does nothing.
  if (bMoveFinished) return;
  bMoveFinished = true;
  // Ends the task before the message goes out, so a receiver that asks finds it finished.
  EndTask();
  MoveResult = uint8(Result);
  FAIMessage Message;
  Message.MessageName = FName("MoveFinished");
  Message.Sender = this;
  Message.RequestID = RequestId;
  // Aborted and Invalid both arrive as a plain failure; MoveResult keeps the exact outcome.
  Message.bSuccess = Result == EPathFollowingResult::Success;
  FAIMessage::Send(BrainTarget.Get(), Message);
  DropPlan();
  if (UKestruneNavigationComponent* Navigation = NavigationComponent.Get()) {
    Navigation->ResetMoveState(RequestId, FPathFollowingResult(Result));
  }
}
