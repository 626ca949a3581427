/*
 * Runs the built-in controls as node objects, each stepping its children through the checked child
 * operations of UBtControl. Sequence, selector, parallel and repeat wrap themselves in FObjectOps
 * and hand the work to the shared rule templates, while the other controls call EvaluateChild and
 * ProbeChild themselves. Validation settles that an input exists with the right provider type;
 * Enter then reads its value and sets the per-activation state (current child, deadline,
 * iterations, weights) that later evaluations rely on. Enter answers Running to go on and Failure
 * when an input cannot be read or used.
 */
#include "BtControls.h"

#include <cmath>

#include "BtControlRules.h"
#include "BtDefinition.h"
#include "BtInstance.h"
#include "BtNodeDefinition.h"
#include "Object/Reflection.h"

// A missing declaration, or a provider of another type, leaves a value-initialised OutValue and
// returns false. Callers may therefore compute with the value first and test the result
// afterwards, as the Enter methods with a Duration do.
template <typename TProvider>
bool UBtControl::ReadOwnInput(FName Name, typename TProvider::FValue& OutValue) {
  UBtNodeDefinition* Declaration = GetDeclaration();
  TProvider* Provider = Declaration ? Cast<TProvider>(Declaration->GetProvider(Name)) : nullptr;
  if (!Provider) {
    OutValue = typename TProvider::FValue{};
    return false;
  }
  return Provider->Read(GetInputs(), OutValue);
}

namespace {
// Checks only that the input is there and of the right class; whether it can be read is first
// known in Enter. A null declaration counts as a missing input.
bool RequireInput(UBtNodeDefinition* Declaration, const char* Name, UClass* ProviderClass) {
  UBtProvider* Provider = Declaration ? Declaration->GetProvider(Name) : nullptr;
  return Provider && Provider->IsA(ProviderClass);
}
FString LabelText(UBtControl* Control, int32 Child) {
  UBtNodeDefinition* Declaration = Control->GetChildDeclaration(Child);
  return Declaration ? Declaration->GetLabel().ToString() : FString("None");
}
}  // namespace

// ---- Sequence, selector, parallel -------------------------------------------------------------

namespace {
// The child operations of a control object, checked against its callback.
struct FObjectOps {
  // A reference, so the copy that EvaluateSelector takes by value still acts on the same control.
  // Neither ResetThenProbe nor QuickProbe is offered here, so the shared rules reset and probe
  // each child in separate steps.
  UBtControl& Control;
  int32 Num() const { return Control.GetChildCount(); }
  EBtResult Evaluate(int32 I, bool bWork) { return Control.EvaluateChild(I, bWork); }
  bool Probe(int32 I) { return Control.ProbeChild(I); }
  bool Reset(int32 I) { return Control.ResetChild(I); }
  bool TryCancel(int32 I) { return Control.TryCancelChild(I); }
  EBtPhase Phase(int32 I) const { return Control.GetChildPhase(I); }
  EBtResult Result(int32 I) const { return Control.GetChildResult(I); }
  bool Protected(int32 I) const { return Control.IsChildProtected(I); }
  void Decide(EBtTraceKind Kind, const FString& Detail, EBtResult R) { Control.TraceDecision(Kind, Detail, R); }
  FString Label(int32 I) const { return LabelText(&Control, I); }
  int64 TickNumber() const { return Control.GetTickNumber(); }
};
}  // namespace

// EvaluateSequence moves Current on only after a success. With child 0 succeeded and child 1
// Running, Current stays 1 and the next tick resumes there without evaluating child 0 again.
EBtResult UBtControl_Sequence::Enter() {
  Current = 0;
  return EBtResult::Running;
}

// Only the first child is asked; an empty sequence passes and then succeeds on evaluation.
bool UBtControl_Sequence::ProbeChildren() {
  FObjectOps Ops{*this};
  return QDBehaviorTree::ProbeFirst(Ops);
}

EBtResult UBtControl_Sequence::EvaluateChildren(bool bAllowWork) {
  FObjectOps Ops{*this};
  return QDBehaviorTree::EvaluateSequence(Ops, Current, bAllowWork);
}

