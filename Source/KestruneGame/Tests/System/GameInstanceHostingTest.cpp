// The game instance hosts through the session subsystem: the host's world becomes a listen
// server of the map with the travel options on its game mode, and another game joins it over
// the loopback transport. Failed creations reach the player; the loading screen boosts
// generation for the world it was shown in.

#include <gtest/gtest.h>

#include "Framework/GameModeBase.h"
#include "Framework/PlayerController.h"
#include "MeshBlendActivatorSubsystem.h"
#include "Net/NetConnection.h"
#include "Net/NetDriver.h"
#include "Object/Reflection.h"
#include "Object/StrongObjectPtr.h"
#include "Online/CommonSessionSubsystem.h"
#include "Online/CommonUserSubsystem.h"
#include "KestruneGame/PCG/QD_PCGGenerationBoostSubsystem.h"
#include "QD_SaveLoadObject.h"
#include "QD_SaveSubsystem.h"
#include "KestruneGame/System/KestruneGameInstance.h"
#include "Testing/EngineTestFixture.h"
#include "UI/LoadingScreenManager.h"
#include "Voxel/VoxelWorld.h"
#include "World/GameplayStatics.h"
#include "World/LocalPlayer.h"
#include "World/Scalability.h"

// Plays two parts for the tests. Bound to a user subsystem's message event, it records what a
// player would be told; registered with the loading screen manager, it decides through one flag
// whether the screen is wanted.
class UHostingTestListener : public UObject, public ILoadingProcessInterface {
  QD_CLASS(UHostingTestListener, UObject)

  void OnSystemMessage(FGameplayTag MessageType, FText Title, FText Body) {
    // The tag and texts are kept as plain strings, so tests can compare them with literals and
    // count repeated messages.
    Messages.push_back({MessageType.ToString(), Title.ToString(), Body.ToString()});
  }
  bool ShouldShowLoadingScreen(FString& OutReason) const override {
    OutReason = "Hosting test";
    return bWantsLoadingScreen;
  }

  struct FMessage {
    FString Type, Title, Body;
  };
  TArray<FMessage> Messages;
  bool bWantsLoadingScreen = false;
};
// The interface is also named to the reflection data, beside the C++ inheritance, for the
// TScriptInterface through which the listener is registered.
QD_IMPLEMENT_CLASS(UHostingTestListener, KestruneGameTests) { R.Interface<ULoadingProcessInterface>(); }

namespace {
const FPrimaryAssetId HostedMap(FPrimaryAssetType("Map"), FName("HostedMap"));

// Several games can live in one engine: SetUp makes the host, and a test makes a joiner with
// MakeGame. TickFrames drives them together, which lets one test follow both ends of a connection.
class GameInstanceHostingTest : public FEngineTestFixture {
 protected:
  // Each game brings its own front-end world from MakeGame, so the base fixture must not add one.
  bool ShouldCreateWorld() const override { return false; }

  void SetUp() override {
    FEngineTestFixture::SetUp();
    Host = MakeGame();
    ASSERT_NE(Host, nullptr);
    // The strong pointer keeps the listener from being garbage collected while worlds are
    // replaced. It needs Host as its outer, which is why the assertion on Host comes first.
    Listener.Reset(NewObject<UHostingTestListener>(Host));
    Users(Host)->OnHandleSystemMessage.AddDynamic(Listener.Get(), &UHostingTestListener::OnSystemMessage);
  }
  void TearDown() override {
    // The listener is let go before the base teardown, so no strong reference to an object inside
    // Host outlives the engine's shutdown.
    Listener.Reset();
    FEngineTestFixture::TearDown();
  }

  // A game as a player starts it: the game instance, a front-end world and one local player.
  UKestruneGameInstance* MakeGame() {
    auto* Game = Cast<UKestruneGameInstance>(Engine->CreateGameInstance(UKestruneGameInstance::StaticClass()));
    // The world is in place before the player is created. Any failed step gives null, so a caller
    // gets a complete game or nothing.
    if (!Game || !UWorld::CreateWorld(EWorldType::Game, NM_Standalone, Game, FName("FrontEnd"))) return nullptr;
    FString Error;
    return Game->CreateLocalPlayer(0, Error) ? Game : nullptr;
  }
  static UCommonSessionSubsystem* Sessions(UGameInstance* Game) { return Game->GetSubsystem<UCommonSessionSubsystem>(); }
  static UCommonUserSubsystem* Users(UGameInstance* Game) { return Game->GetSubsystem<UCommonUserSubsystem>(); }
  // Looked up anew on each call, because travel replaces the world; a controller kept from before
  // a travelling tick would belong to the old one.
  static APlayerController* LocalController(UGameInstance* Game) {
    return QD::Framework::FindLocalPlayerController(Game->GetWorld(), Game->GetFirstGamePlayer());
  }

