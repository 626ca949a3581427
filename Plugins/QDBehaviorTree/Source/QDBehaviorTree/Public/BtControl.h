#pragma once
// A runtime node with children. The instance never walks a control's children itself: it
// calls the control's events, and the control drives its children through the operations
// below, each checked against the control's own callback scope.

#include "BtRuntimeNode.h"

class UBtControl : public UBtRuntimeNode {
  QD_CLASS(UBtControl, UBtRuntimeNode)

  // Applies the children rule to every control declaration.
  bool ValidateDeclaration(UBtNodeDefinition* Declaration, FString& Error) override;

  virtual bool ProbeChildren() { return true; }
  virtual EBtResult CheckStatus() { return EBtResult::Running; }
  virtual EBtResult EvaluateChildren(bool bAllowWork) { return EBtResult::Running; }

  EBtResult EvaluateChild(int32 Child, bool bAllowWork);
  bool ProbeChild(int32 Child);
  bool ResetChild(int32 Child);
  bool TryCancelChild(int32 Child);
  bool ClaimResource(FName Resource);
  double DrawRandom();
  void TraceDecision(EBtTraceKind Kind, const FString& Detail, EBtResult Result);
  int32 GetChildCount() const;
  UBtNodeDefinition* GetChildDeclaration(int32 Child) const;
  FBtProviderContext GetChildInputs(int32 Child) const;
  EBtPhase GetChildPhase(int32 Child) const;
  EBtResult GetChildResult(int32 Child) const;
  bool IsChildActive(int32 Child) const;
  bool IsChildProtected(int32 Child) const;
  double GetGameTime() const;
  int64 GetTickNumber() const;
  bool WasCancelled() const;

  int32 MinChildren = 0;
  int32 MaxChildren = 4096;
  bool bConcurrentChildren = false;

 protected:
  // Reads a named input of the control's own declaration with its own view.
  template <typename TProvider>
  bool ReadOwnInput(FName Name, typename TProvider::FValue& OutValue);
  // The occurrence index of a child, or -1 (after the fault) when out of range.
  int32 MapChild(int32 Child, bool bFaultOnRange = true) const;
  // In this control's own callback (and, for evaluation, its evaluation scope).
  bool InOwnCallback() const;
  bool InEvaluationScope() const;
  void FaultOutsideScope() const;

 private:
  // The occurrence a child operation acts on, once its checks pass: in this control's own
  // callback (its evaluation scope when bEvaluation; otherwise the fault), the instance running
  // with no stop pending, the child in range (otherwise the fault). -1 when any fails.
  int32 ChildForOperation(int32 Child, bool bEvaluation);
};

// Events a node object leaves at their base behaviour: the instance skips calling those (their
// result is known), keeping the scope serials as if it had called them.
enum EBtBaseEvent : uint8 {
  BtBase_CanEnter = 1 << 0,
  BtBase_CanContinue = 1 << 1,
  BtBase_Tick = 1 << 2,
  BtBase_Cancel = 1 << 3,
  BtBase_Exit = 1 << 4,
  BtBase_OnEvent = 1 << 5,
  BtBase_CheckStatus = 1 << 6,
};

namespace QDBehaviorTree {
// EBtBaseEvent bits of a node object (0 where the compiler cannot tell).
uint8 BaseEventsOf(const UBtRuntimeNode* Node);
// BtBase_CanEnter and BtBase_CanContinue bits of a guard's class default object.
uint8 GuardBaseEventsOf(const UBtGuard* Guard);
}  // namespace QDBehaviorTree

// A control whose body is built by its Build event on the class default object.
class UBtSubtree : public UBtControl {
  QD_CLASS(UBtSubtree, UBtControl)
  virtual UBtNodeDefinition* Build() { return nullptr; }
  bool ProbeChildren() override { return ProbeChild(0); }
  EBtResult EvaluateChildren(bool bAllowWork) override { return EvaluateChild(0, bAllowWork); }
};
