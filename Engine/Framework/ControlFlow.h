#pragma once
// FControlFlow: a named sequence of steps run one after another. Each step gets its node and
// continues the flow through it, at once or later (a step that waits holds its node). Reset
// forgets the queued steps and makes nodes of the old run inert.

#include <functional>
#include <memory>

#include "Core/CoreMinimal.h"

class FControlFlow;

class FControlFlowNode {
 public:
  // Moves the flow on to its next step; only the first call of a node counts.
  void ContinueFlow();
  // Ends the flow here: no further step runs. Only the first call of a node counts.
  void CancelFlow();
  // What the step is doing now, for whoever shows the flow's progress; empty when it says
  // nothing.
  void SetDescription(const FString& InDescription) { Description = InDescription; }
  const FString& GetDescription() const { return Description; }
  const FString& GetStepName() const { return StepName; }
  bool HasContinued() const { return bContinued; }

 private:
  friend class FControlFlow;
  std::weak_ptr<FControlFlow> Flow;
  FString StepName;
  FString Description;
  int32 Generation = 0;
  bool bContinued = false;
};

using FControlFlowNodeRef = std::shared_ptr<FControlFlowNode>;

class FControlFlow : public std::enable_shared_from_this<FControlFlow> {
 public:
  explicit FControlFlow(const FString& InFlowName) : FlowName(InFlowName) {}

  const FString& GetFlowName() const { return FlowName; }
  // Adds a step at the end; the step runs when every step before it has continued.
  FControlFlow& QueueStep(const FString& StepName, std::function<void(FControlFlowNodeRef)> Step);
  // Runs the queued steps from the first; nothing when already running.
  void ExecuteFlow();
  // Forgets every queued step and stops; a held node of the old run no longer moves it.
  void Reset();

  bool IsRunning() const { return bRunning; }
  int32 NumInQueue() const { return Num(Steps); }
  // The node of the step running now; none when idle.
  FControlFlowNodeRef GetCurrentNode() const { return bRunning ? CurrentNode : nullptr; }
  // The running step's own description (see FControlFlowNode::SetDescription).
  FString GetCurrentStepDescription() const;
  // The running step's name, as queued; empty when idle.
  FString GetCurrentStepDebugName() const { return bRunning && CurrentNode ? CurrentNode->GetStepName() : FString(); }
  bool WasCancelled() const { return bCancelled; }

 private:
  friend class FControlFlowNode;
  struct FStep {
    FString Name;
    std::function<void(FControlFlowNodeRef)> Function;
  };
  void Advance();

  FString FlowName;
  TArray<FStep> Steps;
  FControlFlowNodeRef CurrentNode;
  int32 CurrentIndex = -1;
  int32 Generation = 0;
  bool bRunning = false;
  bool bInStep = false;
  bool bCancelled = false;
};
