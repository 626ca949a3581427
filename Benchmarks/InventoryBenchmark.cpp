// Cost of replicating grid inventories: eight players' inventories of 100 stacks each, a few
// stacks of each changing every frame, sent to seven clients over the loopback net driver.
// Reported per server frame: bytes sent and the time the server's net send takes; the cost
// should follow the changed stacks (Arg: stacks changed per inventory and frame), beside the
// replication benchmark's per-actor figures.

#include <benchmark/benchmark.h>

#include <chrono>

#include "Framework/PlayerController.h"
#include "KestruneGame/Inventory/QD_InventoryComponent.h"
#include "Net/NetConnection.h"
#include "Net/NetDriver.h"
#include "Object/Reflection.h"
#include "Testing/NetTestFixture.h"
#include "World/Actor.h"
#include "World/World.h"

class UBenchItem : public UQD_InventoryItemDefinition {
  QD_CLASS(UBenchItem, UQD_InventoryItemDefinition)
  UBenchItem() {
    auto* Data = CreateDefaultSubobject<UQD_ItemFragment_InventoryData>(FName("InventoryData"));
    Data->MaxStackSize = 1000;
    Fragments.push_back(Data);
  }
};
QD_IMPLEMENT_CLASS(UBenchItem, Benchmarks) {}

class ABenchInventoryHolder : public AActor {
  QD_CLASS(ABenchInventoryHolder, AActor)
  ABenchInventoryHolder() {
    bReplicates = true;
    bAlwaysRelevant = true;
    Inventory = CreateDefaultSubobject<UQD_InventoryComponent>(FName("Inventory"));
    Inventory->InventorySize = FIntPoint(10, 10);
  }
  TObjectPtr<UQD_InventoryComponent> Inventory;
};
QD_IMPLEMENT_CLASS(ABenchInventoryHolder, Benchmarks) { QD_PROPERTY(R, Inventory); }

namespace {
constexpr int32 Players = 8;
constexpr int32 Clients = 7;
constexpr int32 StacksPerInventory = 100;

uint64 ServerBytesSent(UNetDriver* Driver) {
  uint64 Bytes = 0;
  for (UNetConnection* Connection : Driver->GetClientConnections()) Bytes += Connection->GetBytesSent();
  return Bytes;
}

void BM_InventoryReplication(benchmark::State& State) {
  const int32 Changing = static_cast<int32>(State.range(0));
  FNetTestOptions Options;
  Options.NumClients = Clients;
  FNetTestFixture Net(Options);
  if (!Net.Start()) {
    State.SkipWithError("the worlds did not start");
    return;
  }
  UWorld* Server = Net.GetServerWorld();
  TArray<UQD_InventoryComponent*> Inventories;
  for (int32 P = 0; P < Players; ++P) {
    auto* Holder = Server->SpawnActor<ABenchInventoryHolder>();
    if (P < Clients) Holder->SetOwner(Net.GetServerPlayerController(P));
    // Each cell its own stack: adding one item at a time into a fresh cell each time.
    for (int32 S = 0; S < StacksPerInventory; ++S) {
      FQD_InventoryEntry Entry;
      Entry.Instance = NewObject<UQD_InventoryItemInstance>(Holder);
      Entry.Instance->SetItemDefinition(UBenchItem::StaticClass());
      Entry.StackCount = 1;
      Holder->Inventory->AddEntryToIndex(S, Entry);
    }
    Inventories.push_back(Holder->Inventory.Get());
  }
  Net.Tick(60);

  double SendSeconds = 0.0;
  std::chrono::steady_clock::time_point Start;
  Server->TickFlushEvent.AddLambda([&](float) { Start = std::chrono::steady_clock::now(); });
  Server->PostTickFlushEvent.AddLambda(
      [&] { SendSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count(); });
  const uint64 BytesBefore = ServerBytesSent(Net.GetServerDriver());
  int64 Frames = 0;
  int32 Next = 0;
  for (auto _ : State) {
    for (UQD_InventoryComponent* Inventory : Inventories) {
      for (int32 C = 0; C < Changing; ++C) Inventory->AddToExistingStack((Next + C * 7) % StacksPerInventory, 1);
    }
    Next = (Next + 1) % StacksPerInventory;
    Net.Tick(1);
    ++Frames;
  }
  State.counters["bytes_per_frame"] =
      static_cast<double>(ServerBytesSent(Net.GetServerDriver()) - BytesBefore) / static_cast<double>(std::max<int64>(Frames, 1));
  State.counters["send_us_per_frame"] = SendSeconds * 1e6 / static_cast<double>(std::max<int64>(Frames, 1));
}
BENCHMARK(BM_InventoryReplication)->Arg(5)->Arg(10)->Unit(benchmark::kMicrosecond);
}  // namespace
