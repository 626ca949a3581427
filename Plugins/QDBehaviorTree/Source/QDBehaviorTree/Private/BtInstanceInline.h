#pragma once
// The steps of a tick that its parts share inline: the callback scope, the skipped base events,
// the compact trace writers, guard checks, probing and the child operations of the built-in
// controls. Included only by the files of UBtInstance.

#include <bit>
#include <cstddef>
#include <cstring>

#include "BtControl.h"
#include "BtControlRules.h"
#include "BtInstance.h"
#include "BtRuntimeNode.h"
#include "BtScopeGuard.h"
#include "Core/CompilerAttributes.h"

namespace QDBehaviorTree {

constexpr int32 KeptTraceDetails = 4;  // detail strings an instance keeps between ticks for reuse

// The word of a record after its activation: tick marks, phase, result, reason and flags.
inline uint64 RecordTailWord(const FBtNodeRecord& R) {
  static_assert(offsetof(FBtNodeRecord, Activation) == 0 && offsetof(FBtNodeRecord, LastStatusTick) == 8 &&
                offsetof(FBtNodeRecord, LastEvaluatedTick) == 9 && offsetof(FBtNodeRecord, LastProbeTick) == 10 &&
                offsetof(FBtNodeRecord, Phase) == 11 && std::endian::native == std::endian::little);
  uint64 Word;
  std::memcpy(&Word, reinterpret_cast<const unsigned char*>(&R) + 8, sizeof(Word));
  return Word;
}

// The bits of that word a reset record has clear: phase, result, reason (all 0 when reset) and
// every flag but the probe result (which only counts with a probe mark of this tick).
inline const uint64 PristineZeroBits = [] {
  FBtNodeRecord Set;
  std::memset(static_cast<void*>(&Set), 0, sizeof(Set));
  Set.Phase = static_cast<EBtPhase>(0xFF);
  Set.Result = static_cast<EBtResult>(0xFF);
  Set.ExitReason = static_cast<EBtExitReason>(0xFF);
  Set.bEvaluating = Set.bCancelRequested = Set.bCancelDelivered = Set.bCancelAccepted = Set.bCallbackQueued = true;
  return RecordTailWord(Set);
}();

// A record that behaves as a reset one: its subtree was reset with it and has not been entered
// since (children are only probed or entered through their parent). Tick marks of earlier ticks
// count as reset: they are only ever compared with the current tick, and a probe of this tick
// is re-run after a reset. So a branch that was only probed is not rewritten on every tick. A
// record never entered since its reset holds no resource claim, and its time is not read
// before it is entered (or stops) again.
inline bool IsPristine(const FBtNodeRecord& R, uint8 Stamp) {
  const uint64 Word = RecordTailWord(R);
  // None of the three tick marks (bytes 0 to 2) equals Stamp: no byte of Marks is zero.
  const uint64 Marks = (Word ^ (uint64{Stamp} * 0x010101u)) & 0xFFFFFFu;
  const bool bMarked = ((Marks - 0x010101u) & ~Marks & 0x808080u) != 0;
  return R.Activation == 0 && (Word & PristineZeroBits) == 0 && !bMarked;
}

}  // namespace QDBehaviorTree

using QDBehaviorTree::IsActive;
using QDBehaviorTree::IsPristine;

QD_FORCEINLINE void UBtInstance::BeginTickTrace() {
  TraceCursor = TraceEntries.data();
  if (bHasTraceDetails) {
    // A few strings stay for the next details to write over; a tick that wrote many leaves no more.
    NumTraceDetails = 0;
    if (Num(TraceDetails) > QDBehaviorTree::KeptTraceDetails) TraceDetails.resize(QDBehaviorTree::KeptTraceDetails);
    TraceWide.clear();
    bHasTraceDetails = false;
  }
}

// Opens a callback scope for one node event and restores the previous one afterwards.
struct UBtInstance::FScopeGuard : QDBehaviorTree::FBtScopeGuard {
  QD_ALWAYS_INLINE FScopeGuard(UBtInstance& Instance, int32 Occurrence, EBtTraceKind Kind, bool bWorkAllowed)
      : FBtScopeGuard(Instance.Scope, Instance.SerialCounter, Occurrence, Kind, bWorkAllowed) {}
};

