// Input assistance: the native catalogue, ranking, typed values, acceptance and save slots.

#include <gtest/gtest.h>

#include <filesystem>

#include "ConsoleSubsystemFixture.h"
#include "Core/Console.h"
#include "Core/FileManager.h"
#include "Core/Paths.h"
#include "Framework/Pawn.h"
#include "Input/InputCoreTypes.h"
#include "Object/Reflection.h"
#include "QD_ConsoleArgumentBuilder.h"
#include "QD_ConsoleCommandBuilder.h"
#include "QD_ConsoleShowFlags.h"
#include "QD_ConsoleValueProvider.h"
#include "Script/ScriptReload.h"
#include "UI/Widget.h"

// Fruit names with one whose destination is missing.
class UConsoleTestFruitProvider : public UQD_ConsoleValueProvider {
  // Complete hands back the same nine names for every query and leaves Query alone, so whatever
  // filtering and order the tests see is the console's own work.
  QD_CLASS(UConsoleTestFruitProvider, UQD_ConsoleValueProvider)
  UConsoleTestFruitProvider() { TypeId = FName("TestFruit"); }
  TArray<FQD_ConsoleOption> Complete(const FQD_ConsoleValueContext& Query) const override {
    TArray<FQD_ConsoleOption> Options;
    // The names stand out of order on purpose of the ranking tests: for the typed text "app" the
    // exact match is only fifth here, yet it has to be listed first.
    for (const char* Name : {"pineapple", "apple", "appMissing", "applesauce", "app", "apple pie", "strawberry",
                             "berry", "blueberry"}) {
      FQD_ConsoleOption Option;
      Option.Value = Name;
      // The mark has to outweigh the match: "appMissing" begins with "app", but is expected even
      // after "pineapple", which only contains it.
      if (Option.Value == "appMissing") Option.Destination = EQD_ConsoleValueStatus::Missing;
      Options.push_back(Option);
    }
    return Options;
  }
};
QD_IMPLEMENT_CLASS(UConsoleTestFruitProvider, QDDeveloperConsoleTests) {}

class UConsoleTestLevelProvider : public UQD_ConsoleValueProvider {
  QD_CLASS(UConsoleTestLevelProvider, UQD_ConsoleValueProvider)
  UConsoleTestLevelProvider() { TypeId = FName("TestLevel"); }
  TArray<FQD_ConsoleOption> Complete(const FQD_ConsoleValueContext& Query) const override {
    TArray<FQD_ConsoleOption> Options;
    // "3" is given twice and must be listed once. "5" is also the command's default and "7" the
    // value typed in the test, so each of the three meets another source of the same value.
    for (const char* Value : {"3", "5", "7", "3"}) {
      FQD_ConsoleOption Option;
      Option.Value = Value;
      Options.push_back(Option);
    }
    return Options;
  }
};
QD_IMPLEMENT_CLASS(UConsoleTestLevelProvider, QDDeveloperConsoleTests) {}

// "qd.Test.Pick <Fruit>" and "qd.Test.Level <Level>" (default 5, examples from a provider).
class UConsoleTestPick : public UQD_ConsoleCheat {
  QD_CLASS(UConsoleTestPick, UQD_ConsoleCheat)
  void Define(UQD_ConsoleCommandBuilder* Command) const override {
    Command->Name("qd.Test.Pick")->Arg("Fruit", UQD_ConsoleArgs::Custom(UConsoleTestFruitProvider::StaticClass()))
        ->Local()->ExecuteByName("Run");
  }
  // Empty, since the tests only complete this command's line and never execute it.
  void Run(UQD_ConsoleExecution* Execution, const FString& Fruit) {}
};
QD_IMPLEMENT_CLASS(UConsoleTestPick, QDDeveloperConsoleTests) {
  // Run has to be registered under the name that Define passes to ExecuteByName; the strings are
  // its parameter names in order.
  QD_FUNCTION(R, Run, FUNC_Native, {"Execution", "Fruit"});
}

