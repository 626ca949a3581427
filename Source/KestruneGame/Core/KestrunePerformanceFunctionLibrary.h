#pragma once
// Script entry points of the process-wide performance timers.

#include "Object/Object.h"

class UKestrunePerformanceFunctionLibrary : public UObject {
  QD_CLASS(UKestrunePerformanceFunctionLibrary, UObject)

  static void StartTimer(const FName TimerName, const FName InCategory);
  // The measured milliseconds, or 0 when the category or timer is not known.
  static double StopTimer(const FName TimerName, const FName InCategory);
  // The newest unread result of a stopped timer; empty otherwise. Reading consumes it.
  static FString GetPerformance(const FName TimerName, const FName InCategory);
};
