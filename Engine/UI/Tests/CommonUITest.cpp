/*
 * Pushes screens and dialogs onto the tagged layers of a player's layout, then reads activation
 * counters, keyboard focus, the paint list and delegate results to see what happened. Two small
 * screen classes stand in for game content: one counts its lifecycle calls, the other overrides
 * its focus target. Player, Layout, Viewport and GameInstance come from the shared fixture. A push
 * made through the layout takes effect before the call returns, while one made through the async
 * action needs a frame, so those tests tick before they check the result.
 */
#include <gtest/gtest.h>

#include "Object/Reflection.h"
#include "Framework/PlayerController.h"
#include "Script/ScriptClass.h"
#include "UI/AsyncAction_PushContentToLayerForPlayer.h"
#include "UI/Button.h"
#include "UI/CommonActivatableWidgetContainer.h"
#include "UI/CommonMessagingSubsystem.h"
#include "UI/NavigationConfig.h"
#include "UI/PanelWidget.h"
#include "UI/TextBlock.h"
#include "UITestFixture.h"

// A screen as a script would declare it: registered at run time, found by its class path.
class UTestScriptScreen : public UCommonActivatableWidget {
  QD_CLASS(UTestScriptScreen, UCommonActivatableWidget)
  int32 Activations = 0;
  // The counters rise by one per hook call, which lets a test tell a reused widget from a new one:
  // a screen that left its layer and came back has Constructs at 2 and Destructs at 1.
  int32 Deactivations = 0;
  // Counts entries into the viewport, not object creation: after CreateWidget alone it is still 0.
  int32 Constructs = 0;
  int32 Destructs = 0;
  // Null until BuildWidgetTree has run. Tests compare it with the focused widget, so it has to be
  // the same button that is set as the desired focus.
  UButton* PlayButton = nullptr;

 protected:
  // The button is the root and the label its content. Both get fixed names because tests look them
  // up by name, in the paint list and through GetWidgetFromName.
  void BuildWidgetTree() override {
    PlayButton = WidgetTree->ConstructWidget<UButton>(UButton::StaticClass(), FName("PlayButton"));
    auto* Label = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("PlayLabel"));
    Label->SetText(FText::FromString("Play"));
    PlayButton->SetContent(Label);
    WidgetTree->RootWidget = PlayButton;
    // Gives the focus a place to go whenever the screen becomes active, also when a dialog above
    // it closes and uncovers it.
    SetDesiredFocusWidget(PlayButton);
  }
  void BP_OnActivated() override { ++Activations; }
  void BP_OnDeactivated() override { ++Deactivations; }
  void Construct() override { ++Constructs; }
  void Destruct() override { ++Destructs; }
};
// Registered as a runtime class, unlike the focus screen below; the async test later declares it
// as a script class and expects the blueprint flag on it.
QD_IMPLEMENT_RUNTIME_CLASS(UTestScriptScreen, UITests) {}

// A screen whose script picks its focus: the second of its buttons, not the designer's first.
class UTestFocusScreen : public UCommonActivatableWidget {
  QD_CLASS(UTestFocusScreen, UCommonActivatableWidget)
  UButton* First = nullptr;
  UButton* Second = nullptr;

 protected:
  void BuildWidgetTree() override {
    auto* Row = WidgetTree->ConstructWidget<UHorizontalBox>(UHorizontalBox::StaticClass(), FName("Row"));
    First = WidgetTree->ConstructWidget<UButton>(UButton::StaticClass(), FName("First"));
    Second = WidgetTree->ConstructWidget<UButton>(UButton::StaticClass(), FName("Second"));
    Row->AddChild(First);
    Row->AddChild(Second);
    WidgetTree->RootWidget = Row;
    // Names First on purpose, so that this setting and the script hook disagree and the test can
    // see which of them wins.
    SetDesiredFocusWidget(First);
  }
  // Takes precedence over the widget given to SetDesiredFocusWidget.
  UWidget* BP_GetDesiredFocusTarget() const override { return Second; }
};
QD_IMPLEMENT_CLASS(UTestFocusScreen, UITests) {}

namespace {

using CommonUITest = FUITestFixture;

// Fetches the modal layer anew on each call; the layout passed in must not be null.
UCommonActivatableWidgetContainerBase* Modal(UPrimaryGameLayout* Layout) {
  return Layout->GetLayerWidget(QD::UI::GetLayerModalTag());
}

}  // namespace