// A call of an event the node leaves at its base behaviour is skipped; it still takes the
// scope serial the call would have had.
inline bool UBtInstance::SkipsBaseEvent(int32 Occurrence, uint8 Event) {
  if (!(Plains[Occurrence].BaseEvents & Event)) return false;
  ++SerialCounter;
  return true;
}

// Inline in the probe and continuation checks that call it: most guard lists hold one guard.
template <bool bEnter>
QD_FORCEINLINE bool UBtInstance::CheckGuardList(int32 Occurrence) {
  const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
  // The guard tables are sealed with the definition, so they stay put across the calls.
  UBtGuard* const* Guards = DefinitionPtr->GuardObjects.data() + Plain.FirstGuard;
  const uint8* BaseEvents = DefinitionPtr->GuardBaseEvents.data() + Plain.FirstGuard;
  const int32 NumGuards = Plain.NumGuards;
  for (int32 G = 0; G < NumGuards; ++G) {
    // Spends nothing and stops once the instance no longer runs.
    if (!SpendWork(Occurrence)) return false;
    // A guard class that leaves the event at its base behaviour passes without the call.
    const uint8 Base = BaseEvents[G];
    const bool bPass = bEnter ? ((Base & BtBase_CanEnter) || Guards[G]->CanEnter(ContextPtr))
                              : ((Base & BtBase_CanContinue) || Guards[G]->CanContinue(ContextPtr));
    TraceGuard(Occurrence, bEnter ? EBtTraceKind::GuardEnter : EBtTraceKind::GuardContinue,
               bPass ? EBtResult::Success : EBtResult::Failure, G);
    if (!bPass) return false;
  }
  return true;
}

// Most occurrences have no guard and most evaluations need no status check: those return here,
// without a call.
QD_FORCEINLINE bool UBtInstance::CheckGuards(int32 Occurrence, bool bEnter) {
  if (Plains[Occurrence].NumGuards == 0) return true;
  return bEnter ? CheckGuardList<true>(Occurrence) : CheckGuardList<false>(Occurrence);
}

// The next entry of the tick's trace (the caller has checked the trace is not full). The room
// keeps its size across ticks; only the entries below TraceCursor are this tick's.
QD_FORCEINLINE UBtInstance::FTraceEntry& UBtInstance::AppendTrace() {
  if (QD_UNLIKELY(TraceCursor == TraceEntries.end())) GrowTrace();
  return *TraceCursor++;
}

QD_FORCEINLINE void UBtInstance::TraceCompact(int32 Occurrence, uint32 High, bool bReset) {
  static_assert(CompactActivationLimit + 2 * int64{MaxWorkLimit} < int64{1} << 31);
  const uint32 Activation = bReset ? 0u : static_cast<uint32>(NodeRecords[Occurrence].Activation);
  FTraceEntry& Entry = *TraceCursor++;
  Entry.Activation = Activation;
  Entry.High = High;
}

// The common trace of the tick: an occurrence of this instance, no detail.
QD_FORCEINLINE void UBtInstance::TraceNode(int32 Occurrence, EBtTraceKind Kind, EBtResult Result, EBtExitReason Reason,
                                                                  bool bReset) {
  if (QD_UNLIKELY(TraceCursor >= TraceFastEnd)) {
    Trace(Occurrence, Kind, Result, Reason);
    return;
  }
  TraceCompact(Occurrence, PackTraceHigh(Occurrence, Kind, Result, Reason), bReset);
}

// Guard is the index among the occurrence's own guards (fewer than MaxCompactGuard: Initialize
// refuses definitions with more).
QD_FORCEINLINE void UBtInstance::TraceGuard(int32 Occurrence, EBtTraceKind Kind, EBtResult Result,
                                                                   int32 Guard, bool bReset) {
  // The guard's class name is only spelt out when the trace is read.
  if (QD_UNLIKELY(TraceCursor >= TraceFastEnd)) {
    TraceGuardNamed(Occurrence, Kind, Result, Plains[Occurrence].FirstGuard + Guard);
    return;
  }
  TraceCompact(Occurrence, PackTraceHigh(Occurrence, Kind, Result, EBtExitReason::Succeeded) |
                               static_cast<uint32>(Guard + 1) << TraceGuardShift, bReset);
}

