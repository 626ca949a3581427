/*
 * Forwards script timer calls to the performance debug menu and reads results from the shared
 * performance store, keeping no state itself.
 */
#include "KestruneGame/Core/KestrunePerformanceFunctionLibrary.h"

#include "KestruneGame/Core/GameModes/Components/KestrunePerformanceDebugMenu.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UKestrunePerformanceFunctionLibrary, KestruneGame) {}

void UKestrunePerformanceFunctionLibrary::StartTimer(const FName TimerName, const FName InCategory) {
  UKestrunePerformanceDebugMenu::TryStartTimer(TimerName, InCategory);
}

double UKestrunePerformanceFunctionLibrary::StopTimer(const FName TimerName, const FName InCategory) {
  return UKestrunePerformanceDebugMenu::TryStopTimer(TimerName, InCategory);
}

FString UKestrunePerformanceFunctionLibrary::GetPerformance(const FName TimerName, const FName InCategory) {
  // The store takes the category before the timer name, the reverse of this function's parameters.
  return FKestrunePerformanceStore::Get().GetTimerPerformanceText(InCategory, TimerName, false).value_or(FString());
}
