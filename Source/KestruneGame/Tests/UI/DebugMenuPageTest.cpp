/*
 * Follows debug data from its sources to the page and button presses back again. Sources are
 * registered with the subsystem; opening the page builds one panel and one system button for each,
 * and a press on a panel's button is reported to the source it came from. The tests read the
 * widget tree directly, click through the viewport, or compare the text that was really drawn.
 * Refreshes are mostly driven by AdvanceRefresh with a chosen frame time, so they do not depend on
 * real frames. Sources must be registered before the page is toggled open, as the tests expect the
 * panels at once.
 */
#include <gtest/gtest.h>

#include "KestruneGame/Core/DebugMenu/KestruneDebugMenuFunctionLibrary.h"
#include "KestruneGame/Core/DebugMenu/KestruneDebugMenuSubsystem.h"
#include "KestruneGame/UI/DebugMenu/KestruneUWDebugMenuPage.h"
#include "Object/Reflection.h"
#include "Testing/EngineTestFixture.h"
#include "UI/Button.h"
#include "UI/EditableText.h"
#include "UI/GameViewportSubsystem.h"
#include "UI/PanelWidget.h"
#include "UI/TextBlock.h"
#include "World/GameInstance.h"

// A source whose answers the test edits in place. GetDebugData returns a copy of Data as it
// stands, so a change made between two refreshes appears at the second. Asked counts the queries
// and Clicks keeps the reported records in order of arrival.
class UTestPageSource : public UObject, public IKestruneDebugMenu {
  QD_CLASS(UTestPageSource, UObject)
 public:
  FDebugData GetDebugData() override {
    ++Asked;
    return Data;
  }
  void OnDebugButtonClicked(const FDebugButtonData& Button) override { Clicks.push_back(Button); }
  FDebugData Data;
  TArray<FDebugButtonData> Clicks;
  int32 Asked = 0;
};
// Inheriting from the C++ interface does not tell reflection about it, so the interface is
// registered here too.
QD_IMPLEMENT_CLASS(UTestPageSource, KestruneGameTests) { R.Interface<UKestruneDebugMenu>(); }

namespace {
using Lib = UKestruneDebugMenuFunctionLibrary;
FText T(const FString& S) { return FText::FromString(S); }
}  // namespace

class DebugMenuPageTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Menu = UKestruneDebugMenuSubsystem::Get(GameInstance);
    Viewport = GameInstance->GetSubsystem<UGameViewportSubsystem>();
    Page = CreateWidget<UKestruneUWDebugMenuPage>(World);
    ASSERT_NE(Page, nullptr);
  }
  void TearDown() override {
    // The page and the source list let go of the test's sources before the base class takes the
    // world down.
    Page->ClearDebugMenu();
    Menu->DebugDataInterfaces.clear();
    FEngineTestFixture::TearDown();
  }
  // The headline also becomes the HeadlineName of the source's system button, so tests with
  // several sources give each its own.
  UTestPageSource* AddSource(const FString& Headline) {
    auto* Source = NewObject<UTestPageSource>(GetTransientPackage());
    Source->Data.Headline = T(Headline);
    Menu->AddDebugMenuInterface(Source);
    return Source;
  }
  // The text a person sees on the widget, from the last paint.
  FString Shown(const UWidget* Widget) {
    // Layout and paint run first, so the draw list reflects changes made since the last frame. The
    // first element with the widget's name wins, and a widget that was not painted yields a marker
    // that makes the failed comparison readable.
    Viewport->LayoutAndPaint();
    for (const FWidgetDrawElement& Element : Viewport->GetDrawList().Elements) {
      if (Element.Name == Widget->GetFName()) return Element.Text;
    }
    return "<not drawn>";
  }
  UKestruneDebugMenuSubsystem* Menu = nullptr;
  UGameViewportSubsystem* Viewport = nullptr;
  UKestruneUWDebugMenuPage* Page = nullptr;
};