EBtResult UBtControl_Selector::Enter() {
  // -1 stands for no selected child; the selector rules test for it before asking for the current
  // child's phase.
  Current = -1;
  return EBtResult::Running;
}

bool UBtControl_Selector::ProbeChildren() {
  FObjectOps Ops{*this};
  return QDBehaviorTree::ProbeAny(Ops);
}

// Current is updated through the reference. If child 2 runs unprotected, child 0 fails its probe
// and child 1 passes, child 1 is evaluated only once TryCancel(2) returns true; until then the
// answer is Running and Current stays 2.
EBtResult UBtControl_Selector::EvaluateChildren(bool bAllowWork) {
  FObjectOps Ops{*this};
  return QDBehaviorTree::EvaluateSelector(Ops, Current, bAllowWork);
}

bool UBtControl_ParallelAll::ProbeChildren() {
  FObjectOps Ops{*this};
  return QDBehaviorTree::ProbeEvery(Ops);
}

// A failure ends the pass at once, so children after the failing one are not evaluated in that
// call.
EBtResult UBtControl_ParallelAll::EvaluateChildren(bool bAllowWork) {
  FObjectOps Ops{*this};
  return QDBehaviorTree::EvaluateParallelAll(Ops, bAllowWork);
}

// ---- Decorators -------------------------------------------------------------------------------

EBtResult UBtControl_ForceSuccess::EvaluateChildren(bool bAllowWork) {
  // Running must pass through unchanged: only a finished child has its result replaced.
  return EvaluateChild(0, bAllowWork) == EBtResult::Running ? EBtResult::Running : EBtResult::Success;
}

EBtResult UBtControl_ForceFailure::EvaluateChildren(bool bAllowWork) {
  return EvaluateChild(0, bAllowWork) == EBtResult::Running ? EBtResult::Running : EBtResult::Failure;
}

bool UBtControl_Duration::ValidateDeclaration(UBtNodeDefinition* Declaration, FString& Error) {
  if (!UBtControl::ValidateDeclaration(Declaration, Error)) return false;
  if (!RequireInput(Declaration, "Duration", UBtDurationProvider::StaticClass())) {
    Error = "Missing or wrong-type Duration input.";
    return false;
  }
  return true;
}

EBtResult UBtControl_Duration::Enter() {
  FBtDuration Value;
  const bool bRead = ReadOwnInput<UBtDurationProvider>("Duration", Value);
  Duration = Value.Seconds;
  Deadline = GetGameTime() + Duration;
  RecordDebugTimer("Entry interval", Deadline, Duration);
  // Testing the deadline rather than the duration rejects NaN and infinite durations in one check.
  // A duration of 2.5 read at game time 10 gives a deadline of 12.5; a zero duration is accepted
  // and is already due.
  return bRead && std::isfinite(Deadline) ? EBtResult::Running : EBtResult::Failure;
}

EBtResult UBtControl_Wait::CheckStatus() { return GetGameTime() >= Deadline ? EBtResult::Success : EBtResult::Running; }

EBtResult UBtControl_Timeout::CheckStatus() { return GetGameTime() >= Deadline ? EBtResult::Failure : EBtResult::Running; }

// Without an instance the game time is not consulted, and entry is possible only while CooldownEnd
// is not positive. Otherwise the exact end time already allows entry.
bool UBtControl_CooldownAfterCompletion::CanEnter() {
  if (!GetInstanceFast()) return CooldownEnd <= 0.0;
  return GetGameTime() >= CooldownEnd;
}

// Only a finish of its own, success or failure, starts the cooldown; a cancelled or faulted exit
// leaves CooldownEnd as it was. Finishing at 20 with a Duration of 5 bars entry until 25, however
// long the child ran.
void UBtControl_CooldownAfterCompletion::Exit(EBtExitReason Reason) {
  if (WasCancelled() || (Reason != EBtExitReason::Succeeded && Reason != EBtExitReason::Failed)) return;
  CooldownEnd = GetGameTime() + Duration;
  RecordDebugTimer("Cooldown available", CooldownEnd, Duration);
}

bool UBtControl_Every::ValidateDeclaration(UBtNodeDefinition* Declaration, FString& Error) {
  if (!UBtControl::ValidateDeclaration(Declaration, Error)) return false;
  if (!RequireInput(Declaration, "Duration", UBtDurationProvider::StaticClass())) {
    Error = "Missing or wrong-type Duration input.";
    return false;
  }
  return true;
}

