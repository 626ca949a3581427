// Hosting, finding and joining sessions between two game instances of one process, over the
// loopback transport and the net driver.

#include <gtest/gtest.h>

#include "Framework/GameModeBase.h"
#include "Framework/GameSession.h"
#include "Framework/GameStateBase.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "Net/NetConnection.h"
#include "Net/NetDriver.h"
#include "Object/Reflection.h"
#include "Object/StrongObjectPtr.h"
#include "Online/CommonSessionSubsystem.h"
#include "Online/CommonUserSubsystem.h"
#include "Online/OnlineNetTransport.h"
#include "Testing/EngineTestFixture.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"

namespace {
// Plays host and joiners in one process: the fixture's GameInstance hosts, the instances from
// MakeOtherGame search and join, and TickFrames moves them all on. Travel is carried out during
// later frames and replaces the world, so the tests tick first and then ask GetWorld() again
// instead of keeping an earlier pointer. The outcome is read at both ends: the host's game mode
// counts players, and the client's net driver tells whether it has joined.
class FSessionHostingTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    // The base fixture goes first, since the local player is made on the GameInstance it sets up.
    FEngineTestFixture::SetUp();
    FString Error;
    ASSERT_NE(GameInstance->CreateLocalPlayer(0, Error), nullptr) << Error;
  }

  UCommonSessionSubsystem* Sessions(UGameInstance* Instance) const {
    return Instance->GetSubsystem<UCommonSessionSubsystem>();
  }

  // Builds the request through the instance's own session subsystem. The map, the player limit and
  // the "newgame" argument set here come back in the checks on the travel URL, the map name and
  // the game session, so a change here must be followed there.
  UCommonSession_HostSessionRequest* MakeRequest(UGameInstance* Instance, int32 MaxPlayers = 8) const {
    UCommonSession_HostSessionRequest* Request = Sessions(Instance)->CreateOnlineHostSessionRequest();
    Request->MapID = FPrimaryAssetId(FPrimaryAssetType("Map"), FName("HostedMap"));
    Request->ModeNameForAdvertisement = "Sandbox";
    Request->MaxPlayerCount = MaxPlayers;
    Request->ExtraArgs.insert_or_assign("newgame", "true");
    return Request;
  }

  // A second game instance (another player's game) with a local player of its own.
  UGameInstance* MakeOtherGame() {
    UGameInstance* Other = Engine->CreateGameInstance();
    FString Error;
    Other->CreateLocalPlayer(0, Error);
    return Other;
  }

  // Finds the one hosted session from the game and joins it.
  void Join(UGameInstance* Joiner) {
    // An ASSERT that fails here ends only Join, not the calling test. Joining merely starts the
    // travel, so callers still have to tick until the client's driver reports that it has joined.
    UCommonSession_SearchSessionRequest* Search = Sessions(Joiner)->CreateOnlineSearchSessionRequest();
    Sessions(Joiner)->FindSessions(nullptr, Search);
    ASSERT_EQ(Num(Search->Results), 1);
    Sessions(Joiner)->JoinSession(nullptr, Search->Results[0]);
  }

  // Asks Done before each frame, so a condition that already holds costs no frame, and once more
  // for the result. Done must therefore bear being called repeatedly. MaxFrames bounds the wait
  // when the condition is never met.
  bool TickUntil(const std::function<bool()>& Done, int32 MaxFrames = 120) {
    for (int32 I = 0; I < MaxFrames && !Done(); ++I) TickFrames(1);
    return Done();
  }
};

}  // namespace

// Keeps each result it is handed in order of arrival, so a test can check both how often the event
// fired and what it said. It is a reflected object because the event is bound with AddDynamic.
class USessionResultListener : public UObject {
  QD_CLASS(USessionResultListener, UObject)
  void OnResult(const FOnlineResultInformation& Result) { Results.push_back(Result); }
  TArray<FOnlineResultInformation> Results;
};
QD_IMPLEMENT_CLASS(USessionResultListener, QDOnlineTests) {}

