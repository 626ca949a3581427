/*
 * Runs the game's own game mode in small worlds and checks what surrounds play: match start,
 * loading screen, HUD and layout, camera fades, debug menu entries, level streaming messages,
 * server frame rate and cheats. The test controller and HUD record calls instead of carrying them
 * out, and the test game mode names them as its classes, so they are created through the normal
 * login path. GameFlowTest drives one local world and has to make that game mode the default
 * before the world exists. GameModeNetTest runs a server with one client and hands the game mode
 * over in its options. Tests advance frames themselves, so a result that needs a tick must be
 * preceded by one.
 */
#include <gtest/gtest.h>

#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Character/QD_CharacterSpawningSubsystem.h"
#include "Framework/SpectatorPawn.h"
#include "KestruneGame/Player/QD_PlayerSpawnComponent.h"
#include "KestruneGame/Core/DebugMenu/KestruneDebugMenuSubsystem.h"
#include "Framework/CheatManager.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/Game/KestruneGameFlowStateComponent.h"
#include "KestruneGame/Game/KestruneGameMode.h"
#include "KestruneGame/Game/KestruneGameState.h"
#include "KestruneGame/Game/KestruneHUD.h"
#include "KestruneGame/Game/KestruneLevelComponent.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "KestruneGame/Player/KestrunePlayerController.h"
#include "KestruneGame/Player/QD_PlayerCameraManager.h"
#include "QD_PlayerStart.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/NetTestFixture.h"
#include "UI/PrimaryGameLayout.h"
#include "World/GameInstance.h"
#include "World/LevelStreaming.h"
#include "World/LocalPlayer.h"
#include "World/WorldSettings.h"

// ---- Test types ----

// Records what the server tells its client about level streaming.
class ATestStreamingController : public AKestrunePlayerController {
  QD_CLASS(ATestStreamingController, AKestrunePlayerController)
 public:
  // These overrides do not call the base class, so no level is really streamed. BatchSizes keeps
  // just the sizes, while Calls keeps the order across all kinds of message.
  void ClientUpdateMultipleLevelsStreamingStatus(const TArray<FUpdateLevelStreamingLevelStatus>& Statuses) override {
    BatchSizes.push_back(Num(Statuses));
    Calls.push_back(FString::Printf("status %d", Num(Statuses)));
  }
  void ClientFlushLevelStreaming() override {
    ++Flushes;
    Calls.push_back("flush");
  }
  void ClientPrepareMapChange(FName LevelName, bool bFirst, bool bLast) override {
    // The flags become suffixes, so a level that is both first and last reads as "prepare /Game/A
    // first last".
    Calls.push_back(FString::Printf("prepare %s%s%s", *LevelName.ToString(), bFirst ? " first" : "", bLast ? " last" : ""));
  }
  void ClientCommitMapChange() override { Calls.push_back("commit"); }
  TArray<int32> BatchSizes;
  int32 Flushes = 0;
  TArray<FString> Calls;
};

// Counts calls without running the game's HUD code, so a test sees how often the controller side
// asks for it.
class ATestHUD : public AKestruneHUD {
  QD_CLASS(ATestHUD, AKestruneHUD)
 public:
  void InitializeHUD() override { ++Initialized; }
  void ResetHUD() override { ++Reset; }
  int32 Initialized = 0;
  int32 Reset = 0;
};

class ATestFlowGameState : public AKestruneGameState {
  QD_CLASS(ATestFlowGameState, AKestruneGameState)
 public:
  // Created in the constructor, so server and client copies of this game state both have a flow
  // component.
  ATestFlowGameState() { GameFlow = CreateDefaultSubobject<UKestruneGameFlowStateComponent>("GameFlow"); }
  TObjectPtr<UKestruneGameFlowStateComponent> GameFlow;
};

class ATestGameFlowGameMode : public AKestruneGameMode {
  QD_CLASS(ATestGameFlowGameMode, AKestruneGameMode)
 public:
  // The game mode creates its helpers from these classes, which is what lets the tests cast the
  // game state, controller and HUD to the test types.
  ATestGameFlowGameMode() {
    GameStateClass = ATestFlowGameState::StaticClass();
    PlayerControllerClass = ATestStreamingController::StaticClass();
    HUDClass = ATestHUD::StaticClass();
  }
};

