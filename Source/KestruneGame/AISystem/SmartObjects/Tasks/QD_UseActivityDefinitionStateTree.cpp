/*
 * Runs an activity on a smart-object slot that the caller has already claimed. The static factory
 * only builds and fills the task; Activate registers for the loss of the slot, then StartActivity
 * marks the shared activity context and starts the state tree, which TickTask advances. A failed
 * start, a stopped tree, a lost slot and an abort all go through EndTask, so that OnDestroy can
 * undo the marks, free the claim and report, using AbortContext and bInteractionCompleted to tell
 * how the run ended.
 */
#include "KestruneGame/AISystem/SmartObjects/Tasks/QD_UseActivityDefinitionStateTree.h"

#include "Framework/AIController.h"
#include "Framework/Pawn.h"
#include "KestruneGame/AISystem/SmartObjects/QD_SmartObjectComponent.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_UseActivityDefinitionStateTree, KestruneGame) {
  QD_PROPERTY(R, TaskDefinitionContext);
  QD_PROPERTY(R, ClaimedHandle);
  QD_PROPERTY(R, ActivityContext);
  QD_PROPERTY(R, AbortContext);
}

UQD_UseActivityDefinitionStateTree::UQD_UseActivityDefinitionStateTree() {
  // Gameplay tasks are ticked only with this flag; without it the tree would start and not
  // advance.
  bTickingTask = true;
  ActivityDefinitionClass = UQD_SmartObjectActivityDefinition::StaticClass();
}

// The task comes back inactive. Delegates have to be bound before it is activated, since a failed
// start broadcasts from within Activate.
UQD_UseActivityDefinitionStateTree* UQD_UseActivityDefinitionStateTree::UseActivityDefinitionStateTree(
    AAIController* Controller, FSmartObjectClaimHandle ClaimHandle,
    const TSubclassOf<USmartObjectBehaviorDefinition>& InActivityDefinitionClass, ESmartObjectClaimPriority) {
  if (!Controller) {
    UE_LOG(LogSmartObject, Error, "AI Controller required to use smart object.");
    return nullptr;
  }
  if (!ClaimHandle.IsValid()) {
    UE_LOG(LogSmartObject, Error, "Valid claimed handle required to use smart object.");
    return nullptr;
  }
  auto* Task = NewObject<UQD_UseActivityDefinitionStateTree>(Controller);
  Task->InitAITask(Controller, Controller, AITaskPriority::High);
  Task->ClaimedHandle = ClaimHandle;
  Task->ClaimWorld = Controller->GetWorld();
  UClass* Class = InActivityDefinitionClass.Get();
  // Null or a class outside this family falls back to the base activity definition, because
  // StartActivity casts what it finds to that type.
  Task->ActivityDefinitionClass =
      Class && Class->IsChildOf(UQD_SmartObjectActivityDefinition::StaticClass()) ? Class : UQD_SmartObjectActivityDefinition::StaticClass();
  return Task;
}

void UQD_UseActivityDefinitionStateTree::Activate() {
  Super::Activate();
  if (ClaimedHandle.IsValid()) {
    AAIController* Controller = GetAIController();
    APawn* Pawn = Controller ? Controller->GetPawn() : nullptr;
    if (!Pawn) {
      EndTask();
      return;
    }
    USmartObjectSubsystem* Subsystem = USmartObjectSubsystem::GetCurrent(Controller->GetWorld());
    if (Subsystem && Subsystem->IsClaimedSmartObjectValid(ClaimedHandle)) {
      // Registered before the start, so that a slot lost from here on ends the task; OnDestroy
      // unregisters it, after a failed start too.
      Subsystem->RegisterSlotInvalidationCallback(
          ClaimedHandle, FOnSlotInvalidated::CreateUObject(this, &UQD_UseActivityDefinitionStateTree::OnClaimedSlotInvalidated));
      if (StartActivity()) return;
    }
  }
  EndTask();
}

