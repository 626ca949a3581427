// Preferences with their limits, favourites, command groups and running a group.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ConsoleSubsystemFixture.h"
#include "Core/Config.h"
#include "Core/FileManager.h"
#include "Core/Logging.h"
#include "Object/UObjectGlobals.h"
#include "QD_ConsoleCommands.h"
#include "QD_ConsoleGroups.h"
#include "QD_ConsoleSchema.h"

namespace {

// Reads the file on disk and not the configuration in memory. The tests use the difference to tell
// a save, which stays in memory, from a flush.
FString SavedSettingsText() {
  FString Text;
  FFileHelper::LoadFileToString(Text, FConfigCacheIni::GetSavedFilename("EditorPerProjectUserSettings"));
  return Text;
}

class ConsolePreferencesTest : public FConsoleSubsystemTest {
 protected:
  // The tests need the counting command, group.run and the provider that lists the groups as
  // values.
  TArray<UClass*> GetDeclaringClasses() const override {
    return {UConsoleTestCount::StaticClass(), UQD_ConsoleGroupRunCheat::StaticClass(),
            UQD_ConsoleGroupValueProvider::StaticClass()};
  }
  UQD_ConsoleEditorSettings* Settings() const { return UQD_ConsoleEditorSettings::Get(); }
  // Stores the list directly, without the checks of RenameGroup. That lets a test set up a name
  // with a space, which a rename would refuse.
  void SetGroups(const TArray<FQD_ConsoleCommandGroup>& Groups) { StoreConsoleGroups(Groups); }
  // Keeps the order of the console's list, so that one comparison checks both names and positions.
  TArray<FString> GroupNames() const {
    TArray<FString> Names;
    for (const FQD_ConsoleCommandGroup& Group : Console->Groups) Names.push_back(Group.Name);
    return Names;
  }
};

TEST_F(ConsolePreferencesTest, SettersLimitTheirValuesAndIgnoreNonFiniteOnes) {
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  Settings()->SetBackgroundOpacity(1.5f);
  EXPECT_EQ(Settings()->BackgroundOpacity, 1.f);
  Settings()->SetBackgroundOpacity(NaN);
  // NaN leaves the earlier value of 1 in place. A limit built from comparisons alone cannot be
  // relied on here, since every ordering comparison with NaN is false.
  EXPECT_EQ(Settings()->BackgroundOpacity, 1.f);
  Settings()->SetCommandFeedbackDuration(5.f);
  EXPECT_EQ(Settings()->CommandFeedbackDuration, 2.f);
  // Writing the field directly goes past the setter, as a stored value could. The getter still has
  // to return a finite duration.
  Settings()->CommandFeedbackDuration = NaN;
  EXPECT_EQ(Settings()->GetCommandFeedbackDuration(), 2.f);
  Settings()->BackgroundOpacity = NaN;
  Console->ApplyPanelPreferences();
  // A stored opacity that is not finite is replaced by 0.85 when the panel takes over the
  // preferences.
  EXPECT_EQ(Console->BackgroundOpacity, 0.85f);
}

TEST_F(ConsolePreferencesTest, StoredPanelHeightIsLimitedAtTheNextSave) {
  // 50 lies below the smallest height that a save allows, 160, so the test can follow where the
  // limit takes effect.
  ASSERT_TRUE(FFileHelper::SaveStringToFile("[/Script/QDDeveloperConsole.QD_ConsoleEditorSettings]\nPanelHeight=50\n",
                                            FConfigCacheIni::GetSavedFilename("EditorPerProjectUserSettings")));
  // Drops the configuration held in memory, so that the reload has to read the file just written.
  GConfig->Reset();
  Settings()->ReloadPreferences();
  Console->ApplyPanelPreferences();
  // Loading does not apply the limit; the panel gets the 50 from the file.
  EXPECT_EQ(Console->PanelHeight, 50.f);
  // A save without a flush changes the configuration in memory only.
  Console->SetSidePanels(false, true);
  EXPECT_FALSE(Console->bCommon);
  EXPECT_TRUE(Console->bFavourites);
  // Saving the side panels also brought the height up to 160, although the call did not mention
  // it. The file keeps 50 until the flush below.
  EXPECT_EQ(Settings()->PanelHeight, 160.f);
  EXPECT_TRUE(SavedSettingsText().Contains("PanelHeight=50"));
  Settings()->FlushPreferences();
  EXPECT_TRUE(SavedSettingsText().Contains("bShowCommon=False"));

  // Turning the summary off clears what it shows.
  Console->StateEntries.push_back(FQD_ConsoleStateEntry());
  // Taken after the entry was added by hand, so the difference counts only what SetStateSummary
  // does: one step for clearing the list.
  const int32 Revision = Console->StateRevision;
  Console->SetStateSummary(false);
  EXPECT_TRUE(Console->StateEntries.empty());
  EXPECT_EQ(Console->StateRevision, Revision + 1);
  EXPECT_FALSE(Console->bStateSummary);
}

TEST_F(ConsolePreferencesTest, FavouritesMatchByCanonicalFormAndFlushAtOnce) {
  Console->ToggleFavourite("QD.TEST.COUNT 3");
  // The line is stored as typed. Case, extra spaces and quotes are levelled out only when two
  // lines are compared.
  EXPECT_EQ(Console->Favourites, (TArray<FString>{"QD.TEST.COUNT 3"}));
  EXPECT_TRUE(SavedSettingsText().Contains("FavouriteCommands=QD.TEST.COUNT 3")) << "a toggle flushes the file";
  EXPECT_TRUE(Console->IsFavourite("qd.test.count   \"3\""));
  Console->ToggleFavourite("qd.test.count \"3\"");
  EXPECT_TRUE(Console->Favourites.empty()) << "another spelling of the same line removes the favourite";
  Console->ToggleFavourite("qd.test.count 3");
  EXPECT_EQ(Console->Favourites, (TArray<FString>{"qd.test.count 3"}));
  // A blank line is not a favourite, so the list keeps its one entry.
  Console->ToggleFavourite("   ");
  EXPECT_EQ(Num(Console->Favourites), 1);
  Console->ToggleFavourite("God");
  // The first entry goes to index 1, which puts "God" in front.
  Console->MoveFavourite(0, 1);
  EXPECT_EQ(Console->Favourites, (TArray<FString>{"God", "qd.test.count 3"}));
}

TEST_F(ConsolePreferencesTest, GroupsTakeFreeDefaultNamesAndCheckRenames) {
  // AddGroup returns the index of the new group, here 0 in an empty list.
  EXPECT_EQ(Console->AddGroup(), 0);
  EXPECT_EQ(GroupNames(), (TArray<FString>{"Group1"}));
  SetGroups({{"Group2", {}}, {"Group3", {}}});
  // Group1 is free but is not used. The new group is the third, Group3 is already taken, and so it
  // becomes Group4.
  EXPECT_EQ(Console->AddGroup(), 2);
  EXPECT_EQ(GroupNames(), (TArray<FString>{"Group2", "Group3", "Group4"}));

  // The rows build on each other. The group at index 0 becomes "Tidy", with its outer spaces
  // removed, keeps that name through the refused rows, and ends as "1234567890".
  const struct {
    const char* Name;
    const char* Error;
  } Renames[] = {
      {"  Tidy  ", ""},
      {"two words", "Group names cannot contain spaces or quotes."},
      {"say\"hi", "Group names cannot contain spaces or quotes."},
      {"42", "Group names cannot be only digits: a number selects a group by its position."},
      {"1234567890", ""},
      {"GROUP3", "Another group is already named Group3."},
      {"", "Enter a group name."},
      {"group4", ""},
  };
  for (const auto& Case : Renames) {
    // A name starting with a small g goes to index 2, all others to index 0. So "group4" changes
    // only the case of the group's own name, which is no conflict, while "GROUP3" on index 0
    // collides with another group.
    EXPECT_EQ(Console->RenameGroup(Case.Name[0] == 'g' ? 2 : 0, Case.Name).ToString(), Case.Error) << Case.Name;
  }
  EXPECT_EQ(GroupNames(), (TArray<FString>{"1234567890", "Group3", "group4"}));
  // Moving a group onto itself and moving it to 5, past the end of three groups, change nothing.
  // If 5 were cut down to the last index, the move after it would give a different order.
  Console->MoveGroup(0, 0);
  Console->MoveGroup(0, 5);
  Console->MoveGroup(0, 2);
  EXPECT_EQ(GroupNames(), (TArray<FString>{"Group3", "group4", "1234567890"}));
  // The test calls no flush, so the group operations must have written the file themselves.
  EXPECT_TRUE(SavedSettingsText().Contains("CommandGroups="));

  // Positions count from one: "2" is index 1, and with three groups both "0" and "4" select
  // nothing.
  EXPECT_EQ(FindCommandGroup("2"), TOptional<int32>(1));
  EXPECT_FALSE(FindCommandGroup("0"));
  EXPECT_FALSE(FindCommandGroup("4"));
  // Lookup by name drops outer spaces and ignores case.
  EXPECT_EQ(FindCommandGroup(" GROUP4 "), TOptional<int32>(1));
  EXPECT_EQ(FindCommandGroup("1234567890"), TOptional<int32>(2)) << "ten digits are a name";
}

TEST_F(ConsolePreferencesTest, GroupsSurviveTheConfigurationFileAndInvalidNamesShowByPosition) {
  // The second name contains a space, so it could not have come from a rename.
  SetGroups({{"Warmup", {"qd.Test.Count 1", "God"}}, {"bad name", {"x"}}});
  GConfig->Reset();
  Settings()->ReloadPreferences();
  ASSERT_EQ(Num(Settings()->CommandGroups), 2);
  EXPECT_EQ(Settings()->CommandGroups[0].Commands, (TArray<FString>{"qd.Test.Count 1", "God"}));
  const TArray<FQD_ConsoleOption> Options = GetDefault<UQD_ConsoleGroupValueProvider>()->Complete(FQD_ConsoleValueContext());
  ASSERT_EQ(Num(Options), 2);
  EXPECT_EQ(Options[0].Value, "Warmup");
  EXPECT_EQ(Options[0].Detail, "Group 1 - 2 commands");
  // The provider offers the position as the value when the name is not valid, and keeps the real
  // name for display as the label.
  EXPECT_EQ(Options[1].Value, "2");
  EXPECT_EQ(Options[1].Label, "bad name");
  EXPECT_EQ(Options[1].Detail, "Group 2 - 1 command");
}

TEST_F(ConsolePreferencesTest, GroupRunRunsItsLinesAndRefusesToRunItself) {
  // The third line of Loop names its own group in another case, and the second is blank. Empty has
  // two lines, but neither holds a command.
  SetGroups({{"Loop", {"qd.Test.Count 1", "  ", "group.run loop", "qd.Test.Count 2"}}, {"Empty", {" ", ""}}});
  TArray<FString> Output;
  TArray<FString> States;
  auto Sink = [&](const TArray<FQD_ConsoleOutputMessage>& Messages, const FString& State) {
    for (const FQD_ConsoleOutputMessage& Message : Messages) Output.push_back(Message.Text);
    if (!State.IsEmpty()) States.push_back(State);
  };
  RunWithContext(Player, "a", "group.run Loop", Sink);
  // The counts 1 and 2 both ran, so neither the blank line nor the refused group.run stopped the
  // lines after it.
  ASSERT_EQ(Num(GetConsoleTestRuns()), 2);
  EXPECT_EQ(GetConsoleTestRuns()[0].Argument, "1");
  EXPECT_EQ(GetConsoleTestRuns()[1].Argument, "2");
  FString All;
  for (const FString& Text : Output) All += Text;
  EXPECT_TRUE(All.Contains("> qd.Test.Count 1")) << *All;
  EXPECT_TRUE(All.Contains("Group Loop is already running. A group cannot run itself.")) << *All;
  // A group left in this list would be refused as already running the next time.
  EXPECT_TRUE(UQD_ConsoleGroupRunCheat::GetRunningGroups().empty());

  Output.clear();
  // "2" selects Empty by its position. Blank lines do not count as commands, hence the message.
  RunWithContext(Player, "b", "group.run 2", Sink);
  All.Empty();
  for (const FString& Text : Output) All += Text;
  EXPECT_TRUE(All.Contains("Group Empty has no commands.")) << *All;

  // An unknown group fails before anything runs.
  EXPECT_EQ(ParseCommandLine(Player, "group.run 3").Message, "Group: No console group is named or numbered 3.");
}

// Groups that each run the next one twice double with every level (2^24 lines from 24 groups):
// one run stops at its bound, says so once, and the next run starts afresh.
TEST_F(ConsolePreferencesTest, AGroupRunExpandsToABoundedNumberOfLines) {
  TArray<FQD_ConsoleCommandGroup> Groups;
  for (int32 Index = 0; Index < 24; ++Index) {
    // Each group holds the same line twice: G0 runs G1 twice, and so on, up to G23, which runs the
    // counting command.
    const FString Next = Index == 23 ? FString("qd.Test.Count 1") : FString::Printf("group.run G%d", Index + 1);
    Groups.push_back({FString::Printf("G%d", Index), {Next, Next}});
  }
  SetGroups(Groups);
  FString All;
  auto Sink = [&](const TArray<FQD_ConsoleOutputMessage>& Messages, const FString&) {
    for (const FQD_ConsoleOutputMessage& Message : Messages) All += Message.Text + "\n";
  };
  FLogCapture Log;
  RunWithContext(Player, "a", "group.run G0", Sink);
  // The group.run lines on the way down to G23 use up the bound too, so the counted commands stay
  // strictly below it.
  EXPECT_LT(Num(GetConsoleTestRuns()), MaxConsoleGroupRunLines);
  // The innermost group running when the bound is reached says so, once.
  const FString Stopped = FString::Printf("Group G23 stopped: one group run may expand to at most %d lines.", MaxConsoleGroupRunLines);
  // The message may arrive through the log or through the sink, so both places are added up and
  // together must give one.
  EXPECT_EQ(Log.Count(Stopped) + (All.Contains(Stopped) ? 1 : 0), 1) << *All.Right(400);
  EXPECT_TRUE(UQD_ConsoleGroupRunCheat::GetRunningGroups().empty());
  // Removes the runs of the large expansion, so that the last check sees only the one line of
  // Small.
  GetConsoleTestRuns().clear();
  SetGroups({{"Small", {"qd.Test.Count 3"}}});
  RunWithContext(Player, "b", "group.run Small", Sink);
  EXPECT_EQ(Num(GetConsoleTestRuns()), 1);
}

}  // namespace