class UTestLevelComponent : public UKestruneLevelComponent {
  QD_CLASS(UTestLevelComponent, UKestruneLevelComponent)
 public:
  // The headline is what a test recognises this component's menu entry by.
  void ReceiveGetDebugData(FDebugData& OutData) override { OutData.Headline = FText::FromString("Level"); }
};

class ATestLevelActor : public AActor {
  QD_CLASS(ATestLevelActor, AActor)
 public:
  ATestLevelActor() { Level = CreateDefaultSubobject<UTestLevelComponent>("LevelComponent"); }
  TObjectPtr<UTestLevelComponent> Level;
};

QD_IMPLEMENT_CLASS(ATestStreamingController, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(ATestHUD, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(ATestFlowGameState, KestruneGameTests) {
  QD_PROPERTY(R, GameFlow);
}
QD_IMPLEMENT_CLASS(ATestGameFlowGameMode, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UTestLevelComponent, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(ATestLevelActor, KestruneGameTests) {
  QD_PROPERTY(R, Level);
}

namespace {

// A standalone or headless world run by the game's game mode.
class GameFlowTest : public FEngineTestFixture {
 protected:
  // The default class is shared by the whole process and is read while the base set-up builds the
  // world, so it is replaced first and the old value kept for TearDown.
  void SetUp() override {
    PreviousGameMode = AGameModeBase::GetDefaultGameModeClass();
    AGameModeBase::SetDefaultGameModeClass(ATestGameFlowGameMode::StaticClass());
    FEngineTestFixture::SetUp();
    GameMode = World->GetAuthGameMode<ATestGameFlowGameMode>();
    // A fatal failure here keeps the test body from running, so tests may use GameMode without
    // checking it.
    ASSERT_NE(GameMode, nullptr);
  }
  // The world goes first, while its game mode is still the default; then the previous default
  // returns for later tests.
  void TearDown() override {
    FEngineTestFixture::TearDown();
    AGameModeBase::SetDefaultGameModeClass(PreviousGameMode);
  }
  // A player on this machine joins.
  ATestStreamingController* LoginLocalPlayer() {
    FString Error;
    // Null stands for the missing network player of a local login. The result is null if login
    // fails or yields another controller type, and PostLogin is then left out.
    auto* Controller = Cast<ATestStreamingController>(GameMode->Login(nullptr, FString(), Error));
    if (Controller) GameMode->PostLogin(Controller);
    return Controller;
  }
  // Creates the local player and its layout but no controller. LoginLocalPlayer does the other
  // half, so a test can have either one without the other.
  ULocalPlayer* CreateLocalPlayerWithLayout() {
    FString Error;
    ULocalPlayer* Player = GameInstance->CreateLocalPlayer(0, Error);
    TickFrames(1);  // the UI manager puts the player's layout up
    return Player;
  }

  UClass* PreviousGameMode = nullptr;
  ATestGameFlowGameMode* GameMode = nullptr;
};

class HeadlessGameFlowTest : public GameFlowTest {
 protected:
  // The same set-up as the base fixture, but as a dedicated server, so no local player takes part.
  ENetMode GetNetMode() const override { return NM_DedicatedServer; }
};

TEST_F(HeadlessGameFlowTest, TheMatchWaitsForAPlayerStart) {
  TickFrames(30);
  EXPECT_FALSE(GameMode->HasMatchStarted()) << "a world without player starts never starts its match";
  // One frame after the player start appears the match is under way, so the condition is looked at
  // again while waiting and not just when the world begins.
  World->SpawnActor<AQD_PlayerStart>(FVector(0, 0, 100), FRotator::ZeroRotator);
  TickFrames(1);
  EXPECT_TRUE(GameMode->HasMatchStarted());
}

TEST_F(GameFlowTest, TheFlowHoldsTheLoadingScreenUntilThePlayersLayoutExists) {
  auto* GameState = World->GetGameState<ATestFlowGameState>();
  ASSERT_NE(GameState, nullptr);
  UKestruneGameFlowStateComponent* Flow = GameState->GameFlow.Get();
  FString Reason;
  // Fatal on failure because Reason is read next, and it is this call that fills it in.
  ASSERT_TRUE(Flow->ShouldShowLoadingScreen(Reason));
  EXPECT_EQ(Reason, "Game Flow Pending...");
  auto* LoadingScreens = GameInstance->GetSubsystem<ULoadingScreenManager>();
  ASSERT_NE(LoadingScreens, nullptr);
  // The component registers itself with the loading screen manager; the test does nothing to bring
  // that about.
  EXPECT_TRUE(LoadingScreens->IsLoadingProcessorRegistered(Flow));

  LoginLocalPlayer();
  AdvanceSeconds(1.0);
  EXPECT_TRUE(Flow->IsWaiting()) << "a controller without a layout is not enough";

  CreateLocalPlayerWithLayout();
  // A short stretch of time instead of a single frame, which leaves the flow room to notice the
  // layout.
  AdvanceSeconds(0.2);
  EXPECT_FALSE(Flow->IsWaiting());
  EXPECT_FALSE(Flow->ShouldShowLoadingScreen(Reason));
  // The flow has run to its end, not merely stopped asking for the loading screen.
  EXPECT_FALSE(Flow->GetFlow()->IsRunning());
}

TEST_F(GameFlowTest, TheHUDInitialisesOnceWhenThePlayerStateArrivesAfterThePawn) {
  CreateLocalPlayerWithLayout();
  ATestStreamingController* Controller = LoginLocalPlayer();
  ASSERT_NE(Controller, nullptr);
  auto* HUD = Cast<ATestHUD>(Controller->GetHUD());
  ASSERT_NE(HUD, nullptr);
  EXPECT_TRUE(Controller->BatchSizes.empty()) << "a local player gets no streaming status";

  // The pawn arrives before its player state, as on a client.
  APlayerState* State = Controller->GetPlayerState();
  // The controller must have no player state when it possesses the character, or the pawn could
  // receive it right then and the late arrival would not be tested. State keeps it for later.
  Controller->PlayerState = nullptr;
  auto* Character = World->SpawnActor<AQD_CharacterBase>();
  Controller->Possess(Character);
  EXPECT_EQ(HUD->Initialized, 0);
  // This supplies the last missing piece, so the count goes from 0 to 1 here and not at
  // possession.
  Character->SetPlayerState(State);
  EXPECT_EQ(HUD->Initialized, 1);
  // Taking the state away and giving it back looks like a second arrival for the same pawn, which
  // must not initialise the HUD again.
  Character->SetPlayerState(nullptr);
  Character->SetPlayerState(State);
  EXPECT_EQ(HUD->Initialized, 1) << "only once per pawn";

  // The controller's client initialisation resets and re-runs it.
  Controller->PlayerState = State;
  // Earlier steps may already have reset the HUD, so only the difference is checked.
  const int32 ResetsBefore = HUD->Reset;
  Controller->ClientGenericPlayerInitialization();
  EXPECT_EQ(HUD->Reset, ResetsBefore + 1);
  // The reset lifts the once-per-pawn limit, so the count goes from 1 to 2 for the same character.
  EXPECT_EQ(HUD->Initialized, 2);
  Character->Destroy();
}

TEST_F(GameFlowTest, ThePlayersLayoutFollowsTheShowHUDFlag) {
  ULocalPlayer* Player = CreateLocalPlayerWithLayout();
  UPrimaryGameLayout* Layout = UPrimaryGameLayout::GetPrimaryGameLayout(Player);
  ASSERT_NE(Layout, nullptr);
  TickFrames(1);
  // Without a controller there is no HUD to ask, and the layout then stays visible.
  EXPECT_EQ(Layout->GetVisibility(), ESlateVisibility::SelfHitTestInvisible) << "no controller yet";
  ATestStreamingController* Controller = LoginLocalPlayer();
  AHUD* HUD = Controller->GetHUD();
  ASSERT_NE(HUD, nullptr);
  HUD->bShowHUD = false;
  // The layout picks the flag up during a tick; changing it has no effect on visibility until
  // then.
  TickFrames(1);
  EXPECT_EQ(Layout->GetVisibility(), ESlateVisibility::Collapsed);
  // The flag was cleared above, so this call turns it back on.
  HUD->ShowHUD();
  TickFrames(1);
  EXPECT_EQ(Layout->GetVisibility(), ESlateVisibility::SelfHitTestInvisible);
}

TEST_F(GameFlowTest, AFadeOutCallsBackOnceTheScreenIsBlack) {
  auto* Camera = World->SpawnActor<AQD_PlayerCameraManager>();
  int32 First = 0, Second = 0;
  Camera->StartFadeOut(1.f, FQD_OnCameraFadeComplete::CreateLambda([&] { ++First; }));
  AdvanceSeconds(0.5);
  // About half a second is left here. It is compared after the second request to show that the
  // request did not restart the fade.
  const float RemainingBefore = Camera->FadeTimeRemaining;
  EXPECT_GT(RemainingBefore, 0.f);
  // A request during a running fade replaces the callback and keeps the timing. Had it started
  // over with 1 second, the 0.6 seconds below would not be enough for Second to be called.
  Camera->StartFadeOut(1.f, FQD_OnCameraFadeComplete::CreateLambda([&] { ++Second; }));
  EXPECT_EQ(Camera->FadeTimeRemaining, RemainingBefore) << "the running fade goes on";
  AdvanceSeconds(0.6);
  // The replaced callback is dropped, not called late.
  EXPECT_EQ(First, 0);
  EXPECT_EQ(Second, 1);
  EXPECT_FLOAT_EQ(Camera->FadeAmount, 1.f);
  // The screen stays black over these frames, and the callback must not be repeated.
  TickFrames(5);
  EXPECT_EQ(Second, 1);

  // Already black, or no duration: at once.
  int32 Immediate = 0;
  // The fade amount is already 1, so the requested second is not waited for.
  Camera->StartFadeOut(1.f, FQD_OnCameraFadeComplete::CreateLambda([&] { ++Immediate; }));
  EXPECT_EQ(Immediate, 1);
  Camera->StartFadeIn(0.5f);
  AdvanceSeconds(0.6);
  // The fade-in takes 0.5 of the 0.6 seconds and then switches fading off.
  EXPECT_FALSE(Camera->bEnableFading);
  EXPECT_FLOAT_EQ(Camera->FadeAmount, 0.f);
  Camera->StartFadeOut(0.f, FQD_OnCameraFadeComplete::CreateLambda([&] { ++Immediate; }));
  EXPECT_EQ(Immediate, 2);
  EXPECT_FLOAT_EQ(Camera->FadeAmount, 1.f);

  // Fading back in drops a pending callback.
  Camera->StartFadeIn(0.2f);
  // The screen was left black, and a fade-out from black would call back at once. Waiting for this
  // fade-in makes the next callback a pending one.
  AdvanceSeconds(0.3);
  Camera->StartFadeOut(1.f, FQD_OnCameraFadeComplete::CreateLambda([&] { ++Immediate; }));
  Camera->StartFadeIn(0.2f);
  // 1.5 seconds is longer than the dropped 1-second fade-out, so a callback that had survived
  // would have shown up as a 3.
  AdvanceSeconds(1.5);
  EXPECT_EQ(Immediate, 2);
  Camera->Destroy();
}

TEST_F(GameFlowTest, LevelComponentsProvideDebugMenuEntriesWhilePlaying) {
  auto* DebugMenu = UKestruneDebugMenuSubsystem::Get(GameInstance);
  ASSERT_NE(DebugMenu, nullptr);
  // The game mode's own page (its navigation) is there from the start.
  const int32 Before = Num(DebugMenu->DebugDataInterfaces);
  int32 Removed = 0;
  // Counts only the removals the menu announces; unregistering in the normal way is not one of
  // them.
  DebugMenu->OnDebugMenuInterfaceRemoved.BindLambda([&] { ++Removed; });
  auto* Kept = World->SpawnActor<ATestLevelActor>();
  auto* Left = World->SpawnActor<ATestLevelActor>();
  ASSERT_EQ(Num(DebugMenu->DebugDataInterfaces), Before + 2);
  // New entries are added at the end, so index Before is the first of the two actors' components.
  EXPECT_EQ(DebugMenu->DebugDataInterfaces[Before]->GetDebugData().Headline.ToString(), "Level");

  // Destroying the actor ends play for its component, which unregisters itself right away without
  // a tick.
  Kept->Destroy();
  EXPECT_EQ(Num(DebugMenu->DebugDataInterfaces), Before + 1) << "ending play unregisters";
  EXPECT_EQ(Removed, 0);
  // A source that goes without unregistering disappears at the next tick.
  Left->Level->MarkAsGarbage();
  // Only the component was marked, so its actor is still there and end of play has not run. The
  // menu finds the dead entry during its tick, removes it and announces that.
  TickFrames(1);
  EXPECT_EQ(Num(DebugMenu->DebugDataInterfaces), Before);
  EXPECT_EQ(Removed, 1);
  // The lambda refers to the local Removed, and the menu outlives this function's variables.
  DebugMenu->OnDebugMenuInterfaceRemoved.Unbind();
  Left->Destroy();
}

// ---- Server and client worlds ----

class GameModeNetTest : public FNetTest {
 protected:
  // The game mode comes in through the options, so the process-wide default stays untouched. Game
  // instances are asked for because some tests create a local player on the client.
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 1;
    Options.GameModeClass = ATestGameFlowGameMode::StaticClass();
    Options.bCreateGameInstances = true;
    return Options;
  }
  ATestGameFlowGameMode* GetGameMode() const { return Net->GetServerWorld()->GetAuthGameMode<ATestGameFlowGameMode>(); }
};

TEST_F(GameModeNetTest, StreamingStatusGoesOutInBoundedBatches) {
  UWorld* Server = Net->GetServerWorld();
  auto* Controller = Cast<ATestStreamingController>(Net->GetServerPlayerController(0));
  ASSERT_NE(Controller, nullptr);
  struct FCase {
    int32 Levels;
    int32 NameLength;
    TArray<int32> Expected;
  } Cases[] = {
      {130, 8, {64, 64, 2}},
      // 128 + 4 * 201 bytes each: 26 fit under 24,576 bytes.
      {30, 200, {26, 4}},
      {0, 8, {}},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Levels);
    TArray<ULevelStreaming*> Added;
    for (int32 I = 0; I < Case.Levels; ++I) {
      auto* Level = NewObject<ULevelStreamingDynamic>(Server);
      // The index keeps the package names different from each other before they are padded to
      // length.
      FString Name = FString::Printf("/Game/L%d_", I);
      while (static_cast<int32>(Name.size()) < Case.NameLength) Name += "x";
      Level->SetWorldAssetByPackageName(FName(Name));
      Server->AddStreamingLevel(Level);
      Added.push_back(Level);
    }
    // Joining may already have sent status messages, and the previous case certainly did, so both
    // records start afresh.
    Controller->BatchSizes.clear();
    Controller->Flushes = 0;
    GetGameMode()->ReplicateStreamingStatus(Controller);
    EXPECT_EQ(Controller->BatchSizes, Case.Expected);
    // One flush follows all the batches together, and there is none when there was nothing to
    // send.
    EXPECT_EQ(Controller->Flushes, Case.Levels > 0 ? 1 : 0);
    // Levels left in the server world would be counted in the next case.
    for (ULevelStreaming* Level : Added) Server->RemoveStreamingLevel(Level);
  }

  // Clients that stream by their own volumes are told nothing.
  auto* Level = NewObject<ULevelStreamingDynamic>(Server);
  Level->SetWorldAssetByPackageName("/Game/Sub");
  Server->AddStreamingLevel(Level);
  // A streaming level is present at this point, so an empty record can only come from this
  // setting.
  Server->GetWorldSettings()->bUseClientSideLevelStreamingVolumes = true;
  Controller->BatchSizes.clear();
  GetGameMode()->ReplicateStreamingStatus(Controller);
  EXPECT_TRUE(Controller->BatchSizes.empty());
  Server->RemoveStreamingLevel(Level);
}

TEST_F(GameModeNetTest, TheCommittedPersistentLevelGoesFirstAndPreparedLevelsLast) {
  UWorld* Server = Net->GetServerWorld();
  auto* Controller = Cast<ATestStreamingController>(Net->GetServerPlayerController(0));
  ASSERT_NE(Controller, nullptr);
  struct FCase {
    const char* Case;
    bool bStreamingLevel;
    TArray<FString> Expected;
  } Cases[] = {
      {"with a streaming level", true,
       {"prepare /Game/Committed first last", "commit", "status 1", "flush", "prepare /Game/A first", "prepare /Game/B last"}},
      {"without one", false, {"prepare /Game/Committed first last", "commit", "prepare /Game/A first", "prepare /Game/B last"}},
  };
  // With a committed level set, the client is told to prepare it alone, hence both first and last,
  // and to commit it before it hears of anything else.
  Server->CommittedPersistentLevelName = "/Game/Committed";
  Server->PreparingLevelNames = {"/Game/A", "/Game/B"};
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Case);
    ULevelStreamingDynamic* Level = nullptr;
    // The streaming level decides whether "status 1" and "flush" appear between the commit and the
    // prepared levels; the rest of the sequence is the same in both cases.
    if (Case.bStreamingLevel) {
      Level = NewObject<ULevelStreamingDynamic>(Server);
      Level->SetWorldAssetByPackageName("/Game/Sub");
      Server->AddStreamingLevel(Level);
    }
    Controller->Calls.clear();
    GetGameMode()->ReplicateStreamingStatus(Controller);
    EXPECT_EQ(Controller->Calls, Case.Expected);
    if (Level) Server->RemoveStreamingLevel(Level);
  }
  // One level being prepared is the first and the last.
  Server->CommittedPersistentLevelName = NAME_None;
  // With no committed level, the prepare and commit pair at the front drops out and only the level
  // being prepared remains.
  Server->PreparingLevelNames = {"/Game/A"};
  Controller->Calls.clear();
  GetGameMode()->ReplicateStreamingStatus(Controller);
  EXPECT_EQ(Controller->Calls, TArray<FString>{"prepare /Game/A first last"});
  Server->PreparingLevelNames.clear();
}

