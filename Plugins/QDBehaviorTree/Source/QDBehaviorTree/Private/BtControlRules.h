#pragma once
// The rules of the built-in controls, written once for both ways they run: as node objects
// (a subclass, or a script calling the base behaviour) through the checked operations of
// UBtControl, and as plain per-instance state that the instance runs itself. TOps offers the
// child operations of one control: Num, Evaluate(I, bWork), Probe, Reset, TryCancel, Phase,
// Result, Protected, Decide(Kind, Detail, Result), Label and TickNumber. The short rules are
// inlined into their callers: a tick steps through several of them.

#include "BtTypes.h"
#include "Core/CompilerAttributes.h"
#include "Core/String.h"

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

}  // namespace QDBehaviorTree
