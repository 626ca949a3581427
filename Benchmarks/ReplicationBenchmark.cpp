// Cost of replicating many actors whose properties all change every frame: one server world
// and N client worlds joined by the loopback net driver, reporting per server frame the bytes
// sent, the heap allocations made and the time the server's net send takes (the iteration
// time).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <new>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define QD_BENCH_TOGGLE_COLLECT() CALLGRIND_TOGGLE_COLLECT
#else
#define QD_BENCH_TOGGLE_COLLECT()
#endif

#include "Net/FastArraySerializer.h"
#include "Net/NetConnection.h"
#include "Net/RemoteCall.h"
#include "Net/NetDriver.h"
#include "Object/Reflection.h"
#include "Testing/NetTestFixture.h"
#include "World/Actor.h"
#include "World/ActorComponent.h"
#include "World/World.h"

// Ten plain replicated properties, registered one by one as game classes do.
class ABenchTenProperties : public AActor {
  QD_CLASS(ABenchTenProperties, AActor)

  ABenchTenProperties() {
    bReplicates = true;
    bAlwaysRelevant = true;
  }
  void Step(int32 Frame) {
    I0 = Frame;
    I1 = Frame + 1;
    I2 = Frame * 2;
    I3 = -Frame;
    I4 = Frame * 31;
    F0 = static_cast<float>(Frame) * 0.25f;
    F1 = F0 + 1.f;
    F2 = F0 * 2.f;
    F3 = -F0;
    F4 = F0 * 0.5f;
  }

  int32 I0 = 0, I1 = 0, I2 = 0, I3 = 0, I4 = 0;
  float F0 = 0, F1 = 0, F2 = 0, F3 = 0, F4 = 0;
};

QD_IMPLEMENT_CLASS(ABenchTenProperties, Benchmarks) {
  QD_PROPERTY(R, I0).Replicated();
  QD_PROPERTY(R, I1).Replicated();
  QD_PROPERTY(R, I2).Replicated();
  QD_PROPERTY(R, I3).Replicated();
  QD_PROPERTY(R, I4).Replicated();
  QD_PROPERTY(R, F0).Replicated();
  QD_PROPERTY(R, F1).Replicated();
  QD_PROPERTY(R, F2).Replicated();
  QD_PROPERTY(R, F3).Replicated();
  QD_PROPERTY(R, F4).Replicated();
}

// A replicated component with two values of its own.
class UBenchCounterComponent : public UActorComponent {
  QD_CLASS(UBenchCounterComponent, UActorComponent)
  UBenchCounterComponent() { SetIsReplicatedByDefault(true); }
  int32 Count = 0;
  float Level = 0;
};
QD_IMPLEMENT_CLASS(UBenchCounterComponent, Benchmarks) {
  QD_PROPERTY(R, Count).Replicated();
  QD_PROPERTY(R, Level).Replicated();
}

// The ten values and a replicated component, as most game actors have.
class ABenchWithComponent : public ABenchTenProperties {
  QD_CLASS(ABenchWithComponent, ABenchTenProperties)
  ABenchWithComponent() { Counter = CreateDefaultSubobject<UBenchCounterComponent>("Counter"); }
  TObjectPtr<UBenchCounterComponent> Counter;
};
QD_IMPLEMENT_CLASS(ABenchWithComponent, Benchmarks) {}

// An actor that tells every client of a small event each frame, as creatures' sounds do.
class ABenchCaller : public AActor {
  QD_CLASS(ABenchCaller, AActor)
  ABenchCaller() {
    bReplicates = true;
    bAlwaysRelevant = true;
  }
  void MC_Event(int32 Value) {
    QD_RPC(MC_Event, Value);
    Last = Value;
  }
  int32 Last = 0;
};
QD_IMPLEMENT_CLASS(ABenchCaller, Benchmarks) {
  QD_FUNCTION(R, MC_Event, FUNC_Net | FUNC_NetMulticast, {"Value"});
}

// A player's inventory: items in a fast array, a few changing now and then.
struct FBenchItem : FFastArraySerializerItem {
  QD_STRUCT_DERIVED(FBenchItem, FFastArraySerializerItem)
  int32 ItemId = 0;
  int32 Count = 0;
  float Durability = 1.f;
};
struct FBenchInventory : FFastArraySerializer {
  QD_STRUCT_DERIVED(FBenchInventory, FFastArraySerializer)
  TArray<FBenchItem> Items;
  bool NetDeltaSerialize(FNetDeltaSerializeInfo& Parms) {
    return FastArrayDeltaSerialize<FBenchItem, FBenchInventory>(Items, Parms, *this);
  }
};
QD_IMPLEMENT_STRUCT(FBenchItem, Benchmarks) {
  QD_PROPERTY(R, ItemId);
  QD_PROPERTY(R, Count);
  QD_PROPERTY(R, Durability);
}
QD_IMPLEMENT_STRUCT(FBenchInventory, Benchmarks) { QD_PROPERTY(R, Items); }
QD_NET_DELTA_SERIALIZER(FBenchInventory)

