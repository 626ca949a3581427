// The front end from start-up to the main screen, the UI managers' HUD sync and the layer
// containers.
#include <gtest/gtest.h>

#include "Framework/GameModeBase.h"
#include "Framework/GameStateBase.h"
#include "Framework/HUD.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/UI/KestruneFrontendStateComponent.h"
#include "KestruneGame/UI/KestruneGameUIManagerSubsystem.h"
#include "KestruneGame/UI/KestruneLayerContainers.h"
#include "KestruneGame/UI/KestruneUIFunctionLibrary.h"
#include "KestruneGame/UI/KestruneUIManagerSubsystem.h"
#include "Object/Reflection.h"
#include "Online/CommonSessionSubsystem.h"
#include "Online/CommonUserSubsystem.h"
#include "Online/CommonUserTypes.h"
#include "Testing/EngineTestFixture.h"
#include "UI/CommonGameInstance.h"
#include "UI/GameUIPolicy.h"
#include "UI/PrimaryGameLayout.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"

namespace {
// The two screens carry no content; the tests use IsA to tell which step of the flow put a widget
// on the menu layer.
class UFrontendTestMainScreen : public UCommonActivatableWidget {
  QD_CLASS(UFrontendTestMainScreen, UCommonActivatableWidget)
};
class UFrontendTestPressStart : public UCommonActivatableWidget {
  QD_CLASS(UFrontendTestPressStart, UCommonActivatableWidget)
};
// Joins are answered by the test, through the session service's event.
class UFrontendTestGameInstance : public UCommonGameInstance {
  QD_CLASS(UFrontendTestGameInstance, UCommonGameInstance)
 public:
  // Does not call the base version, so a requested join stays open until the test broadcasts a
  // result. The count shows that the flow asked once.
  void JoinRequestedSession() override { ++Joins; }
  int32 Joins = 0;
};
}  // namespace

QD_IMPLEMENT_CLASS(UFrontendTestMainScreen, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UFrontendTestPressStart, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UFrontendTestGameInstance, KestruneGameTests) {}

class FrontendFlowTest : public FEngineTestFixture {
 protected:
  // The fixture's own world is switched off because SetUp builds one on a game instance of the
  // test class, whose join can be counted.
  bool ShouldCreateWorld() const override { return false; }
  void SetUp() override {
    FEngineTestFixture::SetUp();
    // The order matters: the world is created on this instance, the actors are spawned in that
    // world, and the subsystems are fetched from the instance.
    GameInstance = Engine->CreateGameInstance(UFrontendTestGameInstance::StaticClass());
    World = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, GameInstance, FName("FrontendTestWorld"));
    ASSERT_NE(World, nullptr);
    GameMode = World->SpawnActor<AGameModeBase>();
    // Assigned by hand so that the world's game mode is the actor held here; a later test changes
    // its OptionsString between two runs of the flow.
    World->AuthorityGameMode = GameMode;
    GameState = World->SpawnActor<AGameStateBase>();
    Users = GameInstance->GetSubsystem<UCommonUserSubsystem>();
    Sessions = GameInstance->GetSubsystem<UCommonSessionSubsystem>();
    ASSERT_TRUE(Users && Sessions);
  }
  // Kept out of SetUp so that a test can start the flow before there is a player, and so before
  // there is a layout. The helper returns void because ASSERT macros need that; its result goes
  // into Player.
  void AddPlayer() {
    FString Error;
    Player = GameInstance->CreateLocalPlayer(0, Error);
    ASSERT_NE(Player, nullptr) << *Error;
  }
  // Adds the component in two steps. The last argument of AddComponentByClass defers the finish,
  // which leaves room to set both screen classes. The flow is already under way when
  // FinishAddComponent returns, since the tests read a step name straight after this helper, so
  // the classes have to be in place before that call.
  void StartFrontend() {
    Frontend = Cast<UKestruneFrontendStateComponent>(GameState->AddComponentByClass(
        UKestruneFrontendStateComponent::StaticClass(), false, FTransform::Identity, true));
    ASSERT_NE(Frontend, nullptr);
    Frontend->MainScreenClass = TSoftClassPtr<UCommonActivatableWidget>(UFrontendTestMainScreen::StaticClass());
    Frontend->PressStartScreenClass = TSoftClassPtr<UCommonActivatableWidget>(UFrontendTestPressStart::StaticClass());
    GameState->FinishAddComponent(Frontend, false, FTransform::Identity);
  }
  FString LoadingReason() const {
    FString Reason = "<none>";
    return Frontend->ShouldShowLoadingScreen(Reason) ? Reason : FString("hidden");
  }
  // Null means no layout yet, no menu layer, or nothing active on that layer. The polling loops
  // rely on this, as they call it on frames before a screen has arrived.
  UCommonActivatableWidget* MenuWidget() const {
    UPrimaryGameLayout* Layout = UPrimaryGameLayout::GetPrimaryGameLayout(Player);
    auto* Menu = Layout ? Layout->GetLayerWidget(QD::UI::GetLayerMenuTag()) : nullptr;
    return Menu ? Menu->GetActiveWidget() : nullptr;
  }
  // The static cast holds because SetUp creates the instance from this very class.
  UFrontendTestGameInstance* TestGame() const { return static_cast<UFrontendTestGameInstance*>(GameInstance); }

  AGameModeBase* GameMode = nullptr;
  AGameStateBase* GameState = nullptr;
  UCommonUserSubsystem* Users = nullptr;
  UCommonSessionSubsystem* Sessions = nullptr;
  ULocalPlayer* Player = nullptr;
  // Overwritten by each StartFrontend. Tests that start the flow twice destroy the earlier
  // component first, so that two flows do not run side by side.
  UKestruneFrontendStateComponent* Frontend = nullptr;
};

