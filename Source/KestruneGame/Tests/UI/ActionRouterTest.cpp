// The game's action router: cursor, lock and capture follow the configuration it is given;
// menus let go of held keys a tick later; the game cancels a drag.
#include <gtest/gtest.h>

#include "Framework/PlayerController.h"
#include "Input/EnhancedPlayerInput.h"
#include "KestruneGame/UI/Input/KestruneUIActionRouter.h"
#include "KestruneGame/UI/KestruneActivatableWidget.h"
#include "KestruneGame/UI/QD_DragDropSubsystem.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"
#include "UI/GameViewportClient.h"
#include "UI/GameViewportSubsystem.h"
#include "UI/Button.h"
#include "UI/PanelWidget.h"
#include "UI/UIApplication.h"
#include "UI/UserWidget.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"

namespace {
// Drives the router with input configurations and reads the outcome from the player controller,
// the viewport client and the log. The fixture notes each mode the router announces in Modes, so
// the length of that list tells whether a configuration was applied, and how often. Without a
// viewport client nothing is applied, which the opening test shows; the other tests make one
// before they touch the router. Effects that come later, such as the key flush and the recovery,
// need TickFrames before they can be checked.
class UTestDragOperation : public UQD_DragDropObject {
  QD_CLASS(UTestDragOperation, UQD_DragDropObject)
 public:
  // Both hooks write to the same list, so it also shows their order: cancelling comes before
  // ending.
  TArray<FString> Heard;
  void K2_OnCancelDragDrop() override { Heard.push_back("cancelled"); }
  void K2_OnEndDragDrop() override { Heard.push_back("ended"); }
};
}  // namespace
QD_IMPLEMENT_CLASS(UTestDragOperation, KestruneGameTests) {}

namespace {
// A focusable screen whose backdrop takes clicks, with a button in its middle.
class UMouseFocusTestScreen : public UKestruneActivatableWidget {
  QD_CLASS(UMouseFocusTestScreen, UKestruneActivatableWidget)
 public:
  // Lets the screen itself hold the keyboard focus, which the mouse test needs when the backdrop
  // is clicked.
  UMouseFocusTestScreen() { bIsFocusable = true; }

 protected:
  void BuildWidgetTree() override {
    auto* Backdrop = WidgetTree->ConstructWidget<UBorder>(UBorder::StaticClass(), FName("Backdrop"));
    // Centring keeps the button away from the edges, so a click close to the corner lands on the
    // backdrop and not on the button.
    Backdrop->HorizontalAlignment = HAlign_Center;
    Backdrop->VerticalAlignment = VAlign_Center;
    WidgetTree->RootWidget = Backdrop;
    auto* Inner = WidgetTree->ConstructWidget<UButton>(UButton::StaticClass(), FName("Inner"));
    Inner->SetContent(WidgetTree->ConstructWidget<UBorder>(UBorder::StaticClass(), FName("InnerFill")));
    Backdrop->SetContent(Inner);
  }
};
}  // namespace
QD_IMPLEMENT_CLASS(UMouseFocusTestScreen, KestruneGameTests) {}

// Gives each test a local player, a controller and the player's router, but no viewport client,
// since one test depends on its absence.
class ActionRouterTest : public FEngineTestFixture {
 protected:
  // The base set-up comes first because World and GameInstance are used right after it. The router
  // is looked up by player, so the player must exist before it. The cast also checks that the
  // game's own router class is the one in use.
  void SetUp() override {
    FEngineTestFixture::SetUp();
    FString Error;
    Player = GameInstance->CreateLocalPlayer(0, Error);
    ASSERT_NE(Player, nullptr) << *Error;
    Controller = World->SpawnActor<APlayerController>(FVector::ZeroVector, FRotator::ZeroRotator);
    Router = Cast<UKestruneUIActionRouter>(UCommonUIActionRouterBase::Get(Player));
    ASSERT_NE(Router, nullptr);
    Router->OnActiveInputModeChanged.AddLambda([this](ECommonInputMode Mode) { Modes.push_back(Mode); });
  }
  // The window position is not zero, so a cursor move that forgot to add it would miss the
  // expected point.
  void MakeViewportClient() {
    Client = NewObject<UGameViewportClient>(GameInstance);
    Client->Init(World, GameInstance);
    Client->WindowScreenPosition = FVector2D(100.0, 50.0);
  }
  // The lock mode is fixed to DoNotLock. A test that finds the mouse locked therefore knows that
  // the lock came from the hidden cursor and not from the configuration.
  static FUIInputConfig Config(ECommonInputMode Mode, EQD_MouseVisibilityMode Mouse,
                               EMouseCaptureMode Capture = EMouseCaptureMode::NoCapture) {
    FUIInputConfig C;
    C.InputMode = Mode;
    C.MouseVisibilityMode = Mouse;
    C.MouseCaptureMode = Capture;
    C.MouseLockMode = EMouseLockMode::DoNotLock;
    return C;
  }

