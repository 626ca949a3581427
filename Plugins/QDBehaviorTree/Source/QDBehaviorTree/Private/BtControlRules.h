#pragma once
// The rules of the built-in controls, written once for both ways they run: as node objects
// (a subclass, or a script calling the base behaviour) through the checked operations of
// UBtControl, and as plain per-instance state that the instance runs itself. TOps offers the
// child operations of one control: Num, Evaluate(I, bWork), Probe, Reset, TryCancel, Phase,
// Result, Protected, Decide(Kind, Detail, Result), Label and TickNumber. The short rules are
// inlined into their callers: a tick steps through several of them.
//
// Below them, the rules of callbacks, completion, cancellation and settling, written once for
// the runtime instance and the plain reference interpreter, each over its own records (a record
// type with Phase, Result, ExitReason and the cancellation and callback flags).

#include <cmath>

#include "BtContext.h"
#include "BtTypes.h"
#include "Core/CompilerAttributes.h"
#include "Core/String.h"
#include "Core/Threading.h"

namespace QDBehaviorTree {

template <typename TOps>
bool ProbeFirst(TOps& Ops) {
  return Ops.Num() == 0 || Ops.Probe(0);
}

template <typename TOps>
bool ProbeAny(TOps& Ops) {
  for (int32 I = 0; I < Ops.Num(); ++I) {
    if (Ops.Probe(I)) return true;
  }
  return false;
}

template <typename TOps>
bool ProbeEvery(TOps& Ops) {
  for (int32 I = 0; I < Ops.Num(); ++I) {
    if (!Ops.Probe(I)) return false;
  }
  return true;
}

template <typename TOps>
QD_FORCEINLINE EBtResult EvaluateSequence(TOps& Ops, int32& Current, bool bAllowWork) {
  const int32 Count = Ops.Num();
  while (true) {
    if (Current >= Count) return EBtResult::Success;
    const EBtResult R = Ops.Evaluate(Current, bAllowWork);
    if (R != EBtResult::Success) return R;
    ++Current;
  }
}

// NotTaken: the operations left the step to be made unit by unit.
enum class EBtProbeStep : uint8 { ResetFailed, ProbeFailed, ProbePassed, NotTaken };

// Reset and then probe one child. Ops may offer the pair as one step (ResetThenProbe) with the
// same events and work units.
template <typename TOps>
QD_FORCEINLINE EBtProbeStep ResetThenProbe(TOps& Ops, int32 I) {
  if constexpr (requires { Ops.ResetThenProbe(I); }) {
    return Ops.ResetThenProbe(I);
  } else {
    if (!Ops.Reset(I)) return EBtProbeStep::ResetFailed;
    return Ops.Probe(I) ? EBtProbeStep::ProbePassed : EBtProbeStep::ProbeFailed;
  }
}

// Priority selection: higher-priority children are re-probed while a lower one runs and take
// over once they can enter, unless the running child is protected. The operations are taken by
// value: a copy of its own stays in registers across the children's calls.
template <typename TOps>
EBtResult EvaluateSelector(TOps Ops, int32& Current, bool bAllowWork) {
  const int32 Count = Ops.Num();
  if (Current >= 0 && Ops.Phase(Current) == EBtPhase::Stopping) return EBtResult::Running;
  if (!bAllowWork) {
    if (Count == 0) return EBtResult::Failure;
    if (Current < 0) return EBtResult::Running;
    const EBtResult R = Ops.Evaluate(Current, false);
    if (R != EBtResult::Failure || Count < 2) return R;
    return EBtResult::Running;
  }
  const bool bCurrentProtected = Current >= 0 && Ops.Phase(Current) == EBtPhase::Running && Ops.Protected(Current);
  // While the current child runs unprotected, the higher-priority branches that Ops can reset
  // and probe in one step (QuickProbe) are probed in a loop of their own until one passes or
  // one is left to the steps below.
  int32 First = 0;
  int32 Passed = -1;  // probed here and passed
  if constexpr (requires { Ops.QuickProbe(0); }) {
    if (Current > 0 && !bCurrentProtected && Ops.Phase(Current) == EBtPhase::Running) {
      for (; First < Current; ++First) {
        const EBtProbeStep Step = Ops.QuickProbe(First);
        if (Step == EBtProbeStep::ProbeFailed) continue;
        if (Step == EBtProbeStep::ProbePassed) Passed = First;
        break;
      }
    }
  }
  for (int32 I = First; I < Count; ++I) {
    if (bCurrentProtected && I < Current) {
      Ops.Decide(EBtTraceKind::BlockedByProtection, FString::Printf("child %d protected by child %d", I, Current),
                 EBtResult::Running);
      continue;
    }
    int32 Cancelled = -1;
    if (I != Current) {
      // Resetting another branch leaves the current child's phase as it was.
      const EBtPhase Phase = Current >= 0 ? Ops.Phase(Current) : EBtPhase::Inactive;
      if (Phase == EBtPhase::Running || Phase == EBtPhase::Stopping) {
        const EBtProbeStep Step = I == Passed ? EBtProbeStep::ProbePassed : ResetThenProbe(Ops, I);
        if (Step == EBtProbeStep::ResetFailed) return EBtResult::Running;
        if (Step == EBtProbeStep::ProbeFailed) continue;
        if (!Ops.TryCancel(Current)) return EBtResult::Running;
        Cancelled = Current;
        Current = -1;
      } else if (!Ops.Reset(I)) {
        return EBtResult::Running;
      }
    }
    const EBtResult R = Ops.Evaluate(I, true);
    if (R != EBtResult::Failure) {
      Current = I;
      return R;
    }
    if (Cancelled >= 0) {
      Ops.Decide(EBtTraceKind::PreemptionFailed,
                 FString::Printf("child=%d:%s cancelled=%d:%s", I, Ops.Label(I).c_str(), Cancelled,
                                 Ops.Label(Cancelled).c_str()),
                 EBtResult::Failure);
    }
    if (I == Current) Current = -1;
  }
  return EBtResult::Failure;
}

template <typename TOps>
QD_FORCEINLINE EBtResult EvaluateParallelAll(TOps& Ops, bool bAllowWork) {
  EBtResult Result = EBtResult::Success;
  for (int32 I = 0; I < Ops.Num(); ++I) {
    if (Ops.Phase(I) == EBtPhase::Stopping && Ops.Result(I) == EBtResult::Failure) return EBtResult::Failure;
    const EBtResult R = Ops.Evaluate(I, bAllowWork);
    if (R == EBtResult::Failure) return EBtResult::Failure;
    if (R == EBtResult::Running) Result = EBtResult::Running;
  }
  return Result;
}

// Count 0 succeeds at once; otherwise the child runs again in a later tick after each finish
// until Repeat sees a failure, Retry a success, or Count runs are done (Count -1: no limit).
template <typename TOps>
QD_FORCEINLINE EBtResult EvaluateRepeat(TOps& Ops, bool bRetry, int32 Count, int32& Iterations, int64& WaitTick, bool bAllowWork) {
  if (Count == 0) return EBtResult::Success;
  if (WaitTick >= 0) {
    if (WaitTick < Ops.TickNumber() && bAllowWork && Ops.Reset(0)) {
      WaitTick = -1;
    } else {
      return EBtResult::Running;
    }
  }
  const EBtResult R = Ops.Evaluate(0, bAllowWork);
  if (R == EBtResult::Running) return EBtResult::Running;
  if (Count > 0) ++Iterations;
  if ((bRetry && R == EBtResult::Success) || (!bRetry && R == EBtResult::Failure) || (Count > 0 && Iterations >= Count)) {
    return R;
  }
  WaitTick = Ops.TickNumber();
  return EBtResult::Running;
}

inline bool RepeatCountInRange(bool bRetry, int32 Count) { return bRetry ? Count >= 1 : Count >= -1; }

// ---- Callbacks, completion, cancellation and settling ------------------------------------------

// A Running or Stopping occurrence owns work.
inline bool IsActive(EBtPhase Phase) { return Phase == EBtPhase::Running || Phase == EBtPhase::Stopping; }

inline const char* const CancellationTimeoutMessage =
    "Cancellation timed out; owned work remains retained pending acknowledgement.";

// Whether a completion (a result other than Running, of a Running occurrence) or an
// acknowledgement (of a cancellation delivered to a Stopping one) may be queued for a record
// whose activation the token names: one at a time, and none once the cancellation was accepted.
template <typename TRecord>
bool AcceptsCallback(const TRecord& Record, EBtResult Result, bool bAcknowledgement) {
  const bool bAccepts = bAcknowledgement ? (Record.Phase == EBtPhase::Stopping && Record.bCancelDelivered)
                                         : (Record.Phase == EBtPhase::Running && Result != EBtResult::Running);
  return bAccepts && !Record.bCallbackQueued && !Record.bCancelAccepted;
}

// Whether Token names the current activation of an active record (Records by occurrence).
template <typename TRecord>
bool IsTokenCurrent(const FBtActivationToken& Token, const FGuid& InstanceId, const TRecord* Records, int32 NumRecords) {
  return Token.Instance == InstanceId && Token.Activation != 0 && Token.Occurrence >= 0 && Token.Occurrence < NumRecords &&
         Records[Token.Occurrence].Activation == Token.Activation && IsActive(Records[Token.Occurrence].Phase);
}

// A queued completion or acknowledgement when its turn comes, for the record its token names
// (none once the token is no longer current), traced with Trace(Kind, Result, Reason): true
// for a completion of a Running occurrence, which the caller then completes.
template <typename TRecord, typename TTrace>
bool AcceptQueuedCallback(TRecord* Record, EBtResult Result, bool bAcknowledgement, TTrace&& Trace) {
  if (Record && bAcknowledgement && Record->Phase == EBtPhase::Stopping && Record->bCancelDelivered) {
    Record->bCancelAccepted = true;
    Record->bCallbackQueued = false;
    Trace(EBtTraceKind::Acknowledged, EBtResult::Success, Record->ExitReason);
    return false;
  }
  if (!Record || bAcknowledgement || Record->Phase != EBtPhase::Running) {
    Trace(EBtTraceKind::RejectedCallback, Result, EBtExitReason::Succeeded);
    return false;
  }
  Record->bCallbackQueued = false;
  Trace(EBtTraceKind::Completion, Result, EBtExitReason::Succeeded);
  return true;
}

// An event is queued while the instance runs, for a valid tag, within the tick's and the
// queue's limits, and (inside a tick) only from a scope that may do work and is no pure read.
inline bool AcceptsEvent(EBtInstanceState State, bool bValidTag, int32 EventsThisTick, int32 MaxEvents, int32 Queued,
                         int32 MaxQueued, bool bTicking, bool bScopeWorkAllowed, int32 PureReadDepth) {
  const bool bScopeAllows = !bTicking || (bScopeWorkAllowed && PureReadDepth == 0);
  return State == EBtInstanceState::Running && bValidTag && EventsThisTick < MaxEvents && Queued < MaxQueued &&
         bScopeAllows;
}

// A cancellation waits for its acknowledgement no longer than the timeout (none when it is not
// a positive finite time).
inline bool CancellationTimedOut(double Timeout, double GameTime, double StoppingSince) {
  return !(std::isfinite(Timeout) && Timeout > 0.0 && GameTime - StoppingSince < Timeout);
}

// The stop operations of one instance: Record(O), NumChildren(O), Child(O, C), BeginStopping(O)
// (the record enters Stopping now), EndStopping(O) (it leaves it), SettlesChild(Phase) (whether
// settling visits a child in that phase: one that never entered or already settled has nothing
// active below it), Trace(O, Kind, Result, Reason), CallCancel(O, Reason) (the node's answer),
// CallExit(O, Reason), Release(O) (its resource claim), CancellationTimeout(), GameTime(),
// StoppingSince(O) and TimedOut(O) (the fault).

// A Running occurrence begins stopping; it and every occurrence below it that is active is
// asked to cancel for Reason, with a failure as its result.
template <typename TOps>
void RequestCancel(TOps& Ops, int32 Occurrence, EBtExitReason Reason) {
  auto& Record = Ops.Record(Occurrence);
  if (Record.Phase == EBtPhase::Running) {
    Ops.BeginStopping(Occurrence);
    Record.bCallbackQueued = false;
  } else if (Record.Phase != EBtPhase::Stopping) {
    return;
  }
  Record.bCancelRequested = true;
  Record.Result = EBtResult::Failure;
  Record.ExitReason = Reason;
  const int32 Count = Ops.NumChildren(Occurrence);
  for (int32 C = 0; C < Count; ++C) RequestCancel(Ops, Ops.Child(Occurrence, C), Reason);
}

// A Running occurrence that finished with Result stops; its children are cancelled (and theirs).
template <typename TOps>
void BeginCompletion(TOps& Ops, int32 Occurrence, EBtResult Result) {
  auto& Record = Ops.Record(Occurrence);
  Record.ExitReason = Result == EBtResult::Success ? EBtExitReason::Succeeded : EBtExitReason::Failed;
  Ops.BeginStopping(Occurrence);
  Record.Result = Result;
  const int32 Count = Ops.NumChildren(Occurrence);
  for (int32 C = 0; C < Count; ++C) RequestCancel(Ops, Ops.Child(Occurrence, C), EBtExitReason::Cancelled);
}

// Children settle first; a Stopping occurrence with no active child then hears its
// cancellation (once) and exits once that is accepted, or faults the instance when it waited
// too long.
template <typename TOps>
void SettleStopping(TOps& Ops, int32 Occurrence) {
  bool bChildActive = false;
  const int32 Count = Ops.NumChildren(Occurrence);
  for (int32 C = 0; C < Count; ++C) {
    const int32 Child = Ops.Child(Occurrence, C);
    if (!Ops.SettlesChild(Ops.Record(Child).Phase)) continue;
    SettleStopping(Ops, Child);
    bChildActive |= IsActive(Ops.Record(Child).Phase);
  }
  auto& Record = Ops.Record(Occurrence);
  if (Record.Phase != EBtPhase::Stopping) return;
  if (!bChildActive) {
    if (Record.bCancelRequested && !Record.bCancelDelivered) {
      Record.bCancelDelivered = true;
      Ops.Trace(Occurrence, EBtTraceKind::Cancel, EBtResult::Running, Record.ExitReason);
      const bool bAccepted = Ops.CallCancel(Occurrence, Record.ExitReason);
      Record.bCancelAccepted |= bAccepted;
    }
    if (!Record.bCancelRequested || Record.bCancelAccepted) {
      Record.Phase = EBtPhase::Complete;
      Ops.EndStopping(Occurrence);
      Record.bCallbackQueued = false;
      Ops.Trace(Occurrence, EBtTraceKind::Exit, Record.Result, Record.ExitReason);
      Ops.CallExit(Occurrence, Record.ExitReason);
      Ops.Release(Occurrence);
      return;
    }
  }
  if (CancellationTimedOut(Ops.CancellationTimeout(), Ops.GameTime(), Ops.StoppingSince(Occurrence))) {
    Ops.TimedOut(Occurrence);
  }
}

// ---- The instance's lifecycle ------------------------------------------------------------------

// The rules of initialising, stopping, resetting and faulting an instance, over its own fields
// (State, PendingExitReason, bStopPending, bTicking, bInitialized, bInitializing, LastError,
// InstanceId, RandomSeed, RandomState) and steps (ApplyPendingStop, AnyActiveRecord, ReleaseAll,
// Trace): each instance befriends it.
struct FBtInstanceRules {
  // An instance initialises once (until reset), outside its ticks and callbacks, for a compiled
  // definition and a context no other instance holds; each initialisation has an identity of
  // its own and seeds the random stream (from the identity unless a seed is set).
  template <typename TInstance>
  static bool BeginInitialization(TInstance& I, UBtDefinition* InDefinition, UBtContext* InContext) {
    if (const char* Error = I.InitializationError(InDefinition, InContext, I.bInitialized || I.bInitializing || I.bTicking)) {
      I.LastError = Error;
      return false;
    }
    I.bInitializing = true;
    I.LastError.clear();
    InContext->RuntimeOwner = &I;
    I.InstanceId = FGuid::NewGuid();
    I.RandomState = TInstance::InitialSeedFor(I.RandomSeed, I.InstanceId);
    return true;
  }