TEST_F(FrontendFlowTest, LogsInNextTickThenShowsTheMainScreenAndDropsTheLoadingScreen) {
  AddPlayer();
  StartFrontend();
  // The login request goes out while StartFrontend runs, but its answer comes with the next tick.
  // Between the two the press-start step is still the current one, with one request counted.
  EXPECT_EQ(LoadingReason(), "Try Show Press Start Screen") << "waiting for the login";
  EXPECT_EQ(Users->GetNumLoginRequests(), 1);
  TickFrames(1);
  EXPECT_EQ(Users->GetUserInfoForLocalPlayerIndex(0)->InitializationState, ECommonUserInitializationState::LoggedInLocalOnly);
  EXPECT_EQ(LoadingReason(), "Try Show Main Screen");
  // Showing the screen may take several frames, so the lambda ticks until a widget is active and
  // stops after ten. The limit turns a screen that does not come into a failed test instead of an
  // endless loop. It has to be an ASSERT because the next check dereferences the widget.
  ASSERT_TRUE([&] {
    for (int32 Frame = 0; Frame < 10 && !MenuWidget(); ++Frame) TickFrames(1);
    return MenuWidget() != nullptr;
  }());
  EXPECT_TRUE(MenuWidget()->IsA<UFrontendTestMainScreen>());
  EXPECT_EQ(LoadingReason(), "hidden");
  // The loading screen and the flow are checked apart: the first could be hidden while a step was
  // still waiting.
  EXPECT_FALSE(Frontend->GetActiveFrontendFlow()->IsRunning());
}

TEST_F(FrontendFlowTest, ALoggedInUserSkipsLoginAndTheClosedOptionResetsUsers) {
  AddPlayer();
  // The test logs the user in itself, before the component exists, so the count is 1 at the start.
  // It must still be 1 after StartFrontend, which shows that the flow added no request.
  Users->TryToInitializeForLocalPlay(0);
  TickFrames(1);
  ASSERT_EQ(Users->GetNumLoginRequests(), 1);
  StartFrontend();
  EXPECT_EQ(Users->GetNumLoginRequests(), 1) << "already logged in: no login";
  EXPECT_EQ(LoadingReason(), "Try Show Main Screen");
  // The first flow is removed and given a few frames to wind down before another one starts on the
  // same game state.
  Frontend->DestroyComponent();
  TickFrames(3);

  // Has to be set before the component is finished, because the new login request is expected as
  // soon as StartFrontend returns. The count goes from 1 to 2: the same user would have skipped
  // login, as above, had the option not reset it.
  GameMode->OptionsString = "?closed";
  StartFrontend();
  EXPECT_EQ(Users->GetNumLoginRequests(), 2) << "users were reset, so the player logs in again";
}