// Only the top widget of a layer is active, so the dialog deactivates the screen below it and its
// answer wakes that screen again. Below therefore ends with two activations and one deactivation,
// while it is constructed only once before the dialog opens.
TEST_F(CommonUITest, ConfirmationDialogOnTheModalLayerAnswersThroughItsDelegate) {
  auto* Below = Layout->PushWidgetToLayerStack<UTestScriptScreen>(QD::UI::GetLayerModalTag(), UTestScriptScreen::StaticClass());
  ASSERT_NE(Below, nullptr);
  EXPECT_TRUE(Below->IsActivated());
  EXPECT_EQ(Below->Constructs, 1);

  auto* Messaging = Player->GetSubsystem<UCommonMessagingSubsystem>();
  ASSERT_NE(Messaging, nullptr);
  TArray<ECommonMessagingResult> Results;
  UCommonGameDialog* Dialog = Messaging->ShowConfirmation(
      UCommonGameDialogDescriptor::CreateConfirmationOk(FText::AsLocalizable("WorldStartup", "Failed", "Unable to load world"),
                                                        FText::FromString("The <Bold>save</> is damaged.")),
      FCommonMessagingResultDelegate::CreateLambda([&Results](ECommonMessagingResult R) { Results.push_back(R); }));
  ASSERT_NE(Dialog, nullptr);
  EXPECT_TRUE(Dialog->IsActivated());
  // The dialog is the top of its own layer and also the active widget of the whole layout, since
  // nothing lies above it.
  EXPECT_EQ(Modal(Layout)->GetActiveWidget(), Dialog);
  EXPECT_EQ(Layout->GetActiveWidget(), Dialog);
  EXPECT_FALSE(Below->IsActivated());
  EXPECT_EQ(Below->Deactivations, 1);
  // The dialog shows its texts and takes the focus on its OK button.
  const FWidgetDrawList& List = Viewport->LayoutAndPaint();
  EXPECT_EQ(List.FindByName(FName("Text_Title"))->Text, "Unable to load world");
  // The Bold markup of the description is consumed by the rich text block, so the painted text
  // holds the plain words only.
  EXPECT_EQ(List.FindByName(FName("RichText_Description"))->Text, "The save is damaged.");
  EXPECT_EQ(List.FindByName(FName("Confirmed_Text"))->Text, "OK");
  EXPECT_EQ(List.FindByName(FName("PlayButton")), nullptr);  // covered widgets are not shown
  EXPECT_EQ(Viewport->GetKeyboardFocusedWidget(), Dialog->FindButton(ECommonMessagingResult::Confirmed));

  // A click outside the panel lands on the backdrop and answers nothing.
  Viewport->ClickAt(FVector2D(5, 5));
  EXPECT_TRUE(Results.empty());
  ASSERT_TRUE(Viewport->ClickWidget(Dialog->FindButton(ECommonMessagingResult::Confirmed)));
  // The delegate has already run when the click returns, and the dialog has left the layer, so no
  // tick is needed before these checks.
  EXPECT_EQ(Results, TArray<ECommonMessagingResult>{ECommonMessagingResult::Confirmed});
  EXPECT_EQ(Modal(Layout)->GetActiveWidget(), Below);
  EXPECT_TRUE(Below->IsActivated());
  // One activation came from the push, the second from the dialog leaving.
  EXPECT_EQ(Below->Activations, 2);
  EXPECT_EQ(Viewport->GetKeyboardFocusedWidget(), Below->PlayButton);
  EXPECT_EQ(Modal(Layout)->GetNumWidgets(), 1);
  // A second press on the old button position does nothing more.
  Viewport->PressKey(EKeys::Enter);
  // Enter goes to the focused widget, by now the PlayButton of Below, so the list of answers stays
  // at one entry.
  EXPECT_EQ(Num(Results), 1);
}