TEST_F(GameModeNetTest, AClientsHUDInitialisesOnceWhenItsDruvelArrives) {
  UWorld* Client = Net->GetClientWorld(0);
  FString Error;
  // The client needs a local player of its own, since the HUD's set-up depends on that player's
  // layout.
  ASSERT_NE(Client->GetGameInstance()->CreateLocalPlayer(0, Error), nullptr) << *Error;
  APlayerController* ClientController = Net->GetClientPlayerController(0);
  // The HUD appears on the client some ticks after joining, so the test waits for it instead of
  // expecting it at once.
  ASSERT_TRUE(Net->TickUntil([&] { return ClientController->GetHUD() != nullptr; }));
  auto* HUD = Cast<ATestHUD>(ClientController->GetHUD());
  ASSERT_NE(HUD, nullptr) << "the server names the game mode's HUD class";
  EXPECT_EQ(Net->GetServerPlayerController(0)->GetHUD(), nullptr) << "a remote player's HUD lives on its machine";

  APlayerController* ServerController = Net->GetServerPlayerController(0);
  // The server controller first holds a pawn that is not a game character, so the wait below
  // cannot be satisfied by a pawn that was there before the spawn.
  APawn* Placeholder = Net->GetServerWorld()->SpawnActor<ASpectatorPawn>(FVector::ZeroVector, FRotator::ZeroRotator);
  ServerController->Possess(Placeholder);
  ServerController->FindComponentByClass<UQD_PlayerSpawnComponent>()->SpawnPlayerCharacter();
  // Comes after the spawn request and acts on the server world; the client learns of the character
  // through the ticks that follow.
  UQD_CharacterSpawningSubsystem::FlushCharacterSpawning(Net->GetServerWorld());
  // Pawn, player state and layout may reach the client in different frames. If the wait fails, the
  // message tells which of them was missing.
  ASSERT_TRUE(Net->TickUntil([&] { return Cast<AQD_CharacterBase>(ClientController->GetPawn()) && HUD->Initialized > 0; }))
      << "pawn " << (ClientController->GetPawn() != nullptr) << " state "
      << (ClientController->GetPawn() && ClientController->GetPawn()->GetPlayerState() != nullptr) << " layout "
      << (UPrimaryGameLayout::GetPrimaryGameLayout(ClientController) != nullptr);
  // The wait ends at the first initialisation, so these extra ticks give a second one the chance
  // to show itself.
  Net->Tick(10);
  EXPECT_EQ(HUD->Initialized, 1);
  Placeholder->Destroy();
}

