/*
 * Runs one state tree for the owning actor by building a short-lived execution context over
 * InstanceData for each start, tick and stop. What must survive between those calls lives in
 * InstanceData, StateTreeRef and bIsPaused. Each context first goes through
 * SetContextRequirements, which hands it the actor and the callback that resolves the tasks'
 * external data. Start, tick, stop and event sending all check the run status or the tree before
 * acting, so calls that do not fit the current state fall through.
 */
#include "AI/StateTreeComponent.h"

#include "Framework/AIController.h"
#include "Framework/Pawn.h"
#include "Object/Reflection.h"
#include "World/World.h"
#include "World/WorldSubsystem.h"

QD_IMPLEMENT_CLASS(UStateTreeComponent, QDAI) {
  QD_FUNCTION(R, StartLogic, FUNC_BlueprintCallable);
  QD_FUNCTION(R, RestartLogic, FUNC_BlueprintCallable);
  QD_FUNCTION(R, StopLogic, FUNC_BlueprintCallable, {"Reason"});
  QD_FUNCTION(R, PauseLogic, FUNC_BlueprintCallable, {"Reason"});
  QD_FUNCTION(R, IsRunning, FUNC_BlueprintCallable | FUNC_BlueprintPure);
}

UStateTreeComponent::UStateTreeComponent() {
  // The tick is on from the beginning, run or no run; TickComponent returns early unless a tree is
  // running and not paused.
  PrimaryComponentTick.bCanEverTick = true;
  PrimaryComponentTick.bStartWithTickEnabled = true;
}

void UStateTreeComponent::BeginPlay() {
  Super::BeginPlay();
  if (bStartLogicAutomatically) StartLogic();
}

void UStateTreeComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  // Ends the run before the base class leaves play.
  StopLogic("EndPlay");
  Super::EndPlay(EndPlayReason);
}

bool UStateTreeComponent::SetContextRequirements(FStateTreeExecutionContext& Context, bool bLogErrors) {
  // The callback is only stored here and runs when the context collects data. It goes through the
  // virtual CollectExternalData, so a subclass override is the one used. Capturing this is fine
  // because the contexts built here are locals of this component's own calls.
  Context.SetCollectExternalDataCallback(
      [this](const FStateTreeExecutionContext& InContext, const UStateTree* Tree, const TArray<FStateTreeExternalDataDesc>& Descs,
             TArray<UObject*>& OutData) { return CollectExternalData(InContext, Tree, Descs, OutData); });
  Context.SetContextDataByName(FName("Actor"), GetOwner());
  const bool bValid = Context.AreContextDataViewsValid();
  if (!bValid && bLogErrors) {
    UE_LOG(LogStateTree, Error, "%s: the state tree's context data is not valid.", GetName().c_str());
  }
  return bValid;
}

// Picks a source for each description by its class and leaves null where the owner has nothing to
// offer. OutData is written by index, so the caller must size it to Descs beforehand. The result
// is true even with null entries; judging required ones is left to the caller.
bool UStateTreeComponent::CollectExternalData(const FStateTreeExecutionContext&, const UStateTree*,
                                              const TArray<FStateTreeExternalDataDesc>& Descs, TArray<UObject*>& OutData) const {
  AActor* Owner = GetOwner();
  UWorld* World = GetWorld();
  if (!IsValid(Owner) || Owner->IsActorBeingDestroyed()) return false;
  auto* AsController = Cast<AAIController>(Owner);
  // The branch order matters: pawns and AI controllers are actors too, so the general actor test
  // has to come last. For an owner that is a controller, a pawn or plain actor entry yields its
  // pawn and a controller entry yields the owner itself; for a pawn owner, a controller entry
  // stays null.
  for (std::size_t I = 0; I < Descs.size(); ++I) {
    UClass* Class = Descs[I].Struct;
    if (!Class) continue;
    if (Class->IsChildOf(UWorldSubsystem::StaticClass())) {
      OutData[I] = World ? World->GetSubsystemBase(Class) : nullptr;
    } else if (Class->IsChildOf(UActorComponent::StaticClass())) {
      // Asked of the owner itself, not of the pawn when the owner is a controller.
      OutData[I] = Owner->FindComponentByClass(Class);
    } else if (Class->IsChildOf(APawn::StaticClass())) {
      OutData[I] = AsController ? static_cast<UObject*>(AsController->GetPawn()) : Cast<APawn>(Owner);
    } else if (Class->IsChildOf(AAIController::StaticClass())) {
      OutData[I] = AsController;
    } else if (Class->IsChildOf(AActor::StaticClass())) {
      OutData[I] = AsController ? static_cast<UObject*>(AsController->GetPawn()) : Owner;
    }
  }
  return true;
}

