/*
 * Bridges the struct tasks of a tree to script objects. The wrapper creates one object on entering
 * a state, roots it, configures it and forwards enter, tick and exit to it. The script answers
 * through FinishTask, which only records a status that the next return from EnterState or Tick
 * hands to the tree. Release undoes the rooting on exit or on destruction.
 */
#include "AI/StateTreeTaskBlueprintBase.h"

#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/Actor.h"
#include "World/ActorComponent.h"

QD_IMPLEMENT_CLASS(UStateTreeTaskBlueprintBase, QDAI) {}

EStateTreeRunStatus UStateTreeTaskBlueprintBase::EnterState(FStateTreeExecutionContext& Context,
                                                            const FStateTreeTransitionResult& Transition) {
  // Owner and status are set before the script event, so the script can already use GetOwnerActor
  // and GetWorld. A FinishTask(false) inside the event is kept, and this call returns Failed.
  ContextOwner = Context.GetOwner();
  RunStatus = EStateTreeRunStatus::Running;
  ReceiveEnterState(Transition);
  return RunStatus;
}

void UStateTreeTaskBlueprintBase::ExitState(FStateTreeExecutionContext&, const FStateTreeTransitionResult& Transition) {
  ReceiveExitState(Transition);
}

EStateTreeRunStatus UStateTreeTaskBlueprintBase::Tick(FStateTreeExecutionContext&, float DeltaTime) {
  // The event runs even if FinishTask was called since the last tick; the status is read
  // afterwards, so the latest call wins.
  ReceiveTick(DeltaTime);
  return RunStatus;
}

void UStateTreeTaskBlueprintBase::FinishTask(bool bSucceeded) {
  RunStatus = bSucceeded ? EStateTreeRunStatus::Succeeded : EStateTreeRunStatus::Failed;
}

AActor* UStateTreeTaskBlueprintBase::GetOwnerActor() const {
  UObject* Owner = ContextOwner.Get();
  if (auto* Actor = Cast<AActor>(Owner)) return Actor;
  // A run may be owned by a component instead of an actor; its actor is returned then.
  if (auto* Component = Cast<UActorComponent>(Owner)) return Component->GetOwner();
  return nullptr;
}

UWorld* UStateTreeTaskBlueprintBase::GetWorld() const {
  UObject* Owner = ContextOwner.Get();
  return Owner ? Owner->GetWorld() : nullptr;
}

EStateTreeRunStatus FStateTreeBlueprintTaskWrapper::EnterState(FStateTreeExecutionContext& Context,
                                                               const FStateTreeTransitionResult& Transition) {
  UClass* Class = TaskClass.Get();
  if (!Class) return EStateTreeRunStatus::Failed;
  // Outered to the run's owner, so the task finds the owner's world.
  Instance = NewObject<UStateTreeTaskBlueprintBase>(Context.GetOwner(), Class);
  if (!Instance) return EStateTreeRunStatus::Failed;
  // Run data is not walked by the collector: the object stays rooted while its state is active.
  Instance->AddToRoot();
  // Runs before the object's EnterState sets ContextOwner, so GetOwnerActor and GetWorld still
  // return null inside Configure.
  if (Configure) Configure(*Instance);
  return Instance->EnterState(Context, Transition);
}

EStateTreeRunStatus FStateTreeBlueprintTaskWrapper::Tick(FStateTreeExecutionContext& Context, float DeltaTime) {
  UStateTreeTaskBlueprintBase* Task = Instance.Get();
  // Without an object the task fails, which lets the state complete instead of running on forever.
  return Task ? Task->Tick(Context, DeltaTime) : EStateTreeRunStatus::Failed;
}

void FStateTreeBlueprintTaskWrapper::ExitState(FStateTreeExecutionContext& Context, const FStateTreeTransitionResult& Transition) {
  if (UStateTreeTaskBlueprintBase* Task = Instance.Get()) {
    Task->ExitState(Context, Transition);
  }
  // Comes after the exit event, which needs the object still rooted.
  Release();
}

// Called from both ExitState and the destructor, so it must tolerate a second call: Instance is
// null by then and nothing happens. The destructor covers copies dropped without an exit.
void FStateTreeBlueprintTaskWrapper::Release() {
  if (UStateTreeTaskBlueprintBase* Task = Instance.Get()) {
    Task->RemoveFromRoot();
    Task->MarkAsGarbage();
  }
  Instance = nullptr;
}