  ULocalPlayer* Player = nullptr;
  APlayerController* Controller = nullptr;
  UKestruneUIActionRouter* Router = nullptr;
  UGameViewportClient* Client = nullptr;
  // Modes in the order they were announced, repeats included.
  TArray<ECommonInputMode> Modes;
};

TEST_F(ActionRouterTest, WithoutAViewportClientNothingIsApplied) {
  Router->SetActiveUIInputConfig(Config(ECommonInputMode::Menu, EQD_MouseVisibilityMode::Show));
  EXPECT_TRUE(Log.Contains("Missing GameViewportClient (true) or PC (false)"));
  // The refused configuration is not kept as the active one either, so a later read cannot mistake
  // it for applied.
  EXPECT_FALSE(Router->GetActiveInputConfig().has_value());
  EXPECT_TRUE(Modes.empty());
  // The missing client ends the work before the viewport widget is looked at; a second message
  // would mean the router had carried on.
  EXPECT_FALSE(Log.ContainsSubstring("ViewportWidget is null"));
}

TEST_F(ActionRouterTest, TheLockFollowsTheCursorAndCaptureFollowsTheCaptureMode) {
  MakeViewportClient();
  // Hidden cursor: locked, whatever the configuration's own lock mode.
  Router->SetActiveUIInputConfig(Config(ECommonInputMode::Game, EQD_MouseVisibilityMode::Hide, EMouseCaptureMode::CapturePermanently));
  EXPECT_FALSE(Controller->bShowMouseCursor);
  EXPECT_EQ(Client->MouseLockMode, EMouseLockMode::LockAlways);
  EXPECT_TRUE(Client->PendingReply.bLockMouseToViewport);
  EXPECT_TRUE(Client->PendingReply.bCaptureMouse);
  EXPECT_TRUE(Client->PendingReply.bFocusViewport);
  // Hiding the cursor does not move it; the move is expected when it is shown again.
  EXPECT_FALSE(Client->LastCursorMove.has_value());

  // Shown again: unlocked, capture released, the cursor put in the viewport's centre.
  Router->SetActiveUIInputConfig(Config(ECommonInputMode::Menu, EQD_MouseVisibilityMode::Show));
  EXPECT_TRUE(Controller->bShowMouseCursor);
  EXPECT_EQ(Client->MouseLockMode, EMouseLockMode::DoNotLock);
  EXPECT_TRUE(Client->PendingReply.bReleaseMouseLock);
  EXPECT_TRUE(Client->PendingReply.bReleaseMouseCapture);
  const FIntPoint Size = Client->GetGameViewportWidget()->GetViewportSize();
  ASSERT_TRUE(Client->LastCursorMove.has_value());
  // Half the viewport plus the window's position on the screen. A viewport of 1280 by 720 would
  // give X = 640 + 100 = 740 and Y = 360 + 50 = 410. Dividing by 2.0 keeps the half pixel of an
  // odd size.
  EXPECT_EQ(Client->LastCursorMove->X, Size.X / 2.0 + 100.0);
  EXPECT_EQ(Client->LastCursorMove->Y, Size.Y / 2.0 + 50.0);

  // The same configuration again is applied again.
  Router->SetActiveUIInputConfig(Config(ECommonInputMode::Menu, EQD_MouseVisibilityMode::Show));
  EXPECT_EQ(Modes, TArray<ECommonInputMode>({ECommonInputMode::Game, ECommonInputMode::Menu, ECommonInputMode::Menu}));

  FUIInputConfig Ignoring = Config(ECommonInputMode::Game, EQD_MouseVisibilityMode::Hide);
  // Look and move are ignored separately: setting one must leave the other as it was.
  Ignoring.bIgnoreLookInput = true;
  Router->SetActiveUIInputConfig(Ignoring);
  EXPECT_TRUE(Controller->IsLookInputIgnored());
  EXPECT_FALSE(Controller->IsMoveInputIgnored());
}

