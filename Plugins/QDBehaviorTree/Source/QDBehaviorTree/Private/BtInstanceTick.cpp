// The tick: its steps in order, the continue and status walks down the running branches, and
// the evaluation of occurrences and of the built-in controls' children.
#include "BtInstance.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "BtInstanceInline.h"
#include "Core/Prefetch.h"
#include "Core/Threading.h"

using namespace QDBehaviorTree;

namespace {

using FClock = std::chrono::steady_clock;

double MillisecondsSince(FClock::time_point Start) {
  return std::chrono::duration<double, std::milli>(FClock::now() - Start).count();
}

}  // namespace

struct UBtInstance::FRunningPath {
  static constexpr int32 MaxControls = 32;
  int32 Controls[MaxControls];
  int32 Num = 0;
  // Every control of the walk is listed and keeps the base status check.
  bool bReplayable = true;
  void Note(int32 Occurrence, const FBtOccurrenceRuntime& Plain) {
    if ((Plain.BaseEvents & BtBase_CheckStatus) && Num < MaxControls) {
      Controls[Num++] = Occurrence;
    } else {
      bReplayable = false;
    }
  }
};

QD_FORCEINLINE int32 UBtInstance::SoleRunningChild(const FBtOccurrenceRuntime& Plain) const {
  if (Plain.Builtin != EBtBuiltinControl::Sequence && Plain.Builtin != EBtBuiltinControl::Selector) return ScanChildren;
  const int32 Current = ControlStates[Plain.StateSlot].Current;
  if (Current < 0 || Current >= Plain.NumChildren) return NoSoleChild;
  const int32 Child = ChildrenOf(Plain)[Current];
  return NodeRecords[Child].Phase == EBtPhase::Running ? Child : NoSoleChild;
}

QD_FORCEINLINE void UBtInstance::CheckControlStatus(int32 Occurrence) {
  FBtNodeRecord& Record = NodeRecords[Occurrence];
  const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
  if (!Plain.bControl || Record.Phase != EBtPhase::Running || Record.LastStatusTick == TickStamp()) return;
  if (!(Plain.BaseEvents & BtBase_CheckStatus)) {
    RunControlStatus(Occurrence);
    return;
  }
  // The base status is Running, which completes nothing: only the work, the mark, the scope
  // serial the call would have taken and the trace remain.
  if (!SpendWork(Occurrence)) return;
  Record.LastStatusTick = TickStamp();
  ++SerialCounter;
  TraceNode(Occurrence, EBtTraceKind::ControlStatus, EBtResult::Running);
}

// The room the last tick's trace took (a tick's trace mostly takes as much as the last one's),
// within the inline room.
QD_FORCEINLINE void UBtInstance::PrefetchTraceRoom() const {
  const int32 Entries = std::min(NumTraceEntries, std::min(Num(TraceEntries), InlineTraceEntries));
  // The lines PrefetchRange would ask for (at most five), without its loop.
  static_assert(InlineTraceEntries * sizeof(FTraceEntry) + 63 <= QD::L2::MaxUnrolledLines * 64);
  const uintptr_t First = reinterpret_cast<uintptr_t>(TraceEntries.data()) & ~uintptr_t{63};
  const uintptr_t To = reinterpret_cast<uintptr_t>(TraceEntries.data() + Entries);
  QD::L2::PrefetchLines(reinterpret_cast<const char*>(First), static_cast<int32>((To - First + 63) >> 6));
}