  // A stop is applied at once between ticks (true: it was), and by the tick's own steps inside
  // one; a faulted instance stays faulted.
  template <typename TInstance>
  static bool Stop(TInstance& I, EBtExitReason Reason) {
    if (!IsInGameThread() || !I.bInitialized) return false;
    I.PendingExitReason = Reason;
    I.bStopPending = true;
    if (I.State != EBtInstanceState::Faulted) I.State = EBtInstanceState::Stopping;
    if (I.bTicking) return false;
    I.bTicking = true;
    I.ApplyPendingStop();
    if (!I.AnyActiveRecord() && I.State != EBtInstanceState::Faulted) I.State = EBtInstanceState::Stopped;
    I.bTicking = false;
    return true;
  }

  // Refused during callbacks or while work is owned.
  template <typename TInstance>
  static void Reset(TInstance& I) {
    if (!IsInGameThread() || I.bInitializing || I.bTicking || I.AnyActiveRecord()) {
      I.LastError = "Cannot reset during callbacks or while work is owned; stop and await cleanup first.";
      return;
    }
    I.ReleaseAll();
    I.LastError.clear();
  }

  // The first fault names the occurrence and stops the instance for good.
  template <typename TInstance>
  static void Fault(TInstance& I, int32 Occurrence, std::string_view Message) {
    if (I.State == EBtInstanceState::Faulted) return;
    I.LastError = I.GetOccurrencePathRef(Occurrence) + ": " + FString(std::string(Message));
    I.State = EBtInstanceState::Faulted;
    I.PendingExitReason = EBtExitReason::Faulted;
    I.bStopPending = true;
    I.Trace(Occurrence, EBtTraceKind::Fault, EBtResult::Failure, EBtExitReason::Faulted, I.LastError);
  }
};

}  // namespace QDBehaviorTree
