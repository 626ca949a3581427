/*
 * Adds up frame time and, once more than Interval has built up, asks the shared timer store to
 * print its enabled timers; the actor keeps no measurements itself.
 */
#include "KestruneGame/Core/GameModes/Components/KestrunePerformanceDisplay.h"

#include "KestruneGame/Core/GameModes/Components/KestrunePerformanceDebugMenu.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(AKestrunePerformanceDisplay, KestruneGame) {
  QD_PROPERTY(R, PrintOnScreen, CPF_Edit);
  QD_PROPERTY(R, PrintToLog, CPF_Edit);
  QD_PROPERTY(R, ShowAverage, CPF_Edit);
  QD_PROPERTY(R, Interval, CPF_Edit);
  QD_PROPERTY(R, PerformanceTrackers, CPF_Edit);
}

AKestrunePerformanceDisplay::AKestrunePerformanceDisplay() {
  PrimaryActorTick.bCanEverTick = true;
  PrimaryActorTick.bStartWithTickEnabled = true;
}

void AKestrunePerformanceDisplay::Tick(float DeltaSeconds) {
  Super::Tick(DeltaSeconds);
  // With both outputs off no time is added up, so switching one on causes no burst of overdue
  // prints.
  if (!PrintOnScreen && !PrintToLog) return;
  TimeSinceLastPrint += DeltaSeconds;
  if (Interval < TimeSinceLastPrint) {
    FKestrunePerformanceStore::Get().PrintTimers(PrintOnScreen, PrintToLog, ShowAverage);
    // Subtracting instead of zeroing keeps the overshoot: with an Interval of 0.25, a total of
    // 0.30 prints once and leaves 0.05 for the next round.
    TimeSinceLastPrint -= Interval;
  }
}