TEST_F(GameModeNetTest, TheServersFrameRateReachesClients) {
  auto* ServerState = Net->GetServerWorld()->GetGameState<AKestruneGameState>();
  ASSERT_NE(ServerState, nullptr);
  // One second of frames gives the server enough to measure its rate from.
  Net->Tick(60);
  EXPECT_NEAR(ServerState->GetServerFPS(), 60.f, 0.5f);
  auto* ClientState = Net->FindReplica(0, ServerState);
  ASSERT_NE(ClientState, nullptr);
  // Compared with the server's own value and not with 60, because what counts here is that the
  // number is replicated.
  EXPECT_NEAR(ClientState->GetServerFPS(), ServerState->GetServerFPS(), 0.5f);
}

TEST_F(GameModeNetTest, CheatsReachRemotePlayersOnlyWhenTheServerAllowsThem) {
  APlayerController* Remote = Net->GetServerPlayerController(0);
  ATestGameFlowGameMode* GameMode = GetGameMode();
  EXPECT_FALSE(GameMode->AllowCheats(Remote));
  // Asking for cheats is not enough: while the game mode refuses, no cheat manager is created.
  Remote->EnableCheats();
  EXPECT_EQ(Remote->CheatManager.Get(), nullptr);
  // The answer is worked out on each call, so changing the setting takes effect for a player who
  // has already joined.
  GameMode->bAllowCheatsForRemotePlayers = true;
  EXPECT_TRUE(GameMode->AllowCheats(Remote));
  Remote->EnableCheats();
  EXPECT_NE(Remote->CheatManager.Get(), nullptr);
}