class UConsoleTestLevel : public UQD_ConsoleCheat {
  QD_CLASS(UConsoleTestLevel, UQD_ConsoleCheat)
  void Define(UQD_ConsoleCommandBuilder* Command) const override {
    // The default and the examples come from two sources, so the list for this argument is merged
    // from the typed value, the default and the provider.
    Command->Name("qd.Test.Level")
        ->Arg("Level", UQD_ConsoleArgs::Int()->Default(5)->Examples(UConsoleTestLevelProvider::StaticClass()))
        ->Local()
        ->ExecuteByName("Run");
  }
  void Run(UQD_ConsoleExecution* Execution, int32 Level) {}
};
QD_IMPLEMENT_CLASS(UConsoleTestLevel, QDDeveloperConsoleTests) {
  QD_FUNCTION(R, Run, FUNC_Native, {"Execution", "Level"});
}

// A pawn with an Exec function of the cheat manager's name: an earlier receiver.
class AConsoleTestGodPawn : public APawn {
  QD_CLASS(AConsoleTestGodPawn, APawn)
  void God() {}
};
QD_IMPLEMENT_CLASS(AConsoleTestGodPawn, QDDeveloperConsoleTests) {
  // FUNC_Exec makes God callable from the console, with the same flags as the cheat manager's God,
  // so the two compete for one name.
  QD_FUNCTION(R, God, FUNC_Native | FUNC_Exec);
}

