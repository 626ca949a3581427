// Probing, resets, completion, cancellation and settling, and protection.
#include "BtInstance.h"

#include <cmath>

#include "BtInstanceInline.h"
#include "BtReferenceInstance.h"

using namespace QDBehaviorTree;

namespace {
const char* const TimeoutMessage = "Cancellation timed out; owned work remains retained pending acknowledgement.";
}  // namespace

bool UBtInstance::ProbeNode(int32 Occurrence) { return ProbeNodeInline(Occurrence); }

bool UBtInstance::CallProbeChildren(int32 Occurrence) {
  bool bResult;
  if (Plains[Occurrence].Builtin != EBtBuiltinControl::None) {
    ++SerialCounter;
    bResult = BuiltinProbeChildren(Occurrence);
  } else {
    FScopeGuard Guard(*this, Occurrence, EBtTraceKind::ControlProbe, false);
    bResult = static_cast<UBtControl*>(NodeSlots[Occurrence].Node)->ProbeChildren();
  }
  TraceNode(Occurrence, EBtTraceKind::ControlProbe, bResult ? EBtResult::Success : EBtResult::Failure);
  return bResult;
}

bool UBtInstance::BuiltinProbeChildren(int32 Occurrence) {
  FBuiltinOps Ops(*this, Occurrence);
  switch (Plains[Occurrence].Builtin) {
    case EBtBuiltinControl::Selector: return QDBehaviorTree::ProbeAny(Ops);
    case EBtBuiltinControl::ParallelAll: return QDBehaviorTree::ProbeEvery(Ops);
    default: return QDBehaviorTree::ProbeFirst(Ops);
  }
}

bool UBtInstance::ProbeChildOf(int32 Control, int32 Child) {
  if (QD_UNLIKELY(bReference)) return static_cast<UBtReferenceInstance*>(this)->ProbeChildPlain(Control, Child);
  return ProbeChildInline(Control, Child);
}

// Writing a reset record over the whole run costs less than walking the subtree to find the
// records that are not reset yet, and leaves every record below the occurrence reset.
void UBtInstance::ResetNode(int32 Occurrence) {
  if (IsPristine(NodeRecords[Occurrence], TickStamp())) return;
  const int32 End = Occurrence + Plains[Occurrence].SubtreeSize;
  FBtNodeRecord* const First = NodeRecords.data() + Occurrence;
  FBtNodeRecord* const Last = NodeRecords.data() + End;
  if (NumStopping != 0) {
    for (const FBtNodeRecord* R = First; R != Last; ++R) NumStopping -= R->Phase == EBtPhase::Stopping;
  }
  // One 16-byte store a record, four a step: the bit fields keep a field-wise assignment, and a
  // byte pattern the compiler knows, from being stored whole. Records need not be 16-byte aligned.
  using FRecordBytes = long long __attribute__((vector_size(16), aligned(1), may_alias));
  static_assert(sizeof(FRecordBytes) == sizeof(FBtNodeRecord));
  // Built over zeroed bytes, so that its padding is known too and the pattern is a constant.
  alignas(FBtNodeRecord) unsigned char ResetBytes[sizeof(FBtNodeRecord)] = {};
  new (ResetBytes) FBtNodeRecord();
  FRecordBytes Pattern;
  std::memcpy(&Pattern, ResetBytes, sizeof(Pattern));
  FRecordBytes* R = reinterpret_cast<FRecordBytes*>(First);
  FRecordBytes* const End4 = R + ((Last - First) & ~std::ptrdiff_t{3});
  for (; R != End4; R += 4) {
    R[0] = Pattern;
    R[1] = Pattern;
    R[2] = Pattern;
    R[3] = Pattern;
  }
  for (FRecordBytes* const EndAll = reinterpret_cast<FRecordBytes*>(Last); R != EndAll; ++R) *R = Pattern;
  if (bHasClaims) std::fill(ClaimedResources.begin() + Occurrence, ClaimedResources.begin() + End, NAME_None);
}

bool UBtInstance::ResetChildOf(int32 Control, int32 Child) {
  if (QD_UNLIKELY(bReference)) return static_cast<UBtReferenceInstance*>(this)->ResetChildPlain(Control, Child);
  return ResetChildInline(Control, Child);
}

bool UBtInstance::TryCancelChildOf(int32 Control, int32 Child) {
  if (QD_UNLIKELY(bReference)) return static_cast<UBtReferenceInstance*>(this)->TryCancelChildPlain(Control, Child);
  if (State != EBtInstanceState::Running || bStopPending || !SpendWork(Control)) return false;
  if (IsProtected(Child)) {
    Trace(Child, EBtTraceKind::BlockedByProtection, EBtResult::Running);
    return false;
  }
  RequestCancel(Child, EBtExitReason::Cancelled);
  SettleStopping(Child);
  return !IsActive(NodeRecords[Child].Phase);
}

void UBtInstance::CompleteNode(int32 Occurrence, EBtResult Result) {
  FBtNodeRecord& Record = NodeRecords[Occurrence];
  Record.ExitReason = Result == EBtResult::Success ? EBtExitReason::Succeeded : EBtExitReason::Failed;
  BeginStopping(Record);
  Record.Result = Result;
  NodeSlots[Occurrence].Time = GameTime;
  const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
  const int32* Children = ChildrenOf(Plain);
  for (int32 C = 0; C < Plain.NumChildren; ++C) {
    const int32 Child = Children[C];
    FBtNodeRecord& ChildRecord = NodeRecords[Child];
    if (ChildRecord.Phase == EBtPhase::Running) {
      BeginStopping(ChildRecord);
      NodeSlots[Child].Time = GameTime;
      ChildRecord.bCallbackQueued = false;
    }
    if (ChildRecord.Phase == EBtPhase::Stopping) {
      ChildRecord.bCancelRequested = true;
      ChildRecord.Result = EBtResult::Failure;
      ChildRecord.ExitReason = EBtExitReason::Cancelled;
      const FBtOccurrenceRuntime& ChildPlain = Plains[Child];
      const int32* Grandchildren = ChildrenOf(ChildPlain);
      for (int32 G = 0; G < ChildPlain.NumChildren; ++G) {
        RequestCancel(Grandchildren[G], EBtExitReason::Cancelled);
      }
    }
  }
}

