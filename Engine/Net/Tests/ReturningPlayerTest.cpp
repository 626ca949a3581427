// A player whose client died comes back before the server noticed: the login with the same
// id, from the same address, takes over the player (controller, pawn, state) at once.

#include <gtest/gtest.h>

#include "Core/Logging.h"
#include "Framework/GameModeBase.h"
#include "Framework/GameSession.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "Net/LoopbackTransport.h"
#include "Net/NetConnection.h"
#include "Net/NetDriver.h"
#include "Net/NetWireFormat.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

namespace {

class ReturningPlayerTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 0;
    // The clocks move only when a test moves them.
    Options.ServerClock = [this] { return ClockSeconds; };
    Options.ClientClock = [this] { return ClockSeconds; };
    return Options;
  }
  double ClockSeconds = 1000.0;
  AGameModeBase* GameMode() const { return Net->GetServerWorld()->GetAuthGameMode<AGameModeBase>(); }
  int32 NumOpen() const { return Num(Net->GetServerDriver()->GetClientConnections()); }
};

TEST_F(ReturningPlayerTest, ACrashedClientRejoinsAtOnceWithItsPawnAndPlace) {
  const int32 Ann = Net->AddClient("?Name=Ann?Id=P1");
  ASSERT_NE(Ann, INDEX_NONE);
  ASSERT_NE(Net->AddClient("?Name=Bob?Id=P2"), INDEX_NONE);
  APlayerController* Controller = Net->GetServerPlayerController(Ann);
  APawn* Pawn = GameMode()->SpawnDefaultPawnFor(Controller, nullptr);
  ASSERT_NE(Pawn, nullptr);
  Controller->Possess(Pawn);
  Net->Tick(3);
  // The server is full: a returning player needs no second place.
  GameMode()->GetGameSession()->MaxPlayers = GameMode()->GetNumPlayers();

  Net->CrashClient(Ann);
  ASSERT_EQ(NumOpen(), 2) << "the server has not noticed yet";

  FLogCapture Log;
  const int32 Back = Net->AddClient("?Name=Ann?Id=P1");
  ASSERT_NE(Back, INDEX_NONE) << "the returning player was refused";
  EXPECT_FALSE(Log.ContainsSubstring("already in use"));
  EXPECT_EQ(Net->GetServerPlayerController(Back), Controller) << "the same player, not a new one";
  EXPECT_EQ(Controller->GetPawn(), Pawn);
  EXPECT_EQ(Controller->GetPlayerState()->GetPlayerName(), "Ann");
  EXPECT_EQ(GameMode()->GetNumPlayers(), 2);
  EXPECT_EQ(NumOpen(), 2) << "the stale connection was closed";
  ASSERT_TRUE(Net->TickUntil([&] { return Net->GetClientPlayerController(Back)->GetPawn() != nullptr; }, 30));
  EXPECT_EQ(Net->GetClientPlayerController(Back)->GetPawn(), Net->FindReplica(Back, Pawn));

  // The player plays on: the pawn's owner is the new client.
  EXPECT_EQ(Net->GetServerDriver()->GetOwningConnection(Pawn), Net->GetServerDriver()->GetClientConnections().back());
}

TEST_F(ReturningPlayerTest, TheIdFromAnotherAddressOrOfAnotherPlayerIsStillRefused) {
  ASSERT_NE(Net->AddClient("?Name=Ann?Id=P1"), INDEX_NONE);
  APlayerController* Controller = Net->GetServerPlayerController(0);
  // Every client is told every player's id: one from elsewhere cannot take the player over.
  auto Link = Net->ConnectRawLink("10.9.9.9");
  FBitWriter Hello;
  QD::Net::WriteMessageType(Hello, QD::Net::ENetMessage::Hello);
  uint32 Version = QD::Net::ProtocolVersion;
  Hello << Version;
  Link->Send(ENetLane::Reliable, Hello.GetBuffer());
  Net->Tick(1);
  TArray<FNetPacket> Packets;
  Link->Receive(Packets);
  ASSERT_EQ(Packets.size(), 1u);
  FBitReader Reply(Packets[0].Data.data(), static_cast<int64>(Packets[0].Data.size()) * 8);
  uint8 Type = 0;
  uint64 Challenge = 0;
  Reply << Type;
  Reply.SerializeIntPacked64(Challenge);
  FBitWriter Login;
  QD::Net::WriteMessageType(Login, QD::Net::ENetMessage::Login);
  FString Options = "?Name=Mallory?Id=P1";
  Login.SerializeIntPacked64(Challenge);
  Login << Options;
  FLogCapture Log;
  Link->Send(ENetLane::Reliable, Login.GetBuffer());
  Net->Tick(2);
  EXPECT_FALSE(Link->IsOpen());
  EXPECT_TRUE(Log.ContainsSubstring("The player id is already in use."));
  EXPECT_EQ(Net->GetServerPlayerController(0), Controller);
  EXPECT_EQ(Controller->GetPlayerState()->GetPlayerName(), "Ann");
  EXPECT_EQ(NumOpen(), 1);
}