TEST_F(GameFlowTest, TheMapManagerIsFoundThroughTheGameState) {
  auto* GameState = World->GetGameState<AKestruneGameState>();
  ASSERT_NE(GameState, nullptr);
  EXPECT_EQ(AKestruneGameState::GetGlobalMapManager(World), GameState->GetMapManager());
  EXPECT_NE(GameState->GetMapManager(), nullptr);
  // A missing context object and a world without a game state both give null, but each logs its
  // own message, so the two can be told apart.
  EXPECT_EQ(AKestruneGameState::GetGlobalMapManager(nullptr), nullptr);
  EXPECT_TRUE(Log.Contains("AKestruneGameState::GetWorldMapManager: WorldContextObject is not valid"));
  // A bare client world made by hand, which has no game state. The fixture does not know it, so
  // the test destroys it itself.
  UWorld* Plain = UWorld::CreateWorld(EWorldType::Game, NM_Client, nullptr, "PlainWorld");
  EXPECT_EQ(AKestruneGameState::GetGlobalMapManager(Plain), nullptr);
  EXPECT_TRUE(Log.Contains("AKestruneGameState::GetWorldMapManager: GameState is not valid"));
  Plain->DestroyWorld();
}

TEST_F(GameFlowTest, CheatsAreOpenInAStandaloneGame) {
  // Even a null controller is allowed, so in a standalone game the answer does not depend on who
  // asks.
  EXPECT_TRUE(GameMode->AllowCheats(nullptr));
  EXPECT_TRUE(GameMode->AllowCheats(LoginLocalPlayer()));
}