  // Done is asked before each tick and once more at the end. If it turns true after three ticks,
  // it has been called five times, so it must be free of side effects. If it is already true, no
  // frame passes.
  bool TickUntil(const std::function<bool()>& Done, int32 MaxFrames = 120) {
    for (int32 I = 0; I < MaxFrames && !Done(); ++I) TickFrames(1);
    return Done();
  }

  UKestruneGameInstance* Host = nullptr;
  TStrongObjectPtr<UHostingTestListener> Listener;
};
}  // namespace

TEST_F(GameInstanceHostingTest, HostGameWithLobbyMakesAListenServerOfTheMapThatAnotherGameJoins) {
  UWorld* FrontEnd = Host->GetWorld();
  TArray<std::pair<UWorld*, UWorld*>> Changes;
  const FDelegateHandle ChangesHandle =
      Host->OnWorldChangedEvent().AddLambda([&Changes](UWorld* Old, UWorld* New) { Changes.push_back({Old, New}); });

  UCommonSession_HostSessionRequest* Request = Host->HostGameWithLobby(nullptr, HostedMap);
  ASSERT_NE(Request, nullptr);
  // Only "newgame" is an extra argument. The "listen" option found on the game mode below is added
  // on the way to the travel, not by the request's arguments.
  EXPECT_EQ(Request->ExtraArgs.size(), 1u);
  EXPECT_EQ(Request->ExtraArgs.at("newgame"), "true");
  EXPECT_EQ(Request->ModeNameForAdvertisement, "Sandbox");
  EXPECT_EQ(Request->MaxPlayerCount, 8);
  EXPECT_TRUE(Request->bUseLobbies);
  EXPECT_EQ(Request->OnlineMode, ECommonSessionOnlineMode::Online);
  EXPECT_EQ(Host->GetCurrentMap(), HostedMap);
  // No frame has passed, so the session creation has already completed inside the call; only the
  // travel is left for the next tick.
  EXPECT_EQ(Sessions(Host)->OnCreateSessionCompleteEvent.GetNumBindings(), 0) << "the completion removed its binding";

  TickFrames(1);
  UWorld* Hosted = Host->GetWorld();
  ASSERT_NE(Hosted, FrontEnd);
  EXPECT_EQ(Hosted->GetMapName(), "HostedMap");
  EXPECT_EQ(Hosted->GetNetMode(), NM_ListenServer);
  // The change arrives in two steps, old world to null and then null to the new world, so a
  // handler has to accept null on either side.
  ASSERT_EQ(Num(Changes), 2);
  EXPECT_EQ(Changes[0], std::make_pair(FrontEnd, static_cast<UWorld*>(nullptr)));
  EXPECT_EQ(Changes[1], std::make_pair(static_cast<UWorld*>(nullptr), Hosted));
  const FString Options = Hosted->GetAuthGameMode<AGameModeBase>()->OptionsString;
  EXPECT_TRUE(UGameplayStatics::HasOption(Options, "listen"));
  EXPECT_EQ(UGameplayStatics::ParseOption(Options, "newgame"), "true");
  ASSERT_NE(LocalController(Host), nullptr);

  UKestruneGameInstance* Joiner = MakeGame();
  UCommonSession_SearchSessionRequest* Search = Sessions(Joiner)->CreateOnlineSearchSessionRequest();
  Sessions(Joiner)->FindSessions(nullptr, Search);
  // The results are there without a tick, and the count is asserted because the first entry is
  // indexed next.
  ASSERT_EQ(Num(Search->Results), 1);
  EXPECT_EQ(Search->Results[0]->ModeName, "Sandbox");
  // Eight places less the one the host takes leaves seven.
  EXPECT_EQ(Search->Results[0]->NumOpenPublicConnections, 7);
  Sessions(Joiner)->JoinSession(LocalController(Joiner), Search->Results[0]);
  // Joining takes several frames. The driver is looked up each time because the joiner's world
  // changes on the way, and the server connection is only touched once HasJoined is true. Its
  // owning actor is the last thing to wait for.
  ASSERT_TRUE(TickUntil([&] {
    UNetDriver* Driver = UNetDriver::FindForWorld(Joiner->GetWorld());
    return Driver && Driver->HasJoined() && Driver->GetServerConnection()->GetOwningActor();
  }));
  EXPECT_EQ(Joiner->GetWorld()->GetNetMode(), NM_Client);
  EXPECT_EQ(Hosted->GetAuthGameMode<AGameModeBase>()->GetNumPlayers(), 2);
  // The handler writes to the local Changes, so it must be gone before the test returns and the
  // teardown can change worlds again.
  Host->OnWorldChangedEvent().Remove(ChangesHandle);
}

