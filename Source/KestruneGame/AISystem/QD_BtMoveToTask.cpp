/*
 * Resolves a declared goal into a path-following request on the pawn's AI controller and turns the
 * end of that request into a node result. Enter reads the inputs, BuildGoal finds the goal and
 * StartMove launches the request, which reports back through OnMoveRequestEnded as it is
 * destroyed. That callback only records the outcome; Poll, reached from StartMove and Tick, writes
 * the slots and settles the result. A request that is replaced or abandoned goes through
 * ReleaseMoveRequest, which first cuts its link to the task, so that a dropped request is not
 * taken for a finished one.
 */
#include "KestruneGame/AISystem/QD_BtMoveToTask.h"

#include "AI/NavigationSystem.h"
#include "BtNodeDefinition.h"
#include "BtProvider.h"
#include "Framework/AIController.h"
#include "Framework/Pawn.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

QD_IMPLEMENT_CLASS(UQD_BtMoveRequest, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_BtMoveToTask, KestruneGame) {}

namespace {
// One row per input: the class its provider must have, and bSlot for an output, whose provider
// must also be writable.
struct FInputRule {
  const char* Name;
  // Held as a function, so the class is fetched when a declaration is checked and not during
  // static initialisation.
  UClass* (*Provider)();
  bool bSlot;
};
// Every input the task knows, in the order they are checked.
const FInputRule InputRules[] = {
    {"Target", &UBtActorProvider::StaticClass, false},
    {"Destination", &UBtVectorProvider::StaticClass, false},
    {"AcceptableRadius", &UBtFloatProvider::StaticClass, false},
    {"DestinationMoveTolerance", &UBtFloatProvider::StaticClass, false},
    {"Filter", &UBtClassProvider::StaticClass, false},
    {"AllowStrafe", &UBtBoolProvider::StaticClass, false},
    {"AllowPartialPath", &UBtBoolProvider::StaticClass, false},
    {"TrackMovingGoal", &UBtBoolProvider::StaticClass, false},
    {"RequireNavigableEndLocation", &UBtBoolProvider::StaticClass, false},
    {"ProjectGoalLocation", &UBtBoolProvider::StaticClass, false},
    {"ReachTestIncludesAgentRadius", &UBtBoolProvider::StaticClass, false},
    {"ReachTestIncludesGoalRadius", &UBtBoolProvider::StaticClass, false},
    {"ReportPartialAsFailed", &UBtBoolProvider::StaticClass, false},
    {"MoveResult", &UBtIntSlot::StaticClass, true},
    {"WasPartialPath", &UBtBoolSlot::StaticClass, true},
    {"RequestedDestination", &UBtVectorSlot::StaticClass, true},
};

// A missing input keeps the default; one of another class fails.
template <class TProvider, class TValue>
bool ReadOptional(const UBtRuntimeNode& Node, FName Name, TValue& InOutValue) {
  UBtProvider* Provider = Node.GetDeclaration()->GetProvider(Name);
  if (!Provider) return true;
  auto* Typed = Cast<TProvider>(Provider);
  typename TProvider::FValue Value{};
  // The value is copied out only after a successful read, so a failed one leaves the caller's
  // variable as it was.
  if (!Typed || !Typed->Read(Node.GetInputs(), Value)) return false;
  InOutValue = static_cast<TValue>(Value);
  return true;
}

template <class TSlot, class TValue>
bool WriteSlot(const UBtRuntimeNode& Node, FName Name, const TValue& Value) {
  auto* Slot = Cast<TSlot>(Node.GetDeclaration()->GetProvider(Name));
  // A slot that is not declared counts as written, since outputs are optional; only a refused
  // write gives false.
  return !Slot || Slot->Write(Node.GetInputs(), Value);
}
}  // namespace

// ---- The move request ----------------------------------------------------------------------------

void UQD_BtMoveRequest::PerformMove() {
  Super::PerformMove();
  // Latched: nothing here clears the flag again, so one partial path at any point marks the whole
  // request.
  if (IsPartialPath()) bSawPartialPath = true;
}