TEST_F(GameModeNetTest, AClientsFlowWaitsForItsLayoutAndThenFinishes) {
  UWorld* Client = Net->GetClientWorld(0);
  ATestFlowGameState* GameState = nullptr;
  // GameState is looked up again on every try, because it reaches the client by replication, and
  // the flow is of use only once the actor has begun play.
  ASSERT_TRUE(Net->TickUntil([&] {
    GameState = Client->GetGameState<ATestFlowGameState>();
    return GameState && GameState->HasActorBegunPlay();
  }));
  UKestruneGameFlowStateComponent* Flow = GameState->GameFlow.Get();
  // Half a second passes without a local player, which shows that the flow keeps waiting and does
  // not time out in that span.
  Net->Tick(30);
  EXPECT_TRUE(Flow->IsWaiting());
  FString Error;
  ASSERT_NE(Client->GetGameInstance()->CreateLocalPlayer(0, Error), nullptr) << *Error;
  ASSERT_TRUE(Net->TickUntil([&] { return !Flow->IsWaiting(); }, 30)) << "the client polls for its layout";
  // Confirms that the flow ended because the layout is there and not for some other reason.
  ASSERT_NE(UPrimaryGameLayout::GetPrimaryGameLayoutForPrimaryPlayer(Client), nullptr);
}

}  // namespace
