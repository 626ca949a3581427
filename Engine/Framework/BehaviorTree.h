#pragma once
// The engine's behaviour-tree asset and the brain that runs one. The game's behaviour trees run
// on their own runtime; these assets carry no nodes here, so the brain only records that its
// tree runs (started, restarted, stopped), for the controllers and scripts that drive it.

#include "Framework/BrainComponent.h"

class UBehaviorTree : public UObject {
  QD_CLASS(UBehaviorTree, UObject)
};

enum class EBTExecutionMode : uint8 { SingleRun, Looped };
enum class EBTStopMode : uint8 { Safe, Forced };

class UBehaviorTreeComponent : public UBrainComponent {
  QD_CLASS(UBehaviorTreeComponent, UBrainComponent)

  void StartTree(UBehaviorTree& Asset, EBTExecutionMode ExecuteMode = EBTExecutionMode::Looped);
  void StopTree(EBTStopMode StopMode = EBTStopMode::Safe);
  void RestartTree();
  UBehaviorTree* GetCurrentTree() const { return CurrentTree.Get(); }
  EBTExecutionMode GetExecutionMode() const { return ExecutionMode; }
  int32 GetStartCount() const { return StartCount; }

  void StartLogic() override;
  void RestartLogic() override { RestartTree(); }
  void StopLogic(const FString& Reason) override { StopTree(EBTStopMode::Safe); }
  void Cleanup() override { StopTree(EBTStopMode::Forced); }
  bool IsRunning() const override { return bRunning; }

 private:
  TObjectPtr<UBehaviorTree> CurrentTree;
  EBTExecutionMode ExecutionMode = EBTExecutionMode::Looped;
  int32 StartCount = 0;
  bool bRunning = false;
};
