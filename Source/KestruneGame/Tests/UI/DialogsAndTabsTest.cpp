// The game's dialogs on the modal layer, its button base and its tab list.
#include <gtest/gtest.h>

#include "KestruneGame/UI/KestruneButtonBase.h"
#include "KestruneGame/UI/QD_ActionUserWidget.h"
#include "KestruneGame/UI/QD_BoundActionButton.h"
#include "KestruneGame/UI/KestruneUIMessaging.h"
#include "KestruneGame/UI/QD_TabListWidgetBase.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"
#include "UI/Button.h"
#include "UI/CommonAnimatedSwitcher.h"
#include "UI/CommonActivatableWidgetContainer.h"
#include "UI/CommonBorder.h"
#include "UI/DynamicEntryBox.h"
#include "UI/GameViewportSubsystem.h"
#include "UI/PrimaryGameLayout.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"

namespace {
// Has nothing in it: a tab descriptor needs a content class, and the tests only care whether a
// content widget was created.
class UTabTestContent : public UCommonUserWidget {
  QD_CLASS(UTabTestContent, UCommonUserWidget)
};
// Records the tab ids in the order the setup hook is called, so a test can see which tabs got a
// button and in what sequence.
class UTestTabList : public UQD_TabListWidgetBase {
  QD_CLASS(UTestTabList, UQD_TabListWidgetBase)
 public:
  TArray<FName> SetUpTabs;

 protected:
  void K2_SetupTab(FName TabId, UCommonButtonBase*) override { SetUpTabs.push_back(TabId); }
};
}  // namespace
QD_IMPLEMENT_CLASS(UTabTestContent, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UTestTabList, KestruneGameTests) {}

class GameDialogsTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Actions = NewObject<UCommonInputActionTable>(GetTransientPackage());
    // Rooted because the fixture holds the table through a plain pointer, which does not keep an
    // object alive while frames run.
    Actions->AddToRoot();
    FCommonInputActionDataBase Click;
    Click.DisplayName = FText::FromString("Select");
    FCommonInputActionDataBase Back;
    Back.DisplayName = FText::FromString("Back");
    Actions->Rows.insert_or_assign(FName("Click"), Click);
    Actions->Rows.insert_or_assign(FName("Back"), Back);
    // The input settings are shared by the whole process. They are copied before the default
    // actions are replaced and put back in TearDown, so that other tests see them unchanged.
    Saved = GetCommonInputSettings();
    GetCommonInputSettings().DefaultClickAction = {Actions, FName("Click")};
    GetCommonInputSettings().DefaultBackAction = {Actions, FName("Back")};
    FString Error;
    Player = GameInstance->CreateLocalPlayer(0, Error);
    ASSERT_NE(Player, nullptr) << *Error;
    Messaging = Player->GetSubsystem<UKestruneUIMessaging>();
    ASSERT_NE(Messaging, nullptr);
  }
  void TearDown() override {
    // The settings are restored before the table is unrooted, so they never point at a table that
    // is open to collection.
    GetCommonInputSettings() = Saved;
    Actions->RemoveFromRoot();
    FEngineTestFixture::TearDown();
  }
  // Asks for a yes/no dialog with three changes: an extra Killed action, which must get no button,
  // a text of its own for the first action, and the two close options. The second action keeps an
  // empty text, so its label has to come from the input action. The delegate stores Heard as a
  // plain pointer, so the array must outlive the dialog. The result is null when no dialog could
  // be shown.
  UKestruneConfirmationScreen* Show(bool bTapToClose, bool bReset, TArray<ECommonMessagingResult>* Heard) {
    auto* Descriptor = UCommonGameDialogDescriptor::CreateConfirmationYesNo(FText::FromString("Quit?"), FText::FromString("Sure?"));
    Descriptor->ButtonActions.push_back({ECommonMessagingResult::Killed, FText()});
    Descriptor->ButtonActions[0].OptionalDisplayText = FText::FromString("Quit");
    Descriptor->bAllowTapToClose = bTapToClose;
    Descriptor->bResetButtonsOnClose = bReset;
    return Cast<UKestruneConfirmationScreen>(Messaging->ShowConfirmation(
        Descriptor, FCommonMessagingResultDelegate::CreateLambda([Heard](ECommonMessagingResult R) { Heard->push_back(R); })));
  }
  // Keeps the entry box's order, so index 0 belongs to the first action of the descriptor. An
  // entry of another class would come out as null.
  static TArray<UKestruneButtonBase*> Buttons(const UKestruneConfirmationScreen* Screen) {
    TArray<UKestruneButtonBase*> Out;
    for (UUserWidget* Entry : Screen->GetButtonsEntryBox()->GetAllEntries()) Out.push_back(Cast<UKestruneButtonBase>(Entry));
    return Out;
  }

  UCommonInputActionTable* Actions = nullptr;
  FCommonInputSettings Saved;
  ULocalPlayer* Player = nullptr;
  UKestruneUIMessaging* Messaging = nullptr;
};