TEST_F(ActionRouterTest, EnteringMenusFlushesKeysNextTickAndTheGameCancelsADrag) {
  MakeViewportClient();
  // The router has to be in the game first, because the flush belongs to the change from game to
  // menu. The key goes down while the game has the input.
  Router->SetActiveUIInputConfig(Config(ECommonInputMode::Game, EQD_MouseVisibilityMode::Hide));
  Controller->GetPlayerInput()->InjectInputForKey("W", 1.f);
  Router->SetActiveUIInputConfig(Config(ECommonInputMode::Menu, EQD_MouseVisibilityMode::Show));
  EXPECT_TRUE(Controller->GetPlayerInput()->IsPressed("W")) << "not at once";
  TickFrames(1);
  EXPECT_FALSE(Controller->GetPlayerInput()->IsPressed("W"));

  // The router is already in a menu here, so pressing the key again and applying another menu
  // configuration tests the case without a change of mode.
  Controller->GetPlayerInput()->InjectInputForKey("W", 1.f);
  Router->SetActiveUIInputConfig(Config(ECommonInputMode::Menu, EQD_MouseVisibilityMode::Show));
  TickFrames(1);
  EXPECT_TRUE(Controller->GetPlayerInput()->IsPressed("W")) << "menu to menu keeps the keys";

  auto* DragDrop = World->GetSubsystem<UQD_DragDropSubsystem>();
  ASSERT_NE(DragDrop, nullptr);
  auto* Operation = NewObject<UTestDragOperation>(GetTransientPackage());
  auto* Box = NewWidget<UHorizontalBox>(GameInstance);
  Operation->DragDropWidget = NewWidget<UUserWidget>(GameInstance);
  // The visual gets a parent so that its removal can be seen: the box's child count goes from one
  // to zero.
  Box->AddChild(Operation->DragDropWidget.Get());
  int32 Ended = 0;
  DragDrop->OnDragDropEnded.AddLambda([&Ended](UQD_DragDropObject*) { ++Ended; });
  DragDrop->StartDragDrop(Operation);
  // Mode All also lets the game have input, yet the drag must survive it.
  Router->SetActiveUIInputConfig(Config(ECommonInputMode::All, EQD_MouseVisibilityMode::Show));
  EXPECT_TRUE(DragDrop->IsDragging()) << "only the game cancels it";
  Router->SetActiveUIInputConfig(Config(ECommonInputMode::Game, EQD_MouseVisibilityMode::Hide));
  EXPECT_FALSE(DragDrop->IsDragging());
  // Both hooks run on a cancel, in this order, while the subsystem's own ended event below fires
  // once.
  EXPECT_EQ(Operation->Heard, TArray<FString>({"cancelled", "ended"}));
  EXPECT_EQ(Box->GetChildrenCount(), 0) << "the drag visual is taken away";
  EXPECT_EQ(Ended, 1);
  DragDrop->CancelDragDrop();
  EXPECT_EQ(Ended, 1) << "nothing in progress: nothing happens";
}

