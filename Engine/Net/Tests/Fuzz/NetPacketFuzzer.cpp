// libFuzzer target: every input is one packet a client sends to the server, through the
// client's own link of the loopback transport; the engine then ticks a frame. The first byte
// picks the lane and whether the sender has logged in. A connection the server closes is replaced by a fresh client.
//
//   cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//         -DQD_BUILD_FUZZERS=ON -DQD_BUILD_BENCHMARKS=OFF
//   cmake --build build/fuzz --target QDNetPacketFuzzer
//   build/fuzz/Engine/Net/QDNetPacketFuzzer -max_total_time=600

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Core/Logging.h"
#include "Net/LoopbackTransport.h"
#include "Net/NetDriver.h"
#include "Testing/NetTestFixture.h"

namespace {

struct FFuzzServer {
  // The server's clock moves a tenth of a second per input, so logins and quiet connections
  // time out as they would between real packets.
  double ClockSeconds = 0.0;
  FNetTestFixture Net{FNetTestOptions{.NumClients = 1, .ServerClock = [this] { return ClockSeconds; }}};
  int32 Attacker = 0;

  FFuzzServer() {
    FLogRouter::SetConsoleOutputEnabled(false);
    if (!Net.Start()) std::abort();
  }

  std::shared_ptr<FLoopbackLink> Link() {
    auto End = Net.GetClientEnd(Attacker);
    if (End && End->IsOpen()) return End;
    Net.RemoveClient(Attacker);
    Attacker = Net.AddClient();
    if (Attacker == INDEX_NONE) std::abort();
    return Net.GetClientEnd(Attacker);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static FFuzzServer Server;
  if (Size == 0) return 0;
  const ENetLane Lane = (Data[0] & 1) ? ENetLane::Unreliable : ENetLane::Reliable;
  Server.ClockSeconds += 0.1;
  TArray<uint8> Packet(Data + 1, Data + Size);
  if (Data[0] & 2) {
    // From a peer that has not logged in.
    Server.Net.ConnectRawLink()->Send(Lane, std::move(Packet));
  } else {
    Server.Link()->Send(Lane, std::move(Packet));
  }
  Server.Net.Tick(1);
  return 0;
}