TEST_F(GameDialogsTest, WithoutALayoutNothingShowsAndNobodyIsCalled) {
  TArray<ECommonMessagingResult> Heard;
  // No frame has run yet, so there is no layout to put the dialog on. The other dialog tests run
  // one frame before they call Show.
  EXPECT_EQ(Show(false, false, &Heard), nullptr);
  EXPECT_TRUE(Heard.empty());
}

TEST_F(GameDialogsTest, ButtonsFollowTheActionsAndTheTapZoneTakesOnlyALeftClickOrTouch) {
  TickFrames(1);
  TArray<ECommonMessagingResult> Heard;
  UKestruneConfirmationScreen* Screen = Show(true, false, &Heard);
  ASSERT_NE(Screen, nullptr);
  EXPECT_EQ(Messaging->GetActiveDialog(), Screen);
  // The dialog must be the active widget of the modal layer as well as the one the messaging
  // subsystem remembers.
  EXPECT_EQ(UPrimaryGameLayout::GetPrimaryGameLayout(Player)->GetLayerWidget(QD::UI::GetLayerModalTag())->GetActiveWidget(), Screen);
  const TArray<UKestruneButtonBase*> Shown = Buttons(Screen);
  ASSERT_EQ(Num(Shown), 2) << "Killed gets no button";
  // Confirming is bound to the default click action and declining to the default back action, so
  // the dialog can be answered by input action as well as by pointer.
  EXPECT_EQ(Shown[0]->GetTriggeringInputAction(), GetCommonInputSettings().DefaultClickAction);
  EXPECT_EQ(Shown[1]->GetTriggeringInputAction(), GetCommonInputSettings().DefaultBackAction);
  EXPECT_EQ(Shown[0]->GetShownText().ToString(), "Quit");
  EXPECT_EQ(Shown[1]->GetShownText().ToString(), "Back") << "no text of its own: the action's name";

  FPointerEvent Right;
  Right.EffectingButton = FKey("RightMouseButton");
  // The handler is called directly with only the button filled in. An unhandled reply is the sign
  // that the zone left the click alone, and the dialog must still be open and unanswered after it.
  EXPECT_FALSE(Screen->GetTapToCloseZone()->NativeOnMouseButtonDown(FGeometry(), Right).IsEventHandled());
  EXPECT_TRUE(Heard.empty());
  EXPECT_TRUE(Screen->IsActivated());
  FPointerEvent Left;
  Left.EffectingButton = FKey("LeftMouseButton");
  EXPECT_TRUE(Screen->GetTapToCloseZone()->NativeOnMouseButtonDown(FGeometry(), Left).IsEventHandled());
  // Tapping outside counts as a refusal, so the caller hears Declined and not a result of its own
  // kind.
  ASSERT_EQ(Heard, TArray<ECommonMessagingResult>({ECommonMessagingResult::Declined}));
  EXPECT_FALSE(Screen->IsActivated());
  EXPECT_EQ(Num(Buttons(Screen)), 2) << "kept without bResetButtonsOnClose";
  // Another frame gives a late second answer the chance to arrive before the count is checked.
  TickFrames(1);
  EXPECT_EQ(Num(Heard), 1) << "answered once";
}

TEST_F(GameDialogsTest, ResetOnCloseDestroysTheButtonsAndAStayingButtonAnswersMoreThanOnce) {
  TickFrames(1);
  TArray<ECommonMessagingResult> Heard;
  UKestruneConfirmationScreen* Screen = Show(false, true, &Heard);
  ASSERT_NE(Screen, nullptr);
  FPointerEvent Left;
  Left.EffectingButton = FKey("LeftMouseButton");
  EXPECT_FALSE(Screen->GetTapToCloseZone()->NativeOnMouseButtonDown(FGeometry(), Left).IsEventHandled()) << "tap to close off";

  // With false as the second argument the result is reported but the dialog stays open, so two
  // calls give two answers. The button press then reports a third Confirmed and closes the dialog,
  // which is when the reset option takes effect.
  Screen->CloseWithResult(ECommonMessagingResult::Confirmed, false);
  Screen->CloseWithResult(ECommonMessagingResult::Confirmed, false);
  EXPECT_TRUE(Screen->IsActivated());
  Buttons(Screen)[0]->ClickButton();
  EXPECT_EQ(Heard, TArray<ECommonMessagingResult>(3, ECommonMessagingResult::Confirmed));
  EXPECT_EQ(Screen->GetButtonsEntryBox()->GetNumEntries(), 0);
  // The entry box can keep released entries in a pool, so an empty list of active entries alone
  // would not show that the buttons are gone.
  EXPECT_EQ(Screen->GetButtonsEntryBox()->GetNumPooledEntries(), 0) << "destroyed, not kept for reuse";
}

