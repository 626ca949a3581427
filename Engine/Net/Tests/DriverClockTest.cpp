// The driver's clock on a machine that was booted a minute ago: the platform's monotonic clock
// reads about 60 s as the connections are made, then a test's clock takes over far from it.

#include <gtest/gtest.h>

#include "Core/Threading.h"
#include "Net/NetConnection.h"
#include "Net/NetDriver.h"
#include "Testing/NetTestFixture.h"
#include "World/Actor.h"

namespace {

struct FFakePlatformClock {
  explicit FFakePlatformClock(double Seconds) { FPlatformTime::SetFakeTimeForTesting(Seconds); }
  ~FFakePlatformClock() { FPlatformTime::ClearFakeTimeForTesting(); }
};

TEST(NetDriverClock, AClockSetAfterConnectingCarriesTheConnectionsTimesOver) {
  // A test's clock far ahead of the platform's, and one behind it.
  for (double Start : {1000.0, 30.0}) {
    SCOPED_TRACE(Start);
    const FFakePlatformClock Booted(60.0);
    FNetTestFixture Net({.NumClients = 2});
    ASSERT_TRUE(Net.Start());
    UNetDriver* Server = Net.GetServerDriver();
    const double Timeout = Server->GetSettings().ConnectionTimeoutSeconds;
    // No ping stamps after the first: a client answers each at once, which is traffic.
    Server->GetSettings().PingIntervalSeconds = 1e9;
    double Clock = Start;
    Server->SetClock([&Clock] { return Clock; });
    Net.Tick(3);
    EXPECT_EQ(Num(Server->GetClientConnections()), 2) << "nobody timed out on the new clock";
    Clock += Timeout - 1.0;
    Net.Tick(1);
    EXPECT_EQ(Num(Server->GetClientConnections()), 2);
    // The clients' clocks stand still, so they have sent nothing since they joined (no stamp
    // asked them to): on the
    // new clock their silence is now past the timeout.
    Clock += 2.0;
    Net.Tick(1);
    EXPECT_EQ(Num(Server->GetClientConnections()), 0) << "quiet clients time out on the new clock";
  }
}

}  // namespace
