// Probing, resets, completion, cancellation and settling, and protection.
#include "BtInstance.h"

#include <cmath>

#include "BtInstanceInline.h"

using namespace QDBehaviorTree;

// The stop operations of the stop rules (BtControlRules.h) on this instance's records.
struct UBtInstance::FStopOps {
  UBtInstance& I;
  QD_ALWAYS_INLINE FBtNodeRecord& Record(int32 O) { return I.NodeRecords[O]; }
  QD_ALWAYS_INLINE int32 NumChildren(int32 O) const { return I.Plains[O].NumChildren; }
  QD_ALWAYS_INLINE int32 Child(int32 O, int32 C) const { return I.ChildrenOf(I.Plains[O])[C]; }
  QD_ALWAYS_INLINE void BeginStopping(int32 O) {
    I.BeginStopping(I.NodeRecords[O]);
    // The slot's time now holds the moment stopping began, which StoppingSince hands to the
    // timeout check.
    I.NodeSlots[O].Time = I.GameTime;
  }
  // ResetNode lowers the same counter for records it overwrites while they are Stopping, so a
  // record must leave that phase by one way or the other, not be counted twice.
  QD_ALWAYS_INLINE void EndStopping(int32) { --I.NumStopping; }
  // A settled or never-entered child has nothing active below it.
  static bool SettlesChild(EBtPhase Phase) { return Phase != EBtPhase::Inactive && Phase != EBtPhase::Complete; }
  QD_ALWAYS_INLINE void Trace(int32 O, EBtTraceKind Kind, EBtResult Result, EBtExitReason Reason) {
    I.TraceNode(O, Kind, Result, Reason);
  }
  QD_ALWAYS_INLINE bool CallCancel(int32 O, EBtExitReason Reason) {
    // A node that keeps the base Cancel reports true without a call. Otherwise the scope allows
    // work, unlike the scopes opened for probes.
    if (I.SkipsBaseEvent(O, BtBase_Cancel)) return true;
    FScopeGuard Guard(I, O, EBtTraceKind::Cancel, true);
    return I.NodeSlots[O].Node->Cancel(Reason);
  }
  QD_ALWAYS_INLINE void CallExit(int32 O, EBtExitReason Reason) {
    if (I.SkipsBaseEvent(O, BtBase_Exit)) return;
    FScopeGuard Guard(I, O, EBtTraceKind::Exit, true);
    I.NodeSlots[O].Node->Exit(Reason);
  }
  QD_ALWAYS_INLINE void Release(int32 O) {
    // Until the first claim ClaimedResources has no slots, so the flag must be tested before
    // ReleaseResource indexes it.
    if (I.bHasClaims) I.ReleaseResource(O);
  }
  double CancellationTimeout() const { return I.CancellationTimeout; }
  double GameTime() const { return I.GameTime; }
  double StoppingSince(int32 O) const { return I.NodeSlots[O].Time; }
  void TimedOut(int32 O) {
    // The flag is set first so that it already holds while Fault runs.
    I.bCancellationTimedOut = true;
    I.Fault(O, CancellationTimeoutMessage);
  }
};

bool UBtInstance::ProbeNode(int32 Occurrence) { return ProbeNodeInline(Occurrence); }

bool UBtInstance::CallProbeChildren(int32 Occurrence) {
  bool bResult;
  // A built-in control is probed by the instance itself, with no scope and perhaps no node object.
  // The serial still advances, so numbering matches that of a control called through its node.
  if (Plains[Occurrence].Builtin != EBtBuiltinControl::None) {
    ++SerialCounter;
    bResult = BuiltinProbeChildren(Occurrence);
  } else {
    FScopeGuard Guard(*this, Occurrence, EBtTraceKind::ControlProbe, false);
    // The cast relies on bControl, which the callers test before they come here.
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
    // A built-in kind without a case above is probed by ProbeFirst, so a new kind with another
    // rule needs its own case.
    default: return QDBehaviorTree::ProbeFirst(Ops);
  }
}

bool UBtInstance::ProbeChildOf(int32 Control, int32 Child) { return ProbeChildInline(Control, Child); }

