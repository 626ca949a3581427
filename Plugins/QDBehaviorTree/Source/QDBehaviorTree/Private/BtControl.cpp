/*
 * Carries out what a control node may ask for while it runs: evaluating, probing, resetting and
 * cancelling children, claiming a resource, drawing random numbers and tracing. An operation first
 * checks the thread, the callback it is called from and the state of the host, then turns the
 * child's index into an occurrence number and hands the work to the host, which holds the shared
 * state. A call from the wrong callback faults the host, while a call on a host that is stopping
 * or not running just returns a failure value. The functions near the end work out which events a
 * node or guard leaves to its base class.
 */
#include "BtControl.h"

#include <cstring>

#include "BtDefinition.h"
#include "BtNodeHost.h"
#include "BtNodeDefinition.h"
#include "Core/Threading.h"
#include "Object/Reflection.h"

namespace {
const char* const OutsideScopeMessage = "Control operation outside its callback, during a pure read, or in the wrong phase.";
}

// Requires 0 <= MinChildren <= MaxChildren <= 4096 and a child count within those limits, ends
// included. With limits 1 and 3, four children are refused with "1..3". A null declaration is
// refused even when the minimum is 0, and the same message is given when the limits themselves are
// at fault.
bool UBtControl::ValidateDeclaration(UBtNodeDefinition* Declaration, FString& Error) {
  const int32 Count = Declaration ? Declaration->GetChildCount() : 0;
  if (!Declaration || MinChildren < 0 || MinChildren > MaxChildren || MaxChildren > 4096 || Count < MinChildren ||
      Count > MaxChildren) {
    Error = FString::Printf("Control requires %d..%d children.", MinChildren, MaxChildren);
    return false;
  }
  return true;
}

// True while the host ticks and its current scope belongs to this occurrence. The test for 0 or
// more keeps two negative ids from passing as a match.
bool UBtControl::InOwnCallback() const {
  const UBtNodeHost* Owner = GetInstanceFast();
  return Owner && Owner->IsTicking() && OccurrenceId >= 0 && Owner->GetScope().Occurrence == OccurrenceId;
}

// Narrower than InOwnCallback: the callback must be the evaluation one, with no pure read open.
// InOwnCallback comes first because it also proves that Owner is not null.
bool UBtControl::InEvaluationScope() const {
  const UBtNodeHost* Owner = GetInstanceFast();
  return InOwnCallback() && Owner->GetScope().Kind == EBtTraceKind::ControlEvaluate && Owner->GetPureReadDepth() == 0;
}

void UBtControl::FaultOutsideScope() const {
  UBtNodeHost* Owner = GetInstanceFast();
  if (Owner && Owner->IsInitialized()) Owner->Fault(OccurrenceId, OutsideScopeMessage);
}

namespace {
// The occurrence of a control's child, for callers that have checked the thread and the
// instance; -1 (after the fault) when out of range.
int32 ChildOccurrence(UBtNodeHost* Owner, int32 Control, int32 Child, bool bFaultOnRange = true) {
  const UBtDefinition* Definition = Owner->GetDefinition();
  if (!Definition || Control < 0) return -1;
  const FBtOccurrenceRuntime& Plain = Definition->Runtime[Control];
  if (Child < 0 || Child >= Plain.NumChildren) {
    if (bFaultOnRange) Owner->Fault(Control, "Control child index is outside this occurrence's children.");
    return -1;
  }
  // The children of all occurrences share one array, and each occurrence owns a run of it. With
  // FirstChild 5 and three children, child 2 is read at index 7, and child 3 is out of range.
  return Definition->ChildIndices[Plain.FirstChild + Child];
}
}  // namespace

// Checks neither callback nor host state, so the getters built on it also answer outside a
// callback. An index out of range still faults unless the caller turns that off.
int32 UBtControl::MapChild(int32 Child, bool bFaultOnRange) const {
  UBtNodeHost* Owner = GetInstanceFast();
  if (!IsInGameThread() || !Owner) return -1;
  return ChildOccurrence(Owner, OccurrenceId, Child, bFaultOnRange);
}

int32 UBtControl::ChildForOperation(int32 Child, bool bEvaluation) {
  UBtNodeHost* Owner = GetInstanceFast();
  if (!IsInGameThread() || !Owner) return -1;
  // Tested before the running state, so a call from the wrong callback faults even while the host
  // is stopping.
  if (!(bEvaluation ? InEvaluationScope() : InOwnCallback())) {
    FaultOutsideScope();
    return -1;
  }
  if (Owner->GetState() != EBtInstanceState::Running || Owner->IsStopPending()) return -1;
  return ChildOccurrence(Owner, OccurrenceId, Child);
}