TEST_F(DebugMenuPageTest, ThreeSourcesGoLeftRightLeftWithTheirButtonsInOneRow) {
  // Panels are dealt out by index, even to the left and odd to the right: 0 and 2 go left, 1 goes
  // right.
  for (int32 I = 0; I < 3; ++I) AddSource(FString::Printf("Source %d", I));
  // Opened through the script entry, as a script's toggle would.
  UFunction* Toggle = Page->GetClass()->FindFunctionByName("ToggleDebugMenuVisibility");
  // The function must be callable from scripts as well as present. It is then run with null
  // parameters, as it takes none.
  ASSERT_TRUE(Toggle && Toggle->HasAnyFunctionFlags(FUNC_BlueprintCallable));
  Page->ProcessEvent(Toggle, nullptr);
  ASSERT_EQ(Page->LeftVerticalBox->GetChildrenCount(), 2);
  ASSERT_EQ(Page->RightVerticalBox->GetChildrenCount(), 1);
  EXPECT_EQ(Page->LeftVerticalBox->GetChildAt(0), Page->DebugMenuDataPanels[0]);
  EXPECT_EQ(Page->RightVerticalBox->GetChildAt(0), Page->DebugMenuDataPanels[1]);
  EXPECT_EQ(Page->LeftVerticalBox->GetChildAt(1), Page->DebugMenuDataPanels[2]);
  ASSERT_EQ(Page->SystemButtonVerticalBox->GetChildrenCount(), 1);
  EXPECT_EQ(Cast<UPanelWidget>(Page->SystemButtonVerticalBox->GetChildAt(0))->GetChildrenCount(), 3);
}

TEST_F(DebugMenuPageTest, PanelsAlternateColumnsAndSystemButtonsFillRowsOfEight) {
  // Nine is the smallest count that needs a second row of system buttons: 8 fill the first and 1
  // starts the next. For the columns, indices 0, 2, 4, 6 and 8 give five panels on the left, and
  // 1, 3, 5 and 7 give four on the right.
  for (int32 I = 0; I < 9; ++I) AddSource(FString::Printf("Source %d", I));
  Page->ToggleDebugMenuVisibility();
  ASSERT_TRUE(Page->IsInViewport());
  EXPECT_EQ(Page->LeftVerticalBox->GetChildrenCount(), 5);
  EXPECT_EQ(Page->RightVerticalBox->GetChildrenCount(), 4);
  EXPECT_EQ(Page->LeftVerticalBox->GetChildAt(1), Page->DebugMenuDataPanels[2]);
  ASSERT_EQ(Page->SystemButtonVerticalBox->GetChildrenCount(), 2);
  EXPECT_EQ(Cast<UPanelWidget>(Page->SystemButtonVerticalBox->GetChildAt(0))->GetChildrenCount(), 8);
  EXPECT_EQ(Cast<UPanelWidget>(Page->SystemButtonVerticalBox->GetChildAt(1))->GetChildrenCount(), 1);
  // Panels start collapsed; a system button shows its panel.
  UKestruneUWDebugMenuDataPanel* First = Page->DebugMenuDataPanels[0];
  EXPECT_EQ(First->GetVisibility(), ESlateVisibility::Collapsed);
  EXPECT_TRUE(Viewport->ClickWidget(Page->DebugSystemButtons[0]->SystemButton));
  EXPECT_EQ(First->GetVisibility(), ESlateVisibility::Visible);
  EXPECT_EQ(Shown(First->Headline), "Source 0");

  // Closing and reopening keeps it open; hide-all collapses every panel.
  Page->ToggleDebugMenuVisibility();
  EXPECT_FALSE(Page->IsInViewport());
  Page->ToggleDebugMenuVisibility();
  // The panel is fetched from the array again and not through First, so the check holds whether
  // reopening keeps the widgets or builds new ones.
  EXPECT_EQ(Page->DebugMenuDataPanels[0]->GetVisibility(), ESlateVisibility::Visible);
  // Still nine and not eighteen: reopening must not add a second set of buttons.
  EXPECT_EQ(Num(Page->DebugSystemButtons), 9);
  EXPECT_TRUE(Viewport->ClickWidget(Page->HideAllButton));
  EXPECT_EQ(Page->DebugMenuDataPanels[0]->GetVisibility(), ESlateVisibility::Collapsed);
  // The flag on the system button has to follow the panel, or the button would still count as
  // showing a panel that is collapsed.
  EXPECT_FALSE(Page->DebugSystemButtons[0]->bPanelShown);
}