void UStateTreeComponent::StartLogic() {
  UStateTree* Tree = StateTreeRef.StateTree.Get();
  AActor* Owner = GetOwner();
  if (!Tree || !Owner) {
    UE_LOG(LogStateTree, Warning, "%s: cannot start without a state tree.", GetName().c_str());
    return;
  }
  // Compiles on first use; a tree that is already compiled skips this, and one that fails to
  // compile leaves the pause flag and the instance data untouched.
  if (!Tree->IsReadyToRun() && !Tree->Compile()) return;
  bIsPaused = false;
  FStateTreeExecutionContext Context(*Owner, *Tree, InstanceData);
  if (!SetContextRequirements(Context, /*bLogErrors=*/true)) {
    UE_LOG(LogStateTree, Warning, "%s: failed to start the state tree %s.", GetName().c_str(), Tree->GetName().c_str());
    return;
  }
  // No seed is passed, so each start takes a fresh one.
  Context.Start(&StateTreeRef.Parameters);
}

void UStateTreeComponent::RestartLogic() {
  StopLogic("Restart");
  StartLogic();
}

void UStateTreeComponent::StopLogic(const FString& Reason) {
  UStateTree* Tree = StateTreeRef.StateTree.Get();
  AActor* Owner = GetOwner();
  bIsPaused = false;
  // Only a running tree is stopped, which makes repeated calls harmless, such as Cleanup followed
  // by EndPlay. The pause flag has been cleared by then in either case.
  if (!Tree || !Owner || InstanceData.RunStatus != EStateTreeRunStatus::Running) return;
  FStateTreeExecutionContext Context(*Owner, *Tree, InstanceData);
  SetContextRequirements(Context);
  Context.Stop();
}

void UStateTreeComponent::Cleanup() { StopLogic("Cleanup"); }

// Only the flag changes: the run status stays Running and the active state is kept. Events sent
// meanwhile are still queued, since SendStateTreeEvent checks the status and not the flag.
void UStateTreeComponent::PauseLogic(const FString&) { bIsPaused = true; }

EAILogicResuming::Type UStateTreeComponent::ResumeLogic(const FString& Reason) {
  const EAILogicResuming::Type Result = Super::ResumeLogic(Reason);
  // Cleared whatever the base class answered, so the next tick reaches the tree again.
  bIsPaused = false;
  return Result;
}

bool UStateTreeComponent::IsRunning() const { return InstanceData.RunStatus == EStateTreeRunStatus::Running && !bIsPaused; }

FString UStateTreeComponent::GetDebugInfoString() const {
  return FString("StateTree: ") + LexToString(InstanceData.RunStatus) + " " + GetActiveStateName().ToString();
}

FName UStateTreeComponent::GetActiveStateName() const {
  const UStateTree* Tree = StateTreeRef.StateTree.Get();
  const FStateTreeState* State = Tree ? Tree->GetStateFromIndex(InstanceData.ActiveState) : nullptr;
  return State ? State->Name : NAME_None;
}

void UStateTreeComponent::SendStateTreeEvent(const FStateTreeEvent& Event) {
  if (InstanceData.RunStatus != EStateTreeRunStatus::Running) return;
  InstanceData.PendingEvents.push_back(Event);
}

void UStateTreeComponent::SendStateTreeEvent(const FGameplayTag& Tag, const FInstancedStruct& Payload, FName Origin) {
  SendStateTreeEvent(FStateTreeEvent{Tag, Payload, Origin});
}

// Replaces the tree without starting the new one; a caller that wants it to run calls StartLogic
// afterwards.
void UStateTreeComponent::SetStateTreeReference(const FStateTreeReference& InStateTreeReference) {
  // Must precede the assignment: StopLogic builds its context from StateTreeRef, and the instance
  // data still belongs to the old tree.
  if (InstanceData.RunStatus == EStateTreeRunStatus::Running) StopLogic("StateTree changed");
  StateTreeRef = InStateTreeReference;
  // With a tree declaring A and B and given A=1 and C=2, the sync drops C and adds B, then the
  // loop writes the given values back, leaving A=1, B and C=2.
  StateTreeRef.SyncParameters();
  // Keep the parameters given for the tree even when it declares none.
  for (const auto& [Name, Value] : InStateTreeReference.Parameters) StateTreeRef.Parameters[Name] = Value;
}

void UStateTreeComponent::SetStateTree(UStateTree* InStateTree) {
  FStateTreeReference Reference;
  Reference.StateTree = InStateTree;
  SetStateTreeReference(Reference);
}

void UStateTreeComponent::TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) {
  Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
  UStateTree* Tree = StateTreeRef.StateTree.Get();
  AActor* Owner = GetOwner();
  if (!Tree || !Owner || bIsPaused || InstanceData.RunStatus != EStateTreeRunStatus::Running) return;
  FStateTreeExecutionContext Context(*Owner, *Tree, InstanceData);
  if (!SetContextRequirements(Context)) {
    // A run whose context is no longer valid ends as Failed instead of ticking its tasks.
    Context.Stop(EStateTreeRunStatus::Failed);
    return;
  }
  // Counts only ticks passed on to the tree, so paused, stopped or failed frames do not add to it.
  ++TickCount;
  Context.Tick(DeltaTime);
}