// One descriptor and one recording delegate serve four rounds: Enter, Escape, a click on the
// second answer, and a removal without any answer. Last holds the latest result, so each round
// checks it before the next one starts.
TEST_F(CommonUITest, DialogsAnswerByKeysAndReportKilledWhenTakenAway) {
  auto* Messaging = Player->GetSubsystem<UCommonMessagingSubsystem>();
  ECommonMessagingResult Last = ECommonMessagingResult::Unknown;
  auto Record = FCommonMessagingResultDelegate::CreateLambda([&Last](ECommonMessagingResult R) { Last = R; });
  auto* YesNo = UCommonGameDialogDescriptor::CreateConfirmationYesNoCancel(FText::FromString("Quit?"), FText::FromString(""));

  UCommonGameDialog* First = Messaging->ShowConfirmation(YesNo, Record);
  Viewport->PressKey(EKeys::Enter);  // the first button has the focus
  EXPECT_EQ(Last, ECommonMessagingResult::Confirmed);

  // The closed dialog is shown again, answering afresh on buttons of its own.
  EXPECT_EQ(Messaging->ShowConfirmation(YesNo, Record), First) << "the layer reuses its closed dialog";
  // Escape maps to the Cancelled answer, without the focus having to be on that button.
  Viewport->PressKey(EKeys::Escape);
  EXPECT_EQ(Last, ECommonMessagingResult::Cancelled);

  UCommonGameDialog* Dialog = Messaging->ShowConfirmation(YesNo, Record);
  ASSERT_NE(Dialog->FindButton(ECommonMessagingResult::Declined), nullptr);
  // Exactly three buttons share the row. If a dialog shown again kept the buttons of its earlier
  // rounds, the count would be higher.
  EXPECT_EQ(Dialog->FindButton(ECommonMessagingResult::Confirmed)->GetParent()->GetChildrenCount(), 3);
  Viewport->ClickWidget(Dialog->FindButton(ECommonMessagingResult::Declined));
  EXPECT_EQ(Last, ECommonMessagingResult::Declined);

  // Clears the Declined left from the previous round, so the value checked next must have been
  // written by this one.
  Last = ECommonMessagingResult::Unknown;
  Dialog = Messaging->ShowConfirmation(YesNo, Record);
  // Takes the dialog away from outside, with no button pressed. The caller still gets a result,
  // Killed, so it is not left waiting for an answer.
  Layout->FindAndRemoveWidgetFromLayer(Dialog);
  EXPECT_EQ(Last, ECommonMessagingResult::Killed);
  EXPECT_EQ(Modal(Layout)->GetNumWidgets(), 0);
}

TEST_F(CommonUITest, ALayerReusesAWidgetThatLeftAndReportsTheLastOneLeaving) {
  UCommonActivatableWidgetContainerBase* Menu = Layout->GetLayerWidget(QD::UI::GetLayerMenuTag());
  TArray<UCommonActivatableWidget*> Shown;
  // Collects each widget the menu layer reports as displayed; a null entry means that the layer
  // became empty.
  Menu->OnDisplayedWidgetChanged().AddLambda([&Shown](UCommonActivatableWidget* W) { Shown.push_back(W); });
  auto* First = Layout->PushWidgetToLayerStack<UTestScriptScreen>(QD::UI::GetLayerMenuTag(), UTestScriptScreen::StaticClass());
  ASSERT_NE(First, nullptr);
  // Deactivating takes the screen off the layer and hands it to the layer's pool, where it waits
  // as the one inactive widget for the next push of its class.
  First->DeactivateWidget();
  EXPECT_EQ(Shown, (TArray<UCommonActivatableWidget*>{First, nullptr})) << "the last widget leaving is a change";
  EXPECT_EQ(Menu->GetGeneratedWidgetsPool().GetNumInactiveWidgets(), 1);

  auto* Again = Layout->PushWidgetToLayerStack<UTestScriptScreen>(QD::UI::GetLayerMenuTag(), UTestScriptScreen::StaticClass());
  EXPECT_EQ(Again, First);
  // The same object went through a full second round: constructed, destructed on leaving,
  // constructed again.
  EXPECT_EQ(First->Constructs, 2);
  EXPECT_EQ(First->Destructs, 1);
  EXPECT_TRUE(First->IsActivated());
  EXPECT_EQ(Viewport->GetKeyboardFocusedWidget(), First->PlayButton);
  auto* Second = Layout->PushWidgetToLayerStack<UTestScriptScreen>(QD::UI::GetLayerMenuTag(), UTestScriptScreen::StaticClass());
  EXPECT_NE(Second, First) << "a widget still on the layer is not handed out";
  // First and Second are both on the layer, so the pool counts two active widgets and has none to
  // give out.
  EXPECT_EQ(Num(Menu->GetGeneratedWidgetsPool().GetActiveWidgets()), 2);

  // A released widget someone else took meanwhile is not handed out either.
  Second->DeactivateWidget();
  // Second is now released by the menu's pool yet displayed on the modal layer. If the next menu
  // push took it, the modal layer would lose its widget.
  Modal(Layout)->AddWidgetInstance(*Second);
  auto* Third = Layout->PushWidgetToLayerStack<UTestScriptScreen>(QD::UI::GetLayerMenuTag(), UTestScriptScreen::StaticClass());
  EXPECT_NE(Third, Second);
  EXPECT_EQ(Modal(Layout)->GetActiveWidget(), Second);
  Modal(Layout)->ClearWidgets();
  Menu->ClearWidgets();
  // Emptying the layer is reported like any other change, so the last recorded entry is null.
  EXPECT_EQ(Shown.back(), nullptr);
}

