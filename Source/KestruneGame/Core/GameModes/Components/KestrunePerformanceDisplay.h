#pragma once
// AKestrunePerformanceDisplay: prints the timers selected in the performance panel to the log
// (and the screen) every Interval seconds.

#include "World/Actor.h"

class AKestrunePerformanceDisplay : public AActor {
  QD_CLASS(AKestrunePerformanceDisplay, AActor)

  AKestrunePerformanceDisplay();
  void Tick(float DeltaSeconds) override;
  bool ShouldTickIfViewportsOnly() const override { return PrintOnScreen || PrintToLog; }

  bool PrintOnScreen = true;
  bool PrintToLog = true;
  // Print the average instead of the last value.
  bool ShowAverage = true;
  float Interval = 0.25f;
  float TimeSinceLastPrint = 0.f;
  TMap<FName, bool> PerformanceTrackers;
};