// Inline where a built-in control probes its children: a selector probes every higher-priority
// branch on every tick.
QD_FORCEINLINE bool UBtInstance::ProbeNodeInline(int32 Occurrence) {
  FBtNodeRecord& Record = NodeRecords[Occurrence];
  if (Record.LastProbeTick == TickStamp()) return Record.bProbeResult;
  Record.LastProbeTick = TickStamp();
  if (!SpendWork(Occurrence)) return false;
  bool bCanEnter = true;
  if (!SkipsBaseEvent(Occurrence, BtBase_CanEnter)) {
    FScopeGuard Guard(*this, Occurrence, EBtTraceKind::CanEnter, false);
    bCanEnter = NodeSlots[Occurrence].Node->CanEnter();
  }
  TraceNode(Occurrence, EBtTraceKind::CanEnter, bCanEnter ? EBtResult::Success : EBtResult::Failure);
  const bool bPass = bCanEnter && CheckGuards(Occurrence, true);
  NodeRecords[Occurrence].bProbeResult = bPass;
  return bPass;
}

// Reset and probe of a pristine branch whose class keeps the base CanEnter, by a built-in
// control whose budget holds the reset's and probe's units, the branch's probe unit and one unit
// per guard (checked by the caller): as ResetChildInline then ProbeChildInline, which would find
// nothing to reset, pass CanEnter without a call and spend every unit without running out. A
// guard may still stop the instance, which the next guard's check sees.
QD_FORCEINLINE QDBehaviorTree::EBtProbeStep UBtInstance::ProbeGuardsOnly(
    int32 Child, const FBtOccurrenceRuntime& Plain, FBtNodeRecord& Record) {
  using QDBehaviorTree::EBtProbeStep;
  WorkBudget -= 3;
  Record.LastProbeTick = TickStamp();
  ++SerialCounter;  // the scope CanEnter would have opened
  // The record is reset (activation 0) and no guard enters it.
  TraceNode(Child, EBtTraceKind::CanEnter, EBtResult::Success, EBtExitReason::Succeeded, true);
  bool bPass = true;
  const int32 NumGuards = Plain.NumGuards;
  if (NumGuards != 0) {
    UBtGuard* const* Guards = DefinitionPtr->GuardObjects.data() + Plain.FirstGuard;
    const uint8* BaseEvents = DefinitionPtr->GuardBaseEvents.data() + Plain.FirstGuard;
    auto Check = [&](int32 G) QD_ALWAYS_INLINE {
      --WorkBudget;
      const bool bOpen = (BaseEvents[G] & BtBase_CanEnter) || Guards[G]->CanEnter(ContextPtr);
      TraceGuard(Child, EBtTraceKind::GuardEnter, bOpen ? EBtResult::Success : EBtResult::Failure, G, true);
      return bOpen;
    };
    // Most branches have one guard: nothing of the loop needs to outlive its call.
    if (NumGuards == 1) {
      bPass = Check(0);
    } else {
      for (int32 G = 0; G < NumGuards && bPass; ++G) {
        bPass = State == EBtInstanceState::Running && Check(G);
      }
    }
  }
  Record.bProbeResult = bPass;
  if (!bPass || State != EBtInstanceState::Running) return EBtProbeStep::ProbeFailed;
  return !Plain.bControl || CallProbeChildren(Child) ? EBtProbeStep::ProbePassed : EBtProbeStep::ProbeFailed;
}

// SpendWork spends nothing and fails once the instance no longer runs, which the checks
// below leave to it.
QD_FORCEINLINE bool UBtInstance::ProbeChildInline(int32 Control, int32 Child) {
  if (bStopPending || !SpendWork(Control)) return false;
  if (!ProbeNodeInline(Child) || State != EBtInstanceState::Running) return false;
  return !Plains[Child].bControl || CallProbeChildren(Child);
}

QD_FORCEINLINE bool UBtInstance::ResetChildInline(int32 Control, int32 Child) {
  if (bStopPending || !SpendWork(Control) || !bChildWork) return false;
  if (IsActive(NodeRecords[Child].Phase)) {
    Fault(Control, "Cannot reset a child while it owns work.");
    return false;
  }
  // Mostly a branch that was only probed, which needs no reset (see IsPristine).
  if (!IsPristine(NodeRecords[Child], TickStamp())) ResetNode(Child);
  return true;
}

