#include "BtReferenceInstance.h"

#include <algorithm>
#include <cmath>

#include "BtControl.h"
#include "BtInstanceInline.h"
#include "BtRuntimeNode.h"
#include "Core/Threading.h"
#include "Object/Reflection.h"

using namespace QDBehaviorTree;

namespace {
const char* const ReferenceTimeoutMessage =
    "Cancellation timed out; owned work remains retained pending acknowledgement.";
}  // namespace

void UBtReferenceInstance::PrepareMarks() {
  if (MarksFor == InstanceId && Num(ProbeTicks) == NumRecords()) return;
  MarksFor = InstanceId;
  const std::size_t Count = static_cast<std::size_t>(NumRecords());
  StatusTicks.assign(Count, -1);
  EvaluatedTicks.assign(Count, -1);
  ProbeTicks.assign(Count, -1);
  ProbeResults.assign(Count, 0);
}

UBtControl* UBtReferenceInstance::ControlOf(int32 Occurrence) const { return Cast<UBtControl>(NodeOf(Occurrence)); }

// ---- The tick, step by step -------------------------------------------------------------------

EBtResult UBtReferenceInstance::RunTick(double DeltaTime) {
  if (!IsInGameThread() || !bInitialized || bTicking || State == EBtInstanceState::Stopped) return EBtResult::Failure;
  PrepareMarks();
  bTicking = true;
  if (bDebugCapture) {
    BuildDebugNodes();
    for (FBtDebugNode& Node : DebugNodes) Node.WorkMilliseconds = 0.0;
  }
  BeginTickTrace();
  bAdvanced = false;
  UpdateTraceRoom();
  ++TickNumber;
  DroppedTraceEvents = 0;
  WorkBudget = std::clamp(MaxWorkPerTick, 1, MaxWorkLimit);
  if (!(DeltaTime >= 0.0) || !std::isfinite(GameTime + DeltaTime)) {
    Fault(0, "Tick requires finite, nonnegative elapsed game time.");
    DeltaTime = 0.0;
  }
  if (ContextPtr) ContextPtr->DeltaTime = DeltaTime;
  GameTimeBeforeAdvance = GameTime;
  GameTime += DeltaTime;
  bAdvanced = true;
  UpdateTraceRoom();
  // Only the callbacks queued before this tick are delivered in it.
  std::swap(EventBatch, Callbacks);
  bHasCallbacks = false;
  EventsThisTick = 0;
  constexpr int32 Root = 0;
  if (State == EBtInstanceState::Running && NodeRecords[Root].Phase == EBtPhase::Complete) ResetSubtree(Root);
  if (bTrackOwner && !IsOwnerValid()) Stop(EBtExitReason::OwnerInvalidated);
  ApplyPendingStopPlain();
  if (State == EBtInstanceState::Running) {
    for (int32 Global : DefinitionPtr->GlobalOccurrences) {
      if (NodeRecords[Global].Phase == EBtPhase::Running) CheckContinue(Global);
    }
    if (NodeRecords[Root].Phase == EBtPhase::Running) CheckContinue(Root);
  }
  ApplyPendingStopPlain();
  DeliverCallbacks();
  SettleEverything();
  ApplyPendingStopPlain();
  if (State == EBtInstanceState::Running) {
    for (int32 Global : DefinitionPtr->GlobalOccurrences) CheckStatusTree(Global);
    CheckStatusTree(Root);
  }
  SettleEverything();
  ApplyPendingStopPlain();
  for (int32 Global : DefinitionPtr->GlobalOccurrences) {
    if (State != EBtInstanceState::Running) break;
    const EBtResult R = Evaluate(Global, true);
    const FBtNodeRecord& Record = NodeRecords[Global];
    if (R == EBtResult::Failure || (Record.Phase == EBtPhase::Stopping && Record.Result == EBtResult::Failure)) {
      Fault(Global, "Global task failed.");
    }
  }
  ApplyPendingStopPlain();
  EBtResult Result = EBtResult::Running;
  if (State == EBtInstanceState::Running) Result = Evaluate(Root, true);
  ApplyPendingStopPlain();
  SettleEverything();
  if (State == EBtInstanceState::Stopping && !AnyActiveRecord()) State = EBtInstanceState::Stopped;
  if (State == EBtInstanceState::Running) {
    if (NodeRecords[Root].Phase == EBtPhase::Complete) Result = NodeRecords[Root].Result;
  } else {
    Result = EBtResult::Failure;
  }
  if (bDebugCapture) RefreshSnapshot(0.0);
  NumTraceEntries = NumTrace();
  bTicking = false;
  return Result;
}

