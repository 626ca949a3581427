/*
 * Records which tree runs, in which mode and how often it was started; no nodes are executed.
 */
#include "Framework/BehaviorTree.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UBehaviorTree, QDFramework) {}
QD_IMPLEMENT_CLASS(UBehaviorTreeComponent, QDFramework) { QD_PROPERTY(R, CurrentTree, CPF_Transient); }

void UBehaviorTreeComponent::StartTree(UBehaviorTree& Asset, EBTExecutionMode ExecuteMode) {
  CurrentTree = &Asset;
  ExecutionMode = ExecuteMode;
  bRunning = true;
  ++StartCount;
}

// CurrentTree stays set, so RestartTree can start it again; each restart also raises StartCount.
void UBehaviorTreeComponent::StopTree(EBTStopMode) { bRunning = false; }

void UBehaviorTreeComponent::RestartTree() {
  if (UBehaviorTree* Tree = CurrentTree.Get()) StartTree(*Tree, ExecutionMode);
}

void UBehaviorTreeComponent::StartLogic() { RestartTree(); }