// A refused call returns Failure, which the caller cannot tell from a child that failed.
EBtResult UBtControl::EvaluateChild(int32 Child, bool bAllowWork) {
  const int32 Occurrence = ChildForOperation(Child, true);
  return Occurrence >= 0 ? GetInstanceFast()->EvaluateChildOf(OccurrenceId, Occurrence, bAllowWork)
                         : EBtResult::Failure;
}

// Passes false for bEvaluation, so a probe is accepted in any of the control's own callbacks,
// unlike the other child operations.
bool UBtControl::ProbeChild(int32 Child) {
  const int32 Occurrence = ChildForOperation(Child, false);
  return Occurrence >= 0 && GetInstanceFast()->ProbeChildOf(OccurrenceId, Occurrence);
}

bool UBtControl::ResetChild(int32 Child) {
  const int32 Occurrence = ChildForOperation(Child, true);
  return Occurrence >= 0 && GetInstanceFast()->ResetChildOf(OccurrenceId, Occurrence);
}

bool UBtControl::TryCancelChild(int32 Child) {
  const int32 Occurrence = ChildForOperation(Child, true);
  return Occurrence >= 0 && GetInstanceFast()->TryCancelChildOf(OccurrenceId, Occurrence);
}

bool UBtControl::ClaimResource(FName Resource) {
  UBtNodeHost* Owner = GetInstanceFast();
  if (!IsInGameThread() || !Owner) return false;
  // InOwnCallback does not look at pure reads, so their depth is tested here as well.
  if (!InOwnCallback() || Owner->GetPureReadDepth() > 0) {
    FaultOutsideScope();
    return false;
  }
  // SpendWork stands last, so it is not called when the host is stopping or not running.
  if (Owner->GetState() != EBtInstanceState::Running || Owner->IsStopPending() || !Owner->SpendWork(OccurrenceId)) {
    return false;
  }
  const FBtCallbackScope& Scope = Owner->GetScope();
  // An occurrence can hold one resource at most. A conflict below records nothing on the
  // occurrence, so another name may still be tried in the same Enter.
  if (Scope.Kind != EBtTraceKind::Enter || !Scope.bWorkAllowed || Owner->GetPhase(OccurrenceId) != EBtPhase::Running ||
      !Owner->GetClaimedResource(OccurrenceId).IsNone()) {
    Owner->Fault(OccurrenceId, "A resource claim is only allowed once, during Enter.");
    return false;
  }
  if (Resource.IsNone()) return false;
  TMap<FName, FBtActivationToken>& Claims = Owner->GetResourceClaims();
  auto It = Claims.find(Resource);
  if (It == Claims.end()) {
    // The claim is kept in two places, the token under the resource's name and the name on the
    // occurrence, and they have to stay in step.
    Claims[Resource] = Owner->GetActivationToken(OccurrenceId);
    Owner->SetClaimedResource(OccurrenceId, Resource);
    Owner->Trace(OccurrenceId, EBtTraceKind::ResourceClaim, EBtResult::Success, EBtExitReason::Succeeded, Resource.ToString());
    return true;
  }
  // An existing entry wins, whoever holds it. Losing is an ordinary result: it is traced with the
  // holder's path and raises no fault.
  Owner->Trace(OccurrenceId, EBtTraceKind::ResourceConflict, EBtResult::Failure, EBtExitReason::Succeeded,
               Resource.ToString() + " owned by " + Owner->GetOccurrencePathRef(It->second.Occurrence));
  return false;
}

// Gives a value from 0 up to but not including 1. A refused draw also returns 0, so the result
// alone does not show a refusal.
double UBtControl::DrawRandom() {
  UBtNodeHost* Owner = GetInstanceFast();
  if (!IsInGameThread() || !Owner) return 0.0;
  if (!InEvaluationScope()) {
    FaultOutsideScope();
    return 0.0;
  }
  if (Owner->GetState() != EBtInstanceState::Running || Owner->IsStopPending() || !Owner->GetChildWorkFlag() ||
      !Owner->SpendWork(OccurrenceId)) {
    return 0.0;
  }
  const uint32 State = Owner->NextRandom();
  // Puts the top 23 bits of the state into the fraction of a float whose exponent means 1, which
  // gives a value in [1, 2); subtracting 1 below moves it to [0, 1). A state of 0x80000000 becomes
  // 0x3FC00000, which is 1.5, and so returns 0.5.
  const uint32 Bits = 0x3F800000u | (State >> 9);
  float Value;
  // Copying the bytes avoids the undefined behavior of reading an integer through a float pointer.
  std::memcpy(&Value, &Bits, sizeof(Value));
  return static_cast<double>(Value - 1.0f);
}