TEST_F(GameInstanceHostingTest, JoinGameJoinsAListeningSessionOrTellsThePlayerThereIsNone) {
  UKestruneGameInstance* Joiner = MakeGame();
  ASSERT_NE(Joiner, nullptr);
  // Messages go through each game's own user subsystem, so the fixture's listener on Host would
  // not hear what the joiner is told.
  TStrongObjectPtr<UHostingTestListener> Heard(NewObject<UHostingTestListener>(Joiner));
  Users(Joiner)->OnHandleSystemMessage.AddDynamic(Heard.Get(), &UHostingTestListener::OnSystemMessage);
  EXPECT_FALSE(Joiner->JoinGame(LocalController(Joiner)));
  ASSERT_EQ(Num(Heard->Messages), 1);
  EXPECT_EQ(Heard->Messages[0].Type, "SystemMessage.Error");
  EXPECT_EQ(Heard->Messages[0].Body, "No game to join was found.");

  Host->HostGameWithLobby(nullptr, HostedMap);
  TickFrames(1);
  ASSERT_EQ(Host->GetWorld()->GetNetMode(), NM_ListenServer);
  // True means the session was joined, not that the network connection is up; that still needs the
  // ticks below.
  EXPECT_TRUE(Joiner->JoinGame(LocalController(Joiner)));
  EXPECT_EQ(Sessions(Joiner)->OnJoinSessionCompleteEvent.GetNumBindings(), 0) << "the completion removed its binding";
  ASSERT_TRUE(TickUntil([&] {
    UNetDriver* Driver = UNetDriver::FindForWorld(Joiner->GetWorld());
    return Driver && Driver->HasJoined() && Driver->GetServerConnection()->GetOwningActor();
  }));
  EXPECT_EQ(Host->GetWorld()->GetAuthGameMode<AGameModeBase>()->GetNumPlayers(), 2);
  // The one message is still the error from the first, failed attempt.
  EXPECT_EQ(Num(Heard->Messages), 1) << "a successful join tells nothing";
}

TEST_F(GameInstanceHostingTest, AFailedCreationTellsThePlayerOnceAndLeavesNoBinding) {
  // The failure is set up before hosting because creation completes within HostGameWithLobby.
  Sessions(Host)->InjectCreateSessionFailure("Test.NoService", FText::FromString("The online service is unavailable."));
  UCommonSession_HostSessionRequest* Request = Host->HostGameWithLobby(nullptr, HostedMap);
  EXPECT_NE(Request, nullptr) << "the request is returned whatever the outcome";
  ASSERT_EQ(Num(Listener->Messages), 1);
  EXPECT_EQ(Listener->Messages[0].Type, "SystemMessage.Error");
  EXPECT_EQ(Listener->Messages[0].Title, "Error");
  EXPECT_EQ(Listener->Messages[0].Body, "The online service is unavailable.");
  EXPECT_EQ(Sessions(Host)->OnCreateSessionCompleteEvent.GetNumBindings(), 0);

  // A failure this game instance did not ask for is not reported.
  Sessions(Host)->InjectCreateSessionFailure("Test.NoService", FText::FromString("Again"));
  // This session is created on the subsystem directly, so the game instance has no completion
  // handler bound and the message count stays at 1.
  Sessions(Host)->HostSession(nullptr, Sessions(Host)->CreateOnlineHostSessionRequest());
  EXPECT_EQ(Num(Listener->Messages), 1);
}

TEST_F(GameInstanceHostingTest, TheLoadingScreenBoostsTheWorldItWasShownFor) {
  UWorld* First = Host->GetWorld();
  auto* LoadingScreen = Host->GetSubsystem<ULoadingScreenManager>();
  LoadingScreen->RegisterLoadingProcessor(TScriptInterface<ILoadingProcessInterface>(Listener.Get()));
  Listener->bWantsLoadingScreen = true;
  // The manager asks its processors only when updated, so each change of the flag needs an update
  // by hand.
  LoadingScreen->UpdateLoadingScreen();
  auto* FirstBoost = First->GetSubsystem<UQD_PCGGenerationBoostSubsystem>();
  ASSERT_NE(FirstBoost, nullptr);
  EXPECT_TRUE(FirstBoost->IsBoosting());

  // Hidden while the game instance already plays another world: the first keeps its boost.
  UWorld* Second = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, nullptr, FName("Second"));
  // Only the world context is switched, without travel, so First stays alive and its boost can
  // still be read.
  Host->GetWorldContext()->SetCurrentWorld(Second);
  Listener->bWantsLoadingScreen = false;
  LoadingScreen->UpdateLoadingScreen();
  EXPECT_TRUE(FirstBoost->IsBoosting());
  // Hiding the screen also asks for a full mesh blend refresh, and it does so in the world that is
  // current at that moment.
  EXPECT_TRUE(UMeshBlendActivatorSubsystem::GetInstance(Second)->GetFullRefreshRequestCount() > 0);

  // Shown and hidden for one world, the boost ends.
  Listener->bWantsLoadingScreen = true;
  LoadingScreen->UpdateLoadingScreen();
  auto* SecondBoost = Second->GetSubsystem<UQD_PCGGenerationBoostSubsystem>();
  EXPECT_TRUE(SecondBoost->IsBoosting());
  Listener->bWantsLoadingScreen = false;
  LoadingScreen->UpdateLoadingScreen();
  EXPECT_FALSE(SecondBoost->IsBoosting());
  LoadingScreen->UnregisterLoadingProcessor(TScriptInterface<ILoadingProcessInterface>(Listener.Get()));
  // Host's context now points to Second, so First is destroyed here by hand.
  First->DestroyWorld();
}