namespace {

class ConsoleSuggestionTest : public FConsoleSubsystemTest {
 protected:
  // Replaces the base list, which the base SetUp reads through this virtual call. A class left out
  // here is not declared to the registry, so a new test command or definitions class must be
  // added. UConsoleTestDefinitions declares nothing until a test fills GetTestDefinitions().
  TArray<UClass*> GetDeclaringClasses() const override {
    return {UConsoleTestCount::StaticClass(),         UConsoleTestPick::StaticClass(),
            UConsoleTestLevel::StaticClass(),         UConsoleTestFruitProvider::StaticClass(),
            UConsoleTestLevelProvider::StaticClass(), UConsoleTestDefinitions::StaticClass()};
  }
  void SetUp() override {
    // The base creates Console, so it has to run before the flag is set.
    FConsoleSubsystemTest::SetUp();
    Console->bVisible = true;  // as the view leaves it once open
  }
  // The caret goes to the end of the text, so the last token is the one being completed.
  void Type(const FString& Text) { Console->SetInput(Text, Text.Len()); }
  // Collects the listed values in their shown order, at most Max of them, so that a test can
  // compare just the head of a long list.
  TArray<FString> Values(int32 Max = 100) const {
    TArray<FString> Result;
    for (int32 Index = 0; Index < std::min(Max, Console->GetSuggestionCount()); ++Index) {
      Result.push_back(Console->GetSuggestion(Index).Value);
    }
    return Result;
  }
  // A name can be in the catalogue several times, once for each receiver or variable; the entry
  // that is not shadowed is the one that would run. The result points into the catalogue, so look
  // it up again after a rebuild. Null means no unshadowed entry has that name.
  const FQD_ConsoleCommandInfo* FindEntry(const FString& Name) const {
    for (const FQD_ConsoleCommandInfo& Info : Console->GetNativeCatalogue()) {
      if (QD::Ascii::Equals(Info.Name, Name) && !Info.bShadowed) return &Info;
    }
    return nullptr;
  }
};

TEST_F(ConsoleSuggestionTest, CommandNamesRankExactThenPrefixThenSubstring) {
  Type("count");
  const TArray<FString> Listed = Values();
  ASSERT_FALSE(Listed.empty());
  // This is the cheat manager's Exec function, an exact match apart from case; "qd.Test.Count"
  // merely contains the text and comes further down.
  EXPECT_EQ(Listed[0], "Count");
  EXPECT_EQ(Console->Selected, TOptional<int32>(0));
  int32 LastQuality = 0;
  for (const FString& Value : Listed) {
    // Grades each value 0 for exact, 1 for prefix and 2 for substring. The grade may stay or rise
    // along the list: 0, 1, 1, 2 passes, while 0, 2, 1 fails at its last value.
    const int32 Quality = QD::Ascii::Equals(Value, "count") ? 0 : Value.StartsWith("count") ? 1 : 2;
    EXPECT_GE(Quality, LastQuality) << *Value;
    LastQuality = Quality;
    EXPECT_TRUE(Value.Contains("count")) << *Value;
  }
  EXPECT_NE(std::find(Listed.begin(), Listed.end(), "qd.Test.Count"), Listed.end());
  EXPECT_TRUE(Console->ActiveCommand.IsEmpty());
  // An index on either side of the list gives an empty option, so callers need no range check of
  // their own.
  EXPECT_EQ(Console->GetSuggestion(-1).Value, "");
  EXPECT_EQ(Console->GetSuggestion(Console->GetSuggestionCount()).Value, "");
}

TEST_F(ConsoleSuggestionTest, ValuesRankByMatchAndMissingDestinationsComeLast) {
  Type("qd.Test.Pick app");
  EXPECT_EQ(Console->HelpCommand, "qd.Test.Pick");
  EXPECT_EQ(Console->ActiveArgument, "Fruit");
  // "app" is exact, the next three begin with it and are in alphabetical order, and "pineapple"
  // only contains it. The names without "app", such as "berry", are dropped.
  EXPECT_EQ(Values(), (TArray<FString>{"app", "apple", "apple pie", "applesauce", "pineapple", "appMissing"}));

  // A moved caret in the same argument asks the provider again only when it filters by input.
  const int32 Calls = Console->GetProviderCallCount();
  // "qd.Test.Pick " takes 13 characters, so caret 15 stands behind "ap" and the last "p" no longer
  // counts as typed. The list is ranked again from the options already fetched, which the
  // unchanged call count shows.
  Console->CaretPosition = 15;
  Console->RefreshInput();
  EXPECT_EQ(Console->GetProviderCallCount(), Calls);
  EXPECT_EQ(Values(2), (TArray<FString>{"app", "apple"})) << "typed prefix \"ap\"";

  Type("nosuchcommand word");
  EXPECT_TRUE(Console->HelpCommand.IsEmpty());
  // With no known command there are no argument names, so the argument is called by its number.
  EXPECT_EQ(Console->ActiveArgument, "1");
  EXPECT_EQ(Console->GetSuggestionCount(), 0);
}

TEST_F(ConsoleSuggestionTest, NumericArgumentsListTheTypedValueThenTheDefault) {
  Type("qd.Test.Level 7");
  // The typed 7 leads, the default 5 follows and the provider adds only 3, because its 5 and 7 are
  // already listed and its second 3 is a repeat.
  ASSERT_EQ(Values(), (TArray<FString>{"7", "5", "3"}));
  EXPECT_EQ(Console->GetSuggestion(0).Detail, "Keep typed value");
  EXPECT_EQ(Console->GetSuggestion(1).Detail, "Default");
}

TEST_F(ConsoleSuggestionTest, TabCyclesOverTheSuggestionsOfTheTypedTokenAndQuotesValues) {
  Type("qd.Test.Pick ber");
  ASSERT_EQ(Values(), (TArray<FString>{"berry", "blueberry", "strawberry"}));
  TArray<FString> Inputs;
  // Four presses over three suggestions, so the last one wraps round to "berry". The cycle has to
  // keep the list made for "ber": a list made anew from the inserted "blueberry" would no longer
  // hold "strawberry" for the third press.
  for (int32 Press = 0; Press < 4; ++Press) {
    Console->AcceptSuggestion(true);
    Inputs.push_back(Console->Input);
  }
  EXPECT_EQ(Inputs, (TArray<FString>{"qd.Test.Pick berry", "qd.Test.Pick blueberry", "qd.Test.Pick strawberry",
                                     "qd.Test.Pick berry"}));
  EXPECT_EQ(Console->CaretPosition, Console->Input.Len());

  Type("qd.Test.Pick apple p");
  Type("qd.Test.Pick apple");
  // For "apple" the list starts with the exact match, so index 1 is the first longer name. Passing
  // false below inserts this selection instead of taking a step in the cycle.
  Console->Selected = 1;
  ASSERT_EQ(Console->GetSuggestion(1).Value, "apple pie");
  Console->AcceptSuggestion(false);
  // Without the quotes the space would split the value into two arguments.
  EXPECT_EQ(Console->Input, "qd.Test.Pick \"apple pie\"");

  Type("qd.Test.Le");
  Console->AcceptSuggestion(false);
  EXPECT_EQ(Console->Input, "qd.Test.Level") << "command names are inserted as they are";
}

TEST_F(ConsoleSuggestionTest, CatalogueOffersEveryShowFlagInOrderAndConsoleVariablesShadowExecFunctions) {
  // Custom flags are kept outside the test object, so they are cleared at both ends of the test;
  // one left over would upset the count of 230 and the fixed indexes below.
  ResetCustomShowFlagsForTesting();
  RegisterCustomShowFlag("QdCustomFlag");
  IConsoleManager::Get().RegisterConsoleVariable("Summon", 1, "A variable named as an Exec function.");
  Type("Show Post");
  const FQD_ConsoleCommandInfo* ShowEntry = FindEntry("Show");
  ASSERT_NE(ShowEntry, nullptr);
  ASSERT_EQ(Num(ShowEntry->Arguments), 1);
  EXPECT_EQ(ShowEntry->Arguments[0].Name, "Arguments");
  TArray<FString> Flags;
  IterateAllShowFlags([&Flags](int32, const FString& Name) {
    Flags.push_back(Name);
    // Returning true asks for the next flag, so the list gets them all.
    return true;
  });
  // 229 flags are built in, at indexes 0 to 228, and the custom one is added behind them at 229.
  ASSERT_EQ(Num(Flags), 230);
  EXPECT_EQ(Flags[228], "RandomColor");
  EXPECT_EQ(Flags[229], "QdCustomFlag");
  const TArray<FQD_ConsoleOption>& Options = ShowEntry->Arguments[0].Options;
  ASSERT_EQ(Num(Options), 230);
  // The options are compared index by index, since they have to keep the order of the iteration
  // and not be sorted by name.
  for (int32 Index = 0; Index < 230; ++Index) EXPECT_EQ(Options[Index].Value, Flags[Index]);
  // The detail shows the display name where there is one, while the value stays the name that the
  // command takes. The custom flag has no display name and shows its plain name.
  EXPECT_EQ(Options[0].Detail, "Toggle show flag: Post-processing");
  EXPECT_EQ(Options[229].Detail, "Toggle show flag: QdCustomFlag");
  EXPECT_EQ(Console->GetSuggestion(0).Value, "PostProcessing");
  FText Display;
  EXPECT_TRUE(GetShowFlagDisplayName("postprocessing", Display));
  EXPECT_EQ(Display.ToString(), "Post-processing");
  // Having a display name does not make a flag part of the iteration, so the display names cannot
  // serve as the list of flags.
  EXPECT_TRUE(GetShowFlagDisplayName("BlockingVolume", Display));
  EXPECT_EQ(std::find(Flags.begin(), Flags.end(), "BlockingVolume"), Flags.end());

  int32 SummonEntries = 0;
  for (const FQD_ConsoleCommandInfo& Info : Console->GetNativeCatalogue()) {
    if (!QD::Ascii::Equals(Info.Name, "Summon")) continue;
    ++SummonEntries;
    // Of the two entries, the variable must be unshadowed and the cheat manager's function
    // shadowed; this one comparison checks both.
    EXPECT_EQ(Info.bShadowed, !Info.bConsoleVariable);
  }
  EXPECT_EQ(SummonEntries, 2);
  const FQD_ConsoleCommandInfo* Summon = FindEntry("Summon");
  ASSERT_NE(Summon, nullptr);
  EXPECT_TRUE(Summon->bConsoleVariable);
  // The console manager is shared by all tests, so a variable left here would go on shadowing
  // Summon in later ones.
  IConsoleManager::Get().UnregisterConsoleObject("Summon", false);
  ResetCustomShowFlagsForTesting();
}

TEST_F(ConsoleSuggestionTest, ValueContextOfAnAbilityAliasSaysWhenValuesComeFromTheServer) {
  // The function is only stored here. UConsoleTestDefinitions calls it during a rebuild, and the
  // one in SetUp has already passed, hence the second Rebuild below.
  GetTestDefinitions() = [](UQD_ConsoleRegistry* R) {
    R->AbilitySystemAlias("qd.Test.Ability", UConsoleTestCheatManager::StaticClass(), "Count");
  };
  // The engine command the alias stands for, as the ability system registers it.
  IConsoleManager::Get().RegisterConsoleCommand("qd.Test.Ability", "An ability command.",
                                                FConsoleCommandDelegate([] {}));
  ASSERT_TRUE(Scope->Rebuild()->Errors.empty());
  FScriptHostEvents::OnPostReload.Broadcast(false);  // the catalogue is rebuilt at the next refresh
  Type("qd.Test.Ability -server 3");
  // The alias takes its argument from Count(int32 N) of the cheat manager. "-server" is a switch
  // and is not counted as an argument, so "3" is the first one.
  EXPECT_EQ(Console->ActiveArgument, "N");
  FQD_ConsoleValueContext Context = Console->GetValueContext();
  EXPECT_TRUE(Context.bRemoteValues);
  EXPECT_EQ(Context.Input, "3");
  EXPECT_EQ(Context.Player.Get(), Player);
  Type("qd.Test.Ability 3");
  // The same command without the switch takes its values locally, so the flag follows the typed
  // line and not the alias.
  EXPECT_FALSE(Console->GetValueContext().bRemoteValues);
  Type("nosuchcommand 3");
  EXPECT_EQ(Console->GetValueContext().Player.Get(), nullptr) << "an unknown command gives an empty context";
  IConsoleManager::Get().UnregisterConsoleObject("qd.Test.Ability", false);
}

TEST_F(ConsoleSuggestionTest, AnExecFunctionOfAnEarlierReceiverShadowsTheLaterOne) {
  // The pawn must be possessed before the text is typed, because only then is it among the
  // receivers, ahead of the cheat manager.
  Player->Possess(World->SpawnActor<AConsoleTestGodPawn>(FVector::ZeroVector, FRotator::ZeroRotator));
  Type("God");
  TArray<FString> Statuses;
  for (int32 Index = 0; Index < Console->GetSuggestionCount(); ++Index) {
    const FQD_ConsoleOption Option = Console->GetSuggestion(Index);
    if (Option.Value == "God") Statuses.push_back(Option.Status);
  }
  // Both functions stay listed, in receiver order, and the status tells which one a typed "God"
  // would reach.
  EXPECT_EQ(Statuses, (TArray<FString>{"ConsoleTestGodPawn | Local", "ConsoleTestCheatManager | shadowed by earlier receiver"}));
  Type("God ");
  EXPECT_EQ(Console->HelpCommand, "God");
  ASSERT_NE(FindEntry("God"), nullptr);
  EXPECT_EQ(FindEntry("God")->Owner, "ConsoleTestGodPawn") << "the name index finds the earlier receiver's";
}

TEST_F(ConsoleSuggestionTest, PastedInputIsCutToTheCommandLimit) {
  // The caret is given as 5000 as well and has to be cut along with the text, or it would point
  // past the end of the input.
  Console->HandleInputTextChanged(FString(5000, 'a'), 5000);
  EXPECT_EQ(Console->Input.Len(), 4096);
  EXPECT_EQ(Console->CaretPosition, 4096);
  EXPECT_EQ(Console->Hint, "Input truncated to the 4096-character command limit.");
  EXPECT_TRUE(Console->bHintError);
  // Typed changes refresh on the next frame, once.
  Console->HandleInputTextChanged("qd.Test.Pick b", 14);
  Console->HandleInputTextChanged("qd.Test.Pick be", 15);
  // Both changes fall in one frame, so they share a single pending refresh; the argument is worked
  // out in the tick that follows.
  EXPECT_TRUE(Console->IsInputRefreshPending());
  TickFrames(1);
  EXPECT_FALSE(Console->IsInputRefreshPending());
  EXPECT_EQ(Console->ActiveArgument, "Fruit");
}

TEST_F(ConsoleSuggestionTest, SaveSlotsAreScannedInTheBackgroundOncePerTenSeconds) {
  const FString Folder = FPaths::Combine(FPaths::ProjectSavedDir(), "SaveGames/");
  ASSERT_TRUE(FFileHelper::SaveStringToFile("{}", Folder + "World1/Slot1.json"));
  ASSERT_TRUE(FFileHelper::SaveStringToFile("{}", Folder + "World2/Slot2.json"));
  ASSERT_TRUE(FFileHelper::SaveStringToFile("{}", Folder + "Loose.json"));
  // Storage work begun while the console started must be finished before the launch count is read,
  // or it could blur the count of scans.
  Drain();
  FStoragePipe& Pipe = GetConsoleStoragePipe();
  const int64 Before = Pipe.GetNumLaunched();
  // The loading message is shown only when no other hint is there, as the end of this test proves,
  // so the hint has to be empty first.
  Console->Hint.Empty();
  // The call does not wait for the disk: it starts a scan and returns what is known so far, which
  // is nothing.
  EXPECT_TRUE(Console->GetSaveSlots(Folder).empty());
  EXPECT_EQ(Console->Hint, "Loading save slots...");
  Console->GetSaveSlots(Folder);  // the scan may or may not have finished by now
  EXPECT_EQ(Pipe.GetNumLaunched(), Before + 1) << "one scan";
  Drain();
  TArray<FString> Names;
  for (const FQD_ConsoleOption& Option : Console->GetSaveSlots(Folder)) Names.push_back(Option.Value);
  // Sorted here because the order in which the files are found is not part of the test.
  std::sort(Names.begin(), Names.end());
  // "Loose.json" lies in the folder itself and is left out; the others lose both their folder and
  // their extension.
  EXPECT_EQ(Names, (TArray<FString>{"Slot1", "Slot2"})) << "only files one folder down";
  EXPECT_EQ(Pipe.GetNumLaunched(), Before + 1);
  // Just past the ten seconds for which a scan's result is reused.
  AdvanceSeconds(10.1);
  Console->GetSaveSlots(Folder);
  EXPECT_EQ(Pipe.GetNumLaunched(), Before + 2) << "a rescan after ten seconds";

  // Another folder starts over; a hint already shown is kept.
  Console->Hint = "Something else";
  // The slots found for the first folder must not be offered for another one, so the list is empty
  // until the new scan is in.
  EXPECT_TRUE(Console->GetSaveSlots(Folder + "World1/").empty());
  EXPECT_EQ(Console->Hint, "Something else");
}

}  // namespace