void UBtInstance::PrefetchForTick(int32 Stage) {
  // Sizes as constants (a difference of field addresses is folded too late to drop the size tests
  // of PrefetchFixed). Both classes have a single, non-virtual base, which offsetof handles.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
  constexpr std::size_t HotBytes = offsetof(UBtInstance, OwnerRef) + sizeof(OwnerRef) - offsetof(UBtInstance, MaxWorkPerTick);
  constexpr std::size_t ContextBytes = sizeof(UBtContext) + 64 - offsetof(UBtContext, Owner);
#pragma GCC diagnostic pop
  if (Stage == 0) {
    // The fields a tick reads, up to HotEnd (the rest of the object stays cold).
    QD::L2::PrefetchFixed(&MaxWorkPerTick, HotBytes);
    return;
  }
  if (Stage >= 2) {
    // The slots asked for at stage 1 have arrived: the node objects they name.
    if (!LastCalledNode || !bPrefetched) return;
    int32 Count = 0;
    const int32* Likely = DefinitionPtr->LikelyCallsAfter(LastCalledOccurrence, Count);
    for (int32 I = 0; I < Count; ++I) {
      if (const UBtRuntimeNode* Node = NodeSlots[Likely[I]].Node) QD::L2::PrefetchFixed(Node, sizeof(UBtRuntimeNode));
    }
    return;
  }
  bPrefetched = true;
  // Records and control states; of the node slots only those of the nodes likely to be called.
  if (StateLines <= QD::L2::MaxUnrolledLines) {
    QD::L2::PrefetchLines(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(NodeRecords.data()) & ~uintptr_t{63}), StateLines);
  } else {
    QD::L2::PrefetchRange(NodeRecords.data(), ControlStates.end());
  }
  PrefetchTraceRoom();
  // From the owner and the delta time the tick reads to a line past the base context, where a
  // game's own context class keeps what guards read (its object header is not read).
  if (ContextPtr) {
    QD::L2::PrefetchFixed(&ContextPtr->Owner, ContextBytes);
  }
  if (LastCalledNode) {
    QD::PrefetchLineToL2(&NodeSlots[LastCalledOccurrence]);
    QD::L2::PrefetchFixed(LastCalledNode, sizeof(UBtRuntimeNode));
    int32 Count = 0;
    const int32* Likely = DefinitionPtr->LikelyCallsAfter(LastCalledOccurrence, Count);
    for (int32 I = 0; I < Count; ++I) QD::PrefetchLineToL2(&NodeSlots[Likely[I]]);
  }
}

// Guard classes that keep the base continue check pass without a call: each costs its unit and
// its trace, nothing else. Any other guard list takes the general check.
QD_FORCEINLINE bool UBtInstance::ContinueGuardsPass(int32 Occurrence, const FBtOccurrenceRuntime& Plain) {
  const int32 Count = Plain.NumGuards;
  if (Count == 0) return true;
  const uint8* Base = DefinitionPtr->GuardBaseEvents.data() + Plain.FirstGuard;
  for (int32 G = 0; G < Count; ++G) {
    if (!(Base[G] & BtBase_CanContinue)) return CheckGuardList<false>(Occurrence);
  }
  for (int32 G = 0; G < Count; ++G) {
    if (!SpendWork(Occurrence)) return false;
    TraceGuard(Occurrence, EBtTraceKind::GuardContinue, EBtResult::Success, G);
  }
  return true;
}

// Down the running branch without recursion while a control has one Running child (a built-in
// Sequence or Selector); only a control that may run several children recurses, once per child.
// Inline where the tick starts it at the root.
QD_FORCEINLINE void UBtInstance::ContinueFrom(int32 Occurrence, FRunningPath& Path) {
  const FBtNodeRecord* Records = NodeRecords.data();  // the records never move while an instance runs
  while (true) {
    if (!SpendWork(Occurrence)) return;
    const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
    bool bContinue = true;
    if (Plain.BaseEvents & BtBase_CanContinue) {
      ++SerialCounter;  // the scope the call would have opened
    } else {
      FScopeGuard Guard(*this, Occurrence, EBtTraceKind::CanContinue, false);
      bContinue = NodeSlots[Occurrence].Node->CanContinue();
    }
    TraceNode(Occurrence, EBtTraceKind::CanContinue, bContinue ? EBtResult::Success : EBtResult::Failure);
    if (!bContinue || !ContinueGuardsPass(Occurrence, Plain)) {
      RequestCancel(Occurrence, EBtExitReason::ContinuationFailed);
      return;
    }
    if (Plain.bControl) Path.Note(Occurrence, Plain);
    if (Plain.NumChildren == 0) return;
    // Only a Running child has anything to check (nothing below a record that is not Running runs).
    const int32 Sole = SoleRunningChild(Plain);
    if (Sole == ScanChildren) {
      const int32* Children = ChildrenOf(Plain);
      for (int32 C = 0; C < Plain.NumChildren; ++C) {
        if (Records[Children[C]].Phase == EBtPhase::Running) CheckContinue(Children[C], Path);
      }
      return;
    }
    if (Sole < 0) return;
    Occurrence = Sole;
  }
}

void UBtInstance::CheckContinue(int32 Occurrence, FRunningPath& Path) { ContinueFrom(Occurrence, Path); }

// The status walk over the controls the continue walk has just passed, when no record changed
// since (none was cancelled or delivered to, no stop applied): each is Running, unchecked this
// tick and keeps the base status, which completes nothing. Once the budget is spent the rest
// would do nothing.
QD_FORCEINLINE void UBtInstance::ReplayControlStatus(const FRunningPath& Path) {
  FBtNodeRecord* Records = NodeRecords.data();
  for (int32 Index = 0; Index < Path.Num; ++Index) {
    const int32 Occurrence = Path.Controls[Index];
    if (!SpendWork(Occurrence)) return;
    Records[Occurrence].LastStatusTick = TickStamp();
    ++SerialCounter;  // the scope the call would have opened
    TraceNode(Occurrence, EBtTraceKind::ControlStatus, EBtResult::Running);
  }
}

