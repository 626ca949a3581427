/*
 * Gives behaviour-tree nodes two one-shot request objects and the event that reports an
 * asynchronous result. A path query hands its search to the navigation system, stores the outcome
 * in the completion callback and then sends its node an event carrying the query itself, which the
 * node checks with MatchesEvent before reading GetResult. A focus scope records the pawn's and
 * controller's settings in Start, overrides them in SetTarget and puts them back in Release. Pawn,
 * controller, navigation system and node are held weakly, so each step resolves them again and
 * copes with their loss.
 */
#include "KestruneGame/AISystem/BtGameplayRequests.h"

#include <cmath>
#include <limits>

#include "AI/PathFollowingComponent.h"
#include "Framework/AIController.h"
#include "Framework/CharacterMovementComponent.h"
#include "Framework/Pawn.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UBtGameplayAsyncSignal, KestruneGame) {}
QD_IMPLEMENT_STRUCT(FBtGameplayAsyncSource, KestruneGame) { QD_PROPERTY(R, Source, CPF_BlueprintVisible); }
QD_IMPLEMENT_CLASS(UBtGameplayAsyncEvents, KestruneGame) {}
QD_IMPLEMENT_CLASS(UBtFocusScope, KestruneGame) {}
QD_IMPLEMENT_CLASS(UBtNavigationPathQuery, KestruneGame) {
  QD_PROPERTY(R, Navigation, CPF_Transient);
  QD_PROPERTY(R, Owner, CPF_Transient);
}

namespace {
// An actor whose destruction has begun counts as gone, even where IsValid alone would still accept
// it.
bool IsLiveActor(const AActor* Actor) { return IsValid(Actor) && !Actor->IsActorBeingDestroyed(); }
// The largest double in a single component is enough to mark a location as unset.
bool IsValidLocation(const FVector& V) {
  const double Invalid = std::numeric_limits<double>::max();
  return V.X != Invalid && V.Y != Invalid && V.Z != Invalid;
}
}  // namespace

// ---- Events ----

bool UBtGameplayAsyncEvents::Send(UBtRuntimeNode* Node, UObject* Source) {
  // A node destroyed while its query was running resolves to null here, so nothing is sent; the
  // result can still be read from the query.
  if (!IsValid(Node) || !Source) return false;
  FBtEvent Event;
  Event.Tag = KestruneGameplayTags::TAG_BehaviorTree_Internal_GameplayAsyncReady;
  FBtGameplayAsyncSource Payload;
  Payload.Source = Source;
  Event.Payload = FInstancedStruct::Make(Payload);
  return Node->SendEvent(Event);
}

bool UBtGameplayAsyncEvents::Matches(const FBtEvent& Event, const UObject* Source) {
  // The tag is the same for every source, so it can't tell two queries of one node apart; the
  // payload's object pointer does. The null check covers an event with this tag but another
  // payload type.
  if (!Source || !Event.Tag.MatchesTagExact(KestruneGameplayTags::TAG_BehaviorTree_Internal_GameplayAsyncReady)) return false;
  const FBtGameplayAsyncSource* Payload = Event.Payload.GetPtr<FBtGameplayAsyncSource>();
  return Payload && Payload->Source.Get() == Source;
}

// ---- Focus scope ----

bool UBtFocusScope::Start(APawn* InPawn, AAIController* InController) {
  // A second Start is refused because it would record the scope's own overrides as the settings to
  // restore. Rejected arguments leave bStarted unset, so the scope can still be started later.
  if (bStarted || !IsValid(InPawn) || !IsValid(InController) || InController->GetPawn() != InPawn) return false;
  bStarted = true;
  Pawn = InPawn;
  Controller = InController;
  UCharacterMovementComponent* MovementComponent = InPawn->FindComponentByClass<UCharacterMovementComponent>();
  Movement = MovementComponent;
  // Focus can be an actor or a bare point, so both are saved; Release tries the actor first.
  PreviousFocusActor = InController->GetFocusActorForPriority(EAIFocusPriority::Gameplay);
  PreviousFocalPoint = InController->GetFocalPointForPriority(EAIFocusPriority::Gameplay);
  bSavedUseControllerRotationYaw = InPawn->bUseControllerRotationYaw;
  if (MovementComponent) {
    bSavedUseControllerDesiredRotation = MovementComponent->bUseControllerDesiredRotation;
    bSavedOrientRotationToMovement = MovementComponent->bOrientRotationToMovement;
  }
  return true;
}