TEST_F(DebugMenuPageTest, BlocksShowStyledEscapedTextAndButtonsFillRowsOfFour) {
  // The headline holds every character the markup has to escape: angle brackets, a closing tag, an
  // ampersand and quotes.
  UTestPageSource* Source = AddSource("a<b </> & \"c\"");
  FTitleWithParagraph Titled = Lib::GetTitleWithParagraph(T("Title"));
  Titled.Paragraphs = {T("one"), T("two")};
  Lib::AddTitleWithParagraph(Source->Data, Titled);
  // This block has an empty title. The paragraph added next joins it and opens no third block,
  // which is why two blocks are expected below.
  Lib::AddTitleWithParagraph(Source->Data, Lib::GetTitleWithParagraph(FText()));
  Lib::AddParagraph(Source->Data, T("plain"));
  // Five plain buttons and one performance group make six entries. In rows of four that gives 4
  // and then 2, the group taking a single place beside the fifth button.
  for (int32 I = 0; I < 5; ++I) Lib::AddButtonAsVoid(Source->Data, T(FString::Printf("B%d", I)));
  FPerformanceButtonData Timer;
  Timer.Button.ButtonName = T("Timer");
  Timer.Button.bIsPerformance = true;
  Source->Data.PerformanceButtons["Group"] = {Timer};
  Page->ToggleDebugMenuVisibility();
  Viewport->ClickWidget(Page->DebugSystemButtons[0]->SystemButton);

  UKestruneUWDebugMenuDataPanel* Panel = Page->DebugMenuDataPanels[0];
  // The stored text is escaped and wrapped in its style tag, while the drawn text is the original
  // again. Checking both shows that the closing tag inside the headline did not end the style
  // early.
  EXPECT_EQ(Panel->Headline->GetText().ToString(), "<Headline>a&lt;b &lt;/&gt; &amp; &quot;c&quot;</>");
  EXPECT_EQ(Shown(Panel->Headline), "a<b </> & \"c\"") << "markup in a headline is shown, not obeyed";
  ASSERT_EQ(Num(Panel->TitleAndParagraphs), 2);
  EXPECT_EQ(Panel->TitleAndParagraphs[0].Title->GetText().ToString(), "<Title>Title</>");
  // Under a title each paragraph is indented by three spaces, has its own tag and is parted from
  // the next by a newline. The block without a title shows its paragraph with no indent.
  EXPECT_EQ(Panel->TitleAndParagraphs[0].Paragraph->GetText().ToString(),
            "<Paragraph>   one</>\n<Paragraph>   two</>");
  EXPECT_EQ(Panel->TitleAndParagraphs[1].Title->GetVisibility(), ESlateVisibility::Collapsed);
  EXPECT_EQ(Panel->TitleAndParagraphs[1].Paragraph->GetText().ToString(), "<Paragraph>plain</>");
  ASSERT_EQ(Num(Panel->HorizontalButtonBoxes), 2);
  EXPECT_EQ(Panel->HorizontalButtonBoxes[0]->GetChildrenCount(), 4);
  EXPECT_EQ(Panel->HorizontalButtonBoxes[1]->GetChildrenCount(), 2) << "the last button and the group";

  // Paragraphs that become empty collapse their block; the refresh rebuilds only texts.
  Source->Data.TitlesWithParagraphs[1].Paragraphs.clear();
  // 0.6 s is past the refresh interval, so this one call brings the cleared paragraphs to the
  // panel. The count of five buttons afterwards shows that the refresh did not add them a second
  // time.
  Page->AdvanceRefresh(0.6f);
  EXPECT_EQ(Panel->TitleAndParagraphs[1].Paragraph->GetVisibility(), ESlateVisibility::Collapsed);
  EXPECT_EQ(Num(Panel->Buttons), 5);
}