EBtResult UBtInstance::TickForOwnerInPlay(double DeltaTime, const FWeakObjectPtr& OwnerInPlay) {
  return TickVouched(DeltaTime, &OwnerInPlay);
}

EBtResult UBtInstance::TickVouched(double DeltaTime, const FWeakObjectPtr* Vouched) {
  if (!IsInGameThread() || !bInitialized || bTicking || State == EBtInstanceState::Stopped) return EBtResult::Failure;
  bTicking = true;
  // Ask for the state block (records, control states and node slots, one after the other) and
  // the trace buffer at once: the traversal below would otherwise wait on them miss after miss.
  if (!bPrefetched) {
    QD::L2::PrefetchRange(NodeRecords.data(), NodeSlots.end());
    PrefetchTraceRoom();
  }
  bPrefetched = false;
  const bool bTimed = bDebugCapture;
  const FClock::time_point TickStart = bTimed ? FClock::now() : FClock::time_point();
  if (bDebugCapture) {
    BuildDebugNodes();
    for (FBtDebugNode& Node : DebugNodes) Node.WorkMilliseconds = 0.0;
  }
  BeginTickTrace();
  bAdvanced = false;
  TraceFastEnd = TraceCursor;  // until the tick has added its time
  ++TickNumber;
  if (++CurrentTickMark == FBtNodeRecord::TickMarkCycle) {
    CurrentTickMark = 0;
    // A new cycle of tick marks: marks of the last cycle must not match this one's ticks.
    for (FBtNodeRecord& Record : NodeRecords) {
      Record.LastStatusTick = Record.LastEvaluatedTick = Record.LastProbeTick = FBtNodeRecord::NoTickMark;
    }
  }
  DroppedTraceEvents = 0;
  WorkBudget = std::clamp(MaxWorkPerTick, 1, MaxWorkLimit);
  // GameTime is finite, so a NaN or infinite DeltaTime shows in the sum.
  if (!(DeltaTime >= 0.0) || !std::isfinite(GameTime + DeltaTime)) {
    Fault(0, "Tick requires finite, nonnegative elapsed game time.");
    DeltaTime = 0.0;
  }
  // Most ticks pass the elapsed time of the last one: its line is then left clean.
  if (ContextPtr && std::bit_cast<uint64>(ContextPtr->DeltaTime) != std::bit_cast<uint64>(DeltaTime)) {
    ContextPtr->DeltaTime = DeltaTime;
  }
  GameTimeBeforeAdvance = GameTime;
  GameTime += DeltaTime;
  bAdvanced = true;
  UpdateTraceRoom();
  // The callbacks queued before this tick are delivered below; those queued during it wait for
  // the next one.
  const bool bDeliver = bHasCallbacks;
  if (bDeliver) {
    std::swap(EventBatch, Callbacks);
    bHasCallbacks = false;
  }
  EventsThisTick = 0;
  constexpr int32 Root = 0;  // a compiled definition has at least its root
  FBtNodeRecord& RootRecord = NodeRecords[Root];
  if (State == EBtInstanceState::Running && RootRecord.Phase == EBtPhase::Complete) ResetNode(Root);
  // A vouched owner is live: it need only still be the context's and the instance's own, which
  // equal index and serial number show without resolving either.
  if (bTrackOwner &&
      !(Vouched && ContextPtr && ContextPtr->Owner.GetWeak() == *Vouched && OwnerRef.GetWeak() == *Vouched) &&
      !IsOwnerValid()) {
    Stop(EBtExitReason::OwnerInvalidated);
  }
  ApplyPendingStop();
  FRunningPath Path;
  if (State == EBtInstanceState::Running) {
    for (int32 Global : DefinitionPtr->GlobalOccurrences) {
      if (NodeRecords[Global].Phase == EBtPhase::Running) CheckContinue(Global, Path);
    }
    if (RootRecord.Phase == EBtPhase::Running) ContinueFrom(Root, Path);
  }
  // The status walk below follows the same path unless a record changes on the way there.
  const bool bReplayStatus = Path.bReplayable && NumStopping == 0 && !bDeliver;
  ApplyPendingStop();
  if (bDeliver) {
    for (const FBtQueuedCallback& Entry : EventBatch) {
      if (Entry.bIsEvent) {
        if (State != EBtInstanceState::Running) continue;
        const FString TagText = Entry.Event.Tag.ToString();
        for (int32 Index = 0; Index < Num(NodeRecords) && State == EBtInstanceState::Running; ++Index) {
          if (NodeRecords[Index].Phase != EBtPhase::Running) continue;
          if (!SpendWork(Index)) break;
          Trace(Index, EBtTraceKind::EventDelivered, EBtResult::Success, EBtExitReason::Succeeded, TagText);
          if (SkipsBaseEvent(Index, BtBase_OnEvent)) continue;
          FScopeGuard Guard(*this, Index, EBtTraceKind::EventDelivered, true);
          NodeSlots[Index].Node->OnEvent(Entry.Event);
        }
        ApplyPendingStop();
        continue;
      }
      if (AcceptCallback(Entry)) CompleteNode(Entry.Token.Occurrence, Entry.Result);
    }
    EventBatch.clear();
  }
  SettleAll();
  ApplyPendingStop();
  if (State == EBtInstanceState::Running) {
    if (bReplayStatus) {
      ReplayControlStatus(Path);
    } else {
      for (int32 Global : DefinitionPtr->GlobalOccurrences) CheckControlStatusTree(Global);
      CheckControlStatusTree(Root);
    }
  }
  SettleAll();
  ApplyPendingStop();
  for (int32 Global : DefinitionPtr->GlobalOccurrences) {
    if (State != EBtInstanceState::Running) break;
    const EBtResult R = EvaluateNode(Global, true);
    const FBtNodeRecord& Record = NodeRecords[Global];
    if (R == EBtResult::Failure || (Record.Phase == EBtPhase::Stopping && Record.Result == EBtResult::Failure)) {
      Fault(Global, "Global task failed.");
    }
  }
  ApplyPendingStop();
  EBtResult Result = EBtResult::Running;
  if (State == EBtInstanceState::Running) Result = EvaluateNode(Root, true);
  ApplyPendingStop();
  SettleAll();
  if (State == EBtInstanceState::Stopping && !AnyActiveRecord()) State = EBtInstanceState::Stopped;
  if (State == EBtInstanceState::Running) {
    if (RootRecord.Phase == EBtPhase::Complete) Result = RootRecord.Result;
  } else {
    Result = EBtResult::Failure;
  }
  if (bTimed) RefreshSnapshot(MillisecondsSince(TickStart));
  NumTraceEntries = NumTrace();
  bTicking = false;
  return Result;
}