TEST_F(FrontendFlowTest, WithoutALayoutTheMainScreenStepWaitsForOne) {
  // User 0 is logged in although no local player exists. That takes the login out of the way and
  // leaves the missing layout as what holds the flow.
  Users->TryToInitializeForLocalPlay(0);
  TickFrames(1);
  StartFrontend();
  // Several frames pass so that the check finds a step that is waiting, not one that has yet to
  // run.
  TickFrames(3);
  EXPECT_EQ(LoadingReason(), "Try Show Main Screen");
  // Creating the player brings the layout. The flow is not restarted; the waiting step has to
  // notice the layout by itself.
  AddPlayer();
  for (int32 Frame = 0; Frame < 10 && !MenuWidget(); ++Frame) TickFrames(1);
  ASSERT_NE(MenuWidget(), nullptr);
  EXPECT_EQ(LoadingReason(), "hidden");
}

TEST_F(FrontendFlowTest, APressStartScreenHoldsTheFlowUntilDismissed) {
  AddPlayer();
  // Set before the flow starts, since the press-start step decides at its beginning whether to
  // show a screen or log in at once.
  Users->bShouldWaitForStartInput = true;
  StartFrontend();
  for (int32 Frame = 0; Frame < 10 && !MenuWidget(); ++Frame) TickFrames(1);
  ASSERT_NE(MenuWidget(), nullptr);
  ASSERT_TRUE(MenuWidget()->IsA<UFrontendTestPressStart>());
  // In the first test a request is out as soon as the flow starts; here the login is held back
  // while the start screen is up.
  EXPECT_EQ(Users->GetNumLoginRequests(), 0);
  MenuWidget()->DeactivateWidget();
  // The loop asks for the class as well as for a widget, so that it does not stop on a press-start
  // screen that is still active or on a frame with an empty menu layer.
  for (int32 Frame = 0; Frame < 10 && !(MenuWidget() && MenuWidget()->IsA<UFrontendTestMainScreen>()); ++Frame) TickFrames(1);
  ASSERT_NE(MenuWidget(), nullptr);
  EXPECT_TRUE(MenuWidget()->IsA<UFrontendTestMainScreen>());
}

TEST_F(FrontendFlowTest, ARequestedJoinShowsTheMainScreenOnlyWhenItFails) {
  // Both outcomes run on one fixture, so the end of the loop body has to undo what the round left
  // behind: the shown screen, the component and the join count. The player is kept, which is why
  // it is added only when missing.
  for (const bool bJoinSucceeds : {true, false}) {
    SCOPED_TRACE(bJoinSucceeds ? "joined" : "failed");
    if (!Player) AddPlayer();
    // With the user logged in beforehand the flow passes the login and reaches the join step
    // within StartFrontend, so the step name can be read without a tick.
    Users->TryToInitializeForLocalPlay(0);
    TickFrames(1);
    // The request must be stored before the flow starts, or the join step would find nothing to
    // join.
    TestGame()->SetRequestedSession(NewObject<UCommonSession_SearchResult>(GameInstance));
    StartFrontend();
    EXPECT_EQ(TestGame()->Joins, 1);
    EXPECT_EQ(LoadingReason(), "Try Join Requested Session");
    FOnlineResultInformation Result;
    Result.bWasSuccessful = bJoinSucceeds;
    // Plays the part of the session service. Until this broadcast the flow rests in the join step,
    // because the overridden join merely counts.
    Sessions->OnJoinSessionCompleteEvent.Broadcast(Result);
    TickFrames(3);
    // The two sides are opposites: with bJoinSucceeds true no menu widget may exist, with false
    // there must be one. The flow is expected to have ended either way.
    EXPECT_EQ(MenuWidget() != nullptr, !bJoinSucceeds);
    EXPECT_FALSE(Frontend->GetActiveFrontendFlow()->IsRunning());
    // After a failed join the main screen is still active; left there, it would count as shown in
    // a following round.
    if (UCommonActivatableWidget* Shown = MenuWidget()) Shown->DeactivateWidget();
    Frontend->DestroyComponent();
    // Without this reset the second round would read 2 where it expects 1.
    TestGame()->Joins = 0;
    TickFrames(1);
  }
}

