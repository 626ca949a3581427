#pragma once
// Script tasks of state trees: an object per run of its state, whose enter and tick events a
// script implements; the task reports its status through FinishTask. A tree holds it through
// FStateTreeBlueprintTaskWrapper, which makes the object when the state is entered.

#include "AI/StateTree.h"

class AActor;

class UStateTreeTaskBlueprintBase : public UObject {
  QD_CLASS(UStateTreeTaskBlueprintBase, UObject)

  virtual EStateTreeRunStatus EnterState(FStateTreeExecutionContext& Context, const FStateTreeTransitionResult& Transition);
  virtual void ExitState(FStateTreeExecutionContext& Context, const FStateTreeTransitionResult& Transition);
  virtual EStateTreeRunStatus Tick(FStateTreeExecutionContext& Context, float DeltaTime);

  // Script events.
  virtual void ReceiveEnterState(const FStateTreeTransitionResult& Transition) {}
  virtual void ReceiveExitState(const FStateTreeTransitionResult& Transition) {}
  virtual void ReceiveTick(float DeltaTime) {}

  // The script's way to end the state.
  void FinishTask(bool bSucceeded = true);
  EStateTreeRunStatus GetRunStatus() const { return RunStatus; }
  AActor* GetOwnerActor() const;

  UWorld* GetWorld() const override;
  bool ImplementsGetWorld() const override { return true; }

 protected:
  EStateTreeRunStatus RunStatus = EStateTreeRunStatus::Running;
  TWeakObjectPtr<UObject> ContextOwner;
};

// The struct task that runs a script task class.
struct FStateTreeBlueprintTaskWrapper : TStateTreeTask<FStateTreeBlueprintTaskWrapper> {
  explicit FStateTreeBlueprintTaskWrapper(UClass* InTaskClass = nullptr) : TaskClass(InTaskClass) {}
  // Copies are of prototypes, which hold no object.
  FStateTreeBlueprintTaskWrapper(const FStateTreeBlueprintTaskWrapper& Other)
      : TStateTreeTask(Other), TaskClass(Other.TaskClass), Configure(Other.Configure) {}
  ~FStateTreeBlueprintTaskWrapper() override { Release(); }
  EStateTreeRunStatus EnterState(FStateTreeExecutionContext& Context, const FStateTreeTransitionResult& Transition) override;
  EStateTreeRunStatus Tick(FStateTreeExecutionContext& Context, float DeltaTime) override;
  void ExitState(FStateTreeExecutionContext& Context, const FStateTreeTransitionResult& Transition) override;

  TSubclassOf<UStateTreeTaskBlueprintBase> TaskClass;
  // Set before the object's enter event (a stand-in for values bound in the editor).
  std::function<void(UStateTreeTaskBlueprintBase&)> Configure;
  // The object of the current entry.
  TObjectPtr<UStateTreeTaskBlueprintBase> Instance;

 private:
  void Release();
};