// CompleteNode on a Running occurrence that returned Success or Failure, which its caller then
// settles. One with no active child (a leaf, or a control whose children have all completed or
// never entered) is settled here at once: nothing below it needs stopping and no cancellation
// was requested of a Running record, so settling would exit it straight away.
QD_FORCEINLINE void UBtInstance::CompleteOrExit(int32 Occurrence, EBtResult Result) {
  const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
  if (Plain.NumChildren != 0) {
    const int32* Children = ChildrenOf(Plain);
    for (int32 C = 0; C < Plain.NumChildren; ++C) {
      if (IsActive(NodeRecords[Children[C]].Phase)) {
        CompleteNode(Occurrence, Result);
        return;
      }
    }
  }
  FBtNodeRecord& Record = NodeRecords[Occurrence];
  const EBtExitReason Reason = Result == EBtResult::Success ? EBtExitReason::Succeeded : EBtExitReason::Failed;
  Record.ExitReason = Reason;
  Record.Result = Result;
  Record.Phase = EBtPhase::Complete;
  Record.bCallbackQueued = false;
  FBtNodeSlot& Slot = NodeSlots[Occurrence];
  Slot.Time = GameTime;
  TraceNode(Occurrence, EBtTraceKind::Exit, Result, Reason);
  if (!SkipsBaseEvent(Occurrence, BtBase_Exit)) {
    FScopeGuard Guard(*this, Occurrence, EBtTraceKind::Exit, true);
    Slot.Node->Exit(Reason);
  }
  if (bHasClaims) ReleaseResource(Occurrence);
}

// The Tick event of a Running occurrence whose evaluation has begun, with its trace.
QD_FORCEINLINE EBtResult UBtInstance::TickEntered(int32 Occurrence) {
  EBtResult Returned = EBtResult::Running;
  if (!SkipsBaseEvent(Occurrence, BtBase_Tick)) {
    FBtNodeSlot& Slot = NodeSlots[Occurrence];
    const double Pending = GameTime - Slot.Time;
    {
      FScopeGuard Guard(*this, Occurrence, EBtTraceKind::Tick, true);
      UBtRuntimeNode* Node = Slot.Node;
      LastCalledNode = Node;
      LastCalledOccurrence = Occurrence;
      Returned = Node->Tick(Pending);
    }
    Slot.Time = GameTime;
  }
  TraceNode(Occurrence, EBtTraceKind::Tick, Returned);
  return Returned;
}