void UQD_BtMoveRequest::OnRequestFinished(int32 InRequestId, const FPathFollowingResult& Result) {
  if (InRequestId == MoveRequestID) {
    if (IsPartialPath()) bSawPartialPath = true;
    if (Result.Flags & FPathFollowingResultFlags::NewRequest) {
      // Replaced by another move of the controller: ended, without a finished event.
      MoveRequestID = FAIRequestID::InvalidRequest;
      // The result must be set before EndTask, because ending destroys the request and OnDestroy
      // hands this value to the owner task. Aborted is not Success, so the node then fails.
      MoveResult = EPathFollowingResult::Aborted;
      EndTask();
      return;
    }
  }
  Super::OnRequestFinished(InRequestId, Result);
}

void UQD_BtMoveRequest::OnDestroy(bool bInOwnerFinished) {
  UQD_BtMoveToTask* Owner = OwnerTask.Get();
  // Only the request the task currently holds may report. The link is empty once
  // ReleaseMoveRequest has let go, so a released request ends silently.
  if (Owner && Owner->GetMoveRequest() == this) Owner->OnMoveRequestEnded(*this);
  Super::OnDestroy(bInOwnerFinished);
}

// ---- The behaviour-tree task ---------------------------------------------------------------------

bool UQD_BtMoveToTask::ValidateDeclaration(UBtNodeDefinition* Declaration, FString& Error) {
  const bool bTarget = Declaration->GetProvider("Target") != nullptr;
  const bool bDestination = Declaration->GetProvider("Destination") != nullptr;
  // Equal flags mean both inputs or neither: Target and Destination together fail here just as a
  // node with no goal does.
  if (bTarget == bDestination) {
    Error = "MoveTo requires exactly one of Target or Destination.";
    return false;
  }
  for (const FInputRule& Rule : InputRules) {
    UBtProvider* Provider = Declaration->GetProvider(Rule.Name);
    if (!Provider) continue;
    if (!Provider->IsA(Rule.Provider()) || (Rule.bSlot && !Provider->IsWritable())) {
      Error = FString("MoveTo: invalid provider for ") + Rule.Name + ".";
      return false;
    }
  }
  return true;
}

// Gives null when there is no context, when its owner is not a pawn, or when the pawn has no
// controller or one that is not an AI controller.
AAIController* UQD_BtMoveToTask::FindController() const {
  UBtContext* InContext = GetContext();
  auto* Pawn = InContext ? Cast<APawn>(InContext->GetOwner()) : nullptr;
  return Pawn ? Cast<AAIController>(Pawn->GetController()) : nullptr;
}

// Writes only the goal fields, so Tick can call it on a copy of the running request and keep the
// other options. It reads bTrackMovingGoal, which Enter must have loaded first for the goal to
// take the right form.
bool UQD_BtMoveToTask::BuildGoal(FAIMoveRequest& Request) const {
  if (auto* TargetProvider = Cast<UBtActorProvider>(GetDeclaration()->GetProvider("Target"))) {
    AActor* Target = nullptr;
    if (!TargetProvider->Read(GetInputs(), Target) || !IsValid(Target)) return false;
    // A tracked target is passed as an actor, for the move itself to follow; an untracked one is
    // reduced to the place where it stands now.
    if (bTrackMovingGoal) {
      Request.GoalActor = Target;
      Request.GoalLocation = Target->GetActorLocation();
    } else {
      Request.GoalActor = nullptr;
      Request.GoalLocation = Target->GetRootComponent() ? Target->GetActorLocation() : FVector::ZeroVector;
    }
    return true;
  }
  auto* DestinationProvider = Cast<UBtVectorProvider>(GetDeclaration()->GetProvider("Destination"));
  FVector Destination;
  if (!DestinationProvider || !DestinationProvider->Read(GetInputs(), Destination)) return false;
  Request.GoalActor = nullptr;
  Request.GoalLocation = Destination;
  return Request.IsValid();
}

// Runs before Enter has read TrackMovingGoal, which does no harm: for a target the flag changes
// the form of the goal but not whether one is found.
bool UQD_BtMoveToTask::CanEnter() {
  FAIMoveRequest Request;
  return FindController() && BuildGoal(Request);
}

bool UQD_BtMoveToTask::CanContinue() {
  AAIController* Stored = Controller.Get();
  // The move belongs to the controller found on entry, so the task cannot go on once the pawn has
  // lost it or been given another.
  if (!Stored || Stored != FindController()) return false;
  if (auto* TargetProvider = Cast<UBtActorProvider>(GetDeclaration()->GetProvider("Target"))) {
    AActor* Target = nullptr;
    return TargetProvider->Read(GetInputs(), Target) && IsValid(Target);
  }
  return true;
}

