// Cost of replicating a map's markers: 1,000 or 10,000 markers on one map manager, a share of
// them moving every frame, sent to seven clients over the loopback net driver. Reported per
// server frame: bytes sent, the time the server's net send takes, and both per moved marker, so
// that the cost can be seen to follow the moved markers rather than the list (Args: markers,
// percent moving; 0 % shows what an unmoved list sends).

#include <benchmark/benchmark.h>

#include <chrono>

#include "Components/QD_MapManager.h"
#include "Net/NetConnection.h"
#include "Net/NetDriver.h"
#include "Object/Reflection.h"
#include "Testing/NetTestFixture.h"
#include "World/Actor.h"
#include "World/World.h"

class ABenchMapCarrier : public AActor {
  QD_CLASS(ABenchMapCarrier, AActor)
  ABenchMapCarrier() {
    bReplicates = true;
    bAlwaysRelevant = true;
    Map = CreateDefaultSubobject<UQD_MapManager>(FName("MapManager"));
  }
  TObjectPtr<UQD_MapManager> Map;
};
QD_IMPLEMENT_CLASS(ABenchMapCarrier, Benchmarks) { QD_PROPERTY(R, Map); }

namespace {
constexpr int32 Clients = 7;

uint64 ServerBytesSent(UNetDriver* Driver) {
  uint64 Bytes = 0;
  for (UNetConnection* Connection : Driver->GetClientConnections()) Bytes += Connection->GetBytesSent();
  return Bytes;
}

void BM_MapMarkerReplication(benchmark::State& State) {
  const int32 Markers = static_cast<int32>(State.range(0));
  const int32 Moving = Markers * static_cast<int32>(State.range(1)) / 100;
  FNetTestOptions Options;
  Options.NumClients = Clients;
  FNetTestFixture Net(Options);
  if (!Net.Start()) {
    State.SkipWithError("the worlds did not start");
    return;
  }
  UWorld* Server = Net.GetServerWorld();
  UQD_MapManager* Map = Server->SpawnActor<ABenchMapCarrier>()->Map.Get();
  TArray<FQD_MarkerHandle> Handles;
  for (int32 M = 0; M < Markers; ++M) {
    FQD_MarkerSpec Spec;
    Spec.PreferredHandle.Id = static_cast<uint32>(M + 1);
    Spec.Transform = FTransform(FRotator::ZeroRotator, FVector(M * 10.0, -M * 10.0, 0.0));
    Handles.push_back(Map->AddMarker(Spec));
  }
  Net.Tick(120);

  double SendSeconds = 0.0;
  std::chrono::steady_clock::time_point Start;
  Server->TickFlushEvent.AddLambda([&](float) { Start = std::chrono::steady_clock::now(); });
  Server->PostTickFlushEvent.AddLambda(
      [&] { SendSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count(); });
  const uint64 BytesBefore = ServerBytesSent(Net.GetServerDriver());
  int64 Frames = 0;
  int32 Next = 0;
  for (auto _ : State) {
    // A different tenth each frame, so every marker moves now and then.
    for (int32 I = 0; I < Moving; ++I) {
      const int32 Index = (Next + I) % Markers;
      Map->UpdateMarkerLocation(Handles[Index], FVector(Index * 10.0, -Index * 10.0, static_cast<double>(Frames % 100)));
    }
    Next = (Next + Moving) % Markers;
    Net.Tick(1);
    ++Frames;
  }
  const double PerFrame = 1.0 / static_cast<double>(std::max<int64>(Frames, 1));
  const double Bytes = static_cast<double>(ServerBytesSent(Net.GetServerDriver()) - BytesBefore) * PerFrame;
  State.counters["bytes_per_frame"] = Bytes;
  State.counters["send_us_per_frame"] = SendSeconds * 1e6 * PerFrame;
  if (Moving > 0) {
    State.counters["send_us_per_moved"] = SendSeconds * 1e6 * PerFrame / Moving;
    State.counters["bytes_per_moved"] = Bytes / Moving;
  }
}
BENCHMARK(BM_MapMarkerReplication)->Args({1000, 10})->Args({10000, 10})->Args({10000, 0})->Unit(benchmark::kMicrosecond);
}  // namespace