// EvaluateNode of a Running leaf with work allowed, as a built-in control steps to it on most
// ticks: the same events in the same order, without the entry and control branches.
QD_FORCEINLINE EBtResult UBtInstance::EvaluateRunningLeaf(int32 Occurrence) {
  if (!SpendWork(Occurrence)) return EBtResult::Running;
  FBtNodeRecord& Record = NodeRecords[Occurrence];
  if (Record.bEvaluating) {
    Fault(Occurrence, "Reentrant child evaluation is forbidden.");
    return EBtResult::Running;
  }
  if (Record.LastEvaluatedTick == TickStamp()) return EBtResult::Running;
  if (QD_UNLIKELY(bDebugCapture)) return EvaluateTimed(Occurrence, true);
  Record.bEvaluating = true;
  Record.LastEvaluatedTick = TickStamp();
  const EBtResult Returned = TickEntered(Occurrence);
  EBtResult Answer = EBtResult::Running;
  if (State == EBtInstanceState::Running && !bStopPending) {
    if (Returned != EBtResult::Running && Record.Phase == EBtPhase::Running) CompleteOrExit(Occurrence, Returned);
    if (Record.Phase == EBtPhase::Stopping) SettleStopping(Occurrence);
    Answer = Record.Phase == EBtPhase::Complete ? Record.Result : EBtResult::Running;
  }
  Record.bEvaluating = false;
  return Answer;
}

EBtResult UBtInstance::EvaluateNode(int32 Occurrence, bool bWorkAllowed) {
  if (!SpendWork(Occurrence)) return EBtResult::Running;
  const FBtNodeRecord& Record = NodeRecords[Occurrence];
  if (Record.Phase == EBtPhase::Complete) return Record.Result;
  if (Record.Phase == EBtPhase::Stopping) return EBtResult::Running;
  if (Record.bEvaluating) {
    Fault(Occurrence, "Reentrant child evaluation is forbidden.");
    return EBtResult::Running;
  }
  if (Record.LastEvaluatedTick == TickStamp()) return EBtResult::Running;
  // Timing is only taken while debug capture is on: the clock and its start stay off the path
  // of every other evaluation.
  if (QD_UNLIKELY(bDebugCapture)) return EvaluateTimed(Occurrence, bWorkAllowed);
  // Mostly the root selector while a branch runs.
  if (bWorkAllowed && Record.Phase == EBtPhase::Running) {
    const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
    if (Plain.Builtin == EBtBuiltinControl::Selector && (Plain.BaseEvents & BtBase_Tick)) {
      return EvaluateRunningBuiltin<EBtBuiltinControl::Selector>(Occurrence);
    }
  }
  return EvaluateUnmarked(Occurrence, bWorkAllowed);
}

EBtResult UBtInstance::EvaluateTimed(int32 Occurrence, bool bWorkAllowed) {
  const FClock::time_point Start = FClock::now();
  bool bFinished = false;
  const EBtResult Answer = EvaluateUnmarked(Occurrence, bWorkAllowed, &bFinished);
  if (bFinished && Occurrence < Num(DebugNodes)) DebugNodes[Occurrence].WorkMilliseconds += MillisecondsSince(Start);
  return Answer;
}