EBtResult UQD_BtMoveToTask::Enter() {
  // The node object may be entered again, so options left from an earlier run go back to their
  // defaults before the optional inputs are read.
  Controller = FindController();
  bTrackMovingGoal = true;
  bReportPartialAsFailed = false;
  DestinationMoveTolerance = 0.0;
  AAIController* Current = Controller.Get();
  if (!Current) return EBtResult::Failure;
  FAIMoveRequest Request;
  double Radius = Request.AcceptanceRadius;
  UClass* Filter = nullptr;
  const bool bRead = ReadOptional<UBtFloatProvider>(*this, "AcceptableRadius", Radius) &&
                     ReadOptional<UBtFloatProvider>(*this, "DestinationMoveTolerance", DestinationMoveTolerance) &&
                     ReadOptional<UBtClassProvider>(*this, "Filter", Filter) &&
                     ReadOptional<UBtBoolProvider>(*this, "AllowStrafe", Request.bCanStrafe) &&
                     ReadOptional<UBtBoolProvider>(*this, "AllowPartialPath", Request.bAllowPartialPath) &&
                     ReadOptional<UBtBoolProvider>(*this, "TrackMovingGoal", bTrackMovingGoal) &&
                     ReadOptional<UBtBoolProvider>(*this, "RequireNavigableEndLocation", Request.bRequireNavigableEndLocation) &&
                     ReadOptional<UBtBoolProvider>(*this, "ProjectGoalLocation", Request.bProjectGoalOnNavigation) &&
                     ReadOptional<UBtBoolProvider>(*this, "ReachTestIncludesAgentRadius", Request.bReachTestIncludesAgentRadius) &&
                     ReadOptional<UBtBoolProvider>(*this, "ReachTestIncludesGoalRadius", Request.bReachTestIncludesGoalRadius) &&
                     ReadOptional<UBtBoolProvider>(*this, "ReportPartialAsFailed", bReportPartialAsFailed);
  // Tick squares the tolerance, which would lose the sign: -50 would act like 50. A negative value
  // is therefore refused here.
  if (!bRead || DestinationMoveTolerance < 0.0) return EBtResult::Failure;
  if (Filter && !Filter->IsChildOf(UNavigationQueryFilter::StaticClass())) return EBtResult::Failure;
  Request.AcceptanceRadius = static_cast<float>(Radius);
  Request.bUsePathfinding = true;
  // Comes after the reads because the form of the goal depends on bTrackMovingGoal.
  if (!BuildGoal(Request)) return EBtResult::Failure;
  return StartMove(Request);
}

// Used for the first move and for each re-target. The old request is released before the result
// fields are reset, so the new move starts with nothing of the old one in them.
EBtResult UQD_BtMoveToTask::StartMove(const FAIMoveRequest& Request) {
  ReleaseMoveRequest();
  bFinished = false;
  FinalResult = EBtResult::Running;
  bWasPartialPath = false;
  MoveResult = int32(EPathFollowingResult::Invalid);
  RequestedDestination = Request.GoalLocation;
  AAIController* Current = Controller.Get();
  if (!Current) return EBtResult::Failure;
  auto* Request_ = NewObject<UQD_BtMoveRequest>(GetTransientPackage());
  Request_->InitAITask(Current, Current, AITaskPriority::High);
  Request_->SetUp(Current, Request);
  Request_->OwnerTask = this;
  // Node objects are not walked by the collector: the request stays rooted while this task holds it.
  Request_->AddToRoot();
  // Stored, like the owner link, before activation: a move that ends inside ReadyForActivation
  // reports through OnDestroy, which checks that the task holds this very request.
  MoveRequest = Request_;
  Request_->ReadyForActivation();  // may perform and even finish the move at once
  RecordDebugValue("Destination", fmt::format("X={:.3f} Y={:.3f} Z={:.3f}", Request.GoalLocation.X,
                                              Request.GoalLocation.Y, Request.GoalLocation.Z));
  // A move that has already ended gives its result in this same call, without waiting for a tick.
  return Poll();
}