// Can be called again to switch targets: the settings to restore come from Start, so repeated
// calls don't overwrite them. Before a successful Start the weak pointers are null and nothing
// happens.
void UBtFocusScope::SetTarget(AActor* Target) {
  APawn* ScopePawn = Pawn.Get();
  AAIController* ScopeController = Controller.Get();
  if (!ScopePawn || !ScopeController) return;
  bActive = true;
  TargetActor = Target;
  bTargetMissing = !Target || Target->IsActorBeingDestroyed();
  // With the pawn's direct yaw off, the movement component turns the body at its rotation rate
  // instead of snapping it to the controller.
  ScopePawn->bUseControllerRotationYaw = false;
  if (UCharacterMovementComponent* MovementComponent = Movement.Get()) {
    MovementComponent->bUseControllerDesiredRotation = true;
    // Facing the movement direction takes precedence over the controller's rotation, so it must be
    // off while there is a target to look at and on when there is none.
    MovementComponent->bOrientRotationToMovement = bTargetMissing;
  }
  if (bTargetMissing) {
    ScopeController->ClearFocus(EAIFocusPriority::Gameplay);
  } else {
    ScopeController->SetFocus(Target, EAIFocusPriority::Gameplay);
  }
}

void UBtFocusScope::Release() {
  if (!bActive) return;
  bActive = false;
  if (AAIController* ScopeController = Controller.Get()) {
    AActor* Target = TargetActor.Get();
    // With a missing or since destroyed target both sides are null, so equality alone doesn't
    // prove that the focus is still the scope's.
    const bool bStillOurs = ScopeController->GetFocusActorForPriority(EAIFocusPriority::Gameplay) == Target;
    // In that null case a valid focal point means that someone else has set a point focus. For
    // example, no focus actor but a focal point of (100, 0, 0) is left alone.
    if (bStillOurs && (IsLiveActor(Target) || !IsValidLocation(ScopeController->GetFocalPointForPriority(EAIFocusPriority::Gameplay)))) {
      if (AActor* Previous = PreviousFocusActor.Get(); IsValid(Previous)) {
        ScopeController->SetFocus(Previous, EAIFocusPriority::Gameplay);
      } else if (IsValidLocation(PreviousFocalPoint)) {
        ScopeController->SetFocalPoint(PreviousFocalPoint, EAIFocusPriority::Gameplay);
      } else {
        ScopeController->ClearFocus(EAIFocusPriority::Gameplay);
      }
    }
  }
  // SetTarget left this flag false; if it is true now, another system has turned it on and keeps
  // it.
  if (APawn* ScopePawn = Pawn.Get(); ScopePawn && !ScopePawn->bUseControllerRotationYaw) {
    ScopePawn->bUseControllerRotationYaw = bSavedUseControllerRotationYaw;
  }
  // Both flags must still hold what SetTarget wrote, or neither is restored. After a live target
  // that means true and false; if orientation to movement has become true since, the pair stays as
  // it is.
  if (UCharacterMovementComponent* MovementComponent = Movement.Get();
      MovementComponent && MovementComponent->bUseControllerDesiredRotation &&
      MovementComponent->bOrientRotationToMovement == bTargetMissing) {
    MovementComponent->bUseControllerDesiredRotation = bSavedUseControllerDesiredRotation;
    MovementComponent->bOrientRotationToMovement = bSavedOrientRotationToMovement;
  }
}

// ---- Path query ----

