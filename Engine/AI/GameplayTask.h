#pragma once
// UGameplayTask: a unit of work an owner starts, that runs until it ends itself or is ended.
// Activation and end run once each; ending calls OnDestroy, where a task releases what it holds.

#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"

enum class EGameplayTaskState : uint8 { Uninitialized, AwaitingActivation, Active, Paused, Finished };

namespace FGameplayTasks {
constexpr uint8 DefaultPriority = 127;
}

class UGameplayTask : public UObject {
  QD_CLASS(UGameplayTask, UObject)

  // Owner: the object the task works for (a controller or one of its components).
  void InitTask(UObject* InTaskOwner, uint8 InPriority);
  // Activates the task now (the owner has no queue of its own).
  void ReadyForActivation();
  // Ends the task: OnDestroy runs once; later calls change nothing.
  void EndTask();
  // The owner went away or ended the task from outside.
  void ExternalCancel();

  EGameplayTaskState GetState() const { return TaskState; }
  bool IsActive() const { return TaskState == EGameplayTaskState::Active; }
  bool IsFinished() const { return TaskState == EGameplayTaskState::Finished; }
  uint8 GetPriority() const { return Priority; }
  UObject* GetTaskOwner() const { return TaskOwner.Get(); }
  UWorld* GetWorld() const override;
  bool ImplementsGetWorld() const override { return true; }
  // A ticking task ticks every frame while active, in its world's decision phase; it ends
  // itself when its owner is gone.
  bool IsTickingTask() const { return bTickingTask; }

 protected:
  virtual void Activate() {}
  virtual void TickTask(float DeltaTime) {}
  virtual void OnDestroy(bool bInOwnerFinished);

  bool bTickingTask = false;

 private:
  TWeakObjectPtr<UObject> TaskOwner;
  uint8 Priority = FGameplayTasks::DefaultPriority;
  EGameplayTaskState TaskState = EGameplayTaskState::Uninitialized;
  uint64 TickWork = 0;
  TWeakObjectPtr<UWorld> TickWorld;
};
