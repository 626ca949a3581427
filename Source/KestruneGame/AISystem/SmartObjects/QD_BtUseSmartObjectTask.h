#pragma once
// The behaviour-tree leaf with which a creature uses a smart object near it: it claims the
// nearest free slot within SearchRadius and performs the slot's activity through the activity
// task, succeeding with the activity. With nothing free nearby it succeeds at once, so a brain
// that forages on its way goes on wandering.

#include "BtRuntimeNode.h"

class UQD_UseActivityDefinitionStateTree;

class UQD_BtUseSmartObjectTask : public UBtTask {
  QD_CLASS(UQD_BtUseSmartObjectTask, UBtTask)

  EBtResult Enter() override;
  EBtResult Tick(double DeltaTime) override;
  bool Cancel(EBtExitReason Reason) override;
  void Exit(EBtExitReason Reason) override;

  double SearchRadius = 1500.0;

 private:
  void EndActivity();

  TObjectPtr<UQD_UseActivityDefinitionStateTree> Activity;
  EBtResult Outcome = EBtResult::Running;
};