class UIManagersTest : public FEngineTestFixture {};

TEST_F(UIManagersTest, BothManagersShareOnePolicyAndHidingTheHUDCollapsesTheLayout) {
  auto* Game = GameInstance->GetSubsystem<UKestruneGameUIManagerSubsystem>();
  auto* Other = GameInstance->GetSubsystem<UKestruneUIManagerSubsystem>();
  ASSERT_TRUE(Game && Other);
  EXPECT_EQ(Game->GetCurrentUIPolicy(), Other->GetCurrentUIPolicy()) << "one root layout per player";
  FString Error;
  ULocalPlayer* Player = GameInstance->CreateLocalPlayer(0, Error);
  ASSERT_NE(Player, nullptr);
  // The layout's visibility is looked at after a frame, because the managers bring it into line
  // with the HUD as they tick.
  TickFrames(1);
  UPrimaryGameLayout* Layout = UPrimaryGameLayout::GetPrimaryGameLayout(Player);
  ASSERT_NE(Layout, nullptr);
  EXPECT_EQ(Num(Game->GetCurrentUIPolicy()->GetRootViewportLayouts()), 1);
  EXPECT_EQ(Layout->GetVisibility(), ESlateVisibility::SelfHitTestInvisible) << "no controller: shown";

  APlayerController* Controller = World->SpawnActor<APlayerController>();
  // Gives the controller a HUD to read. Until now there was none, and a missing HUD counts as
  // shown.
  Controller->ClientSetHUD(TSoftClassPtr<AHUD>(AHUD::StaticClass()));
  ASSERT_NE(Controller->GetHUD(), nullptr);
  // Changing the flag does not touch the layout by itself; the tick that follows carries it over.
  // The same holds when it is turned back on below.
  Controller->GetHUD()->bShowHUD = false;
  TickFrames(1);
  EXPECT_EQ(Layout->GetVisibility(), ESlateVisibility::Collapsed);
  Controller->GetHUD()->bShowHUD = true;
  TickFrames(1);
  EXPECT_EQ(Layout->GetVisibility(), ESlateVisibility::SelfHitTestInvisible);

  EXPECT_EQ(UKestruneUIFunctionLibrary::GetLayerWidgetInPrimaryLayout(Player, QD::UI::GetLayerModalTag()),
            Layout->GetLayerWidget(QD::UI::GetLayerModalTag()));
  // The helper accepts a null player and answers null, so callers may pass a player they have not
  // checked.
  EXPECT_EQ(UKestruneUIFunctionLibrary::GetLayerWidgetInPrimaryLayout(nullptr, QD::UI::GetLayerModalTag()), nullptr);
}

namespace {
class UDisplayedListener : public UObject {
  QD_CLASS(UDisplayedListener, UObject)
 public:
  void OnDisplayed(UCommonActivatableWidget* Widget) { Heard.push_back(Widget); }
  // Keeps the widgets in the order they were announced, so the last entry is what the container
  // displays now.
  TArray<UCommonActivatableWidget*> Heard;
};
}  // namespace
QD_IMPLEMENT_CLASS(UDisplayedListener, KestruneGameTests) {
  // Registers the handler and its one parameter for reflection, since AddDynamic binds it as a
  // dynamic delegate.
  QD_FUNCTION(R, OnDisplayed, FUNC_Native, {"Widget"});
}

TEST_F(UIManagersTest, ASingleContainerKeepsOnlyTheNewestWidget) {
  auto* Single = NewWidget<UCommonActivatableWidgetContainerSingle>(GameInstance);
  auto* Listener = NewObject<UDisplayedListener>(GetTransientPackage());
  Single->OnDisplayedWidgetChangedDelegate.AddDynamic(Listener, &UDisplayedListener::OnDisplayed);
  UCommonActivatableWidget* First = Single->AddWidget(UFrontendTestMainScreen::StaticClass());
  // The second add pushes the first widget out: the count stays at 1 and the first is deactivated,
  // where a stack would have kept it underneath.
  UCommonActivatableWidget* Second = Single->AddWidget(UFrontendTestPressStart::StaticClass());
  ASSERT_TRUE(First && Second);
  EXPECT_EQ(Single->GetNumWidgets(), 1);
  EXPECT_EQ(Single->GetActiveWidget(), Second);
  EXPECT_FALSE(First->IsActivated());
  ASSERT_FALSE(Listener->Heard.empty());
  // Looks at the last announcement alone, so the test does not depend on how many come in between
  // while the widgets change places.
  EXPECT_EQ(Listener->Heard.back(), Second);
  Single->ClearWidgets();
}