bool UBtNavigationPathQuery::Start(AAIController* Controller, FVector StartLocation, FVector EndLocation, UBtRuntimeNode* Node) {
  if (bStarted || !IsValid(Controller) || !std::isfinite(StartLocation.X) || !std::isfinite(StartLocation.Y) ||
      !std::isfinite(StartLocation.Z) || EndLocation.ContainsNaN()) {
    return false;
  }
  // Set before the navigation lookup, so a query that finds no navigation system or data is used
  // up as well.
  bStarted = true;
  UNavigationSystemV1* Nav = UNavigationSystemV1::GetCurrent(Controller->GetWorld());
  // Leaving before Navigation is set keeps Result at Running, but GetResult reports Failure
  // because Navigation is null.
  if (!Nav) return false;
  FNavAgentProperties Agent;
  GetNavAgentPropertiesOf(Controller, Agent);
  ANavigationData* Data = Nav->GetNavDataForProps(Agent);
  if (!Data) return false;
  Navigation = Nav;
  Owner = Node;
  FPathFindingQuery Query;
  Query.Owner = Controller;
  Query.NavData = Data;
  Query.StartLocation = StartLocation;
  Query.EndLocation = EndLocation;
  Query.QueryFilter = Data->GetQueryFilter(Controller->DefaultNavigationFilterClass.Get(), Controller);
  Query.CostLimit = std::numeric_limits<double>::max();
  Query.bRequireNavigableEndLocation = true;
  // The weak lambda isn't run once this query object is gone, which is what makes capturing the
  // raw pointer possible.
  QueryId = Nav->FindPathAsync(Agent, Query,
                               FNavPathQueryDelegate::CreateWeakLambda(this, [this](uint32 Id, ENavigationQueryResult::Type R,
                                                                                    FNavPathSharedPtr Path) {
                                 OnPathFound(Id, R, std::move(Path));
                               }),
                               EPathFindingMode::Regular);
  // Zero means that no request is pending, here as well as in Cancel and BeginDestroy.
  if (QueryId == 0) {
    Result = EBtResult::Failure;
    return false;
  }
  Result = EBtResult::Running;
  return true;
}

void UBtNavigationPathQuery::OnPathFound(uint32 Id, ENavigationQueryResult::Type QueryResult, FNavPathSharedPtr Path) {
  // Drops a callback for another request or one that arrives after Cancel, which has already
  // settled the result.
  if (Id != QueryId || Result != EBtResult::Running) return;
  QueryId = 0;
  // A partial path fails, and so does a path of one point, since 1 > 1 is false: success needs at
  // least one segment to walk.
  const bool bGood = QueryResult == ENavigationQueryResult::Success && Path && Path->IsValid() && !Path->bIsPartial &&
                     Num(Path->PathPoints) > 1;
  Result = bGood ? EBtResult::Success : EBtResult::Failure;
  // Sent after Result is stored, so a node that handles the event at once reads the final value.
  UBtGameplayAsyncEvents::Send(Owner.Get(), this);
}

void UBtNavigationPathQuery::Cancel() {
  // Applies even to a finished query: cancelling after success turns the result into Failure.
  // Clearing Owner means no event follows.
  Result = EBtResult::Failure;
  Owner = nullptr;
  if (UNavigationSystemV1* Nav = Navigation.Get(); Nav && QueryId != 0) Nav->AbortAsyncFindPathRequest(QueryId);
  QueryId = 0;
}

EBtResult UBtNavigationPathQuery::GetResult() const {
  if (Result != EBtResult::Running) return Result;
  // Without the navigation system no callback can be expected, so the query fails instead of
  // running forever.
  return Navigation.Get() ? EBtResult::Running : EBtResult::Failure;
}

void UBtNavigationPathQuery::BeginDestroy() {
  if (UNavigationSystemV1* Nav = Navigation.Get(); Nav && QueryId != 0) Nav->AbortAsyncFindPathRequest(QueryId);
  QueryId = 0;
  Super::BeginDestroy();
}