void UBtControl::TraceDecision(EBtTraceKind Kind, const FString& Detail, EBtResult Result) {
  UBtNodeHost* Owner = GetInstanceFast();
  if (!IsInGameThread() || !Owner) return;
  if (!InOwnCallback()) {
    FaultOutsideScope();
    return;
  }
  if (Owner->GetState() != EBtInstanceState::Running || Owner->IsStopPending()) return;
  // Detail is cut to its first 4096 characters through a view, without copying the string.
  Owner->Trace(OccurrenceId, Kind, Result, EBtExitReason::Succeeded, std::string_view(Detail).substr(0, 4096));
}

int32 UBtControl::GetChildCount() const {
  const UBtNodeHost* Owner = GetInstanceFast();
  if (!Owner || !Owner->GetDefinition() || OccurrenceId < 0) return 0;
  return Owner->GetDefinition()->Runtime[OccurrenceId].NumChildren;
}

UBtNodeDefinition* UBtControl::GetChildDeclaration(int32 Child) const {
  const int32 Occurrence = MapChild(Child);
  return Occurrence < 0 ? nullptr : GetInstanceFast()->GetDefinition()->GetOccurrenceDefinition(Occurrence);
}

FBtProviderContext UBtControl::GetChildInputs(int32 Child) const {
  UBtNodeHost* Owner = GetInstanceFast();
  if (!IsInGameThread() || !Owner) return FBtProviderContext();
  if (!InOwnCallback()) {
    FaultOutsideScope();
    return FBtProviderContext();
  }
  const int32 Occurrence = MapChild(Child);
  if (Occurrence < 0) return FBtProviderContext();
  // Starts from the control's own inputs and changes only the scope, to that of the child, and the
  // flag that marks the view as a pure read.
  FBtProviderContext View = GetInputs();
  View.Scope = Owner->GetDefinition()->Runtime[Occurrence].Scope;
  View.bPureRead = true;
  return View;
}

// An index that cannot be mapped reads as Inactive, so IsChildActive returns false for it.
EBtPhase UBtControl::GetChildPhase(int32 Child) const {
  const int32 Occurrence = MapChild(Child);
  return Occurrence < 0 ? EBtPhase::Inactive : GetInstanceFast()->GetPhase(Occurrence);
}

EBtResult UBtControl::GetChildResult(int32 Child) const {
  const int32 Occurrence = MapChild(Child);
  return Occurrence < 0 ? EBtResult::Failure : GetInstanceFast()->GetResult(Occurrence);
}

bool UBtControl::IsChildActive(int32 Child) const {
  const EBtPhase Phase = GetChildPhase(Child);
  // A child that is still stopping counts as active.
  return Phase == EBtPhase::Running || Phase == EBtPhase::Stopping;
}

bool UBtControl::IsChildProtected(int32 Child) const {
  const int32 Occurrence = MapChild(Child);
  return Occurrence >= 0 && GetInstanceFast()->IsProtected(Occurrence);
}

double UBtControl::GetGameTime() const {
  const UBtNodeHost* Owner = GetInstanceFast();
  return Owner ? Owner->GetGameTime() : 0.0;
}

int64 UBtControl::GetTickNumber() const {
  const UBtNodeHost* Owner = GetInstanceFast();
  return Owner ? Owner->GetTickNumber() : 0;
}