TEST_F(GameInstanceHostingTest, HostingFromASaveMakesItCurrentAndANewGameDropsIt) {
  // HostGameFromSave takes no map; the request's MapID comes from MainMap, which must be set
  // first.
  Host->MainMap = HostedMap;
  FQD_SaveFileInfo SaveFile;
  SaveFile.Name = FText::FromString("World1");
  FQD_WorldInfo WorldInfo;
  WorldInfo.Name = "World1";
  WorldInfo.Seed = 42;
  UCommonSession_HostSessionRequest* Request = Host->HostGameFromSave(nullptr, SaveFile, WorldInfo);
  ASSERT_NE(Request, nullptr);
  EXPECT_EQ(Request->MapID, HostedMap);
  // Hosting from a save passes the same "newgame" argument as a new game. What sets it apart is
  // the current save object and the world info with its seed.
  EXPECT_EQ(Request->ExtraArgs.at("newgame"), "true");
  EXPECT_EQ(Host->GetSubsystem<UQD_WorldLifecycleSubsystem>()->GetWorldInfo().Seed, 42);
  UQD_SaveLoadObject* Save = UQD_SaveSubsystem::Get()->GetOutermostSaveObject();
  ASSERT_NE(Save, nullptr);
  EXPECT_EQ(Save->GetOuter(), UQD_SaveSubsystem::Get());
  // Lets the travel of the first hosting happen before the second one is requested.
  TickFrames(1);

  Host->HostGameWithLobby(nullptr, HostedMap);
  EXPECT_EQ(UQD_SaveSubsystem::Get()->GetOutermostSaveObject(), nullptr);
  TickFrames(1);
}

TEST_F(GameInstanceHostingTest, EveryScalabilityChangeRegeneratesTheVistasOnTheNextTick) {
  FLogCapture Log;
  // The test has no vista volumes, so each run of the generation ends in this message, and
  // counting it counts the runs.
  const char* NoVistas = "UQD_GeneratePCG_Task::Execute: No valid PCG Volumes found with the specified tags.";
  const Scalability::FQualityLevels Previous = Scalability::GetQualityLevels();
  // Setting the levels already in force still counts as a change, and the two requests are not
  // merged: none has run before the tick, two have after it.
  Scalability::SetQualityLevels(Previous);
  Scalability::SetQualityLevels(Previous);
  EXPECT_EQ(Log.Count(NoVistas), 0) << "the regeneration waits for the next tick";
  TickFrames(1);
  EXPECT_EQ(Log.Count(NoVistas), 2) << "two changes, two runs of the \"Vista\" generation";
}

TEST_F(GameInstanceHostingTest, VoxelWorldsUseGlobalIlluminationAboveTheSecondLevel) {
  auto* VoxelWorld = Host->GetWorld()->SpawnActor<AVoxelWorld>();
  ASSERT_NE(VoxelWorld, nullptr);
  VoxelWorld->bCreateWorldAutomatically = false;
  const Scalability::FQualityLevels Previous = Scalability::GetQualityLevels();
  Scalability::FQualityLevels Low = Previous;
  // Levels count from zero, so 0 and 1 are the first two: 1 turns the flag off and 2 turns it on.
  // The actor follows at once, without a tick.
  Low.GlobalIlluminationQuality = 1;
  Scalability::SetQualityLevels(Low);
  EXPECT_FALSE(VoxelWorld->bUseGlobalIllumination);
  Low.GlobalIlluminationQuality = 2;
  Scalability::SetQualityLevels(Low);
  EXPECT_TRUE(VoxelWorld->bUseGlobalIllumination);
  TickFrames(1);
  // The quality levels are global and not part of the fixture, so the ones found at the start are
  // put back.
  Scalability::SetQualityLevels(Previous);
}
