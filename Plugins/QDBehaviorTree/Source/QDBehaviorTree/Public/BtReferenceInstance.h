#pragma once
// A behaviour-tree instance that runs the plain interpreter: every occurrence, the built-in
// controls included, has a node object and every event is a call on it; probes, resets, walks
// and settling visit the tree as their rules read, with no step skipped, no state packed and no
// memory asked for ahead. It traces, spends work, hands out activations and opens callback
// scopes exactly as UBtInstance does, which is what it is kept for: the fast tick is checked
// against it tick by tick. Everything else (initialisation, callbacks, events, queries, the
// trace's storage) is UBtInstance's own.

#include "BtInstance.h"

class UBtControl;

class UBtReferenceInstance : public UBtInstance {
  QD_CLASS(UBtReferenceInstance, UBtInstance)

  UBtReferenceInstance() { bReference = true; }

 private:
  friend class UBtInstance;

  // The entry points UBtInstance hands over.
  EBtResult RunTick(double DeltaTime);
  void ResetForStart();
  void ApplyPendingStopPlain();
  EBtResult EvaluateChildPlain(int32 Control, int32 Child, bool bAllowWork);
  bool ProbeChildPlain(int32 Control, int32 Child);
  bool ResetChildPlain(int32 Control, int32 Child);
  bool TryCancelChildPlain(int32 Control, int32 Child);
  bool IsProtectedPlain(int32 Occurrence) const;

  // The steps.
  void CheckContinue(int32 Occurrence);
  bool CheckGuards(int32 Occurrence, bool bEnter);
  void DeliverCallbacks();
  void CheckStatusTree(int32 Occurrence);
  void CheckStatus(int32 Occurrence);
  EBtResult Evaluate(int32 Occurrence, bool bWorkAllowed);
  bool Probe(int32 Occurrence);
  bool ProbeChildren(int32 Occurrence);
  void ResetSubtree(int32 Occurrence);
  bool WaitsForSibling(int32 Control, int32 Child);
  void Complete(int32 Occurrence, EBtResult Result);
  void Cancel(int32 Occurrence, EBtExitReason Reason);
  void Settle(int32 Occurrence);
  void SettleEverything();
  bool IsBranchProtected(int32 Occurrence) const;
  UBtRuntimeNode* NodeOf(int32 Occurrence) const { return NodeSlots[Occurrence].Node; }
  UBtControl* ControlOf(int32 Occurrence) const;
  // The tick marks by occurrence as whole tick numbers (-1: none), made for the instance's
  // current initialisation on first use.
  void PrepareMarks();

  TArray<int64> StatusTicks;
  TArray<int64> EvaluatedTicks;
  TArray<int64> ProbeTicks;
  TArray<uint8> ProbeResults;
  FGuid MarksFor;
};