// The evaluation of an occurrence that is Inactive or Running, not being evaluated and not yet
// evaluated this tick (the caller has checked and spent its unit). bFinished, when asked for,
// tells whether it went past its entry checks (what debug capture times).
QD_FORCEINLINE EBtResult UBtInstance::EvaluateUnmarked(int32 Occurrence, bool bWorkAllowed,
                                                                               bool* bFinished) {
  FBtNodeRecord& Record = NodeRecords[Occurrence];
  // A node slot is read only where a node object is called: a built-in control has none, and
  // a line of slots the tick does not otherwise need would be one more wait on memory.
  EBtResult Returned = EBtResult::Running;
  if (Record.Phase == EBtPhase::Inactive) {
    if (!bWorkAllowed) return EBtResult::Running;
    if (!ProbeNodeInline(Occurrence)) {
      FBtNodeRecord& R = NodeRecords[Occurrence];
      R.Phase = EBtPhase::Complete;
      R.Result = EBtResult::Failure;
      return EBtResult::Failure;
    }
    if (State != EBtInstanceState::Running) return EBtResult::Running;
    Record.Phase = EBtPhase::Running;
    Record.Activation = ++ActivationCounter;
    Record.bEvaluating = true;
    Record.LastEvaluatedTick = TickStamp();
    const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
    if (Plain.Builtin == EBtBuiltinControl::Sequence || Plain.Builtin == EBtBuiltinControl::Selector) {
      // The controls entered on most ticks, without the call.
      ControlStates[Plain.StateSlot].Current = Plain.Builtin == EBtBuiltinControl::Sequence ? 0 : -1;
      ++SerialCounter;  // the scope the call would have opened
    } else if (Plain.Builtin != EBtBuiltinControl::None) {
      Returned = BuiltinEnter(Occurrence);
    } else {
      FScopeGuard Guard(*this, Occurrence, EBtTraceKind::Enter, true);
      UBtRuntimeNode* Node = NodeSlots[Occurrence].Node;
      LastCalledNode = Node;
      LastCalledOccurrence = Occurrence;
      Returned = Node->Enter();
    }
    // The time is only read by the node's Tick (built-in controls and nodes without a Tick of
    // their own are never called for it): their slot is not touched.
    if (!(Plains[Occurrence].BaseEvents & BtBase_Tick)) NodeSlots[Occurrence].Time = GameTime;
    TraceNode(Occurrence, EBtTraceKind::Enter, Returned);
  } else {
    Record.bEvaluating = true;
    Record.LastEvaluatedTick = TickStamp();
    if (bWorkAllowed) Returned = TickEntered(Occurrence);
  }
  if (bFinished) *bFinished = true;
  FBtNodeRecord& After = NodeRecords[Occurrence];
  EBtResult Answer = EBtResult::Running;
  if (State == EBtInstanceState::Running && !bStopPending) {
    if (Returned != EBtResult::Running) {
      if (After.Phase == EBtPhase::Running) CompleteOrExit(Occurrence, Returned);
    } else if (Plains[Occurrence].bControl) {
      CheckControlStatus(Occurrence);
      if (After.Phase == EBtPhase::Running) {
        const bool bPreviousChildWork = bChildWork;
        bChildWork = bWorkAllowed;
        EBtResult Evaluated;
        if (Plains[Occurrence].Builtin != EBtBuiltinControl::None) {
          ++SerialCounter;  // the scope the call would have opened
          Evaluated = BuiltinEvaluate(Occurrence, bWorkAllowed);
        } else {
          FScopeGuard Guard(*this, Occurrence, EBtTraceKind::ControlEvaluate, bWorkAllowed);
          Evaluated = static_cast<UBtControl*>(NodeSlots[Occurrence].Node)->EvaluateChildren(bWorkAllowed);
        }
        TraceNode(Occurrence, EBtTraceKind::ControlEvaluate, Evaluated);
        bChildWork = bPreviousChildWork;
        if (After.Phase == EBtPhase::Running && Evaluated != EBtResult::Running) CompleteOrExit(Occurrence, Evaluated);
      }
    }
    if (After.Phase == EBtPhase::Stopping) SettleStopping(Occurrence);
    Answer = After.Phase == EBtPhase::Complete ? After.Result : EBtResult::Running;
  }
  // It was not being evaluated when this evaluation began (checked above).
  After.bEvaluating = false;
  return Answer;
}

void UBtInstance::RunControlStatus(int32 Occurrence) {
  if (!SpendWork(Occurrence)) return;
  FBtNodeRecord& Record = NodeRecords[Occurrence];
  Record.LastStatusTick = TickStamp();
  EBtResult Status = EBtResult::Running;
  if (!SkipsBaseEvent(Occurrence, BtBase_CheckStatus)) {
    FScopeGuard Guard(*this, Occurrence, EBtTraceKind::ControlStatus, false);
    Status = static_cast<UBtControl*>(NodeSlots[Occurrence].Node)->CheckStatus();
  }
  TraceNode(Occurrence, EBtTraceKind::ControlStatus, Status);
  if (Status != EBtResult::Running && State == EBtInstanceState::Running && !bStopPending) CompleteNode(Occurrence, Status);
}

void UBtInstance::CheckControlStatusTree(int32 Occurrence) {
  const FBtNodeRecord* Records = NodeRecords.data();
  while (true) {
    CheckControlStatus(Occurrence);
    if (Records[Occurrence].Phase != EBtPhase::Running) return;
    const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
    const int32 Sole = SoleRunningChild(Plain);
    if (Sole == ScanChildren) {
      const int32* Children = ChildrenOf(Plain);
      for (int32 C = 0; C < Plain.NumChildren && Records[Occurrence].Phase == EBtPhase::Running; ++C) {
        const int32 Child = Children[C];
        // A child that is not Running, or a Running leaf, has no status to check.
        const FBtOccurrenceRuntime& ChildPlain = Plains[Child];
        if (Records[Child].Phase != EBtPhase::Running || (!ChildPlain.bControl && ChildPlain.NumChildren == 0)) continue;
        CheckControlStatusTree(Child);
      }
      return;
    }
    if (Sole < 0 || (!Plains[Sole].bControl && Plains[Sole].NumChildren == 0)) return;
    Occurrence = Sole;
  }
}

