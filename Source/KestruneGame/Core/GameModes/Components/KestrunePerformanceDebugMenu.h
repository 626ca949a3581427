#pragma once
// The process-wide store of named performance timers, and the debug-menu source that shows
// them as the "Performance" panel with one toggle per timer, grouped by category.
//
// Start and stop may come from any thread. They do not take the store's lock: each thread
// measures from its own starts and queues what it did in a buffer of its own, and every
// reader merges the queued starts and stops, in clock order, under the lock before it reads.
// A stop on a thread that made no start of that timer since the last clear takes the lock and
// measures from the newest start of any thread.

#include <deque>

#include "KestruneGame/Core/DebugMenu/KestruneDebugMenu.h"
#include "World/ActorComponent.h"

struct FKestrunePerformanceTimer {
  static constexpr int32 NumSamples = 30;
  FKestrunePerformanceTimer() : Samples(NumSamples, 0.0) {}
  // Milliseconds, newest at the back, always NumSamples entries.
  std::deque<double> Samples;
  double StartTime = 0.0;
};

struct FKestrunePerformanceCategory {
  TMap<FName, FKestrunePerformanceTimer> Timers;
  TMap<FName, bool> Running;
  TMap<FName, bool> HasNewResult;
  // Selected for printing by the display; off when the timer is first started.
  TMap<FName, bool> Enabled;
};

class FKestrunePerformanceStore {
 public:
  static FKestrunePerformanceStore& Get();
  // The category of the empty name.
  static FName NoCategory();

  void TryStartTimer(FName TimerName, FName InCategory);
  // The measured milliseconds, or 0 for a timer or category never started.
  double TryStopTimer(FName TimerName, FName InCategory);

  // The newest sample (or the average of the non-zero ones) with at least two fractional
  // digits, once per stop, and only while the timer is stopped. Reading consumes the result.
  TOptional<FString> GetTimerPerformanceText(FName InCategory, FName TimerName, bool bAverage);
  void PrintTimers(bool bPrintOnScreen, bool bPrintToLog, bool bShowAverage);
  void ClearAllTimers();

  FDebugData GetDebugData();
  // Selects a timer for the display; a name never started is ignored.
  void SetTimerEnabled(FName TimerName, bool bEnabled);

  // A copy of a category as the readers see it (tests and tools).
  TOptional<FKestrunePerformanceCategory> GetCategory(FName InCategory);

  struct FImpl;

 private:
  FKestrunePerformanceStore();
  FImpl& Impl;
};

class UKestrunePerformanceDebugMenu : public UActorComponent, public IKestruneDebugMenu {
  QD_CLASS(UKestrunePerformanceDebugMenu, UActorComponent)

  static void TryStartTimer(const FName TimerName, const FName InCategory);
  static double TryStopTimer(const FName TimerName, const FName InCategory);

  FDebugData GetDebugData() override;
  void OnDebugButtonClicked(const FDebugButtonData& Button) override;

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
};
