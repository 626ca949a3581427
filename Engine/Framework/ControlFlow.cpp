#include "Framework/ControlFlow.h"

#include <utility>

void FControlFlowNode::ContinueFlow() {
  if (bContinued) return;
  bContinued = true;
  std::shared_ptr<FControlFlow> Owner = Flow.lock();
  if (!Owner || Owner->Generation != Generation || Owner->CurrentNode.get() != this) return;
  // A step that continues while it runs is picked up by the loop that called it.
  if (Owner->bInStep) return;
  Owner->Advance();
}

void FControlFlowNode::CancelFlow() {
  if (bContinued) return;
  bContinued = true;
  std::shared_ptr<FControlFlow> Owner = Flow.lock();
  if (!Owner || Owner->Generation != Generation || Owner->CurrentNode.get() != this) return;
  Owner->Steps.clear();
  Owner->CurrentNode = nullptr;
  Owner->CurrentIndex = -1;
  Owner->bRunning = false;
  Owner->bCancelled = true;
  ++Owner->Generation;
}

FControlFlow& FControlFlow::QueueStep(const FString& StepName, std::function<void(FControlFlowNodeRef)> Step) {
  Steps.push_back({StepName, std::move(Step)});
  return *this;
}

void FControlFlow::ExecuteFlow() {
  if (bRunning) return;
  bRunning = true;
  bCancelled = false;
  CurrentIndex = -1;
  Advance();
}

void FControlFlow::Reset() {
  Steps.clear();
  CurrentNode = nullptr;
  CurrentIndex = -1;
  bRunning = false;
  ++Generation;
}

FString FControlFlow::GetCurrentStepDescription() const {
  return bRunning && CurrentNode ? CurrentNode->GetDescription() : FString();
}

void FControlFlow::Advance() {
  // Keeps the flow alive while its steps run, whoever else lets go of it.
  std::shared_ptr<FControlFlow> Self = shared_from_this();
  const int32 RunGeneration = Generation;
  while (bRunning && Generation == RunGeneration) {
    ++CurrentIndex;
    if (CurrentIndex >= Num(Steps)) {
      // A finished flow forgets its steps; queueing new ones and executing runs those.
      Steps.clear();
      CurrentNode = nullptr;
      CurrentIndex = -1;
      bRunning = false;
      return;
    }
    auto Node = std::make_shared<FControlFlowNode>();
    Node->Flow = Self;
    Node->StepName = Steps[CurrentIndex].Name;
    Node->Generation = Generation;
    CurrentNode = Node;
    // A copy: the step may reset the flow, which empties the list.
    std::function<void(FControlFlowNodeRef)> Function = Steps[CurrentIndex].Function;
    bInStep = true;
    if (Function) {
      Function(Node);
    } else {
      Node->bContinued = true;
    }
    bInStep = false;
    if (!Node->bContinued) return;
  }
}