EBtResult UBtControl_Every::Enter() {
  // Due immediately, so the first evaluation that allows work does not wait an interval. The
  // interval itself is read once per entry, so a changed input counts from the next entry on.
  NextWorkTime = GetGameTime();
  FBtDuration Value;
  const bool bRead = ReadOwnInput<UBtDurationProvider>("Duration", Value);
  Interval = Value.Seconds;
  EntryDeadline = GetGameTime() + Interval;
  RecordDebugTimer("Entry interval", EntryDeadline, Interval);
  return bRead && std::isfinite(EntryDeadline) ? EBtResult::Running : EBtResult::Failure;
}

EBtResult UBtControl_Every::EvaluateChildren(bool bAllowWork) {
  if (bAllowWork && GetGameTime() >= NextWorkTime) {
    // Counted from now and not from the previous due time, so missed intervals are not made up.
    // With an interval of 1 and ticks at 0, 0.7, 1.4, 2.1 and 2.8, work is allowed at 0, 1.4 and
    // 2.8.
    NextWorkTime = GetGameTime() + Interval;
    RecordDebugTimer("Next work", NextWorkTime, Interval);
    return EvaluateChild(0, true);
  }
  // Also reached when work is due but the caller forbids it; NextWorkTime then stays put and the
  // work is done at the next evaluation that allows it. The child is still evaluated, without
  // work, so its result can come through.
  TraceDecision(EBtTraceKind::IntervalSkipped, FString::Printf("next work at %.9g", NextWorkTime), EBtResult::Running);
  return EvaluateChild(0, false);
}

bool UBtControl_Repeat::ValidateDeclaration(UBtNodeDefinition* Declaration, FString& Error) {
  if (!UBtControl::ValidateDeclaration(Declaration, Error)) return false;
  if (!RequireInput(Declaration, "Count", UBtIntProvider::StaticClass())) {
    Error = "Missing or wrong-type Count input.";
    return false;
  }
  return true;
}

EBtResult UBtControl_Repeat::Enter() {
  // -1 means no wait between two runs is pending.
  WaitTick = -1;
  Iterations = 0;
  const bool bRead = ReadOwnInput<UBtIntProvider>("Count", Count);
  return bRead && QDBehaviorTree::RepeatCountInRange(bRetry, Count) ? EBtResult::Running : EBtResult::Failure;
}

// Retry with Count 3 whose child fails in tick 5 sets Iterations to 1 and WaitTick to 5, and the
// child is reset no earlier than tick 6. The third failure reaches Count and is returned.
EBtResult UBtControl_Repeat::EvaluateChildren(bool bAllowWork) {
  FObjectOps Ops{*this};
  return QDBehaviorTree::EvaluateRepeat(Ops, bRetry, Count, Iterations, WaitTick, bAllowWork);
}

bool UBtControl_Resource::ValidateDeclaration(UBtNodeDefinition* Declaration, FString& Error) {
  if (!UBtControl::ValidateDeclaration(Declaration, Error)) return false;
  if (!RequireInput(Declaration, "Resource", UBtNameProvider::StaticClass())) {
    Error = "Missing or wrong-type Resource input.";
    return false;
  }
  return true;
}

EBtResult UBtControl_Resource::Enter() {
  FName Resource;
  if (!ReadOwnInput<UBtNameProvider>("Resource", Resource)) return EBtResult::Failure;
  // A refused claim fails the entry. Nothing here gives the claim back: SettleStopping releases it
  // after the exit call.
  return ClaimResource(Resource) ? EBtResult::Running : EBtResult::Failure;
}

// ---- Recover, services, companions ------------------------------------------------------------

EBtResult UBtControl_Recover::Enter() {
  Current = 0;
  return EBtResult::Running;
}

bool UBtControl_Recover::ProbeChildren() { return ProbeChild(0) || ProbeChild(1); }

EBtResult UBtControl_Recover::EvaluateChildren(bool bAllowWork) {
  const EBtResult R = EvaluateChild(Current, bAllowWork);
  // The switch to child 1 happens within the same call and lasts until the next Enter, so child 0
  // is not tried again. Child 1's result, failure included, is then the control's own.
  if (Current == 0 && R == EBtResult::Failure) {
    Current = 1;
    return EvaluateChild(1, bAllowWork);
  }
  return R;
}

