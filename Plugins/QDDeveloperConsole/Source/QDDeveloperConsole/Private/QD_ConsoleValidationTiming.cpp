/*
 * Measures the phases of a registry rebuild and logs them as one line. Records form a stack
 * through Previous, so Begin and End calls have to pair up in reverse order on one thread.
 */
#include "QD_ConsoleValidationTiming.h"

#include <chrono>

namespace {
thread_local FQD_ConsoleValidationTiming* GTiming = nullptr;

int64 Now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }
// The period is a fraction of a second: at 1/1000000000, 2500000 ticks give 2.5 ms.
double ToMilliseconds(int64 Ticks) {
  using FPeriod = std::chrono::steady_clock::period;
  return static_cast<double>(Ticks) * FPeriod::num / FPeriod::den * 1000.0;
}
}  // namespace

void BeginValidationTiming(FQD_ConsoleValidationTiming& Timing) {
  Timing.Previous = GTiming;
  Timing.Phase = EQD_ConsoleValidationPhase::Reset;
  Timing.LastMark = Now();
  Timing.bStarted = true;
  GTiming = &Timing;
}

void MarkValidationPhase(EQD_ConsoleValidationPhase Phase) {
  FQD_ConsoleValidationTiming* Timing = GTiming;
  if (!Timing) return;
  const int64 Mark = Now();
  // Time is added, so a phase that is entered twice shows the sum of both stretches.
  Timing->Ticks[static_cast<int32>(Timing->Phase)] += Mark - Timing->LastMark;
  Timing->LastMark = Mark;
  Timing->Phase = Phase;
}

void EndValidationTiming(FQD_ConsoleValidationTiming& Timing, const FString& Reason, bool bValid, int32 Commands,
                         int32 Providers) {
  // Only the innermost record can be closed; ending one twice does nothing.
  if (GTiming != &Timing) return;
  // This charges the phase that was current, so reporting_ms is above zero only if Reporting had
  // been marked before this call.
  MarkValidationPhase(EQD_ConsoleValidationPhase::Reporting);
  double Ms[static_cast<int32>(EQD_ConsoleValidationPhase::Count)];
  double Total = 0.0;
  for (int32 Phase = 0; Phase < static_cast<int32>(EQD_ConsoleValidationPhase::Count); ++Phase) {
    Ms[Phase] = ToMilliseconds(Timing.Ticks[Phase]);
    Total += Ms[Phase];
  }
  // Slots 4 to 6 are States, Arguments and Names. A phase inserted before them in the enum shifts
  // these indices and the columns below.
  const double Validation = Ms[4] + Ms[5] + Ms[6];
  if (!LogTemp.IsSuppressed(ELogVerbosity::Display)) {
    UE_LOG(LogTemp, Display,
           "ConsoleValidationTiming reason=%s status=%s commands=%d providers=%d total_ms=%.6f validation_ms=%.6f "
           "reset_ms=%.6f classes_ms=%.6f providers_ms=%.6f declarations_ms=%.6f states_ms=%.6f arguments_ms=%.6f "
           "names_ms=%.6f registration_ms=%.6f reporting_ms=%.6f",
           *Reason, bValid ? "valid" : "invalid", Commands, Providers, Total, Validation, Ms[0], Ms[1], Ms[2], Ms[3],
           Ms[4], Ms[5], Ms[6], Ms[7], Ms[8]);
  }
  GTiming = Timing.Previous;
}
