// The console panel: opening and closing it, its keys, output markup, the command toast, the
// state chips and the small widgets.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ConsoleSubsystemFixture.h"
#include "QD_ConsoleCommandLabel.h"
#include "QD_ConsoleCommands.h"
#include "QD_ConsoleExecutionToast.h"
#include "QD_ConsoleOutputLabel.h"
#include "QD_ConsoleStateWidget.h"
#include "QD_ConsoleView.h"
#include "UI/Console.h"
#include "UI/GameViewportSubsystem.h"
#include "Object/UObjectGlobals.h"
#include "UI/TextBlock.h"
#include "UI/WrapBox.h"
#include "Core/FileManager.h"
#include "Core/PluginManager.h"

namespace {

// Takes the category before the level, while the struct is filled as text, level, category. Most
// cases need a category but not a level, so the level comes last and defaults to Log.
FQD_ConsoleOutputMessage Message(const FString& Text, const FString& Category = FString(),
                                 EQD_ConsoleOutputLevel Level = EQD_ConsoleOutputLevel::Log) {
  return FQD_ConsoleOutputMessage{Text, Level, Category};
}

TEST(ConsoleOutputMarkup, StylesOnlyALeadingCategoryAndEscapesTheRest) {
  struct FCase {
    FQD_ConsoleOutputMessage In;
    const char* Expected;
  };
  // The tag must match at the start of a line and in the same case: "x [LogTemp] y" and "[logtemp]
  // case" come out unstyled. In the two-line case each line gets its own styled tag and the empty
  // line between them survives. Text outside the tag is escaped, so "a<b" cannot be read as
  // markup.
  for (const FCase& Case : {
           FCase{Message("[LogTemp] a<b", "LogTemp"), "<Category>[LogTemp]</> a&lt;b"},
           FCase{Message("x [LogTemp] y", "LogTemp"), "x [LogTemp] y"},
           FCase{Message("[LogTemp] 1\n\n[LogTemp] 2", "LogTemp"),
                 "<Category>[LogTemp]</> 1\n\n<Category>[LogTemp]</> 2"},
           FCase{Message("[logtemp] case", "LogTemp"), "[logtemp] case"},
           FCase{Message("</> & \"q\""), "&lt;/&gt; &amp; &quot;q&quot;"},
       }) {
    EXPECT_EQ(FQD_ConsoleRichText::OutputMarkup(Case.In), Case.Expected) << Case.In.Text;
  }
}

// Slice offsets count the stored text, carriage returns included, although the returned text drops
// them. "plain\r\n" takes offsets 0 to 6, so the second message starts at 7, and a slice from
// there carries that message's level and category.
TEST(ConsoleRecordOutput, SlicesDropCarriageReturnsAndTakeTheSpanOfTheirStart) {
  FQD_ConsoleRecord Record;
  Record.AppendOutput(Message("plain\r\n"));
  Record.AppendOutput(Message("[LogNet] warn\n", "LogNet", EQD_ConsoleOutputLevel::Warning));
  const FQD_ConsoleOutputMessage First = UQD_ConsoleView::GetRecordOutput(Record, 0, 7);
  EXPECT_EQ(First.Text, "plain\n");
  EXPECT_EQ(First.Level, EQD_ConsoleOutputLevel::Log);
  // A length of 1000 runs far past the stored text and is cut at its end, so callers may ask for
  // more than there is.
  const FQD_ConsoleOutputMessage Second = UQD_ConsoleView::GetRecordOutput(Record, 7, 1000);
  EXPECT_EQ(Second.Text, "[LogNet] warn\n");
  EXPECT_EQ(Second.Level, EQD_ConsoleOutputLevel::Warning);
  EXPECT_EQ(Second.Category, "LogNet");
  EXPECT_TRUE(UQD_ConsoleView::GetRecordOutput(Record, -5, -1).Text.IsEmpty()) << "out-of-range slices are empty";
  EXPECT_TRUE(UQD_ConsoleView::GetRecordOutput(Record, 1 << 30, 4).Text.IsEmpty());
}

TEST(ConsoleCommonCommands, TableRunsFromToolsToHud) {
  const TArray<FQD_ConsoleCommonCommand> Commands = UQD_ConsoleView::GetCommonCommands();
  // A fatal check, because the lines below index the table directly and would read out of range if
  // it were shorter.
  ASSERT_EQ(Num(Commands), 11);
  EXPECT_EQ(Commands.front().Id, FName("Tools"));
  EXPECT_EQ(Commands.back().Id, FName("HUD"));
  EXPECT_EQ(Commands[3].Command, "ks.Construction.Free true");
  EXPECT_EQ(Commands[3].DefaultKey, FKey(FName("B")));
}

TEST(ConsoleOriginBrush, ProjectAndEngineIconsComeFromThePluginsFolder) {
  const std::shared_ptr<IPlugin> Plugin = IPluginManager::Get().FindPlugin("qddeveloperconsole");
  ASSERT_NE(Plugin, nullptr) << "plug-in names compare ignoring case";
  EXPECT_EQ(IPluginManager::Get().FindPlugin("NoSuchPlugin"), nullptr);
  for (const auto& [Origin, File] : {std::pair{EQD_ConsoleOrigin::Project, "Tarnwick.png"},
                                     std::pair{EQD_ConsoleOrigin::Unreal, "Unreal.png"}}) {
    // Kept as a reference, not a copy, so that the last check of the loop can compare addresses
    // and show that a second call returns the same brush object.
    const FSlateBrush& Brush = UQD_ConsoleView::GetOriginBrush(Origin);
    EXPECT_EQ(Brush.ImageSize, FVector2D(64.0, 64.0));
    EXPECT_EQ(Brush.TintColor, FLinearColor::White);
    const FString Path = Brush.ResourceName.ToString();
    EXPECT_EQ(Path, Plugin->GetBaseDir() + "/Resources/Icons/" + File);
    EXPECT_TRUE(IFileManager::Get().FileExists(Path)) << Path;
    EXPECT_EQ(&UQD_ConsoleView::GetOriginBrush(Origin), &Brush) << "built once";
  }
}

// "a.b.c" splits after its last dot into the namespace "a.b." and the name "c"; a label without a
// dot keeps an empty namespace tag. The origin picks the name's style, ProjectName or Name, and an
// unavailable entry shows its value as Unavailable, escaped like other text.
TEST(ConsoleStateChips, MarkupSplitsTheLabelAtItsLastDotAndSortsLocalFirst) {
  FQD_ConsoleStateEntry Entry{"a.b.c", "a.b.c", "1", "0", "", EQD_ConsoleOrigin::Project, false, true};
  EXPECT_EQ(UQD_ConsoleStateWidget::EntryMarkup(Entry),
            "<Scope>L </><Namespace>a.b.</><ProjectName>c</><Namespace> = </><Value>1</>");
  Entry.Label = "plain";
  Entry.bAvailable = false;
  Entry.Value = "<x>";
  Entry.Origin = EQD_ConsoleOrigin::Unreal;
  EXPECT_EQ(UQD_ConsoleStateWidget::EntryMarkup(Entry),
            "<Scope>L </><Namespace></><Name>plain</><Namespace> = </><Unavailable>&lt;x&gt;</>");

  TArray<FQD_ConsoleStateEntry> Entries(4);
  Entries[0].Id = "z.value";
  Entries[1].Id = "a.value";
  Entries[1].bServer = true;
  Entries[2].Id = "A.Value";
  Entries[3].Id = "nodot";
  // Index 3 has no namespace and comes first. "a.value" and "A.Value" tie when case is ignored, so
  // the local one, 2, goes before the server one, 1. "z.value" is local yet comes last, which
  // shows that scope breaks ties and does not outrank the namespace.
  EXPECT_EQ(UQD_ConsoleStateWidget::SortedEntries(Entries), (TArray<int32>{3, 2, 1, 0}));
}

// A drop takes two steps: AcceptDrop remembers the source row, then TakeDrop hands back its index
// or -1. TakeDrop gets the current rows because the list may have changed since the drag began,
// and a stale index would move the wrong row.
TEST(ConsoleReorderGrip, TakesOnlyADropOfAnotherRowOfItsListWithItsLabelUnchanged) {
  auto* Target = NewObject<UQD_ConsoleReorderGrip>(GetTransientPackage());
  auto* Source = NewObject<UQD_ConsoleReorderGrip>(GetTransientPackage());
  auto* Other = NewObject<UQD_ConsoleReorderGrip>(GetTransientPackage());
  Target->SetRow("Favourites", 0, "god");
  Source->SetRow("Favourites", 2, "fly");
  Other->SetRow("Groups", 1, "x");
  const TArray<FString> Rows = {"god", "walk", "fly"};
  EXPECT_FALSE(Target->AcceptDrop(*Target)) << "self-drop";
  EXPECT_FALSE(Target->AcceptDrop(*Other)) << "another list";
  EXPECT_EQ(Target->TakeDrop(Rows), -1);
  ASSERT_TRUE(Target->AcceptDrop(*Source));
  EXPECT_EQ(Target->TakeDrop({"god", "walk", "ghost"}), -1) << "the label at the source index changed";
  // Accepted again so that the next check starts with a pending drop, whatever the refused take
  // left behind.
  ASSERT_TRUE(Target->AcceptDrop(*Source));
  // Row 2 is still "fly", the label Source was given, so its index is returned.
  EXPECT_EQ(Target->TakeDrop(Rows), 2);
  EXPECT_EQ(Target->TakeDrop(Rows), -1) << "taking clears the drop";
}

TEST(ConsoleCommandLabel, BuildsEscapedMarkupAndKeepsTheNameHeight) {
  struct FCase {
    const char* Label;
    const char* Arguments;
    const char* Description;
    const char* Markup;
  };
  // Spaces before the arguments are trimmed and exactly two separate them from the name. A
  // description goes on its own line above the name, and when there is no name it stands alone
  // without a line break.
  for (const FCase& Case : {
           FCase{"god", "", "", "god"},
           FCase{"qd.Test.Count", "   <Count>", "", "qd.Test.Count  <Arguments>&lt;Count&gt;</>"},
           FCase{"", "", "Runs \"it\"", "<Description>Runs &quot;it&quot;</>"},
           FCase{"a&b", "x", "Help", "<Description>Help</>\na&amp;b  <Arguments>x</>"},
       }) {
    EXPECT_EQ(UQD_ConsoleCommandLabel::BuildMarkup(Case.Label, Case.Arguments, Case.Description), Case.Markup) << Case.Label;
  }
  auto* Label = NewObject<UQD_ConsoleCommandLabel>(GetTransientPackage());
  Label->SetContent("", "", FLinearColor::White, true, "only a description");
  EXPECT_TRUE(Label->IsDescriptionOnly());
  EXPECT_EQ(Label->GetTextBlock()->GetDefaultTextStyle().Font.Size, QD_ConsoleStyle::TextSize) << "the description style is the base";
  // The minimum height belongs to labels that show a name; a label with just a description may be
  // smaller. The same widget is then given a name, which shows that SetContent also resets the
  // font size, colour and height.
  EXPECT_LT(Label->GetDesiredSize(1000.f).Y, UQD_ConsoleCommandLabel::MinHeight);
  Label->SetContent("god", "", FLinearColor(1.f, 0.f, 0.f, 1.f), true, "");
  EXPECT_EQ(Label->GetTextBlock()->GetDefaultTextStyle().Font.Size, QD_ConsoleStyle::TextSize + 2);
  EXPECT_EQ(Label->GetTextBlock()->GetDefaultTextStyle().ColorAndOpacity, FLinearColor(1.f, 0.f, 0.f, 1.f));
  EXPECT_GE(Label->GetDesiredSize(1000.f).Y, UQD_ConsoleCommandLabel::MinHeight);
}

TEST(ConsoleRouteIcon, TheDestinationsFirstWordPicksThePictogram) {
  using ERoute = UQD_ConsoleRouteIcon::ERoute;
  auto* Icon = NewObject<UQD_ConsoleRouteIcon>(GetTransientPackage());
  // Case is ignored and text after the first word does not count, so "SERVER (listen)" is still
  // Server. "Client" has no pictogram of its own and falls to Unknown, as does an empty
  // destination.
  for (const auto& [Destination, Route] : {std::pair{"Server", ERoute::Server}, std::pair{"SERVER (listen)", ERoute::Server},
                                           std::pair{"local", ERoute::Local}, std::pair{"Client", ERoute::Unknown},
                                           std::pair{"", ERoute::Unknown}}) {
    Icon->SetRoute(Destination, FLinearColor::White);
    EXPECT_EQ(Icon->GetRoute(), Route) << Destination;
  }
  EXPECT_EQ(Num(UQD_ConsoleRouteIcon::GetPictogram(ERoute::Server)), 7);
  EXPECT_EQ(Num(UQD_ConsoleRouteIcon::GetPictogram(ERoute::Local)), 6);
  EXPECT_FLOAT_EQ(UQD_ConsoleRouteIcon::GetPictogram(ERoute::Local)[1].Y, 10.5f) << "the local screen is shorter";
}

// LayoutToolbar returns the height that wrapping adds beyond a single row, so 0 means that
// everything fits on one line. It also sets the toolbar's wrap width and gives the gap whatever
// width is left over.
TEST(ConsoleToolbar, TheGapPushesTheRestRightAndWrappingAddsHeight) {
  auto* Toolbar = NewObject<UWrapBox>(GetTransientPackage());
  auto* Gap = NewObject<USpacer>(Toolbar);
  TArray<USpacer*> Items;
  for (int32 I = 0; I < 3; ++I) {
    Items.push_back(NewObject<USpacer>(Toolbar));
    Items.back()->SetSize(FVector2D(50.0, 20.0));
  }
  Toolbar->AddChild(Items[0]);
  Toolbar->AddChild(Gap);
  Toolbar->AddChild(Items[1]);
  Toolbar->AddChild(Items[2]);
  EXPECT_FLOAT_EQ(UQD_ConsoleView::LayoutToolbar(Toolbar, Gap, 400.f), 0.f);
  // Three items of 50 take 150, and the four children have three spaces of 6 between them, 18 in
  // all, so the gap gets 400 - 150 - 18 = 232.
  EXPECT_EQ(Gap->GetSize().X, 400.0 - 150.0 - 3 * 6.0);
  EXPECT_EQ(Toolbar->GetWrapSize(), 400.f);
  // With no width to share out, each 50-wide item overflows its row, so the items stack and the
  // added height is above 0.
  EXPECT_GT(UQD_ConsoleView::LayoutToolbar(Toolbar, Gap, 0.f), 0.f) << "one item a row";
  EXPECT_EQ(Toolbar->GetWrapSize(), 1.f) << "a width of 0 wraps at 1";
  // Collapsed children must count neither as width nor as spacing; otherwise the gap would still
  // be given a size here.
  for (USpacer* Item : Items) Item->SetVisibility(ESlateVisibility::Collapsed);
  Gap->SetVisibility(ESlateVisibility::Collapsed);
  EXPECT_FLOAT_EQ(UQD_ConsoleView::LayoutToolbar(Toolbar, Gap, 400.f), 0.f);
  EXPECT_EQ(Gap->GetSize().X, 0.0) << "nothing shown leaves no gap";
  EXPECT_FLOAT_EQ(UQD_ConsoleView::LayoutToolbar(nullptr, Gap, 400.f), 0.f);
}

// Shared by the tests that need a whole console with its viewport. Console, Local and TickFrames
// come from the base fixture; the helpers here read back what was painted, so a test can check the
// screen as well as the state behind it.
class ConsolePanelTest : public FConsoleSubsystemTest {
 protected:
  void SetUp() override {
    FConsoleSubsystemTest::SetUp();
    Viewport = GameInstance->GetSubsystem<UGameViewportSubsystem>();
  }
  void TearDown() override {
    // Just some of the tests register the commands, so this is conditional. It keeps a
    // registration from carrying over into the next test, and it runs before the base fixture
    // takes the console down.
    if (FQD_ConsoleCommands::IsRegistered()) FQD_ConsoleCommands::Unregister();
    FConsoleSubsystemTest::TearDown();
  }
  // Lays out and paints first, so the answer reflects the present state and not an earlier frame.
  // A null result means that no element of that name was drawn.
  const FWidgetDrawElement* Drawn(FName Name) {
    Viewport->LayoutAndPaint();
    return Viewport->GetDrawList().FindByName(Name);
  }
  // Every text painted, joined.
  FString ScreenText() {
    Viewport->LayoutAndPaint();
    FString All;
    for (const FWidgetDrawElement& Element : Viewport->GetDrawList().Elements) All += Element.Text + "\n";
    return All;
  }
  UGameViewportSubsystem* Viewport = nullptr;
};

TEST_F(ConsolePanelTest, TheConsoleKeyOpensItOverTheGameAndAHeldShortcutClosesOnce) {
  FQD_ConsoleCommands::Register();
  EXPECT_TRUE(Viewport->PressKey(EKeys::Tilde));
  ASSERT_TRUE(Console->bVisible) << "the console shortcut opens the panel";
  ASSERT_NE(Console->View.Get(), nullptr);
  // The panel on screen is a class defined in script, as its path shows, and not UQD_ConsoleView
  // itself.
  EXPECT_EQ(Console->View->GetClass()->GetPathName(), "/Script/Angelscript.DeveloperConsoleView");
  EXPECT_EQ(Viewport->GetKeyboardFocusedWidget(), Console->InputWidget.Get()) << (Viewport->GetKeyboardFocusedWidget() ? *Viewport->GetKeyboardFocusedWidget()->GetPathName() : "none");
  Viewport->TypeText("count 3");
  TickFrames(1);
  EXPECT_EQ(Console->Input, "count 3");
  Console->AppendRecordOutput("none", {}, "");
  Console->ConsoleLog.push_back(Message("[LogTemp] hello <world>", "LogTemp"));
  // The message was pushed straight into ConsoleLog, so the test must raise the revision itself to
  // mark the log as changed before the next frame draws it.
  ++Console->LogRevision;
  TickFrames(1);
  const FString Shown = ScreenText();
  EXPECT_NE(Shown.find("count 3"), FString::npos) << Shown;
  // The painted text has its angle brackets back: they are escaped for the markup, but the reader
  // must see the message as it was logged.
  EXPECT_NE(Shown.find("[LogTemp] hello <world>"), FString::npos) << Shown;

  FKeyEvent Held;
  Held.Key = EKeys::Tilde;
  // Holding the key that opened the panel sends repeats. They are consumed, as the true result
  // shows, but must not close the panel, or it would vanish while the key is still down. The fresh
  // press below does close it.
  Held.bRepeat = true;
  EXPECT_TRUE(Console->View->PreviewKeyDown(Held));
  EXPECT_TRUE(Console->bVisible) << "a repeat of the shortcut does not close";
  Viewport->PressKey(EKeys::Tilde);
  EXPECT_FALSE(Console->bVisible);
  EXPECT_EQ(Console->View.Get(), nullptr);
  EXPECT_EQ(Drawn("ConsoleInput"), nullptr);
}

TEST_F(ConsolePanelTest, APastedLineIsCutToTheCommandLimit) {
  Console->Toggle();
  ASSERT_TRUE(Console->bVisible);
  // 5000 characters exceed the limit of 4096, so the last 904 are dropped. The caret must be cut
  // back as well, or it would point past the end of the shortened line.
  Viewport->ClipboardCopy(FString(5000, 'a'));
  Viewport->PressKey(EKeys::V, false, true);
  EXPECT_EQ(Console->Input.Len(), 4096);
  EXPECT_LE(Console->CaretPosition, 4096);
  EXPECT_TRUE(Console->bHintError);
  EXPECT_EQ(Console->Hint, "Input truncated to the 4096-character command limit.");
  EXPECT_EQ(Console->InputWidget->GetText().ToString().Len(), 4096) << "the line shows what the console keeps";
  Console->Close();
}

TEST_F(ConsolePanelTest, FavouriteAndCommonShortcutsNeedTheirPanelAndAFavourite) {
  FQD_ConsoleCommands::Register();
  Console->Toggle();
  ASSERT_TRUE(Console->bVisible);
  // Shortcut slots follow list positions: Ctrl+1 stands for index 0, which holds just spaces, and
  // Ctrl+2 for index 1, "god". The blank entry keeps its slot, so later favourites do not move up.
  Console->Favourites = {"   ", "god"};
  FKeyEvent Slot1;
  Slot1.Key = FKey(FName("One"));
  Slot1.bCtrl = true;
  FKeyEvent Slot2 = Slot1;
  Slot2.Key = FKey(FName("Two"));
  FKeyEvent Tools;
  Tools.Key = FKey(FName("T"));
  Tools.bCtrl = true;
  Tools.bShift = true;
  FString Command;
  EXPECT_FALSE(UQD_ConsoleView::MatchCommandShortcut(Slot1, Console, Command)) << "a blank favourite does nothing";
  ASSERT_TRUE(UQD_ConsoleView::MatchCommandShortcut(Slot2, Console, Command));
  EXPECT_EQ(Command, "god");
  ASSERT_TRUE(UQD_ConsoleView::MatchCommandShortcut(Tools, Console, Command));
  EXPECT_EQ(Command, "equiploot dev");
  // Hiding the two lists also switches off their shortcuts: the same keys that matched above must
  // now be refused, so that a command cannot run from a list the user does not see.
  Console->bFavourites = false;
  Console->bCommon = false;
  EXPECT_FALSE(UQD_ConsoleView::MatchCommandShortcut(Slot2, Console, Command));
  EXPECT_FALSE(UQD_ConsoleView::MatchCommandShortcut(Tools, Console, Command));
  EXPECT_EQ(UQD_ConsoleView::GetFavouriteShortcut(-1), "");
  EXPECT_NE(UQD_ConsoleView::GetFavouriteShortcut(0), "");
  Console->Close();
}

TEST_F(ConsolePanelTest, TheWheelScrollsTheHoveredListWithinItsLines) {
  Console->Toggle();
  ASSERT_TRUE(Console->bVisible);
  UQD_ConsoleView* View = Console->View.Get();
  auto* History = NewObject<UVerticalBox>(View);
  // A plain box stands in as the history list, and its hover state is set by hand, because the
  // wheel acts on the list under the pointer.
  View->HistoryRegion = History;
  Viewport->LayoutAndPaint();
  History->SetHoveredInternal(true);
  // Three lines on a page of five would give a largest offset of -2, so the limit has to stop at
  // 0.
  Console->HistoryLineCount = 3;
  Console->HistoryPageSize = 5;
  Console->HistoryOffset = 0;
  View->NativeOnMouseWheel(FGeometry(), -1.f);
  EXPECT_EQ(Console->HistoryOffset, 0) << "fewer lines than a page stay at the top";
  Console->HistoryLineCount = 20;
  View->NativeOnMouseWheel(FGeometry(), -1.f);
  // One wheel step moves three lines. Ten more steps would reach 33, but with 20 lines and a page
  // of 5 the last valid offset is 15. Scrolling back ten steps from there stops at 0.
  EXPECT_EQ(Console->HistoryOffset, 3);
  View->NativeOnMouseWheel(FGeometry(), -10.f);
  EXPECT_EQ(Console->HistoryOffset, 15);
  View->NativeOnMouseWheel(FGeometry(), 10.f);
  EXPECT_EQ(Console->HistoryOffset, 0);
  History->SetHoveredInternal(false);
  Console->Close();
}

TEST_F(ConsolePanelTest, ResizeGripClampsThePanelHeight) {
  Console->Toggle();
  ASSERT_TRUE(Console->bVisible);
  TickFrames(1);
  Viewport->LayoutAndPaint();
  UQD_ConsoleResizeGrip* Grip = Console->View->ResizeGrip;
  // The panel grows when the grip is dragged up, so a move of -5000 ends at the largest height,
  // 1600, and +5000 at the smallest, 160. No move event is sent between press and release, so the
  // release itself must apply the final position.
  for (const auto& [Move, Expected] : {std::pair{-5000.0, 1600.f}, std::pair{5000.0, 160.f}}) {
    // The first drag changes the height and so moves the grip; without a new layout the second
    // press would aim at its old place.
    Viewport->LayoutAndPaint();
    const FGeometry& Now = Grip->GetCachedGeometry();
    const FVector2D Start(Now.Position.X + Now.Size.X / 2.0, Now.Position.Y + Now.Size.Y / 2.0);
    ASSERT_TRUE(Viewport->ProcessMouseButtonDownEvent(Start)) << Move;
    EXPECT_TRUE(Console->bResizing);
    Viewport->ProcessMouseButtonUpEvent(FVector2D(Start.X, Start.Y + Move));
    EXPECT_FLOAT_EQ(Console->PanelHeight, Expected) << Move;
    EXPECT_FALSE(Console->bResizing);
  }
}

TEST_F(ConsolePanelTest, StateChipsRecolourWithoutARebuildAndCollapseWithoutRoom) {
  auto* Widget = NewObject<UQD_ConsoleStateWidget>(GetTransientPackage());
  // Both entries share one id and differ in scope, so they must stay two chips. The status text
  // adds a third.
  Console->StateEntries = {FQD_ConsoleStateEntry{"a.b", "a.b", "1", "", "", EQD_ConsoleOrigin::Unreal, false, true},
                           FQD_ConsoleStateEntry{"a.b", "a.b", "2", "", "", EQD_ConsoleOrigin::Unreal, true, true}};
  Console->StateStatus = "Waiting";
  ++Console->StateRevision;
  EXPECT_GT(Widget->UpdateSummary(Console, 400.f, 300.f, 1.f), 0.f);
  ASSERT_EQ(Num(Widget->GetChips()), 3);
  EXPECT_EQ(Widget->GetChips()[0]->GetToolTipText().ToString(), "a.b\nScope: Local\nDefault: \nOrigin: Unreal\n");
  const int32 Rebuilds = Widget->GetRebuildCount();
  // The opacity changes without a new StateRevision, so the existing chips have to take the new
  // colour in place. The rebuild counter proves that they were not made again.
  Console->BackgroundOpacity = 0.5f;
  Widget->UpdateSummary(Console, 400.f, 300.f, 1.f);
  EXPECT_EQ(Widget->GetRebuildCount(), Rebuilds);
  EXPECT_FLOAT_EQ(Widget->GetChips()[0]->BrushColor.A, 0.5f);
  // With no height left the widget collapses and reports 0. With 5 it still shows, less than the
  // chips need, so the scroll bar appears.
  EXPECT_EQ(Widget->UpdateSummary(Console, 400.f, 0.f, 1.f), 0.f);
  EXPECT_EQ(Widget->GetVisibility(), ESlateVisibility::Collapsed);
  EXPECT_GT(Widget->UpdateSummary(Console, 400.f, 5.f, 1.f), 0.f);
  EXPECT_TRUE(Widget->IsScrollBarVisible());
}

// Adds a toast to the panel fixture. The feedback duration lives in a settings object that all
// tests reach through Get(), so TearDown puts it back to 2 seconds after a test has changed it.
class ConsoleToastTest : public ConsolePanelTest {
 protected:
  // Appends one message per line, numbered from 1, so a test can tell from the text which lines
  // were kept.
  FQD_ConsoleRecord RecordWithLines(int32 Lines) {
    FQD_ConsoleRecord Record;
    for (int32 I = 1; I <= Lines; ++I) Record.AppendOutput(Message(FString::Printf("line %d\n", I)));
    return Record;
  }
  std::shared_ptr<FQD_ConsoleExecutionToast> Toast = std::make_shared<FQD_ConsoleExecutionToast>();
  void TearDown() override {
    // The toast leaves the screen while the player and viewport it was shown on still exist; the
    // base TearDown comes after.
    Toast->Dismiss();
    UQD_ConsoleEditorSettings::Get()->CommandFeedbackDuration = 2.f;
    ConsolePanelTest::TearDown();
  }
};

TEST_F(ConsoleToastTest, StaysOpaqueForThreeQuartersAndIsGoneAtTheEnd) {
  Toast->Show(Local, "R1", "god", RecordWithLines(1));
  ASSERT_TRUE(Toast->IsShown());
  const FString Shown = ScreenText();
  EXPECT_NE(Shown.find("COMMAND ISSUED"), FString::npos);
  EXPECT_NE(Shown.find("god"), FString::npos);
  // The duration is 2 seconds, so fading starts at 1.5. The checks fall on both sides: fully
  // opaque after 1.45, partly faded after 1.8 and gone after 2.05. The loops wait on the console's
  // own clock and do not count frames, since elapsed time decides the opacity.
  const double Start = UQD_ConsoleSubsystem::GetClockSeconds();
  while (UQD_ConsoleSubsystem::GetClockSeconds() - Start < 1.45) TickFrames(1, 0.05f);
  EXPECT_FLOAT_EQ(Toast->GetRoot()->GetRenderOpacity(), 1.f);
  while (UQD_ConsoleSubsystem::GetClockSeconds() - Start < 1.8) TickFrames(1, 0.05f);
  EXPECT_LT(Toast->GetRoot()->GetRenderOpacity(), 1.f);
  EXPECT_GT(Toast->GetRoot()->GetRenderOpacity(), 0.f);
  while (UQD_ConsoleSubsystem::GetClockSeconds() - Start < 2.05) TickFrames(1, 0.05f);
  EXPECT_FALSE(Toast->IsShown());
  EXPECT_EQ(ScreenText().find("COMMAND ISSUED"), FString::npos);
}

TEST_F(ConsoleToastTest, DurationRulesAndTheLastSixLines) {
  struct FCase {
    float Setting;
    double Expected;
  };
  // Zero stays 0 and means no toast, a value that is not a number falls back to 2, 5 is capped at
  // 2, and 1 lies within the range and is kept.
  for (const FCase& Case : {FCase{0.f, 0.0}, FCase{std::nanf(""), 2.0}, FCase{5.f, 2.0}, FCase{1.f, 1.0}}) {
    UQD_ConsoleEditorSettings::Get()->CommandFeedbackDuration = Case.Setting;
    EXPECT_EQ(FQD_ConsoleExecutionToast::GetDuration(), Case.Expected) << Case.Setting;
  }
  UQD_ConsoleEditorSettings::Get()->CommandFeedbackDuration = 0.f;
  Toast->Show(Local, "R1", "god", RecordWithLines(1));
  EXPECT_FALSE(Toast->IsShown()) << "a duration of 0 disables the toast";

  UQD_ConsoleEditorSettings::Get()->CommandFeedbackDuration = 2.f;
  Toast->Show(Local, "R1", "god", RecordWithLines(10));
  ASSERT_TRUE(Toast->IsShown());
  UVerticalBox* Rows = Toast->GetRows();
  ASSERT_EQ(Rows->GetChildrenCount(), 7);
  EXPECT_EQ(Cast<UTextBlock>(Rows->GetChildAt(0))->GetText().ToString(), "...");
  EXPECT_EQ(Cast<URichTextBlock>(Rows->GetChildAt(1))->GetPlainText(), "line 5");
  EXPECT_EQ(Cast<URichTextBlock>(Rows->GetChildAt(6))->GetPlainText(), "line 10");

  FQD_ConsoleRecord Verbose;
  Verbose.AppendOutput(Message("hidden\n", "", EQD_ConsoleOutputLevel::Verbose));
  // Showing a second record replaces the rows of the first. Its one message is verbose and
  // filtered out, and no "..." row marks what was hidden.
  Toast->Show(Local, "R2", "stat", Verbose);
  EXPECT_EQ(Toast->GetRows()->GetChildrenCount(), 0) << "verbose output shows no rows";
}

TEST_F(ConsoleToastTest, OpeningTheEngineConsoleRemovesTheToastNextFrame) {
  auto* EngineConsole = NewObject<UConsole>(Viewport);
  Viewport->SetViewportConsole(EngineConsole);
  Toast->Show(Local, "R1", "god", RecordWithLines(1));
  ASSERT_TRUE(Toast->IsShown());
  EngineConsole->FakeGotoState("Open");
  // The toast notices the opened engine console during its frame update, not at the moment of the
  // change, so one tick is needed before the check.
  TickFrames(1, 0.05f);
  EXPECT_FALSE(Toast->IsShown());
  // Detaches the console made for this test, so that the viewport is not left with an open
  // console.
  Viewport->SetViewportConsole(nullptr);
}

}  // namespace

