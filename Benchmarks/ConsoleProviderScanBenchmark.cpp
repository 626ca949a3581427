// The actor-class provider's scan of a world of 100,000 actors: each Complete takes one step of
// at most 1024 actors (or 1 ms); the figure is actors scanned per millisecond.

#include <benchmark/benchmark.h>

#include <memory>

#include "Framework/PlayerController.h"
#include "KestruneGame/Debug/QD_ConsoleWorldProviders.h"
#include "Object/UObjectGlobals.h"
#include "Testing/NetTestFixture.h"
#include "World/Actor.h"
#include "World/World.h"

namespace {
void BM_ActorClassScanStep(benchmark::State& State) {
  FNetTestOptions Options;
  Options.NumClients = 0;
  Options.ServerNetMode = NM_Standalone;
  Options.SpawnLevelActors = [](UWorld& World) {
    for (int32 I = 0; I < 100000; ++I) World.SpawnActor<AActor>();
  };
  auto Server = std::make_unique<FNetTestFixture>(Options);
  if (!Server->Start()) {
    State.SkipWithError("the world did not start");
    return;
  }
  UWorld* World = Server->GetServerWorld();
  FQD_ConsoleValueContext Query;
  Query.Player = World->SpawnActor<APlayerController>();
  auto* Provider = NewObject<UQD_ConsoleActorClassProvider>(GetTransientPackage());
  // Every call is a scan step: a new scan starts as soon as one ends.
  Provider->RefreshSeconds = 0.f;
  int64 Steps = 0;
  for (auto _ : State) {
    benchmark::DoNotOptimize(Provider->Complete(Query));
    ++Steps;
  }
  State.counters["actors_per_ms"] = benchmark::Counter(static_cast<double>(Steps) * UQD_ConsoleActorClassProvider::ListActorBudget / 1000.0,
                                                       benchmark::Counter::kIsRate);
  Server->Stop();
}
BENCHMARK(BM_ActorClassScanStep)->Unit(benchmark::kMicrosecond);
}  // namespace
