// Round trips of one reliable packet over the ENet transport on 127.0.0.1: a client link sends,
// the server's link echoes it back. The iteration time is one round trip, both hosts serviced
// without waiting; sizes past the link's packet size are not sent.

#include <benchmark/benchmark.h>

#include <memory>

#include "Net/EnetTransport.h"

namespace {

struct FEnetPair {
  std::shared_ptr<FEnetListener> Listener;
  std::shared_ptr<FEnetLink> Client;
  std::shared_ptr<INetLink> Server;

  bool Open() {
    FString Error;
    Listener = FEnetListener::Listen("127.0.0.1", 0, 4, Error);
    if (!Listener) return false;
    Client = QD::Net::ConnectEnet("127.0.0.1", Listener->GetPort(), Error);
    if (!Client) return false;
    TArray<FNetPacket> Ignored;
    for (int32 I = 0; I < 100000 && !Server; ++I) {
      TArray<std::shared_ptr<INetLink>> Links;
      Listener->AcceptNewLinks(Links);
      if (!Links.empty()) Server = Links.front();
      Client->Receive(Ignored);
    }
    return Server != nullptr;
  }

  // Services both ends until one packet arrives at To; false when it never does.
  bool Await(INetLink& To, TArray<FNetPacket>& Out) {
    for (int32 I = 0; I < 1000000; ++I) {
      TArray<std::shared_ptr<INetLink>> Links;
      Listener->AcceptNewLinks(Links);
      TArray<FNetPacket> Ignored;
      if (&To != Client.get()) Client->Receive(Ignored);
      To.Receive(Out);
      if (!Out.empty()) return true;
    }
    return false;
  }
};

void BM_EnetReliableRoundTrip(benchmark::State& State) {
  FEnetPair Pair;
  if (!Pair.Open()) {
    State.SkipWithError("could not connect over ENet on 127.0.0.1");
    return;
  }
  const auto Size = static_cast<std::size_t>(State.range(0));
  for (auto _ : State) {
    Pair.Client->Send(ENetLane::Reliable, TArray<uint8>(Size, 7));
    TArray<FNetPacket> AtServer;
    if (!Pair.Await(*Pair.Server, AtServer)) {
      State.SkipWithError("the packet never reached the server");
      return;
    }
    Pair.Server->Send(ENetLane::Reliable, std::move(AtServer.front().Data));
    TArray<FNetPacket> AtClient;
    if (!Pair.Await(*Pair.Client, AtClient)) {
      State.SkipWithError("the echo never came back");
      return;
    }
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Size) * 2);
}
BENCHMARK(BM_EnetReliableRoundTrip)->Arg(64)->Arg(1024)->Arg(16 << 10)->Arg(60 << 10);

}  // namespace