TEST_F(FSessionHostingTest, HostingTravelsToAListenServerOfTheMapThatAClientJoins) {
  UCommonSession_HostSessionRequest* Request = MakeRequest(GameInstance);
  // The order is part of the expectation: map path, then "listen", then the extra arguments.
  EXPECT_EQ(Request->ConstructTravelURL(), "/Game/Maps/HostedMap?listen?newgame=true");
  Sessions(GameInstance)->HostSession(nullptr, Request);
  TickFrames(1);

  UWorld* Host = GameInstance->GetWorld();
  // A different world object proves that the travel took place; World is the one the fixture
  // started with.
  ASSERT_NE(Host, World);
  EXPECT_EQ(Host->GetMapName(), "HostedMap");
  EXPECT_EQ(Host->GetNetMode(), NM_ListenServer);
  AGameModeBase* GameMode = Host->GetAuthGameMode<AGameModeBase>();
  ASSERT_NE(GameMode, nullptr);
  EXPECT_EQ(GameMode->OptionsString, "?listen?newgame=true");
  // The request's MaxPlayerCount has to arrive at the game session, which is where the server's
  // limit is read here.
  EXPECT_EQ(GameMode->GetGameSession()->MaxPlayers, 8);
  // The host's own player has a controller in the new world, under its unique net id.
  const FUniqueNetIdRepl HostId = GameInstance->GetFirstGamePlayer()->GetPreferredUniqueNetId();
  ASSERT_TRUE(HostId.IsValid());
  ASSERT_EQ(GameMode->GetNumPlayers(), 1);
  ASSERT_NE(UNetDriver::FindForWorld(Host), nullptr);

  UGameInstance* Other = MakeOtherGame();
  Join(Other);
  // The driver is looked up anew in each frame because the client's world changes while it
  // travels. Waiting for the owning actor as well as HasJoined makes sure the connection has its
  // player before the checks below.
  ASSERT_TRUE(TickUntil([&] {
    UNetDriver* Driver = UNetDriver::FindForWorld(Other->GetWorld());
    return Driver && Driver->HasJoined() && Driver->GetServerConnection()->GetOwningActor();
  }));
  UWorld* Client = Other->GetWorld();
  EXPECT_EQ(Client->GetNetMode(), NM_Client);
  EXPECT_EQ(Client->GetMapName(), "HostedMap");
  // The host's own player and the one that joined: 1 + 1 = 2.
  EXPECT_EQ(GameMode->GetNumPlayers(), 2);

  // Both players' ids reach the client on their player states.
  const FUniqueNetIdRepl ClientId = Other->GetFirstGamePlayer()->GetPreferredUniqueNetId();
  ASSERT_TRUE(ClientId.IsValid());
  EXPECT_FALSE(ClientId == HostId);
  // The game state and its player states reach the client over later frames, so the state may
  // still be null or list fewer than two players when this is first asked.
  ASSERT_TRUE(TickUntil([&] {
    AGameStateBase* State = Client->GetGameState<AGameStateBase>();
    return State && Num(State->PlayerArray) == 2;
  }));
  // Gathered and searched, so the order in which the player states arrived does not matter.
  TArray<FUniqueNetIdRepl> Seen;
  for (const auto& State : Client->GetGameState<AGameStateBase>()->PlayerArray) Seen.push_back(State->GetUniqueNetId());
  EXPECT_TRUE(Contains(Seen, HostId));
  EXPECT_TRUE(Contains(Seen, ClientId));
}

TEST_F(FSessionHostingTest, AnInjectedFailureIsReportedOnceAndDoesNotTravel) {
  UCommonSessionSubsystem* Subsystem = Sessions(GameInstance);
  // Held: travelling collects garbage.
  const TStrongObjectPtr<USessionResultListener> Listener(NewObject<USessionResultListener>(GameInstance));
  Subsystem->OnCreateSessionCompleteEvent.AddDynamic(Listener.Get(), &USessionResultListener::OnResult);
  // The failure applies to one attempt only: the first HostSession below reports it, and the
  // second succeeds without anything being reset.
  Subsystem->InjectCreateSessionFailure("Test.Failure", FText::FromString("No service"));
  Subsystem->HostSession(nullptr, MakeRequest(GameInstance));
  TickFrames(1);
  ASSERT_EQ(Num(Listener->Results), 1);
  EXPECT_FALSE(Listener->Results[0].bWasSuccessful);
  EXPECT_EQ(Listener->Results[0].ErrorText.ToString(), "No service");
  // A failed attempt leaves no trace: the old world is still current and no session is listed as
  // hosted.
  EXPECT_EQ(GameInstance->GetWorld(), World);
  EXPECT_EQ(Subsystem->GetHostedSessionId(), INDEX_NONE);

  Subsystem->HostSession(nullptr, MakeRequest(GameInstance));
  TickFrames(1);
  // The count rises from 1 to 2, so each attempt reports exactly one result.
  ASSERT_EQ(Num(Listener->Results), 2);
  EXPECT_TRUE(Listener->Results[1].bWasSuccessful);
  EXPECT_NE(GameInstance->GetWorld(), World);
  // Drops the binding before the strong pointer lets go of the listener at the end of the test.
  Subsystem->OnCreateSessionCompleteEvent.Clear();
}