class ABenchInventoryHolder : public AActor {
  QD_CLASS(ABenchInventoryHolder, AActor)
  ABenchInventoryHolder() {
    bReplicates = true;
    bAlwaysRelevant = true;
  }
  FBenchInventory Inventory;
};
QD_IMPLEMENT_CLASS(ABenchInventoryHolder, Benchmarks) { QD_PROPERTY(R, Inventory).Replicated(); }

// Every heap allocation of the program is counted while a flush is being timed.
namespace {
bool GCountAllocations = false;
uint64 GAllocations = 0;

void* Allocate(std::size_t Size) {
  if (GCountAllocations) ++GAllocations;
  if (void* Memory = std::malloc(Size ? Size : 1)) return Memory;
  throw std::bad_alloc();
}
void* AllocateAligned(std::size_t Size, std::align_val_t Align) {
  if (GCountAllocations) ++GAllocations;
  const std::size_t A = static_cast<std::size_t>(Align);
  if (void* Memory = std::aligned_alloc(A, (Size + A - 1) / A * A)) return Memory;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t Size) { return Allocate(Size); }
void* operator new[](std::size_t Size) { return Allocate(Size); }
void* operator new(std::size_t Size, std::align_val_t Align) { return AllocateAligned(Size, Align); }
void* operator new[](std::size_t Size, std::align_val_t Align) { return AllocateAligned(Size, Align); }
void operator delete(void* Memory) noexcept { std::free(Memory); }
void operator delete[](void* Memory) noexcept { std::free(Memory); }
void operator delete(void* Memory, std::size_t) noexcept { std::free(Memory); }
void operator delete[](void* Memory, std::size_t) noexcept { std::free(Memory); }
void operator delete(void* Memory, std::align_val_t) noexcept { std::free(Memory); }
void operator delete[](void* Memory, std::align_val_t) noexcept { std::free(Memory); }
void operator delete(void* Memory, std::size_t, std::align_val_t) noexcept { std::free(Memory); }
void operator delete[](void* Memory, std::size_t, std::align_val_t) noexcept { std::free(Memory); }

// Times the server's net send of each frame and counts what it allocates: listeners added
// after the driver's run before it (most recent first), post-flush listeners run after it.
// Under callgrind with --collect-atstart=no, only the timed sends are counted.
struct FServerFlushTimer {
  explicit FServerFlushTimer(UWorld* Server) {
    Server->TickFlushEvent.AddLambda([this](float) {
      AllocationsAtStart = GAllocations;
      GCountAllocations = true;
      CpuStart = ThreadCpuSeconds();
      Start = FClock::now();
      QD_BENCH_TOGGLE_COLLECT();
    });
    Server->PostTickFlushEvent.AddLambda([this] {
      QD_BENCH_TOGGLE_COLLECT();
      Seconds = std::chrono::duration<double>(FClock::now() - Start).count();
      CpuSeconds += ThreadCpuSeconds() - CpuStart;
      GCountAllocations = false;
      Allocations = GAllocations - AllocationsAtStart;
      TotalAllocations += Allocations;
      if (Allocations > MaxAllocations) MaxAllocations = Allocations;
      if (Allocations == 0) ++FramesWithoutAllocations;
      ++Flushes;
    });
  }
  // The thread's processor time: on a busy machine it leaves out the time others had the core.
  static double ThreadCpuSeconds() {
    timespec Now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
    return static_cast<double>(Now.tv_sec) + static_cast<double>(Now.tv_nsec) * 1e-9;
  }
  using FClock = std::chrono::steady_clock;
  FClock::time_point Start;
  double Seconds = 0.0;
  double CpuStart = 0.0;
  double CpuSeconds = 0.0;
  uint64 AllocationsAtStart = 0;
  uint64 Allocations = 0;
  uint64 TotalAllocations = 0;
  uint64 MaxAllocations = 0;
  uint64 FramesWithoutAllocations = 0;
  uint64 Flushes = 0;
};

// Packets the server has handed to its links so far.
uint64 ServerPacketsSent(UNetDriver* Driver) {
  uint64 Packets = 0;
  for (UNetConnection* Connection : Driver->GetClientConnections()) Packets += Connection->GetPacketsSent();
  return Packets;
}

// Allocations of frames that sent nothing (the pass alone) and of frames that sent packets, per
// packet (each packet's bytes are handed to the link, which keeps them).
struct FSendAllocations {
  uint64 SilentFrames = 0;
  uint64 SilentFrameAllocations = 0;
  uint64 Packets = 0;
  uint64 SendingFrameAllocations = 0;
  void Add(uint64 FramePackets, uint64 FrameAllocations) {
    if (FramePackets == 0) {
      ++SilentFrames;
      SilentFrameAllocations += FrameAllocations;
    } else {
      Packets += FramePackets;
      SendingFrameAllocations += FrameAllocations;
    }
  }
  void Report(benchmark::State& State) const {
    if (SilentFrames > 0) {
      State.counters["AllocsPerSilentFrame"] =
          benchmark::Counter(static_cast<double>(SilentFrameAllocations) / static_cast<double>(SilentFrames));
    }
    if (Packets > 0) {
      State.counters["AllocsPerPacketSent"] =
          benchmark::Counter(static_cast<double>(SendingFrameAllocations) / static_cast<double>(Packets));
    }
  }
};

// Per server frame: bytes sent (in all and per client) and allocations (mean, most, and the
// share of frames with none).
void ReportFrames(benchmark::State& State, const FServerFlushTimer& Flush, uint64 Bytes, int64 Frames, int32 NumClients) {
  if (Frames == 0) return;
  const double PerFrame = static_cast<double>(Bytes) / static_cast<double>(Frames);
  State.counters["BytesPerServerFrame"] = benchmark::Counter(PerFrame);
  State.counters["BytesPerClientFrame"] = benchmark::Counter(PerFrame / static_cast<double>(NumClients));
  State.counters["AllocsPerFrame"] =
      benchmark::Counter(static_cast<double>(Flush.TotalAllocations) / static_cast<double>(Frames));
  State.counters["MaxAllocsPerFrame"] = benchmark::Counter(static_cast<double>(Flush.MaxAllocations));
  if (Flush.Flushes > 0) {
    State.counters["FlushCpuMs"] = benchmark::Counter(Flush.CpuSeconds * 1e3 / static_cast<double>(Flush.Flushes));
  }
  // Frames whose flush allocated nothing (keepalives, sent now and then, allocate).
  if (Flush.Flushes > 0) {
    State.counters["FramesWithoutAllocs"] = benchmark::Counter(static_cast<double>(Flush.FramesWithoutAllocations) /
                                                               static_cast<double>(Flush.Flushes));
  }
}

// The fastest repetition beside the median: the machine may be busy with other work. Fixed
// iteration counts send the same values every run, so bytes compare between builds.
static double Fastest(const std::vector<double>& Values) { return Values.empty() ? 0.0 : *std::min_element(Values.begin(), Values.end()); }

// Args: actors, clients.
static void ReplicateChangingActors(benchmark::State& State) {
  const int32 NumActors = static_cast<int32>(State.range(0));
  const int32 NumClients = static_cast<int32>(State.range(1));
  FNetTestFixture Net({.NumClients = NumClients});
  if (!Net.Start()) {
    State.SkipWithError("the clients did not join");
    return;
  }
  UWorld* Server = Net.GetServerWorld();
  TArray<ABenchTenProperties*> Actors;
  for (int32 I = 0; I < NumActors; ++I) Actors.push_back(Server->SpawnActor<ABenchTenProperties>());
  // Every client opens every actor before measuring.
  Net.Tick(3);

  FServerFlushTimer Flush(Server);

  UNetDriver* Driver = Net.GetServerDriver();
  int32 Frame = 1;
  uint64 Bytes = 0;
  int64 Frames = 0;
  for (auto _ : State) {
    ++Frame;
    for (ABenchTenProperties* Actor : Actors) Actor->Step(Frame);
    Net.Tick(1);
    State.SetIterationTime(Flush.Seconds);
    Bytes += Driver->GetStats().BytesSentLastFlush;
    ++Frames;
  }
  ReportFrames(State, Flush, Bytes, Frames, NumClients);
  State.counters["BytesPerActorPerClient"] = benchmark::Counter(
      static_cast<double>(Bytes) / static_cast<double>(Frames) / static_cast<double>(NumActors * NumClients));
  State.counters["ActorsWrittenLastFrame"] = benchmark::Counter(Driver->GetStats().ActorsWrittenLastFlush);
}
BENCHMARK(ReplicateChangingActors)->Args({2000, 8})->Args({1000, 8})->Args({100, 8})->Args({1000, 1})->Iterations(50)->ComputeStatistics("min", Fastest)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same world where nothing changes: the cost of finding that nothing is to be sent. Frames
// that send keepalives are told apart from those that send nothing.
template <class TActor>
static void ReplicateUnchanged(benchmark::State& State) {
  const int32 NumActors = static_cast<int32>(State.range(0));
  FNetTestFixture Net({.NumClients = 8});
  if (!Net.Start()) {
    State.SkipWithError("the clients did not join");
    return;
  }
  UWorld* Server = Net.GetServerWorld();
  for (int32 I = 0; I < NumActors; ++I) Server->SpawnActor<TActor>();
  // A second of frames: every actor, however seldom it updates, is open on every client.
  Net.Tick(60);
  FServerFlushTimer Flush(Server);
  UNetDriver* Driver = Net.GetServerDriver();
  FSendAllocations Sends;
  uint64 Bytes = 0;
  int64 Frames = 0;
  for (auto _ : State) {
    const uint64 PacketsBefore = ServerPacketsSent(Driver);
    Net.Tick(1);
    State.SetIterationTime(Flush.Seconds);
    Sends.Add(ServerPacketsSent(Driver) - PacketsBefore, Flush.Allocations);
    Bytes += Driver->GetStats().BytesSentLastFlush;
    ++Frames;
  }
  ReportFrames(State, Flush, Bytes, Frames, 8);
  Sends.Report(State);
}
static void ReplicateUnchangedActors(benchmark::State& State) { ReplicateUnchanged<ABenchTenProperties>(State); }
static void ReplicateUnchangedActorsWithComponents(benchmark::State& State) { ReplicateUnchanged<ABenchWithComponent>(State); }
BENCHMARK(ReplicateUnchangedActors)->Arg(2000)->Arg(1000)->Iterations(200)->ComputeStatistics("min", Fastest)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReplicateUnchangedActorsWithComponents)->Arg(2000)->Iterations(200)->ComputeStatistics("min", Fastest)->UseManualTime()->Unit(benchmark::kMillisecond);