TEST_F(UIManagersTest, TheGameStackLetsGoOfItsPooledWidgetsWhenItsLastWidgetLeaves) {
  auto* Stack = NewWidget<UQD_CommonActivatableWidgetStack>(GameInstance);
  UCommonActivatableWidget* Bottom = Stack->AddWidget(UFrontendTestMainScreen::StaticClass());
  UCommonActivatableWidget* Top = Stack->AddWidget(UFrontendTestPressStart::StaticClass());
  ASSERT_TRUE(Bottom && Top);
  // Top goes to the pool while Bottom stays, so the pool holds one inactive widget.
  Top->DeactivateWidget();
  EXPECT_EQ(Stack->GetActiveWidget(), Bottom);
  EXPECT_EQ(Stack->GetGeneratedWidgetsPool().GetNumInactiveWidgets(), 1) << "kept while a widget remains";
  // Adding the same class again hands back the very same object, which shows that it came from the
  // pool and was not created anew.
  EXPECT_EQ(Stack->AddWidget(UFrontendTestPressStart::StaticClass()), Top);
  Top->DeactivateWidget();
  // With Bottom gone the stack is empty, and that is the moment the pool is emptied too. While a
  // widget remained, the pool kept what it had.
  Bottom->DeactivateWidget();
  EXPECT_EQ(Stack->GetNumWidgets(), 0);
  EXPECT_TRUE(Stack->GetGeneratedWidgetsPool().IsEmpty());
  UCommonActivatableWidget* Fresh = Stack->AddWidget(UFrontendTestPressStart::StaticClass());
  // A new object proves that the pool had let go of Top. Only the two pointers are compared; Top
  // is not used again from here on.
  EXPECT_NE(Fresh, Top);
  Stack->ReleaseSlateResources(true);
  Stack->ClearWidgets();
}

// Needs no fixture, as the flag is reached through static functions. The value before the call is
// not checked, so the test does not depend on what ran earlier in the process.
TEST(KestruneCommonUILibrary, TheNDAFlagOnlyEverTurnsOn) {
  UKestruneCommonUILibrary::SetHasSeenNDAPrompt();
  EXPECT_TRUE(UKestruneCommonUILibrary::GetHasSeenNDAPrompt());
}

// The main screen's buttons: Host Game hosts a new game of the main map, Join Game joins through
// the game instance, Settings opens the settings screen above the menu, Quit asks the engine to end.
#include "KestruneGame/Input/KestruneLocalPlayer.h"
#include "KestruneGame/SettingsScreens/QD_GameSettingScreen.h"
#include "KestruneGame/System/KestruneGameInstance.h"
#include "KestruneGame/UI/KestruneButtonBase.h"
#include "KestruneGame/UI/KestruneFrontendScreens.h"
#include "UI/CommonGameDialog.h"
#include "UI/GameViewportSubsystem.h"
#include "World/EngineExit.h"