TEST_F(ActionRouterTest, ARecoveryWaitsForTheApplicationAndTheViewportsFocus) {
  MakeViewportClient();
  FUIApplication& Application = FUIApplication::Get();
  // The application goes inactive before the request, so the recovery starts out blocked. The
  // request must stay pending while its tick is stopped, and be taken up again later without a
  // second request.
  Application.SetActive(false);
  Router->RequestRestoreDesiredInputConfig(Config(ECommonInputMode::Menu, EQD_MouseVisibilityMode::Show));
  TickFrames(2);
  EXPECT_TRUE(Router->IsRecoveryPending());
  EXPECT_FALSE(Router->IsRecoveryTicking()) << "an inactive application stops the tick";
  EXPECT_TRUE(Modes.empty());

  // Focus is taken away before the application becomes active, so that activation alone cannot
  // finish the recovery.
  Client->bHasViewportFocus = false;
  Application.SetActive(true);
  TickFrames(2);
  EXPECT_TRUE(Router->IsRecoveryPending()) << "the viewport does not hold the focus yet";
  EXPECT_FALSE(Router->IsRecoveryTicking());
  // The flag is set before the notification, so the recovery that the notification wakes finds the
  // viewport focused.
  Client->bHasViewportFocus = true;
  Application.NotifyFocusRestored();
  TickFrames(1);
  EXPECT_FALSE(Router->IsRecoveryPending());
  EXPECT_EQ(Modes, TArray<ECommonInputMode>({ECommonInputMode::Menu})) << "no root: the fallback";

  // A root that supplies no configuration ends the recovery with a warning.
  auto* Root = NewObject<UTestDragOperation>(GetTransientPackage());
  Router->SetActiveRoot(Root, std::nullopt);
  // With a root in place the configuration passed here is not used as a fallback, which is why
  // Modes still holds the single Menu entry below and no Game entry.
  Router->RequestRestoreDesiredInputConfig(Config(ECommonInputMode::Game, EQD_MouseVisibilityMode::Hide));
  TickFrames(1);
  EXPECT_FALSE(Router->IsRecoveryPending());
  EXPECT_TRUE(Log.Contains("Active CommonUI root did not supply an input config during console recovery."));
  EXPECT_EQ(Num(Modes), 1);
  // Takes the test's object off the router again, so that it does not stay the active root after
  // the test.
  Router->SetActiveRoot(nullptr, std::nullopt);
}

TEST_F(ActionRouterTest, AScreenFocusedByTheMouseAppliesTheActiveConfigurationAgain) {
  MakeViewportClient();
  auto* Screen = CreateWidget<UMouseFocusTestScreen>(Player);
  ASSERT_NE(Screen, nullptr);
  Screen->AddToViewport();
  UGameViewportSubsystem* Viewport = GameInstance->GetSubsystem<UGameViewportSubsystem>();
  // Gives the widgets their places, so that the point clicked below falls on the backdrop.
  Viewport->LayoutAndPaint();
  const FVector2D Backdrop(5.0, 5.0);
  // The backdrop takes the click, but the keyboard focus goes to the screen that holds it.
  Viewport->ClickAt(Backdrop);
  ASSERT_EQ(Viewport->GetKeyboardFocusedWidget(), Screen);
  EXPECT_TRUE(Modes.empty()) << "no active configuration: nothing to apply";

  Router->SetActiveUIInputConfig(Config(ECommonInputMode::Menu, EQD_MouseVisibilityMode::Show));
  // Drops the entry of the call above, so that whatever shows up from here on was caused by focus.
  Modes.clear();
  // The screen still has the focus from the click. Without clearing it, SetFocus would change
  // nothing and the check after it would prove nothing.
  Viewport->ClearKeyboardFocus();
  Screen->SetFocus();
  ASSERT_EQ(Viewport->GetKeyboardFocusedWidget(), Screen);
  EXPECT_TRUE(Modes.empty()) << "focus set directly refreshes nothing";

  Viewport->ClearKeyboardFocus();
  Viewport->ClickAt(Backdrop);
  ASSERT_EQ(Viewport->GetKeyboardFocusedWidget(), Screen);
  EXPECT_EQ(Modes, TArray<ECommonInputMode>({ECommonInputMode::Menu}));
  // The refresh applies the stored configuration again and leaves it unchanged.
  EXPECT_EQ(Router->GetActiveInputConfig(), Config(ECommonInputMode::Menu, EQD_MouseVisibilityMode::Show));

  // Focus leaves the screen for a widget inside it, and the count stays at the one entry from the
  // backdrop click.
  Viewport->ClickWidget(Screen->GetWidgetFromName("Inner"));
  EXPECT_NE(Viewport->GetKeyboardFocusedWidget(), Screen);
  EXPECT_EQ(Num(Modes), 1) << "a click that focuses a widget inside the screen is not the screen's";
  Viewport->RemoveWidget(Screen);
}