// Args: actors, each calling an unreliable multicast every frame; 8 clients. The bytes per
// client frame are mostly the calls' own.
static void ReplicateRemoteCalls(benchmark::State& State) {
  const int32 NumActors = static_cast<int32>(State.range(0));
  FNetTestFixture Net({.NumClients = 8});
  if (!Net.Start()) {
    State.SkipWithError("the clients did not join");
    return;
  }
  UWorld* Server = Net.GetServerWorld();
  TArray<ABenchCaller*> Actors;
  for (int32 I = 0; I < NumActors; ++I) Actors.push_back(Server->SpawnActor<ABenchCaller>());
  Net.Tick(3);
  FServerFlushTimer Flush(Server);
  UNetDriver* Driver = Net.GetServerDriver();
  uint64 Bytes = 0;
  int64 Frames = 0;
  int32 Frame = 0;
  for (auto _ : State) {
    ++Frame;
    for (ABenchCaller* Actor : Actors) Actor->MC_Event(Frame);
    Net.Tick(1);
    State.SetIterationTime(Flush.Seconds);
    Bytes += Driver->GetStats().BytesSentLastFlush;
    ++Frames;
  }
  ReportFrames(State, Flush, Bytes, Frames, 8);
  State.counters["BytesPerCallPerClient"] =
      benchmark::Counter(static_cast<double>(Bytes) / static_cast<double>(Frames) / static_cast<double>(NumActors * 8));
}
BENCHMARK(ReplicateRemoteCalls)->Arg(100)->Iterations(50)->ComputeStatistics("min", Fastest)->UseManualTime()->Unit(benchmark::kMillisecond);

