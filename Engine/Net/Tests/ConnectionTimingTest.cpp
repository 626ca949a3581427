// Round trips and loss between a server and its clients on one test clock: the ping is the
// link's delay, on the server and on the player's machine, and reaches the other players
// compressed; lost unreliable packets show as loss on both ends.

#include <gtest/gtest.h>

#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "Net/LoopbackTransport.h"
#include "Net/NetConnection.h"
#include "Net/NetDriver.h"
#include "NetTestHelpers.h"
#include "NetTestTypes.h"
#include "Testing/NetTestFixture.h"

namespace {

constexpr float FrameSeconds = 0.01f;

class ConnectionTimingTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.DeltaSeconds = FrameSeconds;
    Options.ServerClock = [this] { return ClockSeconds; };
    Options.ClientClock = [this] { return ClockSeconds; };
    return Options;
  }
  // Frames of FrameSeconds, the clock moving with them; Each runs before every frame.
  void Run(int32 Frames, const std::function<void(int32)>& Each = nullptr) {
    for (int32 Frame = 0; Frame < Frames; ++Frame) {
      if (Each) Each(Frame);
      ClockSeconds += FrameSeconds;
      Net->Tick(1);
    }
  }
  UNetConnection* ServerConnection(int32 Client) const {
    return Net->GetServerPlayerController(Client)->GetNetConnection();
  }
  UNetConnection* ClientConnection(int32 Client) const { return Net->GetClientDriver(Client)->GetServerConnection(); }

  double ClockSeconds = 100.0;
};

TEST_F(ConnectionTimingTest, PingIsTheLinksDelayOnBothEndsAndOthersSeeItCompressed) {
  // 40 ms each way for client 0; client 1's link has no delay.
  Net->GetServerEnd(0)->SetDeliveryDelay(4);
  Net->GetClientEnd(0)->SetDeliveryDelay(4);
  // Long enough for the round trips from before the delay to leave the average.
  Run(1000);
  // The 80 ms on the wire and one frame: the echo reaches the server at its next receive.
  ASSERT_NE(ServerConnection(0), nullptr);
  EXPECT_NEAR(ServerConnection(0)->AvgLag, 0.09, 1e-4);
  EXPECT_NEAR(ServerConnection(1)->AvgLag, 0.01, 1e-4);
  EXPECT_NEAR(ClientConnection(0)->AvgLag, 0.09, 1e-4) << "the client has the server's figure";

  const APlayerState* OnServer = Net->GetServerPlayerController(0)->GetPlayerState();
  ASSERT_NE(OnServer, nullptr);
  EXPECT_NEAR(OnServer->GetPingInMilliseconds(), 90.0, 0.1);
  EXPECT_EQ(OnServer->CompressedPing, 22);
  const APlayerState* Own = Net->GetClientPlayerController(0)->GetPlayerState();
  ASSERT_NE(Own, nullptr);
  EXPECT_NEAR(Own->GetPingInMilliseconds(), 90.0, 0.1) << "measured, not the compressed figure";
  const APlayerState* Seen = Net->FindReplica(1, OnServer);
  ASSERT_NE(Seen, nullptr);
  EXPECT_EQ(Seen->ExactPing, 0.0f);
  EXPECT_EQ(Seen->GetPingInMilliseconds(), 88.0f) << "a quarter of the milliseconds, times 4";
}

TEST_F(ConnectionTimingTest, LostUnreliablePacketsAreLossOnBothEnds) {
  auto* Actor = SpawnNetActor<ANetTestActor>(Net->GetServerWorld(), NAME_None, Net->GetServerPlayerController(0));
  Run(2);
  ANetTestActor* Replica = Net->FindReplica(0, Actor);
  ASSERT_NE(Replica, nullptr);
  // Every 4th call of the client is lost, and every 5th of the server's to client 0.
  Net->GetClientEnd(0)->SetUnreliableSendHook([](const FLoopbackPacketInfo& P) { return P.SequenceInDirection % 4 == 0 ? INDEX_NONE : 0; });
  Net->GetServerEnd(0)->SetUnreliableSendHook([](const FLoopbackPacketInfo& P) { return P.SequenceInDirection % 5 == 0 ? INDEX_NONE : 0; });
  Run(400, [&](int32 Frame) {
    Replica->Server_Unreliable(Frame);
    Actor->MC_Unreliable(Frame);
  });
  // Over a second a period may start mid-pattern: within one packet of the exact share.
  EXPECT_NEAR(ServerConnection(0)->InPacketsLostPercentage, 25.0, 1.0);
  EXPECT_NEAR(ServerConnection(0)->OutPacketsLostPercentage, 20.0, 1.0);
  EXPECT_NEAR(ClientConnection(0)->InPacketsLostPercentage, 20.0, 1.0);
  EXPECT_NEAR(ClientConnection(0)->OutPacketsLostPercentage, 25.0, 1.0);
  EXPECT_EQ(ServerConnection(1)->OutPacketsLostPercentage, 0.0f) << "client 1 lost nothing";
  EXPECT_EQ(ClientConnection(1)->InPacketsLostPercentage, 0.0f);
  EXPECT_GT(ClientConnection(1)->InPacketsPerSecond, 90);

  // Packets held back arrive out of order: late, not lost.
  Net->GetClientEnd(0)->SetUnreliableSendHook([](const FLoopbackPacketInfo& P) { return P.SequenceInDirection % 2 == 0 ? 3 : 0; });
  Run(300, [&](int32 Frame) { Replica->Server_Unreliable(Frame); });
  EXPECT_LT(ServerConnection(0)->InPacketsLostPercentage, 5.0);
  EXPECT_LT(ClientConnection(0)->OutPacketsLostPercentage, 5.0);
}

}  // namespace