EBtResult UBtControl_Services::EvaluateChildren(bool bAllowWork) {
  // The services come first, so they have had their turn before child 0 is evaluated; their
  // results are dropped and child 0 alone decides.
  for (int32 I = 1; I < GetChildCount(); ++I) EvaluateChild(I, bAllowWork);
  return EvaluateChild(0, bAllowWork);
}

bool UBtControl_MainWithCompanions::ProbeChildren() {
  FObjectOps Ops{*this};
  return QDBehaviorTree::ProbeEvery(Ops);
}

EBtResult UBtControl_MainWithCompanions::EvaluateChildren(bool bAllowWork) {
  const EBtResult R = EvaluateChild(0, bAllowWork);
  if (R == EBtResult::Failure) return EBtResult::Failure;
  // A main child still stopping after a failure already decides the outcome, without waiting for
  // its cleanup.
  if (GetChildPhase(0) == EBtPhase::Stopping && GetChildResult(0) == EBtResult::Failure) return EBtResult::Failure;
  for (int32 I = 1; I < GetChildCount(); ++I) {
    // Once the main child no longer runs, companions that never entered are not started; those
    // already entered are still evaluated.
    if (GetChildPhase(0) != EBtPhase::Running && GetChildPhase(I) == EBtPhase::Inactive) continue;
    if (GetChildPhase(I) == EBtPhase::Stopping && GetChildResult(I) == EBtResult::Failure) return EBtResult::Failure;
    if (EvaluateChild(I, bAllowWork) == EBtResult::Failure) return EBtResult::Failure;
  }
  // A companion's success has no effect on the result. When the main child succeeds,
  // BeginCompletion cancels the companions still active.
  return R;
}

// ---- Random -------------------------------------------------------------------------------------

bool UBtControl_Random::ValidateDeclaration(UBtNodeDefinition* Declaration, FString& Error) {
  if (!UBtControl::ValidateDeclaration(Declaration, Error)) return false;
  if (!bWeighted) return true;
  for (int32 I = 0; I < Declaration->GetChildCount(); ++I) {
    // The weight is declared on each child, not on this control.
    if (!RequireInput(Declaration->GetChild(I), "Weight", UBtFloatProvider::StaticClass())) {
      Error = "Each weighted choice requires a Float Weight input.";
      return false;
    }
  }
  return true;
}

// Unweighted choices all weigh 1. A weight is read with the child's inputs, and a missing provider
// gives 0 and false.
bool UBtControl_Random::ReadWeight(int32 Child, double& OutWeight) {
  OutWeight = 1.0;
  if (!bWeighted) return true;
  UBtNodeDefinition* Declaration = GetChildDeclaration(Child);
  UBtFloatProvider* Provider = Declaration ? Cast<UBtFloatProvider>(Declaration->GetProvider("Weight")) : nullptr;
  OutWeight = 0.0;
  return Provider && Provider->Read(GetChildInputs(Child), OutWeight);
}

EBtResult UBtControl_Random::Enter() {
  Chosen = -1;
  Weights.assign(static_cast<std::size_t>(GetChildCount()), 0.0);
  bool bAllRead = true;
  for (int32 I = 0; I < GetChildCount(); ++I) {
    double Weight = 0.0;
    bAllRead &= ReadWeight(I, Weight);
    // A negative weight becomes 0, which excludes the child from the draw.
    Weights[I] = std::max(Weight, 0.0);
  }
  return bAllRead ? EBtResult::Running : EBtResult::Failure;
}

bool UBtControl_Random::ProbeChildren() {
  for (int32 I = 0; I < GetChildCount(); ++I) {
    double Weight = 0.0;
    // Weights are read afresh, as probing does not depend on Enter. An unreadable weight refuses
    // entry unless an earlier child has already passed.
    if (!ReadWeight(I, Weight)) return false;
    if (Weight > 0.0 && ProbeChild(I)) return true;
  }
  return false;
}

