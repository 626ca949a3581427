/*
 * Drives a task through its states: InitTask makes it wait, ReadyForActivation makes it active,
 * and EndTask finishes it through OnDestroy. A ticking task registers work with its world on
 * activation and removes it in OnDestroy, so an override must call the base.
 */
#include "AI/GameplayTask.h"

#include "Object/Reflection.h"
#include "World/World.h"
#include "World/WorldPhases.h"

QD_IMPLEMENT_CLASS(UGameplayTask, QDAI) {}

void UGameplayTask::InitTask(UObject* InTaskOwner, uint8 InPriority) {
  TaskOwner = InTaskOwner;
  Priority = InPriority;
  TaskState = EGameplayTaskState::AwaitingActivation;
}

void UGameplayTask::ReadyForActivation() {
  if (TaskState != EGameplayTaskState::AwaitingActivation) return;
  TaskState = EGameplayTaskState::Active;
  // The tick is added first: Activate may end the task, which removes it again.
  if (bTickingTask) {
    if (UWorld* World = GetWorld()) {
      // The world is kept because GetWorld goes through the owner, which may be gone when
      // OnDestroy has to remove the tick.
      TickWorld = World;
      TickWork = World->GetPhases().Add(EWorldPhase::Decision, this, GetClass()->GetName(), [this](ELevelTick, float DeltaSeconds) {
        if (!IsActive()) return;
        if (!TaskOwner.Get()) {
          ExternalCancel();
          return;
        }
        TickTask(DeltaSeconds);
      });
    }
  }
  Activate();
}

void UGameplayTask::EndTask() {
  if (TaskState == EGameplayTaskState::Finished) return;
  OnDestroy(false);
}

void UGameplayTask::ExternalCancel() { EndTask(); }

void UGameplayTask::OnDestroy(bool) {
  TaskState = EGameplayTaskState::Finished;
  if (TickWork != 0) {
    if (UWorld* World = TickWorld.Get()) World->GetPhases().Remove(TickWork);
    TickWork = 0;
  }
}

UWorld* UGameplayTask::GetWorld() const {
  const UObject* Owner = TaskOwner.Get();
  return Owner ? Owner->GetWorld() : nullptr;
}