class MainScreenTest : public FEngineTestFixture {
 protected:
  bool ShouldCreateWorld() const override { return false; }
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Instance = Cast<UKestruneGameInstance>(Engine->CreateGameInstance(UKestruneGameInstance::StaticClass()));
    ASSERT_NE(Instance, nullptr);
    // Both pointers name one object: the fixture's member serves the shared code, and the typed
    // one gives access to the game's own functions.
    GameInstance = Instance;
    World = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, GameInstance, FName("MainMenuTestWorld"));
    ASSERT_NE(World, nullptr);
    // The front end's player is the game's own: the settings screen reads its settings there.
    GameInstance->LocalPlayerClass = UKestruneLocalPlayer::StaticClass();
    FString Error;
    // Builds the player from the class set just above, so that assignment has to come first.
    Player = GameInstance->CreateLocalPlayer(0, Error);
    ASSERT_NE(Player, nullptr) << *Error;
    Layout = UPrimaryGameLayout::GetPrimaryGameLayout(Player);
    ASSERT_NE(Layout, nullptr);
    // The screen is pushed straight to the menu layer without the front-end flow, and the layout
    // is there as soon as the player is, so no frame has to pass.
    Screen = Layout->PushWidgetToLayerStack<UKestruneMainScreen>(QD::UI::GetLayerMenuTag(), UKestruneMainScreen::StaticClass());
    ASSERT_NE(Screen, nullptr);
    Viewport = GameInstance->GetSubsystem<UGameViewportSubsystem>();
  }
  UCommonActivatableWidget* Active(const FGameplayTag& Layer) const {
    UCommonActivatableWidgetContainerBase* Container = Layout->GetLayerWidget(Layer);
    return Container ? Container->GetActiveWidget() : nullptr;
  }
  // Finds the button by name and clicks it through the viewport, so that the wiring from button to
  // action is tested too. The tests assert the result, so a click that does not land fails there
  // and not in a later check.
  bool Click(const char* Button) const { return Viewport->ClickWidget(Screen->FindMenuButton(Button)); }

  UKestruneGameInstance* Instance = nullptr;
  ULocalPlayer* Player = nullptr;
  UPrimaryGameLayout* Layout = nullptr;
  UKestruneMainScreen* Screen = nullptr;
  UGameViewportSubsystem* Viewport = nullptr;
};

TEST_F(MainScreenTest, HostGameHostsTheMainMapAsANewGame) {
  ASSERT_TRUE(Click("HostGameButton"));
  // No main map is set up here, so the map falls back to the asset "VoxelWorld" of type "Map". It
  // can be read right after the click, without a tick.
  EXPECT_EQ(Instance->GetCurrentMap(), FPrimaryAssetId(FPrimaryAssetType("Map"), FName("VoxelWorld")))
      << "without a main map the default world";
}

TEST_F(MainScreenTest, SettingsOpensTheSettingsScreenAboveTheMenuAndBackReturnsToIt) {
  ASSERT_EQ(Active(QD::UI::GetLayerMenuTag()), Screen);
  ASSERT_TRUE(Click("SettingsButton"));
  // The settings screen lands on the same layer as the main screen, so it becomes the active
  // widget there and the main screen is deactivated, not closed.
  auto* Settings = Cast<UQD_GameSettingScreen>(Active(QD::UI::GetLayerMenuTag()));
  ASSERT_NE(Settings, nullptr);
  EXPECT_FALSE(Screen->IsActivated());
  // Stands for going back: once the top widget leaves, the layer activates the one underneath
  // again.
  Settings->DeactivateWidget();
  EXPECT_EQ(Active(QD::UI::GetLayerMenuTag()), Screen);
  EXPECT_TRUE(Screen->IsActivated());
  EXPECT_EQ(UKestruneMainScreen::PushSettingsScreen(nullptr), nullptr) << "no player, no layout";
}

TEST_F(MainScreenTest, JoinGameWithoutASessionTellsThePlayer) {
  ASSERT_TRUE(Click("JoinGameButton"));
  // The error goes to the modal layer, unlike the settings screen, which shares the menu layer.
  auto* Dialog = Cast<UCommonGameDialog>(Active(QD::UI::GetLayerModalTag()));
  ASSERT_NE(Dialog, nullptr) << "an error dialog";
  EXPECT_EQ(Instance->GetWorld(), World) << "nothing joined";
  // Answers the dialog so that it does not stay open when the test ends.
  Dialog->CloseConfirmationWindow(ECommonMessagingResult::Confirmed);
}

TEST_F(MainScreenTest, QuitAsksTheEngineToEnd) {
  // The starting state has to be checked: the request is read through a free function and not from
  // this instance, so one made earlier would let the last check pass without the click.
  EXPECT_FALSE(IsEngineExitRequested());
  ASSERT_TRUE(Click("QuitButton"));
  EXPECT_TRUE(IsEngineExitRequested());
  EXPECT_EQ(Instance->GetWorld(), World) << "the game goes on until the program's frame loop ends";
}