// The child operations of a built-in control, straight on the instance: the control runs in
// the instance's own code, so no callback scope needs checking.
struct UBtInstance::FBuiltinOps {
  UBtInstance& I;
  int32 Control;
  const int32* Children;
  int32 Count;
  FBuiltinOps(UBtInstance& InInstance, int32 InControl) : I(InInstance), Control(InControl) {
    const FBtOccurrenceRuntime& Plain = I.Plains[Control];
    Children = I.ChildrenOf(Plain);
    Count = Plain.NumChildren;
  }
  int32 Num() const { return Count; }
  QD_ALWAYS_INLINE EBtResult Evaluate(int32 C, bool bWork) {
    return I.EvaluateChildInline(Control, Children[C], bWork);
  }
  QD_ALWAYS_INLINE bool Probe(int32 C) { return I.ProbeChildInline(Control, Children[C]); }
  QD_ALWAYS_INLINE bool Reset(int32 C) { return I.ResetChildInline(Control, Children[C]); }
  // Reset(C) and then Probe(C) in one step, when the child is a branch probed only by its guard
  // list (its class keeps the base CanEnter) that is still reset from the last tick's probe and
  // the budget holds every unit the probe can spend: none of them can run out, and the same
  // events follow without the step-by-step checks. NotTaken otherwise (nothing done).
  QD_ALWAYS_INLINE QDBehaviorTree::EBtProbeStep QuickProbe(int32 C) {
    const int32 Child = Children[C];
    const FBtOccurrenceRuntime& ChildPlain = I.Plains[Child];
    FBtNodeRecord& Record = I.NodeRecords[Child];
    if ((ChildPlain.BaseEvents & BtBase_CanEnter) && I.WorkBudget >= 3 + ChildPlain.NumGuards &&
        I.State == EBtInstanceState::Running && !I.bStopPending && I.bChildWork && IsPristine(Record, I.TickStamp())) {
      return I.ProbeGuardsOnly(Child, ChildPlain, Record);
    }
    return QDBehaviorTree::EBtProbeStep::NotTaken;
  }
  // Reset(C) and then Probe(C) with their two units of the control spent at once when the
  // budget holds both: the reset calls no node, so nothing changes in between. Otherwise one by
  // one, so that running out faults at the same unit.
  QD_ALWAYS_INLINE QDBehaviorTree::EBtProbeStep ResetThenProbe(int32 C) {
    using QDBehaviorTree::EBtProbeStep;
    if (const EBtProbeStep Quick = QuickProbe(C); Quick != EBtProbeStep::NotTaken) return Quick;
    const int32 Child = Children[C];
    if (I.WorkBudget >= 2 && I.State == EBtInstanceState::Running && !I.bStopPending && I.bChildWork &&
        !IsActive(I.NodeRecords[Child].Phase)) {
      I.WorkBudget -= 2;
      if (!IsPristine(I.NodeRecords[Child], I.TickStamp())) I.ResetNode(Child);
      if (!I.ProbeNodeInline(Child) || I.State != EBtInstanceState::Running) return EBtProbeStep::ProbeFailed;
      return !I.Plains[Child].bControl || I.CallProbeChildren(Child) ? EBtProbeStep::ProbePassed
                                                                    : EBtProbeStep::ProbeFailed;
    }
    if (!Reset(C)) return EBtProbeStep::ResetFailed;
    return Probe(C) ? EBtProbeStep::ProbePassed : EBtProbeStep::ProbeFailed;
  }
  bool TryCancel(int32 C) { return I.TryCancelChildOf(Control, Children[C]); }
  EBtPhase Phase(int32 C) const { return I.NodeRecords[Children[C]].Phase; }
  EBtResult Result(int32 C) const { return I.NodeRecords[Children[C]].Result; }
  // Most trees have no uninterruptible occurrence, which IsProtected checks first.
  bool Protected(int32 C) const { return I.DefinitionPtr->bAnyUninterruptible && I.IsProtected(Children[C]); }
  void Decide(EBtTraceKind Kind, const FString& Detail, EBtResult R) {
    if (I.State == EBtInstanceState::Running && !I.bStopPending) I.Trace(Control, Kind, R, EBtExitReason::Succeeded, Detail);
  }
  FString Label(int32 C) const {
    const UBtNodeDefinition* Declaration = I.DefinitionPtr->Occurrences[Children[C]].Definition.Get();
    return Declaration ? Declaration->GetLabel().ToString() : FString("None");
  }
  int64 TickNumber() const { return I.TickNumber; }
};