TEST_F(FSessionHostingTest, AFullSessionRefusesTheNextPlayer) {
  Sessions(GameInstance)->HostSession(nullptr, MakeRequest(GameInstance, 2));
  TickFrames(1);
  UGameInstance* First = MakeOtherGame();
  Join(First);
  // The limit of 2 includes the host's own player, so the first joiner already fills the session.
  ASSERT_TRUE(TickUntil([&] { return GameInstance->GetWorld()->GetAuthGameMode<AGameModeBase>()->GetNumPlayers() == 2; }));

  // The search still lists it, with no room; the server refuses a join past its size even
  // when the client does not ask the session list first.
  UGameInstance* Second = MakeOtherGame();
  UCommonSession_SearchSessionRequest* Search = Sessions(Second)->CreateOnlineSearchSessionRequest();
  Sessions(Second)->FindSessions(nullptr, Search);
  ASSERT_EQ(Num(Search->Results), 1);
  EXPECT_EQ(Search->Results[0]->NumOpenPublicConnections, 0);
  Sessions(Second)->JoinSession(nullptr, Search->Results[0]);
  // JoinSession turned the full session down on the joiner's side, so no travel is pending.
  EXPECT_TRUE(Sessions(Second)->GetPendingTravelURL().IsEmpty());

  // Sets the travel URL by hand, past JoinSession, so that the request gets to the server and its
  // own limit is what has to hold.
  Second->GetWorldContext()->TravelURL = Search->Results[0]->Address + "/Game/Maps/HostedMap";
  TickFrames(10);
  UNetDriver* Driver = UNetDriver::FindForWorld(Second->GetWorld());
  // Having no driver at all and having one that never joined both count as refused.
  EXPECT_FALSE(Driver && Driver->HasJoined());
  EXPECT_EQ(GameInstance->GetWorld()->GetAuthGameMode<AGameModeBase>()->GetNumPlayers(), 2);
}

// Arguments are joined into the URL with "?" and "=", so a value such as "x?listen=0" would add an
// option of its own and a key such as "k=v" would be split in the wrong place. Both are dropped
// whole, while "game" and "flag" keep the order in which they were inserted.
TEST_F(FSessionHostingTest, TravelArgumentsThatWouldReshapeTheAddressAreLeftOut) {
  UCommonSession_HostSessionRequest* Request = MakeRequest(GameInstance);
  Request->ExtraArgs.clear();
  Request->ExtraArgs.insert_or_assign("game", "InGame");
  Request->ExtraArgs.insert_or_assign("bad", "x?listen=0");
  Request->ExtraArgs.insert_or_assign("k=v", "1");
  Request->ExtraArgs.insert_or_assign("flag", "");
  Request->OnlineMode = ECommonSessionOnlineMode::LAN;
  EXPECT_EQ(Request->ConstructTravelURL(), "/Game/Maps/HostedMap?bIsLanMatch?listen?game=InGame?flag");
  Request->OnlineMode = ECommonSessionOnlineMode::Offline;
  // Offline play drops both "bIsLanMatch" and "listen", but the extra arguments stay.
  EXPECT_EQ(Request->ConstructTravelURL(), "/Game/Maps/HostedMap?game=InGame?flag");
  FText Error;
  // Without a valid map there is nothing to travel to, so validation fails and must give a reason.
  Request->MapID = FPrimaryAssetId();
  EXPECT_FALSE(Request->ValidateAndLogErrors(Error));
  EXPECT_FALSE(Error.IsEmpty());
}