// Writing a reset record over the whole run costs less than walking the subtree to find the
// records that are not reset yet, and leaves every record below the occurrence reset.
void UBtInstance::ResetNode(int32 Occurrence) {
  if (IsPristine(NodeRecords[Occurrence], TickStamp())) return;
  // A subtree occupies one unbroken run of records starting at its root: occurrence 5 with a
  // SubtreeSize of 4 covers records 5 to 8, and End is 9.
  const int32 End = Occurrence + Plains[Occurrence].SubtreeSize;
  FBtNodeRecord* const First = NodeRecords.data() + Occurrence;
  FBtNodeRecord* const Last = NodeRecords.data() + End;
  if (NumStopping != 0) {
    // Records that are still Stopping must leave the count before their phase is overwritten
    // below. The comparison subtracts 1 or 0.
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
  // The count is rounded down to a multiple of four: 11 records give 8 here, written in two steps,
  // and the loop after this one writes the last 3.
  FRecordBytes* const End4 = R + ((Last - First) & ~std::ptrdiff_t{3});
  for (; R != End4; R += 4) {
    R[0] = Pattern;
    R[1] = Pattern;
    R[2] = Pattern;
    R[3] = Pattern;
  }
  for (FRecordBytes* const EndAll = reinterpret_cast<FRecordBytes*>(Last); R != EndAll; ++R) *R = Pattern;
  // Only the names kept per occurrence are cleared here. Dropping the entry in the claims map is
  // the work of ReleaseResource, which needs both the name and the record's activation, so a
  // release has to come before the reset.
  if (bHasClaims) std::fill(ClaimedResources.begin() + Occurrence, ClaimedResources.begin() + End, NAME_None);
}

bool UBtInstance::ResetChildOf(int32 Control, int32 Child) { return ResetChildInline(Control, Child); }

// True means the child is no longer active when the call returns. A unit of the control's work is
// spent even when protection then blocks the cancel.
bool UBtInstance::TryCancelChildOf(int32 Control, int32 Child) {
  if (State != EBtInstanceState::Running || bStopPending || !SpendWork(Control)) return false;
  if (IsProtected(Child)) {
    Trace(Child, EBtTraceKind::BlockedByProtection, EBtResult::Running);
    return false;
  }
  RequestCancel(Child, EBtExitReason::Cancelled);
  // Settling at once lets a child that can finish its cancel do so within this call. One that
  // cannot stays active, and the control gets false.
  SettleStopping(Child);
  return !IsActive(NodeRecords[Child].Phase);
}

void UBtInstance::CompleteNode(int32 Occurrence, EBtResult Result) {
  FStopOps Ops{*this};
  BeginCompletion(Ops, Occurrence, Result);
}

void UBtInstance::RequestCancel(int32 Occurrence, EBtExitReason Reason) {
  FStopOps Ops{*this};
  QDBehaviorTree::RequestCancel(Ops, Occurrence, Reason);
}

void UBtInstance::ApplyPendingStopNow() {
  // The flag is cleared before any node is called, so a stop requested from a Cancel or Exit below
  // stays pending instead of being wiped afterwards.
  bStopPending = false;
  if (!NodeRecords.empty()) RequestCancel(0, PendingExitReason);
  // Global occurrences get their own request in addition to the one for occurrence 0.
  for (int32 Global : DefinitionPtr->GlobalOccurrences) RequestCancel(Global, PendingExitReason);
  SettleAll();
}

void UBtInstance::SettleAllNow() {
  // Globals settle before occurrence 0, the reverse of the order in which ApplyPendingStopNow
  // cancels them.
  for (int32 Global : DefinitionPtr->GlobalOccurrences) SettleStopping(Global);
  SettleStopping(0);
}

void UBtInstance::SettleStopping(int32 Occurrence) {
  FStopOps Ops{*this};
  QDBehaviorTree::SettleStopping(Ops, Occurrence);
}

void UBtInstance::ReleaseResource(int32 Occurrence) {
  const FName Resource = GetClaimedResource(Occurrence);
  if (Resource.IsNone()) return;
  const FBtNodeRecord& Record = NodeRecords[Occurrence];
  // The claim is matched by occurrence and activation as well as by name, and the release is
  // traced only if DropClaim reports true. The name is cleared either way, so a second call
  // returns at the None check.
  if (DropClaim(GetResourceClaims(), Resource, Occurrence, Record.Activation)) {
    Trace(Occurrence, EBtTraceKind::ResourceRelease, EBtResult::Success, Record.ExitReason, Resource.ToString());
  }
  ClaimedResources[Occurrence] = NAME_None;
}

bool UBtInstance::IsSubtreeProtected(int32 Occurrence) const {
  // The search goes down through Running nodes only, so an uninterruptible node below a parent in
  // another phase does not count.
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
  if (!DefinitionPtr || !DefinitionPtr->bAnyUninterruptible || Occurrence < 0 || Occurrence >= Num(NodeRecords)) return false;
  if (NodeRecords[Occurrence].Phase != EBtPhase::Running) return false;
  if (IsSubtreeProtected(Occurrence)) return true;
  // Protection also comes from above. If occurrence 2 is uninterruptible and Running, its running
  // child 4 is protected even when nothing under 4 is. An ancestor in another phase gives no
  // protection, but the walk continues past it until the parent index is negative.
  for (int32 A = Plains[Occurrence].Parent; A >= 0; A = Plains[A].Parent) {
    if (NodeRecords[A].Phase == EBtPhase::Running && Plains[A].bUninterruptible) return true;
  }
  return false;
}