TEST_F(GameDialogsTest, EnterAndSpaceAnswerWithTheFocusedButton) {
  TickFrames(1);
  UGameViewportSubsystem* Viewport = GameInstance->GetSubsystem<UGameViewportSubsystem>();
  ASSERT_NE(Viewport, nullptr);
  // Outlives every dialog shown here: one left open would answer into it at teardown.
  TArray<ECommonMessagingResult> Heard;
  // Each key gets a fresh dialog and an emptied list, so an answer can only come from the key
  // under test.
  for (const FKey& Key : {EKeys::Enter, EKeys::SpaceBar}) {
    Heard.clear();
    UKestruneConfirmationScreen* Screen = Show(false, false, &Heard);
    ASSERT_NE(Screen, nullptr);
    // The new dialog is laid out before the key arrives, as no frame runs between showing it and
    // pressing.
    Viewport->LayoutAndPaint();
    Viewport->PressKey(Key);  // the first button has the focus
    EXPECT_EQ(Heard, TArray<ECommonMessagingResult>({ECommonMessagingResult::Confirmed})) << Key.GetFName().ToString();
    EXPECT_FALSE(Screen->IsActivated());
    Viewport->PressKey(Key);
    EXPECT_EQ(Num(Heard), 1) << "a closed dialog answers no more";
  }
}

class GameTabListTest : public FEngineTestFixture {
 protected:
  // Fills the preregistered array before the list is on screen; the tabs are made once it has been
  // added to the viewport and a frame has run. The label is the id with a suffix, so a button that
  // showed its id in place of its text would be caught.
  UTestTabList* MakeList(std::initializer_list<std::pair<const char*, bool>> Tabs) {
    auto* List = CreateWidget<UTestTabList>(GameInstance);
    for (const auto& [Id, bHidden] : Tabs) {
      FQD_TabDescriptor Tab;
      Tab.TabId = Id;
      Tab.TabText = FText::FromString(FString(Id) + " label");
      Tab.bHidden = bHidden;
      Tab.TabButtonType = UKestruneButtonBase::StaticClass();
      Tab.TabContentType = UTabTestContent::StaticClass();
      List->PreregisteredTabInfoArray.push_back(Tab);
    }
    return List;
  }
};

TEST_F(GameTabListTest, PreregisteredTabsSkipHiddenOnesAndAreLabelledFromTheirDescriptor) {
  // The hidden tab sits between the two shown ones, so the count, the order and the first and last
  // checks all have to skip it.
  UTestTabList* List = MakeList({{"Video", false}, {"Audio", true}, {"Controls", false}});
  auto* Switcher = NewWidget<UCommonAnimatedSwitcher>(GameInstance);
  // Linked before the list goes on screen, so the switcher is there when the content widgets are
  // created: one each for the two shown tabs.
  List->SetLinkedSwitcher(Switcher);
  List->AddToViewport();
  TickFrames(1);
  EXPECT_EQ(List->GetTabCount(), 2);
  EXPECT_EQ(List->GetTabButtonBaseByID("Audio"), nullptr) << "hidden: no button";
  FQD_TabDescriptor Audio;
  // A hidden tab keeps its descriptor and can still be looked up by id, though neither its button
  // nor its content was made.
  ASSERT_TRUE(List->GetPreregisteredTabInfo("Audio", Audio));
  EXPECT_EQ(Audio.CreatedTabContentWidget, nullptr) << "and no content";
  EXPECT_EQ(Switcher->GetChildrenCount(), 2);
  auto* Video = Cast<UKestruneButtonBase>(List->GetTabButtonBaseByID("Video"));
  ASSERT_NE(Video, nullptr);
  EXPECT_EQ(Video->GetShownText().ToString(), "Video label");
  // Nothing was selected by hand: the first shown tab becomes the current one at setup.
  EXPECT_TRUE(List->IsFirstTabActive());
  EXPECT_FALSE(List->IsLastTabActive());
  EXPECT_EQ(List->SetUpTabs, TArray<FName>({"Video", "Controls"}));

  // The current tab looks apart from the others, and gives the look back when left.
  auto* Controls = Cast<UKestruneButtonBase>(List->GetTabButtonBaseByID("Controls"));
  // The root button's background colour stands for the whole look, since that is what sets the
  // current tab apart.
  const auto Look = [](const UKestruneButtonBase* Button) { return Button->GetRootButton()->BackgroundColor; };
  EXPECT_NE(Look(Video), Look(Controls));
  ASSERT_TRUE(List->SelectTabByID("Controls"));
  EXPECT_NE(Look(Controls), Look(Video));
  // Compared with the class default of UButton, so a tab that is left must return to the plain
  // colour and not merely to a different one.
  EXPECT_EQ(Look(Video), GetDefault<UButton>()->BackgroundColor);
  ASSERT_TRUE(List->SelectTabByID("Video"));

  // Hiding a registered tab waits for the next setup; a collapsed button is not counted.
  List->SetTabHiddenState("Video", true);
  EXPECT_NE(List->GetTabButtonBaseByID("Video"), nullptr);
  List->GetTabButtonBaseByID("Controls")->SetVisibility(ESlateVisibility::Collapsed);
  // The one counted is Video: its hidden state is set but its button still stands, while the
  // collapsed Controls button is left out.
  EXPECT_EQ(List->GetVisibleTabCount(), 1);
  EXPECT_FALSE(List->IsTabVisible("Controls"));
  // An id that was never registered is answered with false, so callers need not check for the tab
  // first.
  EXPECT_FALSE(List->IsTabVisible("Nothing"));
}