// The upper bound covers a host that has no record for this occurrence, in which case the answer
// is false.
bool UBtControl::WasCancelled() const {
  const UBtNodeHost* Owner = GetInstanceFast();
  return Owner && OccurrenceId >= 0 && OccurrenceId < Owner->NumRecords() && Owner->IsCancelRequested(OccurrenceId);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
// GCC resolves a virtual member bound to an object to the function it dispatches to.
uint8 QDBehaviorTree::BaseEventsOf(const UBtRuntimeNode* Node) {
  // A set bit means that the node keeps the base version of that event. A null node sets none.
  if (!Node) return 0;
  // The cast serves the pointer types below; the events are only compared by address, never
  // called.
  UBtRuntimeNode* N = const_cast<UBtRuntimeNode*>(Node);
  uint8 Bits = 0;
  // Bound is the function that the object's virtual call would reach and Base is the base class's
  // own; equal addresses mean that no subclass overrides it.
  auto Same = [&Bits](auto Bound, auto Base, uint8 Bit) {
    if (reinterpret_cast<void*>(Bound) == reinterpret_cast<void*>(Base)) Bits |= Bit;
  };
  using FBool = bool (*)(UBtRuntimeNode*);
  Same((FBool)(N->*(&UBtRuntimeNode::CanEnter)), (FBool)(&UBtRuntimeNode::CanEnter), BtBase_CanEnter);
  Same((FBool)(N->*(&UBtRuntimeNode::CanContinue)), (FBool)(&UBtRuntimeNode::CanContinue), BtBase_CanContinue);
  using FTick = EBtResult (*)(UBtRuntimeNode*, double);
  Same((FTick)(N->*(&UBtRuntimeNode::Tick)), (FTick)(&UBtRuntimeNode::Tick), BtBase_Tick);
  using FCancel = bool (*)(UBtRuntimeNode*, EBtExitReason);
  Same((FCancel)(N->*(&UBtRuntimeNode::Cancel)), (FCancel)(&UBtRuntimeNode::Cancel), BtBase_Cancel);
  using FExit = void (*)(UBtRuntimeNode*, EBtExitReason);
  Same((FExit)(N->*(&UBtRuntimeNode::Exit)), (FExit)(&UBtRuntimeNode::Exit), BtBase_Exit);
  using FEvent = void (*)(UBtRuntimeNode*, const FBtEvent&);
  Same((FEvent)(N->*(&UBtRuntimeNode::OnEvent)), (FEvent)(&UBtRuntimeNode::OnEvent), BtBase_OnEvent);
  // CheckStatus exists only on controls, so its bit stays clear for other nodes.
  if (UBtControl* Control = Cast<UBtControl>(N)) {
    using FStatus = EBtResult (*)(UBtControl*);
    Same((FStatus)(Control->*(&UBtControl::CheckStatus)), (FStatus)(&UBtControl::CheckStatus), BtBase_CheckStatus);
  }
  return Bits;
}

// Does the same for a guard's two events, using the same bits as for nodes.
uint8 QDBehaviorTree::GuardBaseEventsOf(const UBtGuard* Guard) {
  if (!Guard) return 0;
  UBtGuard* G = const_cast<UBtGuard*>(Guard);
  uint8 Bits = 0;
  using FCheck = bool (*)(UBtGuard*, UBtContext*);
  if ((FCheck)(G->*(&UBtGuard::CanEnter)) == (FCheck)(&UBtGuard::CanEnter)) Bits |= BtBase_CanEnter;
  if ((FCheck)(G->*(&UBtGuard::CanContinue)) == (FCheck)(&UBtGuard::CanContinue)) Bits |= BtBase_CanContinue;
  return Bits;
}
#pragma GCC diagnostic pop
#else
// Without the GCC extension nothing can be compared, so no bit is set. A clear bit therefore means
// that the event may be overridden, not that it is.
uint8 QDBehaviorTree::BaseEventsOf(const UBtRuntimeNode*) { return 0; }
uint8 QDBehaviorTree::GuardBaseEventsOf(const UBtGuard*) { return 0; }
#endif

QD_IMPLEMENT_CLASS(UBtControl, QDBehaviorTree) {
  R.ClassFlags(CLASS_Abstract);
  QD_PROPERTY(R, MinChildren);
  QD_PROPERTY(R, MaxChildren);
  QD_PROPERTY(R, bConcurrentChildren);
  QD_FUNCTION(R, EvaluateChild);
  QD_FUNCTION(R, ProbeChild);
  QD_FUNCTION(R, ResetChild);
  QD_FUNCTION(R, TryCancelChild);
  QD_FUNCTION(R, ClaimResource);
  QD_FUNCTION(R, DrawRandom);
  QD_FUNCTION(R, TraceDecision);
  QD_FUNCTION(R, GetChildCount);
  QD_FUNCTION(R, GetChildDeclaration);
  QD_FUNCTION(R, GetChildInputs);
  QD_FUNCTION(R, IsChildActive);
  QD_FUNCTION(R, IsChildProtected);
  QD_FUNCTION(R, GetGameTime);
  QD_FUNCTION(R, GetTickNumber);
  QD_FUNCTION(R, WasCancelled);
}
QD_IMPLEMENT_CLASS(UBtSubtree, QDBehaviorTree) { R.ClassFlags(CLASS_Abstract); }