TEST_F(CommonUITest, ADialogWithoutALayoutReportsKilledAtOnce) {
  // Removes the player from the UI manager only. Its layout goes, while the player and its
  // messaging subsystem live on and can still be called.
  UGameUIManagerSubsystem::Get(GameInstance)->NotifyPlayerDestroyed(Player);
  EXPECT_EQ(UPrimaryGameLayout::GetPrimaryGameLayout(Player), nullptr);
  ECommonMessagingResult Last = ECommonMessagingResult::Unknown;
  Log.Clear();
  UCommonGameDialog* Dialog = Player->GetSubsystem<UCommonMessagingSubsystem>()->ShowConfirmation(
      UCommonGameDialogDescriptor::CreateConfirmationOk(FText::FromString("Error"), FText::FromString("x")),
      FCommonMessagingResultDelegate::CreateLambda([&Last](ECommonMessagingResult R) { Last = R; }));
  EXPECT_EQ(Dialog, nullptr);
  // A null dialog does not mean silence: the delegate gets Killed before ShowConfirmation returns,
  // so callers can do all their handling in the delegate.
  EXPECT_EQ(Last, ECommonMessagingResult::Killed);
  EXPECT_TRUE(Viewport->GetWidgets().empty());
}

TEST_F(CommonUITest, LayersStackByTagAndTheTopOneIsActive) {
  const FGameplayTag Game = QD::UI::GetLayerGameTag();
  const FGameplayTag Menu = QD::UI::GetLayerMenuTag();
  auto* Hud = Layout->PushWidgetToLayerStack<UTestScriptScreen>(Game, UTestScriptScreen::StaticClass());
  auto* First = Layout->PushWidgetToLayerStack<UTestScriptScreen>(Menu, UTestScriptScreen::StaticClass());
  auto* Second = Layout->PushWidgetToLayerStack<UTestScriptScreen>(Menu, UTestScriptScreen::StaticClass());
  EXPECT_TRUE(Hud->IsActivated());  // each layer's top is active
  EXPECT_FALSE(First->IsActivated());
  EXPECT_TRUE(Second->IsActivated());
  // Hud and Second are both active on their own layers; the layout reports Second because the menu
  // layer lies above the game layer.
  EXPECT_EQ(Layout->GetActiveWidget(), Second);
  Second->DeactivateWidget();  // a shown widget that deactivates leaves its layer
  EXPECT_EQ(Layout->GetLayerWidget(Menu)->GetNumWidgets(), 1);
  // First was covered, not removed, so it becomes active again once Second is gone.
  EXPECT_TRUE(First->IsActivated());
  EXPECT_EQ(Second->Destructs, 1);
  // Pushes that cannot work return null: an empty tag names no layer, and in the next check a
  // button is not an activatable widget.
  EXPECT_EQ(Layout->PushWidgetToLayerStack(FGameplayTag(), UTestScriptScreen::StaticClass()), nullptr);
  EXPECT_EQ(Layout->PushWidgetToLayerStack(Menu, UButton::StaticClass()), nullptr);
}

TEST_F(CommonUITest, AScreensScriptChoosesWhereTheFocusGoesWhenItActivates) {
  // A script can override the hook only if reflection knows it by this name and marks it as a
  // blueprint event. The C++ override in UTestFocusScreen would work without either, so both are
  // checked separately.
  const UFunction* Event = UCommonActivatableWidget::StaticClass()->FindFunctionByName("BP_GetDesiredFocusTarget");
  ASSERT_NE(Event, nullptr);
  EXPECT_TRUE(Event->HasAnyFunctionFlags(FUNC_BlueprintEvent));
  auto* Screen = Layout->PushWidgetToLayerStack<UTestFocusScreen>(QD::UI::GetLayerMenuTag(), UTestFocusScreen::StaticClass());
  ASSERT_NE(Screen, nullptr);
  EXPECT_EQ(Viewport->GetKeyboardFocusedWidget(), Screen->Second);
}

