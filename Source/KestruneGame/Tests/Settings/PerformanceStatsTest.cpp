// The statistics a player may show: frame figures from the engine, and a client's ping and
// traffic over its connection to a server.

#include <gtest/gtest.h>

#include "KestruneGame/Game/KestrunePerformanceStatSubsystem.h"
#include "KestruneGame/Settings/QD_PerformanceSettings.h"
#include "Framework/PlayerController.h"
#include "Net/LoopbackTransport.h"
#include "Net/NetConnection.h"
#include "Net/RemoteCall.h"
#include "Object/Reflection.h"
#include "World/Actor.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/NetTestFixture.h"
#include "World/GameInstance.h"
#include "Object/UObjectGlobals.h"
#include "World/PerformanceData.h"

// Unreliable traffic from the server to every client, one call a frame.
class APerformanceStatsChatter : public AActor {
  QD_CLASS(APerformanceStatsChatter, AActor)
  APerformanceStatsChatter() {
    // Both flags are needed for the actor to reach the client wherever it stands, since a
    // multicast travels through the client's copy of it.
    bReplicates = true;
    bAlwaysRelevant = true;
  }
  void MC_Chatter() { QD_RPC(MC_Chatter); }
};

QD_IMPLEMENT_CLASS(APerformanceStatsChatter, KestruneGameTests) {
  // Without the reliable flag the calls go out as unreliable packets, the kind that the link
  // test's send hook drops.
  QD_FUNCTION(R, MC_Chatter, FUNC_Net | FUNC_NetMulticast);
}

namespace {

using EStat = EKestruneDisplayablePerformanceStat;

class PerformanceStatsTest : public FEngineTestFixture {};

TEST_F(PerformanceStatsTest, AStandaloneGameShowsFrameFiguresAndNoTraffic) {
  auto* Stats = GameInstance->GetSubsystem<UKestrunePerformanceStatSubsystem>();
  ASSERT_NE(Stats, nullptr);
  TickFrames(1, 0.02f);
  // The float 0.02 is not the double 0.02, so the expected value is widened from the same float. A
  // plain double literal would miss by more than EXPECT_DOUBLE_EQ allows.
  EXPECT_DOUBLE_EQ(Stats->GetCachedStat(EStat::ClientFPS), 1.0 / double(0.02f));
  EXPECT_DOUBLE_EQ(Stats->GetCachedStat(EStat::FrameTime), double(0.02f));
  // Without a connection the network rows read 0. Count is in the list too, to show that a value
  // that isn't a statistic gives 0.
  for (EStat Stat : {EStat::Ping, EStat::PacketRate_Incoming, EStat::PacketSize_Incoming, EStat::ServerFPS,
                     EStat::FrameTime_GPU, EStat::Count}) {
    EXPECT_EQ(Stats->GetCachedStat(Stat), 0.0) << int32(Stat);
  }
  QD::Performance::BroadcastFrame(FFrameData{});  // a frame of no time
  EXPECT_EQ(Stats->GetCachedStat(EStat::ClientFPS), 0.0);
}

TEST(PerformanceSettings, BothFamiliesStartFromTheSameDefaults) {
  const auto* Kestrune = GetDefault<UKestrunePerformanceSettings>();
  const auto* QD = GetDefault<UQD_PerformanceSettings>();
  EXPECT_EQ(Kestrune->DesktopFrameRateLimits, QD->DesktopFrameRateLimits);
  ASSERT_EQ(Kestrune->UserFacingPerformanceStats.size(), 1u);
  ASSERT_EQ(QD->UserFacingPerformanceStats.size(), 1u);
  EXPECT_EQ(Kestrune->UserFacingPerformanceStats[0].AllowedStats.size(), 15u);
  EXPECT_EQ(QD->UserFacingPerformanceStats[0].AllowedStats.size(), 15u);
  const auto* Platform = UQD_PlatformSpecificRenderingSettings::Get();
  ASSERT_NE(Platform, nullptr);
  EXPECT_EQ(Platform->FramePacingMode, EQD_FramePacingMode::DesktopStyle);
  EXPECT_EQ(Platform->MobileFrameRateLimits, UKestrunePlatformSpecificRenderingSettings::Get()->MobileFrameRateLimits);
  EXPECT_EQ(StaticEnum<EQD_FramePacingMode>()->GetNameStringByValue(2), "MobileStyle");
  EXPECT_EQ(StaticEnum<EKestruneDisplayablePerformanceStat>()->GetNameStringByValue(int64(EStat::Ping)), "Ping");
  // Count is 15, so the statistics run from 0 to 14, and the allowed lists checked above have room
  // for one entry each. A new statistic moves all of these numbers.
  EXPECT_EQ(StaticEnum<EQD_DisplayablePerformanceStat>()->GetNameStringByValue(15), "Count");
}

class PerformanceStatsNetTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 1;
    // The statistics subsystem belongs to a game instance, so the client world needs one of its
    // own.
    Options.bCreateGameInstances = true;
    return Options;
  }
};

