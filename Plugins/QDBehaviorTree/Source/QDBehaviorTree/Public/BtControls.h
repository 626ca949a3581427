/*
 * Supplies the stock controls that decide which child runs, when and how often, and what result
 * the parent reports. A host drives them through Enter, ProbeChildren, CheckStatus and
 * EvaluateChildren, while constructors set the child limits and flags that the shared methods
 * read. Progress between evaluations sits in fields of the node object. UBtInstance, however, runs
 * exactly Sequence, Selector, ParallelAll, Decorator, ForceSuccess, ForceFailure, Repeat and Retry
 * through its own code and state, so a change to one of these has to be made there too.
 */
#pragma once
// The built-in controls: sequence, selector, parallel, decorators, timing, repeat and retry,
// random and weighted random, recover, services, main with companions and resources.

#include "BtControl.h"

class UBtControl_Sequence : public UBtControl {
  QD_CLASS(UBtControl_Sequence, UBtControl)
  EBtResult Enter() override;
  bool ProbeChildren() override;
  EBtResult EvaluateChildren(bool bAllowWork) override;
  // Starts at the first child, whereas a selector starts with none. An instance that runs the
  // sequence itself keeps this in FBtControlState::Current instead.
  int32 Current = 0;
};

class UBtControl_Selector : public UBtControl {
  QD_CLASS(UBtControl_Selector, UBtControl)
  EBtResult Enter() override;
  bool ProbeChildren() override;
  EBtResult EvaluateChildren(bool bAllowWork) override;
  // -1 means no child is current; it must not reach a child operation, which faults on an index
  // out of range.
  int32 Current = -1;
};

class UBtControl_ParallelAll : public UBtControl {
  QD_CLASS(UBtControl_ParallelAll, UBtControl)
  UBtControl_ParallelAll() { bConcurrentChildren = true; }
  bool ProbeChildren() override;
  EBtResult EvaluateChildren(bool bAllowWork) override;
};

// Exactly one child, so both forwards can name index 0. Subclasses inherit them and override just
// the step they change.
class UBtControl_Decorator : public UBtControl {
  QD_CLASS(UBtControl_Decorator, UBtControl)
  UBtControl_Decorator() { MinChildren = MaxChildren = 1; }
  bool ProbeChildren() override { return ProbeChild(0); }
  EBtResult EvaluateChildren(bool bAllowWork) override { return EvaluateChild(0, bAllowWork); }
};

// ProbeChildren stays inherited, so a probe still gives the child's own answer.
class UBtControl_ForceSuccess : public UBtControl_Decorator {
  QD_CLASS(UBtControl_ForceSuccess, UBtControl_Decorator)
  EBtResult EvaluateChildren(bool bAllowWork) override;
};

class UBtControl_ForceFailure : public UBtControl_Decorator {
  QD_CLASS(UBtControl_ForceFailure, UBtControl_Decorator)
  EBtResult EvaluateChildren(bool bAllowWork) override;
};

// CheckStatus and EvaluateChildren stay inherited, so once entered this class alone does not cut
// its child short.
class UBtControl_Duration : public UBtControl_Decorator {
  QD_CLASS(UBtControl_Duration, UBtControl_Decorator)
  bool ValidateDeclaration(UBtNodeDefinition* Declaration, FString& Error) override;
  EBtResult Enter() override;
  double Duration = 0.0;
  double Deadline = 0.0;
};

// Childless although it derives from a decorator: the inherited forwards would address child 0,
// out of range here, and fault, so both must stay overridden.
class UBtControl_Wait : public UBtControl_Duration {
  QD_CLASS(UBtControl_Wait, UBtControl_Duration)
  UBtControl_Wait() { MinChildren = MaxChildren = 0; }
  bool ProbeChildren() override { return true; }
  EBtResult CheckStatus() override;
  // Evaluation never finishes the wait; that is left to CheckStatus.
  EBtResult EvaluateChildren(bool bAllowWork) override { return EBtResult::Running; }
};

class UBtControl_Timeout : public UBtControl_Duration {
  QD_CLASS(UBtControl_Timeout, UBtControl_Duration)
  EBtResult CheckStatus() override;
};