// Looks up everything it needs before it writes to the context. If the tree itself then refuses to
// start, the marks are already set; the false return makes Activate end the task, and OnDestroy
// takes them back.
bool UQD_UseActivityDefinitionStateTree::StartActivity() {
  AAIController* Controller = GetAIController();
  if (!Controller) return false;
  USmartObjectSubsystem* Subsystem = USmartObjectSubsystem::GetCurrent(Controller->GetWorld());
  if (!Subsystem) return false;
  auto* Definition = Cast<UQD_SmartObjectActivityDefinition>(
      const_cast<USmartObjectBehaviorDefinition*>(Subsystem->GetBehaviorDefinition(ClaimedHandle, ActivityDefinitionClass.Get())));
  if (!Definition) return false;
  auto* Component = Cast<UQD_SmartObjectComponent>(Subsystem->GetSmartObjectComponent(ClaimedHandle));
  if (!Component || Component->IsBeingDestroyed()) return false;
  UQD_ActivityContext* Context = Component->GetActivityContext(ClaimedHandle.SlotHandle, Definition);
  // Stored ahead of the marks below, as OnDestroy reaches the context to release it through this
  // pointer.
  ActivityContext = Context;
  if (!Context) return false;
  APawn* Pawn = Controller->GetPawn();
  TaskDefinitionContext.ContextActor = Pawn;
  TaskDefinitionContext.SmartObjectActor = Component->GetOwner();
  TaskDefinitionContext.ClaimedHandle = ClaimedHandle;
  Context->SetActivityState(EActivityContextState::Continue);
  Context->TaskOwner = this;
  Context->TaskPerformer = Pawn;
  if (UQD_SmartObjectComponent* ContextComponent = Context->SmartObjectComponent.Get()) ContextComponent->ActivityContextClaimed(Context);
  Context->OnActivityClaimed(Pawn);
  return TaskDefinitionContext.Activate(Context);
}

void UQD_UseActivityDefinitionStateTree::TickTask(float DeltaTime) {
  if (TaskDefinitionContext.Tick(DeltaTime)) return;
  // Set before EndTask, because OnDestroy counts a run as successful only with this flag.
  bInteractionCompleted = true;
  EndTask();
}

// The reason has to be in place before EndTask, since OnDestroy reads it. The tree's own abort
// reason stays untouched once the tree has stopped by itself.
void UQD_UseActivityDefinitionStateTree::OnClaimedSlotInvalidated(const FSmartObjectClaimHandle&, ESmartObjectSlotState) {
  AbortContext.Reason = EGameplayInteractionAbortReason::InternalAbort;
  if (!bInteractionCompleted) TaskDefinitionContext.AbortContext.Reason = EGameplayInteractionAbortReason::InternalAbort;
  EndTask();
}

void UQD_UseActivityDefinitionStateTree::RequestAbort() {
  AbortContext.Reason = EGameplayInteractionAbortReason::ExternalAbort;
  if (!bInteractionCompleted) TaskDefinitionContext.AbortContext.Reason = EGameplayInteractionAbortReason::ExternalAbort;
  EndTask();
}

void UQD_UseActivityDefinitionStateTree::OnDestroy(bool bInOwnerFinished) {
  // Taken on entry: a task that was already finished announces neither success nor failure again,
  // though OnFinished still fires.
  const bool bWasFinished = IsFinished();
  TaskDefinitionContext.Deactivate(IsActive() ? EStateTreeRunStatus::Failed : EStateTreeRunStatus::Stopped);
  if (UQD_ActivityContext* Context = ActivityContext.Get()) {
    Context->SetActivityState(EActivityContextState::Ready);
    if (UQD_SmartObjectComponent* Component = Context->SmartObjectComponent.Get()) Component->ActivityContextUnclaimed(Context);
    // The callback is given the performer, so TaskPerformer may be cleared only after it.
    Context->OnActivityUnclaimed(Context->TaskPerformer.Get());
    Context->TaskPerformer = nullptr;
    Context->TaskOwner = nullptr;
    Context->OptionalPayload.Reset();
    ActivityContext = nullptr;
  }
  if (ClaimedHandle.IsValid()) {
    // The claim is freed at every end, also when the controller is already gone.
    USmartObjectSubsystem* Subsystem = USmartObjectSubsystem::GetCurrent(ClaimWorld.Get());
    if (Subsystem && !Subsystem->HasAnyFlags(RF_BeginDestroyed)) {
      Subsystem->MarkSlotAsFree(ClaimedHandle);
      Subsystem->UnregisterSlotInvalidationCallback(ClaimedHandle);
    }
    // With the handle invalid, a later pass skips this block and can't free a slot that has since
    // been claimed by another.
    ClaimedHandle.Invalidate();
  }
  if (!bWasFinished) {
    // All three conditions must hold. A tree that stops as Succeeded in TickTask gives
    // OnSucceeded; the same status with an ExternalAbort reason gives OnFailed.
    const bool bSucceeded = AbortContext.Reason == EGameplayInteractionAbortReason::Unset &&
                            TaskDefinitionContext.LastRunStatus == EStateTreeRunStatus::Succeeded && bInteractionCompleted;
    (bSucceeded ? OnSucceeded : OnFailed).Broadcast();
  }
  OnFinished.Broadcast();
  Super::OnDestroy(bInOwnerFinished);
}

void UQD_UseActivityDefinitionStateTree::BeginDestroy() {
  // A task dropped without an end still lets its claim go.
  if (GetState() == EGameplayTaskState::Active || GetState() == EGameplayTaskState::AwaitingActivation) EndTask();
  Super::BeginDestroy();
}