void UBtInstance::RequestCancel(int32 Occurrence, EBtExitReason Reason) {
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
  const int32* Children = ChildrenOf(Plain);
  for (int32 C = 0; C < Plain.NumChildren; ++C) RequestCancel(Children[C], Reason);
}

void UBtInstance::ApplyPendingStopNow() {
  bStopPending = false;
  if (!NodeRecords.empty()) RequestCancel(0, PendingExitReason);
  for (int32 Global : DefinitionPtr->GlobalOccurrences) RequestCancel(Global, PendingExitReason);
  SettleAll();
}

void UBtInstance::SettleAllNow() {
  for (int32 Global : DefinitionPtr->GlobalOccurrences) SettleStopping(Global);
  SettleStopping(0);
}

void UBtInstance::SettleStopping(int32 Occurrence) {
  const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
  const int32* Children = ChildrenOf(Plain);
  bool bChildActive = false;
  const FBtNodeRecord* Records = NodeRecords.data();
  for (int32 C = 0; C < Plain.NumChildren; ++C) {
    const int32 Child = Children[C];
    const EBtPhase ChildPhase = Records[Child].Phase;
    // A settled or never-entered child has nothing active below it.
    if (ChildPhase == EBtPhase::Inactive || ChildPhase == EBtPhase::Complete) continue;
    SettleStopping(Child);
    bChildActive |= IsActive(Records[Child].Phase);
  }
  FBtNodeRecord& Record = NodeRecords[Occurrence];
  if (Record.Phase != EBtPhase::Stopping) return;
  if (!bChildActive) {
    if (Record.bCancelRequested && !Record.bCancelDelivered) {
      Record.bCancelDelivered = true;
      TraceNode(Occurrence, EBtTraceKind::Cancel, EBtResult::Running, Record.ExitReason);
      bool bAccepted = true;
      if (!SkipsBaseEvent(Occurrence, BtBase_Cancel)) {
        FScopeGuard Guard(*this, Occurrence, EBtTraceKind::Cancel, true);
        bAccepted = NodeSlots[Occurrence].Node->Cancel(NodeRecords[Occurrence].ExitReason);
      }
      NodeRecords[Occurrence].bCancelAccepted |= bAccepted;
    }
    FBtNodeRecord& R = NodeRecords[Occurrence];
    if (!(R.bCancelRequested && !R.bCancelAccepted)) {
      R.Phase = EBtPhase::Complete;
      --NumStopping;
      R.bCallbackQueued = false;
      TraceNode(Occurrence, EBtTraceKind::Exit, R.Result, R.ExitReason);
      if (!SkipsBaseEvent(Occurrence, BtBase_Exit)) {
        FScopeGuard Guard(*this, Occurrence, EBtTraceKind::Exit, true);
        NodeSlots[Occurrence].Node->Exit(NodeRecords[Occurrence].ExitReason);
      }
      if (bHasClaims) ReleaseResource(Occurrence);
      return;
    }
  }
  if (std::isfinite(CancellationTimeout) && CancellationTimeout > 0.0 &&
      GameTime - NodeSlots[Occurrence].Time < CancellationTimeout) {
    return;
  }
  bCancellationTimedOut = true;
  Fault(Occurrence, TimeoutMessage);
}

void UBtInstance::ReleaseResource(int32 Occurrence) {
  const FName Resource = GetClaimedResource(Occurrence);
  if (Resource.IsNone()) return;
  const FBtNodeRecord& Record = NodeRecords[Occurrence];
  TMap<FName, FBtActivationToken>& Claims = GetResourceClaims();
  auto It = Claims.find(Resource);
  if (It != Claims.end() && It->second.Occurrence == Occurrence && It->second.Activation == Record.Activation) {
    Claims.erase(It);
    Trace(Occurrence, EBtTraceKind::ResourceRelease, EBtResult::Success, Record.ExitReason, Resource.ToString());
  }
  ClaimedResources[Occurrence] = NAME_None;
}

bool UBtInstance::IsSubtreeProtected(int32 Occurrence) const {
  if (NodeRecords[Occurrence].Phase != EBtPhase::Running) return false;
  const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
  const int32* Children = ChildrenOf(Plain);
  if (Plain.bUninterruptible) return true;
  for (int32 C = 0; C < Plain.NumChildren; ++C) {
    if (IsSubtreeProtected(Children[C])) return true;
  }
  return false;
}

bool UBtInstance::IsProtected(int32 Occurrence) const {
  if (QD_UNLIKELY(bReference)) return static_cast<const UBtReferenceInstance*>(this)->IsProtectedPlain(Occurrence);
  if (!DefinitionPtr || !DefinitionPtr->bAnyUninterruptible || Occurrence < 0 || Occurrence >= Num(NodeRecords)) return false;
  if (NodeRecords[Occurrence].Phase != EBtPhase::Running) return false;
  if (IsSubtreeProtected(Occurrence)) return true;
  for (int32 A = Plains[Occurrence].Parent; A >= 0; A = Plains[A].Parent) {
    if (NodeRecords[A].Phase == EBtPhase::Running && Plains[A].bUninterruptible) return true;
  }
  return false;
}