// Whether a control without concurrent children must wait before entering Child, because a
// sibling is still active (traced, and one unit spent, when it must).
bool UBtInstance::WaitsForSibling(int32 Control, int32 Child) {
  const FBtOccurrenceRuntime& Plain = Plains[Control];
  const int32* Children = ChildrenOf(Plain);
  for (int32 C = 0; C < Plain.NumChildren; ++C) {
    const int32 Sibling = Children[C];
    if (Sibling != Child && IsActive(NodeRecords[Sibling].Phase)) {
      WaitForSibling(Control, Child, Sibling);
      return true;
    }
  }
  return false;
}

// Out of line: the search above stays a leaf that saves no registers.
QD_COLD void UBtInstance::WaitForSibling(int32 Control, int32 Child, int32 Sibling) {
  Trace(Child, IsProtected(Sibling) ? EBtTraceKind::BlockedByProtection : EBtTraceKind::ControlEvaluate,
        EBtResult::Running, EBtExitReason::Succeeded,
        "Waiting for sibling ownership: " + DefinitionPtr->Occurrences[Sibling].Path);
  SpendWork(Control);
}

// The child operations, inline for the built-in controls and behind the checked operations of
// UBtControl for node objects.
QD_FORCEINLINE EBtResult UBtInstance::EvaluateChildInline(int32 Control, int32 Child,
                                                                                  bool bAllowWork) {
  if (State != EBtInstanceState::Running || bStopPending) return EBtResult::Failure;
  const bool bWork = bAllowWork && bChildWork;
  // A control without concurrent children enters a child only once its siblings have settled.
  // A built-in Sequence has none to wait for: it moves on from a child only once that child has
  // completed, and has not entered the later ones since its own entry.
  const FBtOccurrenceRuntime& Plain = Plains[Control];
  if (bWork && !Plain.bConcurrentChildren && Plain.Builtin != EBtBuiltinControl::Sequence &&
      NodeRecords[Child].Phase == EBtPhase::Inactive && WaitsForSibling(Control, Child)) {
    return EBtResult::Running;
  }
  if (bWork && NodeRecords[Child].Phase == EBtPhase::Running) {
    const FBtOccurrenceRuntime& ChildPlain = Plains[Child];
    if (!ChildPlain.bControl) return EvaluateRunningLeaf(Child);
    if (ChildPlain.Builtin == EBtBuiltinControl::Sequence && (ChildPlain.BaseEvents & BtBase_Tick)) {
      return EvaluateRunningSequence(Child);
    }
  }
  return EvaluateNode(Child, bWork);
}

EBtResult UBtInstance::EvaluateChildOf(int32 Control, int32 Child, bool bAllowWork) {
  return EvaluateChildInline(Control, Child, bAllowWork);
}

EBtResult UBtInstance::BuiltinEnter(int32 Occurrence) {
  const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
  switch (Plain.Builtin) {
    case EBtBuiltinControl::Repeat:
    case EBtBuiltinControl::Retry: {
      // Count is read through its provider, which checks the Enter scope of this occurrence.
      FScopeGuard Guard(*this, Occurrence, EBtTraceKind::Enter, true);
      FBtControlState& S = ControlStates[Plain.StateSlot];
      S.WaitTick = -1;
      S.Iterations = 0;
      S.Count = 0;
      const UBtNodeDefinition* Declaration = DefinitionPtr->Occurrences[Occurrence].Definition.Get();
      static const FName CountInput("Count");  // looked up in the name table once
      UBtIntProvider* Provider = Declaration ? Cast<UBtIntProvider>(Declaration->GetProvider(CountInput)) : nullptr;
      const bool bRetry = Plain.Builtin == EBtBuiltinControl::Retry;
      const bool bRead = Provider && Provider->Read(InputsFor(Occurrence), S.Count);
      return bRead && QDBehaviorTree::RepeatCountInRange(bRetry, S.Count) ? EBtResult::Running : EBtResult::Failure;
    }
    // Sequence and Selector are entered by the caller.
    default: break;
  }
  ++SerialCounter;  // the scope the call would have opened
  return EBtResult::Running;
}