TEST_F(CommonUITest, AsyncPushByClassPathSuspendsInputUntilTheWidgetIsOnItsLayer) {
  // The soft pointer built next carries only a path, so the class has to be declared before the
  // action tries to resolve it.
  QD::Script::DeclareScriptClass<UTestScriptScreen>();
  const TSoftClassPtr<UCommonActivatableWidget> Path{FSoftObjectPath(UTestScriptScreen::StaticClass()->GetPathName())};
  // The final true asks for the viewport's input to be suspended from Activate until the widget is
  // on its layer.
  auto* Action = UAsyncAction_PushContentToLayerForPlayer::PushContentToLayerForLocalPlayer(
      Player, Path, QD::UI::GetLayerMenuTag(), true);
  ASSERT_NE(Action, nullptr);
  UCommonActivatableWidget* Before = nullptr;
  UCommonActivatableWidget* After = nullptr;
  // Listeners are bound before Activate starts the work, so neither event can be missed.
  Action->BeforePush.AddLambda([&](UCommonActivatableWidget* W) { Before = W; });
  Action->AfterPush.AddLambda([&](UCommonActivatableWidget* W) { After = W; });
  Action->Activate();
  EXPECT_TRUE(Viewport->IsInputSuspended());
  // Activate only starts the loading; the push itself follows in the next frame.
  EXPECT_EQ(After, nullptr);
  TickFrames(1);
  EXPECT_FALSE(Viewport->IsInputSuspended());
  ASSERT_NE(After, nullptr);
  // Both events carry the same widget, so a listener can set it up in BeforePush and find it again
  // in AfterPush.
  EXPECT_EQ(Before, After);
  EXPECT_TRUE(After->IsA<UTestScriptScreen>());
  EXPECT_TRUE(After->GetClass()->HasAnyClassFlags(CLASS_CompiledFromBlueprint));
  EXPECT_EQ(Layout->GetActiveWidget(), After);

  // An unknown class path cancels and gives the input back.
  auto* Missing = UAsyncAction_PushContentToLayerForPlayer::PushContentToLayerForLocalPlayer(
      Player, TSoftClassPtr<UCommonActivatableWidget>(FSoftObjectPath("/Script/UITests.NoSuchScreen")),
      QD::UI::GetLayerMenuTag(), true);
  bool bPushed = false;
  Missing->AfterPush.AddLambda([&](UCommonActivatableWidget*) { bPushed = true; });
  Missing->Activate();
  TickFrames(1);
  // The cancelled action never reports a push, and the screen from the first half stays the active
  // one.
  EXPECT_FALSE(bPushed);
  EXPECT_FALSE(Viewport->IsInputSuspended());
  EXPECT_EQ(Layout->GetActiveWidget(), After);
}


TEST_F(CommonUITest, UserWidgetsConstructTickAndDestructWithTheViewportAndStayReachable) {
  // A weak pointer does not keep its object alive, so what it says after a collection shows
  // whether something else does.
  TWeakObjectPtr<UTestScriptScreen> Weak;
  {
    auto* Screen = CreateWidget<UTestScriptScreen>(Player);
    Weak = Screen;
    EXPECT_EQ(Screen->Constructs, 0);
    Screen->AddToViewport(5);
    EXPECT_EQ(Screen->Constructs, 1);
    EXPECT_EQ(Screen->GetWidgetFromName(FName("PlayButton")), Screen->PlayButton);
  }
  CollectGarbage();  // held by the viewport alone, the widget and its tree stay
  ASSERT_TRUE(Weak.IsValid());
  ASSERT_TRUE(IsValid(Weak->PlayButton));
  TickFrames(2);
  EXPECT_EQ(Viewport->GetDrawList().FindByName(FName("PlayLabel"))->Text, "Play");
  Weak->RemoveFromParent();
  // Removal destructs the widget at once, but the object lives until the next collection, so it
  // can still be read here.
  EXPECT_EQ(Weak->Destructs, 1);
  EXPECT_FALSE(Weak->IsInViewport());
  CollectGarbage();
  EXPECT_FALSE(Weak.IsValid());
}