EBtResult UQD_BtMoveToTask::Poll() {
  // Once settled, the result is repeated as it is, so the slots are written once per move.
  if (FinalResult != EBtResult::Running) return FinalResult;
  if (bFinished) {
    const bool bWritten = WriteResults();
    // A path result of Success can still fail the node: with ReportPartialAsFailed set and a
    // partial path seen, the slots receive Success and true, yet the node returns Failure. A
    // refused slot write fails it too.
    const bool bSuccess = bWritten && MoveResult == int32(EPathFollowingResult::Success) &&
                          !(bReportPartialAsFailed && bWasPartialPath);
    FinalResult = bSuccess ? EBtResult::Success : EBtResult::Failure;
    return FinalResult;
  }
  UQD_BtMoveRequest* Request = MoveRequest.Get();
  // The request has gone without reporting an end, so there is no outcome to write and the slots
  // stay untouched.
  if (!Request || !IsValid(Request)) return EBtResult::Failure;
  if (Request->IsPartialPath()) Request->bSawPartialPath = true;
  return EBtResult::Running;
}

bool UQD_BtMoveToTask::WriteResults() {
  // The first refused write skips the slots after it.
  const bool bOk = WriteSlot<UBtIntSlot>(*this, "MoveResult", MoveResult) &&
                   WriteSlot<UBtBoolSlot>(*this, "WasPartialPath", bWasPartialPath) &&
                   WriteSlot<UBtVectorSlot>(*this, "RequestedDestination", RequestedDestination);
  RecordDebugValue("MoveResult", fmt::format("{}", MoveResult));
  return bOk;
}

EBtResult UQD_BtMoveToTask::Tick(double) {
  const EBtResult Polled = Poll();
  // Without tracking the goal stays as it was on entry, and the providers are not read again by
  // this method.
  if (Polled != EBtResult::Running || !bTrackMovingGoal) return Polled;
  UQD_BtMoveRequest* Request = MoveRequest.Get();
  if (!Request) return EBtResult::Failure;
  // A local copy, since StartMove releases the request it came from before building the next one.
  FAIMoveRequest Copy = Request->GetMoveRequest();
  if (!BuildGoal(Copy)) return EBtResult::Failure;
  const FAIMoveRequest& Running = Request->GetMoveRequest();
  const bool bOtherActor = Copy.GoalActor.Get() != Running.GoalActor.Get();
  const double Tolerance = DestinationMoveTolerance;
  // Measured from the goal of the running request, not from the last tick's reading. With a
  // tolerance of 100, a destination 60 units off gives 3600 against 10000 and the move goes on; at
  // 120 units, 14400 exceeds it and a new move starts. At tolerance 0 any change restarts. A goal
  // actor is left out, as the move follows it.
  const bool bMovedGoal = !Copy.GoalActor.Get() &&
                          FVector::DistSquared(Copy.GoalLocation, Running.GoalLocation) > Tolerance * Tolerance;
  return bOtherActor || bMovedGoal ? StartMove(Copy) : EBtResult::Running;
}

bool UQD_BtMoveToTask::Cancel(EBtExitReason) {
  ReleaseMoveRequest();
  return true;
}

void UQD_BtMoveToTask::Exit(EBtExitReason) {
  // After a Cancel this finds no request and does nothing more.
  ReleaseMoveRequest();
  Controller = nullptr;
}

// Records the outcome only; the slots are written by the next Poll, outside the request's
// teardown.
void UQD_BtMoveToTask::OnMoveRequestEnded(UQD_BtMoveRequest& Request) {
  bWasPartialPath = Request.bSawPartialPath || Request.IsPartialPath();
  bFinished = true;
  MoveResult = int32(Request.GetMoveResult());
}

void UQD_BtMoveToTask::ReleaseMoveRequest() {
  if (UQD_BtMoveRequest* Request = MoveRequest.Get(); Request && IsValid(Request)) {
    // Must come before EndTask: MoveRequest still points to this request, so only the empty owner
    // link stops OnDestroy from reporting a finished move.
    Request->OwnerTask = nullptr;
    // Ending the task aborts the path-following move still running for it.
    Request->EndTask();
    // Unrooted last, so the collector cannot take the object while it is still ending.
    Request->RemoveFromRoot();
  }
  MoveRequest = nullptr;
}