void UBtReferenceInstance::DeliverCallbacks() {
  for (const FBtQueuedCallback& Entry : EventBatch) {
    if (Entry.bIsEvent) {
      if (State != EBtInstanceState::Running) continue;
      const FString TagText = Entry.Event.Tag.ToString();
      // Every occurrence Running when its turn comes hears the event, in occurrence order.
      for (int32 Index = 0; Index < NumRecords() && State == EBtInstanceState::Running; ++Index) {
        if (NodeRecords[Index].Phase != EBtPhase::Running) continue;
        if (!SpendWork(Index)) break;
        Trace(Index, EBtTraceKind::EventDelivered, EBtResult::Success, EBtExitReason::Succeeded, TagText);
        FScopeGuard Guard(*this, Index, EBtTraceKind::EventDelivered, true);
        NodeOf(Index)->OnEvent(Entry.Event);
      }
      ApplyPendingStopPlain();
      continue;
    }
    if (AcceptCallback(Entry)) Complete(Entry.Token.Occurrence, Entry.Result);
  }
  EventBatch.clear();
}

// ---- Continuation and status --------------------------------------------------------------------

// A Running occurrence may go on when its own check and every guard's pass; then each Running
// child is checked in turn.
void UBtReferenceInstance::CheckContinue(int32 Occurrence) {
  if (!SpendWork(Occurrence)) return;
  bool bContinue = true;
  {
    FScopeGuard Guard(*this, Occurrence, EBtTraceKind::CanContinue, false);
    bContinue = NodeOf(Occurrence)->CanContinue();
  }
  Trace(Occurrence, EBtTraceKind::CanContinue, bContinue ? EBtResult::Success : EBtResult::Failure);
  if (!bContinue || !CheckGuards(Occurrence, false)) {
    Cancel(Occurrence, EBtExitReason::ContinuationFailed);
    return;
  }
  const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
  for (int32 C = 0; C < Plain.NumChildren; ++C) {
    const int32 Child = ChildrenOf(Plain)[C];
    if (NodeRecords[Child].Phase == EBtPhase::Running) CheckContinue(Child);
  }
}

bool UBtReferenceInstance::CheckGuards(int32 Occurrence, bool bEnter) {
  const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
  for (int32 G = 0; G < Plain.NumGuards; ++G) {
    if (!SpendWork(Occurrence)) return false;
    UBtGuard* Guard = DefinitionPtr->GuardObjects[Plain.FirstGuard + G];
    const bool bPass = bEnter ? Guard->CanEnter(ContextPtr) : Guard->CanContinue(ContextPtr);
    Trace(Occurrence, bEnter ? EBtTraceKind::GuardEnter : EBtTraceKind::GuardContinue,
          bPass ? EBtResult::Success : EBtResult::Failure, EBtExitReason::Succeeded, Guard->GetClass()->GetName());
    if (!bPass) return false;
  }
  return true;
}

// Each Running control's status, once a tick, from the top down; a control that stops running
// checks no more of its children.
void UBtReferenceInstance::CheckStatusTree(int32 Occurrence) {
  CheckStatus(Occurrence);
  const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
  for (int32 C = 0; C < Plain.NumChildren && NodeRecords[Occurrence].Phase == EBtPhase::Running; ++C) {
    const int32 Child = ChildrenOf(Plain)[C];
    if (NodeRecords[Child].Phase == EBtPhase::Running) CheckStatusTree(Child);
  }
}

void UBtReferenceInstance::CheckStatus(int32 Occurrence) {
  if (!Plains[Occurrence].bControl || NodeRecords[Occurrence].Phase != EBtPhase::Running ||
      StatusTicks[Occurrence] == TickNumber) {
    return;
  }
  if (!SpendWork(Occurrence)) return;
  StatusTicks[Occurrence] = TickNumber;
  EBtResult Status;
  {
    FScopeGuard Guard(*this, Occurrence, EBtTraceKind::ControlStatus, false);
    Status = ControlOf(Occurrence)->CheckStatus();
  }
  Trace(Occurrence, EBtTraceKind::ControlStatus, Status);
  if (Status != EBtResult::Running && State == EBtInstanceState::Running && !bStopPending) Complete(Occurrence, Status);
}

// ---- Evaluation ---------------------------------------------------------------------------------