TEST_F(CommonUITest, TabMovesFocusBetweenTheDialogsButtonsWhenTheConfigurationAllowsIt) {
  auto* Dialog = Player->GetSubsystem<UCommonMessagingSubsystem>()->ShowConfirmation(
      UCommonGameDialogDescriptor::CreateConfirmationYesNo(FText::FromString("Quit?"), FText::FromString("")));
  ASSERT_NE(Dialog, nullptr);
  Viewport->LayoutAndPaint();
  UButton* Yes = Dialog->FindButton(ECommonMessagingResult::Confirmed);
  UButton* No = Dialog->FindButton(ECommonMessagingResult::Declined);
  ASSERT_EQ(Viewport->GetKeyboardFocusedWidget(), Yes);
  Viewport->PressKey(EKeys::Tab);
  EXPECT_EQ(Viewport->GetKeyboardFocusedWidget(), No);
  Viewport->PressKey(EKeys::Tab);  // wraps, and stays inside the dialog
  EXPECT_EQ(Viewport->GetKeyboardFocusedWidget(), Yes);
  // With two buttons, going back from the first wraps round to the last.
  Viewport->PressKey(EKeys::Tab, /*bShift=*/true);
  EXPECT_EQ(Viewport->GetKeyboardFocusedWidget(), No);

  auto Config = std::make_shared<FNavigationConfig>();
  Config->bTabNavigation = false;
  // This configuration belongs to the whole application, not to the viewport, so it has to be put
  // back before the test ends or later tests would run without Tab navigation.
  FSlateApplication::Get().SetNavigationConfig(Config);
  Viewport->PressKey(EKeys::Tab);
  EXPECT_EQ(Viewport->GetKeyboardFocusedWidget(), No);
  Viewport->PressKey(EKeys::Left);  // key navigation stays on
  EXPECT_EQ(Viewport->GetKeyboardFocusedWidget(), Yes);
  // Passing null brings back a default configuration with Tab navigation on, which the next line
  // confirms.
  FSlateApplication::Get().SetNavigationConfig(nullptr);
  EXPECT_TRUE(FSlateApplication::Get().GetNavigationConfig()->bTabNavigation);
  Viewport->PressKey(EKeys::Enter);
  EXPECT_TRUE(Dialog->HasAnswered());
}

TEST_F(CommonUITest, ALocalControllerFindsItsPlayersLayoutAndPushesThroughIt) {
  auto* Controller = World->SpawnActor<APlayerController>();
  ASSERT_NE(Controller, nullptr);
  ASSERT_TRUE(Controller->IsLocalController());
  // The layout can be reached from a local controller or, as the next line shows, from the world
  // alone by way of its primary player.
  EXPECT_EQ(UPrimaryGameLayout::GetPrimaryGameLayout(Controller), Layout);
  EXPECT_EQ(UPrimaryGameLayout::GetPrimaryGameLayoutForPrimaryPlayer(World), Layout);
  // Here the soft pointer is made from the class itself rather than from a path, and the input
  // suspension argument is left at its default.
  auto* Action = UAsyncAction_PushContentToLayerForPlayer::PushContentToLayerForPlayer(
      Controller, TSoftClassPtr<UCommonActivatableWidget>(UTestScriptScreen::StaticClass()), QD::UI::GetLayerGameTag());
  ASSERT_NE(Action, nullptr);
  Action->Activate();
  TickFrames(1);
  // The widget sits on the game layer, and it counts as the layout's active one because no other
  // layer shows anything.
  EXPECT_TRUE(Cast<UTestScriptScreen>(Layout->GetActiveWidget()));
  Controller->Destroy();
}

TEST_F(CommonUITest, ADialogOpenAtShutdownCallsNobodyBack) {
  int32 Calls = 0;
  Player->GetSubsystem<UCommonMessagingSubsystem>()->ShowConfirmation(
      UCommonGameDialogDescriptor::CreateConfirmationOk(FText::FromString("Bye"), FText::FromString("")),
      FCommonMessagingResultDelegate::CreateLambda([&Calls](ECommonMessagingResult) { ++Calls; }));
  // Ends the game instance while the dialog is still open. Unlike a removal from the layer, which
  // reports Killed, shutdown must not call into listeners that may be going away themselves.
  Engine->DestroyGameInstance(GameInstance);
  // The instance is gone, so the fixture must not keep a stale pointer to it.
  GameInstance = nullptr;
  EXPECT_EQ(Calls, 0);
}
