// Start and stop of the process-wide performance timers from several threads: the per-call cost
// should stay flat as threads are added. A store that takes one process-wide lock on every call
// is measured beside it for comparison.

#include <benchmark/benchmark.h>

#include <mutex>
#include <unordered_map>

#include "Core/Threading.h"
#include "KestruneGame/Core/GameModes/Components/KestrunePerformanceDebugMenu.h"

namespace {
const FName Category("Benchmark");

FName TimerOfThread(int32 Thread) {
  static const FName Names[] = {"T0", "T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9", "T10", "T11", "T12", "T13", "T14", "T15"};
  return Names[Thread % 16];
}

void BM_StartStopOwnTimer(benchmark::State& State) {
  const FName Timer = TimerOfThread(State.thread_index());
  for (auto _ : State) {
    UKestrunePerformanceDebugMenu::TryStartTimer(Timer, Category);
    benchmark::DoNotOptimize(UKestrunePerformanceDebugMenu::TryStopTimer(Timer, Category));
  }
  State.SetItemsProcessed(State.iterations() * 2);
}
BENCHMARK(BM_StartStopOwnTimer)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

// Every thread measures the same timer name.
void BM_StartStopSharedTimer(benchmark::State& State) {
  static const FName Timer("Shared");
  for (auto _ : State) {
    UKestrunePerformanceDebugMenu::TryStartTimer(Timer, Category);
    benchmark::DoNotOptimize(UKestrunePerformanceDebugMenu::TryStopTimer(Timer, Category));
  }
  State.SetItemsProcessed(State.iterations() * 2);
}
BENCHMARK(BM_StartStopSharedTimer)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

// The same work under one process-wide lock per call.
struct FLockedStore {
  std::mutex Lock;
  std::unordered_map<FName, double> Starts;
  std::unordered_map<FName, double> Last;
};
FLockedStore& Locked() {
  static FLockedStore Store;
  return Store;
}

void BM_StartStopOneLockBaseline(benchmark::State& State) {
  const FName Timer = TimerOfThread(State.thread_index());
  FLockedStore& Store = Locked();
  for (auto _ : State) {
    {
      std::lock_guard Guard(Store.Lock);
      Store.Starts[Timer] = FPlatformTime::Seconds();
    }
    std::lock_guard Guard(Store.Lock);
    const double Ms = (FPlatformTime::Seconds() - Store.Starts[Timer]) * 1000.0;
    Store.Last[Timer] = Ms;
    benchmark::DoNotOptimize(Ms);
  }
  State.SetItemsProcessed(State.iterations() * 2);
}
BENCHMARK(BM_StartStopOneLockBaseline)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();
}  // namespace