EBtResult UBtReferenceInstance::Evaluate(int32 Occurrence, bool bWorkAllowed) {
  if (!SpendWork(Occurrence)) return EBtResult::Running;
  FBtNodeRecord& Record = NodeRecords[Occurrence];
  if (Record.Phase == EBtPhase::Complete) return Record.Result;
  if (Record.Phase == EBtPhase::Stopping) return EBtResult::Running;
  if (Record.bEvaluating) {
    Fault(Occurrence, "Reentrant child evaluation is forbidden.");
    return EBtResult::Running;
  }
  if (EvaluatedTicks[Occurrence] == TickNumber) return EBtResult::Running;
  UBtRuntimeNode* Node = NodeOf(Occurrence);
  FBtNodeSlot& Slot = NodeSlots[Occurrence];
  EBtResult Returned = EBtResult::Running;
  if (Record.Phase == EBtPhase::Inactive) {
    if (!bWorkAllowed) return EBtResult::Running;
    if (!Probe(Occurrence)) {
      Record.Phase = EBtPhase::Complete;
      Record.Result = EBtResult::Failure;
      return EBtResult::Failure;
    }
    if (State != EBtInstanceState::Running) return EBtResult::Running;
    Record.Phase = EBtPhase::Running;
    Record.Activation = ++ActivationCounter;
    Record.bEvaluating = true;
    EvaluatedTicks[Occurrence] = TickNumber;
    {
      FScopeGuard Guard(*this, Occurrence, EBtTraceKind::Enter, true);
      Returned = Node->Enter();
    }
    Slot.Time = GameTime;
    Trace(Occurrence, EBtTraceKind::Enter, Returned);
  } else {
    Record.bEvaluating = true;
    EvaluatedTicks[Occurrence] = TickNumber;
    if (bWorkAllowed) {
      // The game time since the last Enter or Tick call.
      const double Pending = GameTime - Slot.Time;
      {
        FScopeGuard Guard(*this, Occurrence, EBtTraceKind::Tick, true);
        Returned = Node->Tick(Pending);
      }
      Slot.Time = GameTime;
      Trace(Occurrence, EBtTraceKind::Tick, Returned);
    }
  }
  EBtResult Answer = EBtResult::Running;
  if (State == EBtInstanceState::Running && !bStopPending) {
    if (Returned != EBtResult::Running) {
      if (Record.Phase == EBtPhase::Running) Complete(Occurrence, Returned);
    } else if (Plains[Occurrence].bControl) {
      CheckStatus(Occurrence);
      if (Record.Phase == EBtPhase::Running) {
        const bool bPreviousChildWork = bChildWork;
        bChildWork = bWorkAllowed;
        EBtResult Evaluated;
        {
          FScopeGuard Guard(*this, Occurrence, EBtTraceKind::ControlEvaluate, bWorkAllowed);
          Evaluated = ControlOf(Occurrence)->EvaluateChildren(bWorkAllowed);
        }
        Trace(Occurrence, EBtTraceKind::ControlEvaluate, Evaluated);
        bChildWork = bPreviousChildWork;
        if (Record.Phase == EBtPhase::Running && Evaluated != EBtResult::Running) Complete(Occurrence, Evaluated);
      }
    }
    if (Record.Phase == EBtPhase::Stopping) Settle(Occurrence);
    Answer = Record.Phase == EBtPhase::Complete ? Record.Result : EBtResult::Running;
  }
  Record.bEvaluating = false;
  return Answer;
}

EBtResult UBtReferenceInstance::EvaluateChildPlain(int32 Control, int32 Child, bool bAllowWork) {
  PrepareMarks();
  if (State != EBtInstanceState::Running || bStopPending) return EBtResult::Failure;
  const bool bWork = bAllowWork && bChildWork;
  // A control without concurrent children enters a child only once its siblings have settled.
  if (bWork && !Plains[Control].bConcurrentChildren && NodeRecords[Child].Phase == EBtPhase::Inactive &&
      WaitsForSibling(Control, Child)) {
    return EBtResult::Running;
  }
  return Evaluate(Child, bWork);
}

bool UBtReferenceInstance::WaitsForSibling(int32 Control, int32 Child) {
  const FBtOccurrenceRuntime& Plain = Plains[Control];
  for (int32 C = 0; C < Plain.NumChildren; ++C) {
    const int32 Sibling = ChildrenOf(Plain)[C];
    if (Sibling == Child || !IsActive(NodeRecords[Sibling].Phase)) continue;
    Trace(Child, IsProtectedPlain(Sibling) ? EBtTraceKind::BlockedByProtection : EBtTraceKind::ControlEvaluate,
          EBtResult::Running, EBtExitReason::Succeeded,
          "Waiting for sibling ownership: " + DefinitionPtr->Occurrences[Sibling].Path);
    SpendWork(Control);
    return true;
  }
  return false;
}