namespace {

// The thumb's size is the page divided by the line count, and a scroll position is a fraction of
// the whole list that is turned into a line offset. The offset is then held between 0 and the
// first line of the last page.
TEST_F(ConsolePanelTest, TheScrollBarShowsThePageAndScrollsWithinTheList) {
  Console->Toggle();
  ASSERT_TRUE(Console->bVisible);
  auto* Scroll = NewObject<UQD_ConsoleSuggestionScroll>(Console->View.Get());
  Console->HistoryLineCount = 0;
  Console->HistoryPageSize = 1;
  Console->HistoryOffset = 0;
  Scroll->BindConsole(Console, true);
  EXPECT_FLOAT_EQ(Scroll->GetThumbFraction(), 1.f) << "an empty list divides by one";
  Console->HistoryLineCount = 40;
  Console->HistoryPageSize = 10;
  // Bound again after the counts changed, so that the thumb is worked out from the new values: 10
  // of 40 lines is 0.25.
  Scroll->BindConsole(Console, true);
  EXPECT_FLOAT_EQ(Scroll->GetThumbFraction(), 0.25f);
  Scroll->UserScrolled(0.5f);
  EXPECT_EQ(Console->HistoryOffset, 20);
  EXPECT_FLOAT_EQ(Scroll->GetOffsetFraction(), 0.5f);
  // 1.0 of 40 lines would be offset 40, past the end; it is held at 40 - 10 = 30, where the last
  // page is still full. Below, 0.01 gives 0.4 of a line, which becomes offset 0.
  Scroll->UserScrolled(1.f);
  EXPECT_EQ(Console->HistoryOffset, 30) << "at most the last page";
  Scroll->UserScrolled(0.01f);
  EXPECT_EQ(Console->HistoryOffset, 0);
  Scroll->UserScrolled(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(Console->HistoryOffset, 0);
  Console->Close();
}

TEST_F(ConsolePanelTest, CompletionTextFollowsTheCaretAndRightTakesIt) {
  Console->Toggle();
  ASSERT_TRUE(Console->bVisible);
  Viewport->TypeText("coun");
  TickFrames(2);
  // The completion text is the rest of the selected suggestion after what was typed, so the test
  // first makes sure that a suggestion is selected. "coun" against Count leaves "t".
  ASSERT_EQ(Console->Selected, TOptional<int32>(0));
  UQD_ConsoleInput* Line = Console->View->InputLine;
  EXPECT_EQ(Line->GetCompletionText(), "t");
  const FWidgetDrawElement* Completion = nullptr;
  Viewport->LayoutAndPaint();
  // Looks for the completion by its kind of draw element, because it is painted separately from
  // the typed text.
  for (const FWidgetDrawElement& Element : Viewport->GetDrawList().Elements) {
    if (Element.Kind == FName("ConsoleCompletion")) Completion = &Element;
  }
  ASSERT_NE(Completion, nullptr);
  EXPECT_EQ(Completion->Text, "t");
  Viewport->PressKey(EKeys::Left);
  TickFrames(2);
  EXPECT_EQ(Line->GetCompletionText(), "") << "only with the caret at the end";
  Viewport->PressKey(EKeys::End);
  TickFrames(2);
  EXPECT_EQ(Line->GetCompletionText(), "t");
  // At the end of the line Right has no character to move over, so it takes the suggestion. The
  // completion must then disappear, or it would offer text that is already there.
  Viewport->PressKey(EKeys::Right);
  EXPECT_TRUE(Console->Input.StartsWith("Count")) << *Console->Input;
  EXPECT_EQ(Line->GetCompletionText(), "") << "an accepted suggestion shows no completion";
  Console->Close();
}

TEST_F(ConsolePanelTest, FocusLeavingThePanelClosesItWhenTheSettingIsOn) {
  UQD_ConsoleEditorSettings* Settings = UQD_ConsoleEditorSettings::Get();
  auto* Elsewhere = NewObject<UButton>(GameInstance);
  Viewport->AddWidget(Elsewhere, 0);
  for (const bool bAutoClose : {false, true}) {
    // Runs the same loss of focus with the setting off and on; the panel's visibility afterwards
    // must be the opposite of the setting.
    Settings->bAutoCloseOnFocusLost = bAutoClose;
    Console->Toggle();
    ASSERT_TRUE(Console->bVisible);
    TickFrames(1);
    Viewport->SetKeyboardFocus(Elsewhere);
    TickFrames(2);
    EXPECT_EQ(Console->bVisible, !bAutoClose) << bAutoClose;
    EXPECT_EQ(Viewport->GetKeyboardFocusedWidget(), Elsewhere) << "closing on focus loss leaves the focus where it went";
    // With the setting off the panel is still open here. It must be closed, because Toggle at the
    // start of the next round would otherwise close it instead of opening it.
    if (Console->bVisible) Console->Close();
  }
  Settings->bAutoCloseOnFocusLost = true;
  Viewport->RemoveWidget(Elsewhere);
}

TEST_F(ConsolePanelTest, ThePreferencesPopUpOpensOnItsButtonAndEscapeClosesIt) {
  Console->Toggle();
  ASSERT_TRUE(Console->bVisible);
  TickFrames(1);
  Viewport->LayoutAndPaint();
  UQD_ConsoleView* View = Console->View.Get();
  ASSERT_TRUE(Viewport->ClickWidget(View->PreferencesButton));
  ASSERT_TRUE(View->IsPreferencesOpen());
  auto* Popup = Cast<UQD_ConsolePreferences>(View->Preferences->GetMenuWidget());
  ASSERT_NE(Popup, nullptr);
  EXPECT_EQ(Popup->View.Get(), View);
  TickFrames(1);
  // This test does not register the console commands, so the pop-up shows its notice in place of
  // usable shortcuts.
  EXPECT_NE(ScreenText().find("Console shortcuts are not available in this session."), FString::npos) << ScreenText();
  // A switch in the pop-up changes the panel.
  const bool bCommon = Console->bCommon;
  Viewport->LayoutAndPaint();
  const FGeometry& SwitchPlace = Popup->Switches[EQD_ConsoleUIToggle::Common]->GetCachedGeometry();
  EXPECT_LE(SwitchPlace.Position.X + SwitchPlace.Size.X, Viewport->GetViewportSize().X) << "the pop-up stays on the screen";
  ASSERT_TRUE(Viewport->ClickWidget(Popup->Switches[EQD_ConsoleUIToggle::Common]));
  EXPECT_NE(Console->bCommon, bCommon);
  EXPECT_TRUE(Console->bVisible) << "focus inside the pop-up keeps the console open";
  // Focus goes to the pop-up so that Escape reaches it first. Escape then closes just the pop-up,
  // leaves the panel open and returns the focus to the input line, ready for typing.
  Viewport->SetKeyboardFocus(Popup);
  Viewport->PressKey(EKeys::Escape);
  EXPECT_FALSE(View->IsPreferencesOpen());
  EXPECT_TRUE(Console->bVisible);
  EXPECT_EQ(Viewport->GetKeyboardFocusedWidget(), Console->InputWidget.Get());
  Console->SetPanelVisible(EQD_ConsoleUIToggle::Common, bCommon);
  Console->Close();
}

TEST_F(ConsolePanelTest, SideListsShowTheirRowsAndARowRunsItsLine) {
  UQD_ConsoleEditorSettings::Get()->SetToggle(EQD_ConsoleUIToggle::History, true);
  // Carries the changed setting over to the console. It is done before the panel opens, so the
  // history list is enabled from the start.
  Console->ApplyPanelPreferences();
  Console->Favourites = {"qd.Test.Count 7"};
  Console->Toggle();
  ASSERT_TRUE(Console->bVisible);
  TickFrames(1);
  const FString Shown = ScreenText();
  EXPECT_NE(Shown.find("COMMON COMMANDS"), FString::npos);
  EXPECT_NE(Shown.find("Get and equip tools"), FString::npos);
  EXPECT_NE(Shown.find("qd.Test.Count 7"), FString::npos) << Shown;
  UQD_ConsoleView* View = Console->View.Get();
  ASSERT_EQ(View->FavouriteRows->GetChildrenCount(), 2) << "the heading and one favourite";
  Viewport->LayoutAndPaint();
  // Child 0 is the heading, so index 1 is the favourite's row. Clicking it runs the stored line
  // with its argument, which the history entry confirms.
  ASSERT_TRUE(Viewport->ClickWidget(View->FavouriteRows->GetChildAt(1)));
  ASSERT_FALSE(Console->History.empty());
  EXPECT_EQ(Console->History[0].Command, "qd.Test.Count 7");
  // Running a line may leave the panel open or closed, so the history heading is looked for just
  // when there is still a panel to draw it.
  if (Console->bVisible) {
    TickFrames(1);
    EXPECT_NE(ScreenText().find("HISTORY"), FString::npos);
    Console->Close();
  }
  // Switches the history list off again in the shared settings, so that later tests do not start
  // with it shown.
  UQD_ConsoleEditorSettings::Get()->SetToggle(EQD_ConsoleUIToggle::History, false);
}

}  // namespace