TEST_F(FSessionHostingTest, ServerTravelTakesTheJoinedClientsAlongToTheNewMap) {
  Sessions(GameInstance)->HostSession(nullptr, MakeRequest(GameInstance));
  TickFrames(1);
  UGameInstance* Other = MakeOtherGame();
  Join(Other);
  // Reads the client's current world at each call, so the same condition serves for the first map
  // and for the one after the server's travel.
  auto Joined = [&] {
    UNetDriver* Driver = UNetDriver::FindForWorld(Other->GetWorld());
    return Driver && Driver->HasJoined() && Driver->GetServerConnection()->GetOwningActor();
  };
  ASSERT_TRUE(TickUntil(Joined));
  // Kept only to compare addresses later; the world may be gone by then and must not be
  // dereferenced.
  UWorld* OldClient = Other->GetWorld();

  FString Error;
  // The URL carries no "?listen"; the new world has to take it over from the old one, as the next
  // checks show.
  ASSERT_TRUE(GameInstance->GetWorld()->ServerTravel("/Game/Maps/SecondMap", &Error)) << Error;
  TickFrames(1);
  UWorld* Host = GameInstance->GetWorld();
  EXPECT_EQ(Host->GetMapName(), "SecondMap");
  EXPECT_EQ(Host->GetNetMode(), NM_ListenServer) << "a listen server stays one";
  EXPECT_TRUE(Host->GetAuthGameMode<AGameModeBase>()->OptionsString.Contains("listen"));
  ASSERT_TRUE(TickUntil(Joined));
  EXPECT_NE(Other->GetWorld(), OldClient);
  EXPECT_EQ(Other->GetWorld()->GetMapName(), "SecondMap");
  EXPECT_EQ(Host->GetAuthGameMode<AGameModeBase>()->GetNumPlayers(), 2);
  // The client joined again under its own id.
  auto* Remote = Cast<APlayerController>(UNetDriver::FindForWorld(Host)->GetClientConnections()[0]->GetOwningActor());
  ASSERT_NE(Remote, nullptr);
  EXPECT_EQ(Remote->GetPlayerState()->GetUniqueNetId(), Other->GetFirstGamePlayer()->GetPreferredUniqueNetId());

  // A server moves its clients among its own maps only.
  UWorld* Joined2 = Other->GetWorld();
  // The first URL names another host and the second climbs out of the maps folder with "..".
  // Neither may change the client's world or leave a travel URL waiting.
  Remote->ClientTravel("10.0.0.1:7777/Game/Maps/Elsewhere");
  Remote->ClientTravel("/Game/Maps/../Elsewhere");
  TickFrames(2);
  EXPECT_EQ(Other->GetWorld(), Joined2);
  EXPECT_TRUE(Other->GetWorldContext()->TravelURL.IsEmpty());

  // A client does not travel on its own, nor does a server to another server.
  EXPECT_FALSE(Other->GetWorld()->ServerTravel("/Game/Maps/HostedMap"));
  EXPECT_FALSE(Host->ServerTravel("10.0.0.1:7777/Game/Maps/HostedMap"));
}

namespace {
// A dedicated server hosts without a player of its own.
class FDedicatedHostingTest : public FSessionHostingTest {
 protected:
  ENetMode GetNetMode() const override { return NM_DedicatedServer; }
  // Calls the engine fixture directly, skipping the parent's SetUp that would create a local
  // player.
  void SetUp() override { FEngineTestFixture::SetUp(); }
};
}  // namespace

TEST_F(FDedicatedHostingTest, ADedicatedServerStaysOneAndListens) {
  Sessions(GameInstance)->HostSession(nullptr, MakeRequest(GameInstance));
  TickFrames(1);
  UWorld* Host = GameInstance->GetWorld();
  EXPECT_EQ(Host->GetNetMode(), NM_DedicatedServer);
  // With no local player the count starts at 0, so the joining client alone brings it to 1.
  EXPECT_EQ(Host->GetAuthGameMode<AGameModeBase>()->GetNumPlayers(), 0);
  UGameInstance* Other = MakeOtherGame();
  Join(Other);
  EXPECT_TRUE(TickUntil([&] { return Host->GetAuthGameMode<AGameModeBase>()->GetNumPlayers() == 1; }));
}