// ---- Probing and resets -------------------------------------------------------------------------

// Once a tick at most: a second probe in the same tick answers as the first did.
bool UBtReferenceInstance::Probe(int32 Occurrence) {
  if (ProbeTicks[Occurrence] == TickNumber) return ProbeResults[Occurrence] != 0;
  ProbeTicks[Occurrence] = TickNumber;
  if (!SpendWork(Occurrence)) return false;
  bool bCanEnter;
  {
    FScopeGuard Guard(*this, Occurrence, EBtTraceKind::CanEnter, false);
    bCanEnter = NodeOf(Occurrence)->CanEnter();
  }
  Trace(Occurrence, EBtTraceKind::CanEnter, bCanEnter ? EBtResult::Success : EBtResult::Failure);
  const bool bPass = bCanEnter && CheckGuards(Occurrence, true);
  ProbeResults[Occurrence] = bPass;
  return bPass;
}

bool UBtReferenceInstance::ProbeChildren(int32 Occurrence) {
  bool bResult;
  {
    FScopeGuard Guard(*this, Occurrence, EBtTraceKind::ControlProbe, false);
    bResult = ControlOf(Occurrence)->ProbeChildren();
  }
  Trace(Occurrence, EBtTraceKind::ControlProbe, bResult ? EBtResult::Success : EBtResult::Failure);
  return bResult;
}

bool UBtReferenceInstance::ProbeChildPlain(int32 Control, int32 Child) {
  PrepareMarks();
  if (bStopPending || !SpendWork(Control)) return false;
  if (!Probe(Child) || State != EBtInstanceState::Running) return false;
  return !Plains[Child].bControl || ProbeChildren(Child);
}

// A reset occurrence is as new: no activation, phase, result, flags, marks or claim.
void UBtReferenceInstance::ResetSubtree(int32 Occurrence) {
  NodeRecords[Occurrence] = FBtNodeRecord();
  StatusTicks[Occurrence] = EvaluatedTicks[Occurrence] = ProbeTicks[Occurrence] = -1;
  ProbeResults[Occurrence] = 0;
  if (bHasClaims) ClaimedResources[Occurrence] = NAME_None;
  const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
  for (int32 C = 0; C < Plain.NumChildren; ++C) ResetSubtree(ChildrenOf(Plain)[C]);
}

void UBtReferenceInstance::ResetForStart() {
  PrepareMarks();
  if (NumRecords() > 0) ResetSubtree(0);
  for (int32 Global : DefinitionPtr->GlobalOccurrences) ResetSubtree(Global);
}

bool UBtReferenceInstance::ResetChildPlain(int32 Control, int32 Child) {
  PrepareMarks();
  if (bStopPending || !SpendWork(Control) || !bChildWork) return false;
  if (IsActive(NodeRecords[Child].Phase)) {
    Fault(Control, "Cannot reset a child while it owns work.");
    return false;
  }
  ResetSubtree(Child);
  return true;
}

// ---- Completion, cancellation and settling --------------------------------------------------

// A Running occurrence that finished stops; its Running children are cancelled (and theirs).
void UBtReferenceInstance::Complete(int32 Occurrence, EBtResult Result) {
  FBtNodeRecord& Record = NodeRecords[Occurrence];
  Record.ExitReason = Result == EBtResult::Success ? EBtExitReason::Succeeded : EBtExitReason::Failed;
  BeginStopping(Record);
  Record.Result = Result;
  NodeSlots[Occurrence].Time = GameTime;
  const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
  for (int32 C = 0; C < Plain.NumChildren; ++C) Cancel(ChildrenOf(Plain)[C], EBtExitReason::Cancelled);
}

void UBtReferenceInstance::Cancel(int32 Occurrence, EBtExitReason Reason) {
  FBtNodeRecord& Record = NodeRecords[Occurrence];
  if (Record.Phase == EBtPhase::Running) {
    BeginStopping(Record);
    NodeSlots[Occurrence].Time = GameTime;
    Record.bCallbackQueued = false;
  } else if (Record.Phase != EBtPhase::Stopping) {
    return;
  }
  Record.bCancelRequested = true;
  Record.Result = EBtResult::Failure;
  Record.ExitReason = Reason;
  const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
  for (int32 C = 0; C < Plain.NumChildren; ++C) Cancel(ChildrenOf(Plain)[C], Reason);
}