TEST_F(PerformanceStatsNetTest, AClientSeesItsConnectionsTrafficPerSecond) {
  UWorld* Client = Net->GetClientWorld(0);
  auto* Stats = Client->GetGameInstance()->GetSubsystem<UKestrunePerformanceStatSubsystem>();
  ASSERT_NE(Stats, nullptr);
  // 150 frames of 1/60 s make 2.5 s, enough for the connection's per-second figures to have been
  // filled.
  Net->Tick(150, 1.0f / 60.0f);
  const UNetConnection* Connection = Net->GetClientPlayerController(0)->GetNetConnection();
  ASSERT_NE(Connection, nullptr);
  // This has to stop the test when it fails, as the packet count is the divisor of the average
  // size below.
  ASSERT_GT(Connection->InPacketsPerSecond, 0);
  EXPECT_EQ(Stats->GetCachedStat(EStat::PacketRate_Incoming), double(Connection->InPacketsPerSecond));
  EXPECT_NEAR(Stats->GetCachedStat(EStat::PacketSize_Incoming),
              double(Connection->InBytesPerSecond) / double(Connection->InPacketsPerSecond), 1e-3);
  EXPECT_EQ(Stats->GetCachedStat(EStat::PacketLoss_Incoming), 0.0);
}

// Ping and loss rows on a link of 30 ms each way that loses every 5th unreliable packet the
// server sends, on one test clock.
class PerformanceStatsLinkTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 1;
    Options.bCreateGameInstances = true;
    Options.DeltaSeconds = 0.01f;
    // Both ends read the same clock, so a ping is free of any offset between them. The test moves
    // the clock by hand, 0.01 s for each tick, which has to match DeltaSeconds.
    Options.ServerClock = [this] { return ClockSeconds; };
    Options.ClientClock = [this] { return ClockSeconds; };
    return Options;
  }
  double ClockSeconds = 10.0;
};

TEST_F(PerformanceStatsLinkTest, PingAndLossRowsReadTheLink) {
  UWorld* Client = Net->GetClientWorld(0);
  auto* Stats = Client->GetGameInstance()->GetSubsystem<UKestrunePerformanceStatSubsystem>();
  ASSERT_NE(Stats, nullptr);
  auto* Chatter = Net->GetServerWorld()->SpawnActor<APerformanceStatsChatter>();
  ASSERT_NE(Chatter, nullptr);
  // The delay is counted in ticks: three of 10 ms make the 30 ms each way.
  Net->GetServerEnd(0)->SetDeliveryDelay(3);
  Net->GetClientEnd(0)->SetDeliveryDelay(3);
  // INDEX_NONE drops the packet and 0 delivers it with no extra delay. Dropping each sequence
  // number divisible by 5 gives the 20 percent expected below. The hook sits on the server's end
  // alone, so the client's outgoing loss stays 0.
  Net->GetServerEnd(0)->SetUnreliableSendHook([](const FLoopbackPacketInfo& P) { return P.SequenceInDirection % 5 == 0 ? INDEX_NONE : 0; });
  // 1000 frames are 10 s of link time, so the figures can settle. One call a frame keeps
  // unreliable packets flowing, without which there would be little to lose.
  for (int32 Frame = 0; Frame < 1000; ++Frame) {
    Chatter->MC_Chatter();
    ClockSeconds += 0.01;
    Net->Tick(1);
  }
  // 60 ms on the wire and the frame the echo waits for the server's next receive.
  EXPECT_NEAR(Stats->GetCachedStat(EStat::Ping), 70.0, 0.1);
  EXPECT_NEAR(Stats->GetCachedStat(EStat::PacketLoss_Incoming), 20.0, 1.0);
  EXPECT_EQ(Stats->GetCachedStat(EStat::PacketLoss_Outgoing), 0.0);
}

}  // namespace
