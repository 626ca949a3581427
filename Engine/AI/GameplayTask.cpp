#include "AI/GameplayTask.h"

#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UGameplayTask, QDAI) {}

void UGameplayTask::InitTask(UObject* InTaskOwner, uint8 InPriority) {
  TaskOwner = InTaskOwner;
  Priority = InPriority;
  TaskState = EGameplayTaskState::AwaitingActivation;
}

void UGameplayTask::ReadyForActivation() {
  if (TaskState != EGameplayTaskState::AwaitingActivation) return;
  TaskState = EGameplayTaskState::Active;
  Activate();
}

void UGameplayTask::EndTask() {
  if (TaskState == EGameplayTaskState::Finished) return;
  OnDestroy(false);
}

void UGameplayTask::ExternalCancel() { EndTask(); }

void UGameplayTask::OnDestroy(bool) { TaskState = EGameplayTaskState::Finished; }

UWorld* UGameplayTask::GetWorld() const {
  const UObject* Owner = TaskOwner.Get();
  return Owner ? Owner->GetWorld() : nullptr;
}