namespace {

// Sets only the key; the rest of the event keeps its defaults.
FKeyEvent Press(const FKey& Key) {
  FKeyEvent Event;
  Event.Key = Key;
  return Event;
}

TEST_F(ConsoleSuggestionTest, KeysCycleSuggestionsAndWalkThroughHistory) {
  Type("qd.Test.Pick ber");
  TArray<FString> Inputs;
  for (int32 Count = 0; Count < 4; ++Count) {
    EXPECT_TRUE(Console->HandleInputKey(Press(EKeys::Tab)));
    Inputs.push_back(Console->Input);
  }
  // The fourth Tab is back at the first suggestion, as in the test that calls AcceptSuggestion
  // directly.
  EXPECT_EQ(Inputs.back(), "qd.Test.Pick berry");
  EXPECT_EQ(Inputs[1], "qd.Test.Pick blueberry");
  // False means that the console has no use for the key and leaves it to ordinary typing.
  EXPECT_FALSE(Console->HandleInputKey(Press(EKeys::A)));

  // The two runs fill the history, whose newest entry is the first that Up brings back.
  Console->Execute("qd.Test.Count 1", "Script");
  Console->Execute("qd.Test.Count 2", "Script");
  Type("half typed");
  Console->HandleInputKey(Press(EKeys::Escape));  // hides the suggestions
  Console->HandleInputKey(Press(EKeys::Up));
  EXPECT_EQ(Console->Input, "qd.Test.Count 2");
  Console->HandleInputKey(Press(EKeys::Up));
  EXPECT_EQ(Console->Input, "qd.Test.Count 1");
  Console->HandleInputKey(Press(EKeys::Up));
  EXPECT_EQ(Console->Input, "qd.Test.Count 1") << "the oldest stays";
  // The first Down goes from "1" to "2", the second leaves the history and restores the text that
  // was typed before the walk began.
  Console->HandleInputKey(Press(EKeys::Down));
  Console->HandleInputKey(Press(EKeys::Down));
  EXPECT_EQ(Console->Input, "half typed");
  EXPECT_FALSE(Console->SelectedHistoryId);
}

}  // namespace