EBtResult UBtControl_Random::EvaluateChildren(bool bAllowWork) {
  // The choice holds for the whole activation: if the chosen child fails, no other is tried.
  if (Chosen >= 0) return EvaluateChild(Chosen, bAllowWork);
  if (!bAllowWork) return EBtResult::Running;
  // An alias, so a child struck out below stays out for later evaluations too.
  TArray<double>& Remaining = Weights;
  for (int32 Attempt = 0; Attempt < Num(Remaining); ++Attempt) {
    double M = 0.0;
    for (double W : Remaining) M = std::max(M, W);
    if (!(M > 0.0)) return EBtResult::Failure;
    double Sum = 0.0;
    for (double W : Remaining) Sum += W;
    // Shares are scaled by the largest weight. Weights 2, 0 and 6 give M = 6 and T = 1.333; a draw
    // of 0.5 becomes 0.667, passes child 0 (0.333), skips child 1 and picks child 2 (1.333). If
    // child 2 cannot enter, child 0 alone remains and is picked by whatever is drawn next.
    const double T = Sum / M;
    const double Draw = DrawRandom();
    int32 Pick = -1;
    double Running = 0.0;
    for (int32 I = 0; I < Num(Remaining); ++I) {
      if (Remaining[I] <= 0.0) continue;
      Running += Remaining[I] / M;
      // Set before the comparison, so if rounding leaves the running sum just short of the draw,
      // the last child with a positive weight is taken. M > 0 ensures there is one.
      Pick = I;
      if (Draw * T < Running) break;
    }
    const bool bOk = ProbeChild(Pick);
    TraceDecision(EBtTraceKind::RandomChoice,
                  FString::Printf("draw=%.9g total=%.9g weight=%.9g child=%d:%s", Draw * T, T, Remaining[Pick], Pick,
                                  LabelText(this, Pick).c_str()),
                  bOk ? EBtResult::Success : EBtResult::Failure);
    // Cleared after the trace, which reports the weight used in this draw, and before the next
    // attempt, which must not pick the same child again.
    Remaining[Pick] = 0.0;
    if (bOk) {
      Chosen = Pick;
      return EvaluateChild(Pick, true);
    }
  }
  // Reached when no child could enter, or when there are none.
  return EBtResult::Failure;
}

QD_IMPLEMENT_CLASS(UBtControl_Sequence, QDBehaviorTree) {}
QD_IMPLEMENT_CLASS(UBtControl_Selector, QDBehaviorTree) {}
QD_IMPLEMENT_CLASS(UBtControl_ParallelAll, QDBehaviorTree) {}
QD_IMPLEMENT_CLASS(UBtControl_Decorator, QDBehaviorTree) {}
QD_IMPLEMENT_CLASS(UBtControl_ForceSuccess, QDBehaviorTree) {}
QD_IMPLEMENT_CLASS(UBtControl_ForceFailure, QDBehaviorTree) {}
QD_IMPLEMENT_CLASS(UBtControl_Duration, QDBehaviorTree) { R.ClassFlags(CLASS_Abstract); }
QD_IMPLEMENT_CLASS(UBtControl_Wait, QDBehaviorTree) {}
QD_IMPLEMENT_CLASS(UBtControl_Timeout, QDBehaviorTree) {}
QD_IMPLEMENT_CLASS(UBtControl_CooldownAfterCompletion, QDBehaviorTree) {}
QD_IMPLEMENT_CLASS(UBtControl_Every, QDBehaviorTree) {}
QD_IMPLEMENT_CLASS(UBtControl_Repeat, QDBehaviorTree) {}
QD_IMPLEMENT_CLASS(UBtControl_Retry, QDBehaviorTree) {}
QD_IMPLEMENT_CLASS(UBtControl_Resource, QDBehaviorTree) {}
QD_IMPLEMENT_CLASS(UBtControl_Recover, QDBehaviorTree) {}
QD_IMPLEMENT_CLASS(UBtControl_Services, QDBehaviorTree) {}
QD_IMPLEMENT_CLASS(UBtControl_MainWithCompanions, QDBehaviorTree) {}
QD_IMPLEMENT_CLASS(UBtControl_Random, QDBehaviorTree) {}
QD_IMPLEMENT_CLASS(UBtControl_WeightedRandom, QDBehaviorTree) {}