TEST_F(DebugMenuPageTest, NumberToggleAndTagButtonsReportTheirRecord) {
  UTestPageSource* Source = AddSource("Buttons");
  // Buttons appear in the panel in the order they are added, so indices 0, 1 and 2 below are the
  // number, the toggle and the tag.
  Lib::AddButtonAsFloat(Source->Data, T("Speed"));
  Lib::AddButtonAsToggle(Source->Data, T("Flag"), false);
  Lib::AddButtonAsGameplayTag(Source->Data, T("Tag"), FGameplayTag());
  Page->ToggleDebugMenuVisibility();
  Viewport->ClickWidget(Page->DebugSystemButtons[0]->SystemButton);
  UKestruneUWDebugMenuDataPanel* Panel = Page->DebugMenuDataPanels[0];
  ASSERT_EQ(Num(Panel->Buttons), 3);
  UKestruneUWDebugMenuButton* Float = Panel->Buttons[0];
  EXPECT_EQ(Shown(Float->RichText), "Speed ->");

  // One entry fills both number fields of the record: 12.5 arrives as the float and 12 as the
  // integer.
  Float->EditText->SetText(T("12.5"));
  ASSERT_TRUE(Viewport->ClickWidget(Float->Button));
  ASSERT_EQ(Num(Source->Clicks), 1);
  EXPECT_FLOAT_EQ(Source->Clicks[0].FValue, 12.5f);
  EXPECT_EQ(Source->Clicks[0].IValue, 12);
  Float->EditText->SetText(T("abc"));
  Viewport->ClickWidget(Float->Button);
  ASSERT_EQ(Num(Source->Clicks), 2) << "letters still report the press";
  // Text that is no number leaves the last good value in place, so 12.5 is reported a second time.
  EXPECT_FLOAT_EQ(Source->Clicks[1].FValue, 12.5f);

  UKestruneUWDebugMenuButton* Toggle = Panel->Buttons[1];
  const FLinearColor Pressed = Toggle->DefaultStyle.Pressed;
  // The toggle was added with false. A press flips the value before it is reported, so the source
  // receives the new state, true, and the button goes to its normal look.
  EXPECT_EQ(Toggle->Button->BackgroundColor, Pressed) << "off shows the pressed look";
  Viewport->ClickWidget(Toggle->Button);
  EXPECT_TRUE(Source->Clicks.back().bValue);
  EXPECT_EQ(Toggle->Button->BackgroundColor, Toggle->DefaultStyle.Normal);

  // A tag chooser with nothing to choose ignores the press.
  Viewport->ClickWidget(Panel->Buttons[2]->Button);
  // Still three: two presses of the number button and one of the toggle.
  EXPECT_EQ(Num(Source->Clicks), 3);
}

TEST_F(DebugMenuPageTest, RefreshRunsOncePerFrameOverTheInterval) {
  UTestPageSource* Source = AddSource("Timing");
  Page->ToggleDebugMenuVisibility();
  // Opening the page already queries the source, so the cases below compare counts before and
  // after each call, not totals.
  const int32 AfterOpen = Source->Asked;
  struct FCase {
    float Frame;
    int32 Refreshes;
    float Left;
  };
  // A refresh needs more than 0.5 s. Exactly 0.5 gives none and keeps 0.5; 0.6 gives one and
  // carries 0.1 over; 2.0 also gives just one and carries 1.5, so a long frame does not cause a
  // burst of refreshes.
  for (const FCase& Case : {FCase{0.5f, 0, 0.5f}, FCase{0.6f, 1, 0.1f}, FCase{2.f, 1, 1.5f}}) {
    // Reset for each case, or the time left by the previous one would be added to the next.
    Page->TimeSinceUpdate = 0.f;
    const int32 Before = Source->Asked;
    Page->AdvanceRefresh(Case.Frame);
    EXPECT_EQ(Source->Asked - Before, Case.Refreshes) << Case.Frame;
    // Compared with a tolerance because 0.6 - 0.5 is not exactly 0.1 in floating point.
    EXPECT_NEAR(Page->TimeSinceUpdate, Case.Left, 1e-5) << Case.Frame;
  }
  EXPECT_GT(AfterOpen, 0);
}