class UBtControl_CooldownAfterCompletion : public UBtControl_Duration {
  QD_CLASS(UBtControl_CooldownAfterCompletion, UBtControl_Duration)
  bool CanEnter() override;
  void Exit(EBtExitReason Reason) override;
  // Has to outlive one activation, since Exit of one run and CanEnter of the next work as a pair.
  double CooldownEnd = 0.0;
};

// Probing ignores the times below and asks the child directly.
class UBtControl_Every : public UBtControl_Decorator {
  QD_CLASS(UBtControl_Every, UBtControl_Decorator)
  bool ValidateDeclaration(UBtNodeDefinition* Declaration, FString& Error) override;
  EBtResult Enter() override;
  EBtResult EvaluateChildren(bool bAllowWork) override;
  double Interval = 0.0;
  double EntryDeadline = 0.0;
  double NextWorkTime = 0.0;
};

class UBtControl_Repeat : public UBtControl_Decorator {
  QD_CLASS(UBtControl_Repeat, UBtControl_Decorator)
  bool ValidateDeclaration(UBtNodeDefinition* Declaration, FString& Error) override;
  EBtResult Enter() override;
  EBtResult EvaluateChildren(bool bAllowWork) override;
  // The only thing Retry changes; the methods above serve both classes.
  bool bRetry = false;
  int32 Count = 0;
  int32 Iterations = 0;
  // -1 means not waiting, otherwise the tick of the last finished run.
  int64 WaitTick = -1;
};

class UBtControl_Retry : public UBtControl_Repeat {
  QD_CLASS(UBtControl_Retry, UBtControl_Repeat)
  UBtControl_Retry() { bRetry = true; }
};

class UBtControl_Resource : public UBtControl_Decorator {
  QD_CLASS(UBtControl_Resource, UBtControl_Decorator)
  bool ValidateDeclaration(UBtNodeDefinition* Declaration, FString& Error) override;
  EBtResult Enter() override;
};

class UBtControl_Recover : public UBtControl {
  QD_CLASS(UBtControl_Recover, UBtControl)
  UBtControl_Recover() { MinChildren = MaxChildren = 2; }
  EBtResult Enter() override;
  bool ProbeChildren() override;
  EBtResult EvaluateChildren(bool bAllowWork) override;
  // With exactly two children, only 0 and 1 are valid.
  int32 Current = 0;
};

class UBtControl_Services : public UBtControl {
  QD_CLASS(UBtControl_Services, UBtControl)
  UBtControl_Services() {
    MinChildren = 1;
    bConcurrentChildren = true;
  }
  // Child 0 alone decides the probe; the others are not asked.
  bool ProbeChildren() override { return ProbeChild(0); }
  EBtResult EvaluateChildren(bool bAllowWork) override;
};

class UBtControl_MainWithCompanions : public UBtControl {
  QD_CLASS(UBtControl_MainWithCompanions, UBtControl)
  UBtControl_MainWithCompanions() {
    MinChildren = 1;
    bConcurrentChildren = true;
  }
  bool ProbeChildren() override;
  EBtResult EvaluateChildren(bool bAllowWork) override;
};

class UBtControl_Random : public UBtControl {
  QD_CLASS(UBtControl_Random, UBtControl)
  UBtControl_Random() {
    MinChildren = 1;
    // Tightens the inherited limit of 4096.
    MaxChildren = 64;
  }
  bool ValidateDeclaration(UBtNodeDefinition* Declaration, FString& Error) override;
  EBtResult Enter() override;
  bool ProbeChildren() override;
  EBtResult EvaluateChildren(bool bAllowWork) override;
  bool bWeighted = false;
  // -1 until a child is drawn.
  int32 Chosen = -1;
  TArray<double> Weights;

 private:
  // The weight of a child (1 unless weighted); false when it cannot be read.
  bool ReadWeight(int32 Child, double& OutWeight);
};

class UBtControl_WeightedRandom : public UBtControl_Random {
  QD_CLASS(UBtControl_WeightedRandom, UBtControl_Random)
  UBtControl_WeightedRandom() { bWeighted = true; }
};