TEST_F(GameTabListTest, ADynamicTabIsLabelledAndLeavesThePendingMap) {
  UTestTabList* List = MakeList({});
  List->AddToViewport();
  TickFrames(1);
  // With no tabs at all there is no current one, so it is neither first nor last.
  EXPECT_FALSE(List->IsFirstTabActive());
  EXPECT_FALSE(List->IsLastTabActive());
  FQD_TabDescriptor Tab;
  Tab.TabId = "Map";
  Tab.TabText = FText::FromString("World map");
  Tab.TabButtonType = UKestruneButtonBase::StaticClass();
  // This tab has neither a content class nor a linked switcher, and registering it still succeeds.
  ASSERT_TRUE(List->RegisterDynamicTab(Tab));
  EXPECT_EQ(Cast<UKestruneButtonBase>(List->GetTabButtonBaseByID("Map"))->GetShownText().ToString(), "World map");
  // Label data waits in this map until the button exists. An entry left behind would mean that the
  // label had not been handed over.
  EXPECT_TRUE(List->GetPendingTabLabelInfoMap().empty());
  Tab.TabId = "Hidden";
  Tab.bHidden = true;
  // Registering a hidden tab counts as success although no button is made, so the return value
  // does not tell whether the tab can be seen.
  EXPECT_TRUE(List->RegisterDynamicTab(Tab));
  EXPECT_EQ(List->GetTabButtonBaseByID("Hidden"), nullptr);
}

TEST_F(GameDialogsTest, ABoundActionOfTheSecondPlayerIsMarkedAndThePromptFollowsTheMask) {
  FString Error;
  ULocalPlayer* Second = GameInstance->CreateLocalPlayer(1, Error);
  ASSERT_NE(Second, nullptr) << *Error;
  auto* Button = CreateWidget<UQD_BoundActionButton>(Player);
  // The value is a bit mask of input types. With 1 the prompt shows for mouse and keyboard and
  // collapses for a gamepad.
  Button->ShowActionWidgetForInputType = 1;
  Button->AddToViewport();
  Button->SetRepresentedAction({GetCommonInputSettings().DefaultBackAction, Second});
  // The button was created for the first player, so an action of the second is marked with its
  // player number. The first player's own action, set next, shows the bare name.
  EXPECT_EQ(Button->GetActionNameText().ToString(), "[P2] Back");
  Button->SetRepresentedAction({GetCommonInputSettings().DefaultClickAction, Player});
  EXPECT_EQ(Button->GetActionNameText().ToString(), "Select");
  EXPECT_EQ(Button->GameInputActionWidget->GetVisibility(), ESlateVisibility::SelfHitTestInvisible);
  // Only the input type changes here. The action is not set again and no frame is run, so the
  // button has to react to the change itself.
  UCommonInputSubsystem::Get(Player)->SetCurrentInputType(ECommonInputType::Gamepad);
  EXPECT_EQ(Button->GameInputActionWidget->GetVisibility(), ESlateVisibility::Collapsed) << "mask 1: mouse and keyboard only";
}