// Args: items in one inventory on 8 connections; each frame changes a few of them (one item in
// twenty, taking turns), as gathering and crafting do.
static void ReplicateFastArrayInventory(benchmark::State& State) {
  const int32 NumItems = static_cast<int32>(State.range(0));
  FNetTestFixture Net({.NumClients = 8});
  if (!Net.Start()) {
    State.SkipWithError("the clients did not join");
    return;
  }
  UWorld* Server = Net.GetServerWorld();
  auto* Holder = Server->SpawnActor<ABenchInventoryHolder>();
  for (int32 I = 0; I < NumItems; ++I) {
    FBenchItem& Item = Holder->Inventory.Items.emplace_back();
    Item.ItemId = I;
    Item.Count = 1;
    Holder->Inventory.MarkItemDirty(Item);
  }
  Net.Tick(3);
  FServerFlushTimer Flush(Server);
  UNetDriver* Driver = Net.GetServerDriver();
  uint64 Bytes = 0;
  int64 Frames = 0;
  int32 Frame = 0;
  for (auto _ : State) {
    ++Frame;
    for (int32 I = Frame % 20; I < NumItems; I += 20) {
      FBenchItem& Item = Holder->Inventory.Items[static_cast<std::size_t>(I)];
      Item.Count += 1;
      Holder->Inventory.MarkItemDirty(Item);
    }
    Net.Tick(1);
    State.SetIterationTime(Flush.Seconds);
    Bytes += Driver->GetStats().BytesSentLastFlush;
    ++Frames;
  }
  ReportFrames(State, Flush, Bytes, Frames, 8);
}
BENCHMARK(ReplicateFastArrayInventory)->Arg(200)->Iterations(50)->ComputeStatistics("min", Fastest)->UseManualTime()->Unit(benchmark::kMillisecond);