QD_FORCEINLINE EBtResult UBtInstance::BuiltinEvaluate(int32 Occurrence, bool bAllowWork) {
  const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
  FBuiltinOps Ops(*this, Occurrence);
  switch (Plain.Builtin) {
    case EBtBuiltinControl::Sequence:
      return QDBehaviorTree::EvaluateSequence(Ops, ControlStates[Plain.StateSlot].Current, bAllowWork);
    case EBtBuiltinControl::Selector:
      return QDBehaviorTree::EvaluateSelector(Ops, ControlStates[Plain.StateSlot].Current, bAllowWork);
    case EBtBuiltinControl::ParallelAll: return QDBehaviorTree::EvaluateParallelAll(Ops, bAllowWork);
    case EBtBuiltinControl::Decorator: return Ops.Evaluate(0, bAllowWork);
    case EBtBuiltinControl::ForceSuccess:
      return Ops.Evaluate(0, bAllowWork) == EBtResult::Running ? EBtResult::Running : EBtResult::Success;
    case EBtBuiltinControl::ForceFailure:
      return Ops.Evaluate(0, bAllowWork) == EBtResult::Running ? EBtResult::Running : EBtResult::Failure;
    case EBtBuiltinControl::Repeat:
    case EBtBuiltinControl::Retry: {
      FBtControlState& S = ControlStates[Plain.StateSlot];
      return QDBehaviorTree::EvaluateRepeat(Ops, Plain.Builtin == EBtBuiltinControl::Retry, S.Count, S.Iterations,
                                            S.WaitTick, bAllowWork);
    }
    default: return EBtResult::Running;
  }
}

// The evaluation of a Running built-in Sequence or Selector with work allowed, once its entry
// checks have passed and its unit is spent: its Tick is the base one (Running, no call), so the
// same events follow in the same order without the entry, completion and dispatch branches of
// the general evaluation.
template <EBtBuiltinControl Kind>
QD_FORCEINLINE EBtResult UBtInstance::EvaluateRunningBuiltin(int32 Occurrence) {
  FBtNodeRecord& Record = NodeRecords[Occurrence];
  Record.bEvaluating = true;
  Record.LastEvaluatedTick = TickStamp();
  ++SerialCounter;  // the scope Tick would have opened
  TraceNode(Occurrence, EBtTraceKind::Tick, EBtResult::Running);
  EBtResult Answer = EBtResult::Running;
  if (State == EBtInstanceState::Running && !bStopPending) {
    // Mostly checked already by this tick's status walk.
    if (Record.LastStatusTick != TickStamp()) CheckControlStatus(Occurrence);
    if (Record.Phase == EBtPhase::Running) {
      const bool bPreviousChildWork = bChildWork;
      bChildWork = true;
      ++SerialCounter;  // the scope the call would have opened
      FBuiltinOps Ops(*this, Occurrence);
      int32& Current = ControlStates[Plains[Occurrence].StateSlot].Current;
      EBtResult Evaluated;
      if constexpr (Kind == EBtBuiltinControl::Sequence) {
        Evaluated = QDBehaviorTree::EvaluateSequence(Ops, Current, true);
      } else {
        static_assert(Kind == EBtBuiltinControl::Selector);
        Evaluated = QDBehaviorTree::EvaluateSelector(Ops, Current, true);
      }
      TraceNode(Occurrence, EBtTraceKind::ControlEvaluate, Evaluated);
      bChildWork = bPreviousChildWork;
      if (Record.Phase == EBtPhase::Running && Evaluated != EBtResult::Running) CompleteOrExit(Occurrence, Evaluated);
    }
    if (Record.Phase == EBtPhase::Stopping) SettleStopping(Occurrence);
    Answer = Record.Phase == EBtPhase::Complete ? Record.Result : EBtResult::Running;
  }
  Record.bEvaluating = false;
  return Answer;
}

// EvaluateNode of a Running built-in Sequence, as a built-in control steps to it (the control
// that steps down a running branch on most ticks).
EBtResult UBtInstance::EvaluateRunningSequence(int32 Occurrence) {
  if (!SpendWork(Occurrence)) return EBtResult::Running;
  const FBtNodeRecord& Record = NodeRecords[Occurrence];
  if (Record.bEvaluating) {
    Fault(Occurrence, "Reentrant child evaluation is forbidden.");
    return EBtResult::Running;
  }
  if (Record.LastEvaluatedTick == TickStamp()) return EBtResult::Running;
  if (QD_UNLIKELY(bDebugCapture)) return EvaluateTimed(Occurrence, true);
  return EvaluateRunningBuiltin<EBtBuiltinControl::Sequence>(Occurrence);
}