// A player who logged in with a secret is taken over only with it: another client at the same
// address (a shared NAT or machine) that knows the id cannot, and the player keeps playing.
TEST_F(ReturningPlayerTest, ATakeoverNeedsThePlayersSecret) {
  const FString Secret = "0123456789ABCDEF0123456789ABCDEF";
  const int32 Ann = Net->AddClient("?Name=Ann?Id=P1?Secret=" + Secret);
  ASSERT_NE(Ann, INDEX_NONE);
  APlayerController* Controller = Net->GetServerPlayerController(Ann);
  struct FCase {
    const char* What;
    FString Options;
  };
  const FCase Refused[] = {{"no secret", "?Name=Mallory?Id=P1"},
                           {"a wrong secret", "?Name=Mallory?Id=P1?Secret=FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},
                           {"a secret too short to be one", "?Name=Mallory?Id=P1?Secret=0123"}};
  for (const FCase& Case : Refused) {
    SCOPED_TRACE(Case.What);
    FLogCapture Log;
    EXPECT_EQ(Net->AddClient(Case.Options), INDEX_NONE);
    EXPECT_TRUE(Log.ContainsSubstring("The player id is already in use."));
    EXPECT_EQ(Net->GetServerPlayerController(Ann), Controller) << "the player keeps its connection";
    EXPECT_EQ(Controller->GetPlayerState()->GetPlayerName(), "Ann");
    EXPECT_FALSE(Controller->GetNetConnection()->IsClosed());
  }
  // The crashed player comes back with it.
  Net->CrashClient(Ann);
  const int32 Back = Net->AddClient("?Name=Ann?Id=P1?Secret=" + Secret);
  ASSERT_NE(Back, INDEX_NONE);
  EXPECT_EQ(Net->GetServerPlayerController(Back), Controller);
}

// A crashed client's place waits for its timeout only for that player: others may have it once
// its connection has gone silent, and then the late return finds the server full.
TEST_F(ReturningPlayerTest, ASilentPlayersPlaceIsFreeForOthers) {
  const int32 Ann = Net->AddClient("?Name=Ann?Id=P1?Secret=0123456789ABCDEF0123456789ABCDEF");
  ASSERT_NE(Ann, INDEX_NONE);
  ASSERT_NE(Net->AddClient("?Name=Bob?Id=P2"), INDEX_NONE);
  Net->Tick(3);
  GameMode()->GetGameSession()->MaxPlayers = 2;
  FLogCapture Log;
  EXPECT_EQ(Net->AddClient("?Name=Cy?Id=P3"), INDEX_NONE);
  EXPECT_TRUE(Log.ContainsSubstring("Server full."));
  Net->CrashClient(Ann);
  // Silent for longer than the keepalives allow, well before the timeout.
  const double Silence = (AGameModeBase::SilentKeepAliveIntervals + 0.5) *
                         Net->GetServerDriver()->GetSettings().KeepAliveIntervalSeconds;
  ASSERT_LT(Silence, Net->GetServerDriver()->GetSettings().ConnectionTimeoutSeconds);
  ClockSeconds += Silence;
  Net->Tick(2);
  ASSERT_EQ(NumOpen(), 2) << "the server has not timed the crashed client out";
  EXPECT_NE(Net->AddClient("?Name=Cy?Id=P3"), INDEX_NONE);
  Log.Clear();
  EXPECT_EQ(Net->AddClient("?Name=Ann?Id=P1?Secret=0123456789ABCDEF0123456789ABCDEF"), INDEX_NONE);
  EXPECT_TRUE(Log.ContainsSubstring("Server full."));
}

}  // namespace