namespace {

TEST_F(ConsolePreferencesTest, ConsoleShortcutTakesKeyboardChordsThatNoOtherCommandUses) {
  // Without registered commands there is no binding to change, and the setter reports this instead
  // of failing silently.
  EXPECT_EQ(Settings()->SetConsoleShortcut(FInputChord(EKeys::F2)).ToString(),
            "Console shortcuts are not available in this session.");
  FQD_ConsoleCommands::Register();
  // Log gets this chord beforehand, so that the row with the same chord below meets a conflict.
  FQD_ConsoleCommands::Get()->UIToggles[static_cast<int32>(EQD_ConsoleUIToggle::Log)]->SetActiveChord(
      FInputChord(EKeys::L, false, true), EMultipleKeyBindingIndex::Primary);
  EXPECT_EQ(Settings()->GetConsoleShortcut(), FInputChord(EKeys::Tilde));
  const struct {
    FInputChord Chord;
    const char* Error;
  } Cases[] = {
      {FInputChord(EKeys::Tilde), ""},
      {FInputChord(EKeys::Gamepad_FaceButton_Bottom), "Choose a keyboard key, optionally with Ctrl, Alt or Shift."},
      {FInputChord(FKey("LeftMouseButton")), "Choose a keyboard key, optionally with Ctrl, Alt or Shift."},
      {FInputChord(EKeys::LeftShift), "Choose a keyboard key, optionally with Ctrl, Alt or Shift."},
      {FInputChord(EKeys::L, false, true), "This shortcut is already assigned to Log. Choose another shortcut."},
      {FInputChord(EKeys::F2, false, true), ""},
  };
  // The order matters: refused chords must leave the binding alone, and the last row is the one
  // that should remain.
  for (const auto& Case : Cases) {
    EXPECT_EQ(Settings()->SetConsoleShortcut(Case.Chord).ToString(), Case.Error) << *Case.Chord.Key.GetDisplayName();
  }
  EXPECT_EQ(Settings()->GetConsoleShortcut(), FInputChord(EKeys::F2, false, true));
  // Unlike an unsuitable key, an empty chord is a valid request and gives no error.
  EXPECT_EQ(Settings()->SetConsoleShortcut(FInputChord()).ToString(), "");
  EXPECT_FALSE(Settings()->GetConsoleShortcut().Key.IsValid()) << "an empty chord removes the shortcut";
  // The default stays the tilde key, whatever the user has set or removed.
  EXPECT_EQ(Settings()->GetDefaultConsoleShortcut(), FInputChord(EKeys::Tilde));
  // The commands are shared by the whole process, so they have to go before another test runs.
  FQD_ConsoleCommands::Unregister();
}

}  // namespace
