#pragma once
// Phase timings of a registry rebuild, logged when "ks.Debug.Console.ProfileValidation" is on.
// The record lives on the rebuild's stack and is reached through a thread-local slot, so marks
// from other threads, or with profiling off, cost one thread-local read and do nothing.

#include "Core/CoreMinimal.h"

enum class EQD_ConsoleValidationPhase : uint8 {
  Reset = 0,
  Classes,
  Providers,
  Declarations,
  States,
  Arguments,
  Names,
  Registration,
  Reporting,
  Count
};

struct FQD_ConsoleValidationTiming {
  FQD_ConsoleValidationTiming* Previous = nullptr;
  EQD_ConsoleValidationPhase Phase = EQD_ConsoleValidationPhase::Reset;
  int64 LastMark = 0;
  bool bStarted = false;
  int64 Ticks[static_cast<int32>(EQD_ConsoleValidationPhase::Count)] = {};
};

// Installs Timing as the thread's record and starts phase 0.
void BeginValidationTiming(FQD_ConsoleValidationTiming& Timing);
// Adds the time since the last mark to the current phase, then makes Phase current.
void MarkValidationPhase(EQD_ConsoleValidationPhase Phase);
// Closes the last phase, logs the summary line and restores the thread's previous record.
void EndValidationTiming(FQD_ConsoleValidationTiming& Timing, const FString& Reason, bool bValid, int32 Commands,
                         int32 Providers);