TEST_F(DebugMenuPageTest, PerformanceButtonsStartOnAndShowNewTextOnlyWhileOn) {
  UTestPageSource* Source = AddSource("Performance");
  FPerformanceButtonData Timer;
  Timer.Button.ButtonName = T("Tick");
  Timer.Button.Id = 0;
  Timer.Button.bIsPerformance = true;
  // False on purpose: the button has to start switched on whatever the source's record says.
  Timer.Button.bValue = false;
  Source->Data.PerformanceButtons["Game"] = {Timer};
  Page->ToggleDebugMenuVisibility();
  UKestruneUWDebugPerformanceButton* Button = Page->DebugMenuDataPanels[0]->ListedButtons.at(FName("Game"))->Buttons[0];
  EXPECT_TRUE(Button->DebugButtonData.bValue);
  // Here the pressed look means on, the reverse of the toggle button, which shows it while off.
  EXPECT_EQ(Button->PerformanceButton->BackgroundColor, Button->DefaultStyle.Pressed);

  Source->Data.PerformanceButtons["Game"][0].PerformanceText = T("1.25");
  Page->AdvanceRefresh(0.6f);
  EXPECT_EQ(Button->ParagraphText->GetText().ToString(), "<PerformanceText>1.25</>");
  // The text is optional, and reset leaves it without a value, which is not the same as an empty
  // text. A refresh without a value must not wipe the last measurement from the screen.
  Source->Data.PerformanceButtons["Game"][0].PerformanceText.reset();
  Page->AdvanceRefresh(0.6f);
  EXPECT_EQ(Button->ParagraphText->GetText().ToString(), "<PerformanceText>1.25</>") << "no new text keeps the old";

  Button->OnButtonClickedResponse();
  ASSERT_EQ(Num(Source->Clicks), 1);
  EXPECT_FALSE(Source->Clicks[0].bValue) << "the first press turns it off";
  // The source goes on supplying text, but the button is off now, so 9.00 is passed over and 1.25
  // stays on screen.
  Source->Data.PerformanceButtons["Game"][0].PerformanceText = T("9.00");
  Page->AdvanceRefresh(0.6f);
  EXPECT_EQ(Button->ParagraphText->GetText().ToString(), "<PerformanceText>1.25</>");
}

TEST_F(DebugMenuPageTest, ADeadSourceLosesItsPanelAndSystemButtonAtTheNextTick) {
  AddSource("Kept");
  UTestPageSource* Gone = AddSource("Gone");
  Page->ToggleDebugMenuVisibility();
  ASSERT_EQ(Num(Page->DebugMenuDataPanels), 2);
  // Marking the source only makes it invalid; it is not taken off the subsystem's list by hand.
  // The page has to notice by itself during the frame that follows.
  Gone->MarkAsGarbage();
  TickFrames(1);
  ASSERT_EQ(Num(Page->DebugMenuDataPanels), 1);
  ASSERT_EQ(Num(Page->DebugSystemButtons), 1);
  EXPECT_EQ(Page->DebugSystemButtons[0]->HeadlineName, FName("Kept"));
  // The dead source was the second one, so its panel stood alone in the right column.
  EXPECT_EQ(Page->RightVerticalBox->GetChildrenCount(), 0);
}
