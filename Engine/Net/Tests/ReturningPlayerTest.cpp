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
    return Options;
  }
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

}  // namespace