// Children settle first; a Stopping occurrence with no active child then hears its cancellation
// (once) and exits once that is accepted, or faults the instance when it waited too long.
void UBtReferenceInstance::Settle(int32 Occurrence) {
  const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
  bool bChildActive = false;
  for (int32 C = 0; C < Plain.NumChildren; ++C) {
    const int32 Child = ChildrenOf(Plain)[C];
    Settle(Child);
    bChildActive |= IsActive(NodeRecords[Child].Phase);
  }
  FBtNodeRecord& Record = NodeRecords[Occurrence];
  if (Record.Phase != EBtPhase::Stopping) return;
  if (!bChildActive) {
    if (Record.bCancelRequested && !Record.bCancelDelivered) {
      Record.bCancelDelivered = true;
      Trace(Occurrence, EBtTraceKind::Cancel, EBtResult::Running, Record.ExitReason);
      bool bAccepted;
      {
        FScopeGuard Guard(*this, Occurrence, EBtTraceKind::Cancel, true);
        bAccepted = NodeOf(Occurrence)->Cancel(Record.ExitReason);
      }
      Record.bCancelAccepted |= bAccepted;
    }
    if (!Record.bCancelRequested || Record.bCancelAccepted) {
      Record.Phase = EBtPhase::Complete;
      --NumStopping;
      Record.bCallbackQueued = false;
      Trace(Occurrence, EBtTraceKind::Exit, Record.Result, Record.ExitReason);
      {
        FScopeGuard Guard(*this, Occurrence, EBtTraceKind::Exit, true);
        NodeOf(Occurrence)->Exit(Record.ExitReason);
      }
      ReleaseResource(Occurrence);
      return;
    }
  }
  if (std::isfinite(CancellationTimeout) && CancellationTimeout > 0.0 &&
      GameTime - NodeSlots[Occurrence].Time < CancellationTimeout) {
    return;
  }
  bCancellationTimedOut = true;
  Fault(Occurrence, ReferenceTimeoutMessage);
}

void UBtReferenceInstance::SettleEverything() {
  for (int32 Global : DefinitionPtr->GlobalOccurrences) Settle(Global);
  if (NumRecords() > 0) Settle(0);
}

void UBtReferenceInstance::ApplyPendingStopPlain() {
  if (!bStopPending) return;
  bStopPending = false;
  if (NumRecords() > 0) Cancel(0, PendingExitReason);
  for (int32 Global : DefinitionPtr->GlobalOccurrences) Cancel(Global, PendingExitReason);
  SettleEverything();
}

bool UBtReferenceInstance::TryCancelChildPlain(int32 Control, int32 Child) {
  PrepareMarks();
  if (State != EBtInstanceState::Running || bStopPending || !SpendWork(Control)) return false;
  if (IsProtectedPlain(Child)) {
    Trace(Child, EBtTraceKind::BlockedByProtection, EBtResult::Running);
    return false;
  }
  Cancel(Child, EBtExitReason::Cancelled);
  Settle(Child);
  return !IsActive(NodeRecords[Child].Phase);
}

// ---- Protection ---------------------------------------------------------------------------------

// A Running occurrence is protected by a Running uninterruptible occurrence below it (itself
// included) or above it.
bool UBtReferenceInstance::IsBranchProtected(int32 Occurrence) const {
  if (NodeRecords[Occurrence].Phase != EBtPhase::Running) return false;
  const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
  if (Plain.bUninterruptible) return true;
  for (int32 C = 0; C < Plain.NumChildren; ++C) {
    if (IsBranchProtected(ChildrenOf(Plain)[C])) return true;
  }
  return false;
}

bool UBtReferenceInstance::IsProtectedPlain(int32 Occurrence) const {
  if (!DefinitionPtr || Occurrence < 0 || Occurrence >= NumRecords()) return false;
  if (!IsBranchProtected(Occurrence)) {
    if (NodeRecords[Occurrence].Phase != EBtPhase::Running) return false;
    for (int32 A = Plains[Occurrence].Parent; A >= 0; A = Plains[A].Parent) {
      if (NodeRecords[A].Phase == EBtPhase::Running && Plains[A].bUninterruptible) return true;
    }
    return false;
  }
  return true;
}

QD_IMPLEMENT_CLASS(UBtReferenceInstance, QDBehaviorTree) {}
