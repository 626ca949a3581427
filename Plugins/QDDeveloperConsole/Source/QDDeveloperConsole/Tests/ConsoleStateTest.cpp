// Console states: the context's value texts, the factories, attaching, validation, the
// summary's reset and the engine's own state readers.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ConsoleSubsystemFixture.h"
#include "Framework/Character.h"
#include "Framework/DefaultPawn.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_ConsoleCommandBuilder.h"
#include "QD_ConsoleEngineStates.h"
#include "QD_ConsoleMaterialState.h"
#include "Render/MaterialParameterCollection.h"
#include "QD_ConsoleState.h"
#include "QD_ConsoleStateWidget.h"
#include "QD_ConsoleView.h"

// Declares states on Exec commands of the test cheat manager, good and bad.
class UConsoleTestStates : public UQD_ConsoleDefinitions {
  // Define adds the faulty states when ConsoleTestStatesBad is on, so one class serves both the
  // passing and the failing validation test.
  QD_CLASS(UConsoleTestStates, UQD_ConsoleDefinitions)
  void Define(UQD_ConsoleRegistry* Registry) const override;
  // Writes its result into the context instead of returning it. The constant 2.5 is what the panel
  // test later finds in the Speed entry.
  void ReadGood(UQD_ConsoleStateContext* Context) const { Context->Number(2.5); }
  // The extra parameter makes this unfit as a reader, because a reader takes the context alone.
  void ReadTwo(UQD_ConsoleStateContext* Context, int32 Extra) const {}
};
QD_IMPLEMENT_CLASS(UConsoleTestStates, QDDeveloperConsoleTests) {
  // States name their reader by text, so a reader has to be registered here to be found; "Missing"
  // is deliberately not.
  QD_FUNCTION(R, ReadGood, FUNC_Native, {"Context"});
  QD_FUNCTION(R, ReadTwo, FUNC_Native, {"Context", "Extra"});
}

// A state only a player's world answers.
class UConsoleTestWorldState : public UQD_ConsoleDefinitions {
  QD_CLASS(UConsoleTestWorldState, UQD_ConsoleDefinitions)
  void Define(UQD_ConsoleRegistry* Registry) const override {
    // Adds a second state that depends on the player's world, next to the Speed state that answers
    // without one.
    Registry->ExecByName(UConsoleTestCheatManager::StaticClass(), "Count")
        ->State(UQD_ConsoleState::Boolean("InWorld")->ReadByName("ReadInWorld")->Label("In a world"));
  }
  void ReadInWorld(UQD_ConsoleStateContext* Context) const {
    // A reader that cannot answer reports a reason through Unavailable, rather than leaving the
    // context as the last reader left it.
    if (Context->GetWorld()) Context->Boolean(true);
    else Context->Unavailable("No world.");
  }
};
QD_IMPLEMENT_CLASS(UConsoleTestWorldState, QDDeveloperConsoleTests) { QD_FUNCTION(R, ReadInWorld, FUNC_Native, {"Context"}); }

// Switch read by Define on each rebuild. It is static and outlives a test, so whoever turns it on
// must do so before Rebuild and turn it off afterwards.
bool& ConsoleTestStatesBad() {
  static bool bBad = false;
  return bBad;
}

void UConsoleTestStates::Define(UQD_ConsoleRegistry* Registry) const {
  // Valid in both modes. In the faulty run it must add no error, which keeps the expected count at
  // the five states below.
  Registry->ExecByName(UConsoleTestCheatManager::StaticClass(), "God")
      ->State(UQD_ConsoleState::Number("Speed")->ReadByName("ReadGood")->Label("Speed"));
  if (!ConsoleTestStatesBad()) return;
  // Five states with one error each: a reader that does not exist, a reader with two parameters, a
  // default that is no boolean, and a stored argument and an actor count that also name a reader.
  Registry->ExecByName(UConsoleTestCheatManager::StaticClass(), "Count")
      ->State(UQD_ConsoleState::Number("NoReader")->ReadByName("Missing"))
      ->State(UQD_ConsoleState::Number("TwoParameters")->ReadByName("ReadTwo"))
      ->State(UQD_ConsoleState::Boolean("Maybe")->Default("maybe")->ReadByName("ReadGood"))
      ->State(UQD_ConsoleState::Text("Stored")->StoredArgument()->ReadByName("ReadGood"))
      ->State(UQD_ConsoleState::Text("Counted")->Actors(AActor::StaticClass())->ReadByName("ReadGood"));
}

namespace {

TEST(ConsoleStateContext, ValuesAreTextsAndUnreadableOnesAreUnavailable) {
  // A new context starts out unavailable, so a reader that writes nothing cannot pass for one that
  // found a value.
  auto* Context = NewObject<UQD_ConsoleStateContext>();
  EXPECT_FALSE(Context->bAvailable);
  EXPECT_EQ(Context->Kind, EQD_ConsoleStateKind::Unavailable);
  // Trailing zeros are cut but one decimal stays: 3 becomes "3.0", 1234.5678901 is rounded to
  // "1234.56789", and a value too small for the kept decimals becomes "0.0".
  const struct {
    double Value;
    const char* Text;
  } Numbers[] = {{3, "3.0"}, {2.5, "2.5"}, {1234.5678901, "1234.56789"}, {0.0000001, "0.0"}, {-0.25, "-0.25"}};
  for (const auto& Case : Numbers) {
    Context->Number(Case.Value);
    EXPECT_EQ(Context->Value, Case.Text);
    EXPECT_TRUE(Context->bAvailable);
  }
  // Infinity has no usable text, so the value is unavailable, yet the kind still says a number was
  // meant.
  Context->Number(std::numeric_limits<double>::infinity());
  EXPECT_FALSE(Context->bAvailable);
  EXPECT_EQ(Context->Kind, EQD_ConsoleStateKind::Number);
  // Stores a good number first, so that the call after it has a value and an available flag to
  // clear.
  Context->Number(1);
  Context->Unavailable("");
  EXPECT_FALSE(Context->bAvailable);
  EXPECT_EQ(Context->Kind, EQD_ConsoleStateKind::Number) << "the kind of the last value stays";
  EXPECT_TRUE(Context->Value.IsEmpty());
  // Texts are limited to 160 bytes; the longer input is cut rather than refused.
  Context->Text(FString(200, 't'));
  EXPECT_EQ(Context->Value.Len(), 160);
  // A cut never splits a character.
  Context->Text(FString(159, 'a') + "\xC3\xA9");
  // The input is 159 letters plus one two-byte character, 161 bytes in all. A cut at 160 would
  // keep half of that character, so it is dropped whole and 159 bytes remain.
  EXPECT_EQ(Context->Value, FString(159, 'a'));
  Context->DefaultNumber(1);
  EXPECT_EQ(Context->DefaultValue, TOptional<FString>("1.0"));
  // An unusable default clears the earlier "1.0"; keeping it would pair a new reading with an old
  // default.
  Context->DefaultNumber(std::nan(""));
  EXPECT_FALSE(Context->DefaultValue);
  // The test made this object itself, so it also hands it over to garbage collection.
  Context->MarkAsGarbage();
}

TEST(ConsoleStateBuilders, FactoriesSetKindsAndBaselinesAndCommandsKeepCopies) {
  UQD_ConsoleStateBuilder* Text = UQD_ConsoleState::Text("Mode");
  EXPECT_EQ(Text->Baseline, TOptional<FString>(FString()));
  // Typed factories start with a baseline as text, "false" or "0", against which a reading can be
  // compared.
  EXPECT_EQ(UQD_ConsoleState::Boolean("B")->Baseline, TOptional<FString>("false"));
  EXPECT_EQ(UQD_ConsoleState::Number("N")->Baseline, TOptional<FString>("0"));
  UQD_ConsoleStateBuilder* CVar = UQD_ConsoleState::CVar();
  // A console variable state is created without an ID or a baseline, so code that uses either has
  // to check for it first.
  EXPECT_FALSE(CVar->Baseline);
  EXPECT_TRUE(CVar->Id.IsNone());

  auto* First = NewObject<UQD_ConsoleCommandBuilder>();
  auto* Second = NewObject<UQD_ConsoleCommandBuilder>();
  // Both commands receive the same builder object, which is what makes sharing detectable below.
  First->State(Text);
  Second->State(Text);
  // Changed after both calls to State. If the commands kept the pointer instead of a copy, the new
  // label would show up in them.
  Text->Label("changed later");
  ASSERT_EQ(Num(First->States), 1);
  EXPECT_NE(First->States[0].Get(), Second->States[0].Get());
  EXPECT_TRUE(First->States[0]->DisplayLabel.IsEmpty());
  EXPECT_EQ(First->States[0]->ReaderClass, nullptr) << "not declared through the registry";
  // A null state is accepted without a crash and marks the whole command invalid.
  First->State(nullptr);
  EXPECT_TRUE(First->bInvalid);
  // The casts give the list one element type, as the builders are of two different classes.
  for (UObject* Object : {static_cast<UObject*>(First), static_cast<UObject*>(Second), static_cast<UObject*>(Text),
                          static_cast<UObject*>(CVar)}) {
    Object->MarkAsGarbage();
  }
}

class ConsoleStateValidationTest : public FEngineTestFixture {
 protected:
  void TearDown() override {
    // Done in the tear-down so that the switch is reset even when an assertion ends the test
    // early.
    ConsoleTestStatesBad() = false;
    FEngineTestFixture::TearDown();
  }
};

TEST_F(ConsoleStateValidationTest, ReaderStatesNeedAnIdATypedDefaultAndAConstReader) {
  {
    // The inner block ends this registry scope before the second one is made, so the two never
    // overlap.
    FConsoleRegistryScope Scope({UConsoleTestStates::StaticClass()});
    UQD_ConsoleRegistry* Registry = Scope.Rebuild();
    EXPECT_TRUE(Registry->Errors.empty());
    ASSERT_EQ(Num(Registry->Commands), 1);
    ASSERT_EQ(Num(Registry->Commands[0]->States), 1);
    // The registry fills in the declaring class as the reader's class; a state added to a bare
    // command builder has none, as the builder test shows.
    EXPECT_EQ(Registry->Commands[0]->States[0]->ReaderClass, UConsoleTestStates::StaticClass());
    EXPECT_TRUE(Registry->Commands[0]->States[0]->bValid);
  }
  // Has to come before Rebuild, because Define reads the switch while the registry is being built.
  ConsoleTestStatesBad() = true;
  FConsoleRegistryScope Scope({UConsoleTestStates::StaticClass()});
  UQD_ConsoleRegistry* Registry = Scope.Rebuild();
  int32 StateErrors = 0;
  // Contains yields 0 or 1, so the sum counts the matching errors and ignores any of another kind.
  for (const FString& Error : Registry->Errors) StateErrors += Error.Contains("requires an ID, a typed default");
  EXPECT_EQ(StateErrors, 5);
  // An error starts with the command name and the path of the declaring class, so a bad
  // declaration can be traced. The first one concerns Count, although God is declared before it.
  EXPECT_TRUE(Registry->Errors[0].StartsWith("Count [/Script/QDDeveloperConsoleTests.ConsoleTestStates]: State "))
      << *Registry->Errors[0];
}

class ConsoleStateSummaryTest : public FConsoleSubsystemTest {};

TEST_F(ConsoleStateSummaryTest, ClearingChangesTheRevisionOnlyWhenSomethingWasShown) {
  // Compared relative to this starting value, since the fixture may already have changed the
  // revision.
  const int32 Revision = Console->StateRevision;
  Console->ClearStateSummary();
  EXPECT_EQ(Console->StateRevision, Revision);
  // Puts an entry in directly, without a reader, so that the clearing is tested by itself.
  Console->StateEntries.push_back(FQD_ConsoleStateEntry());
  Console->ClearStateSummary();
  EXPECT_EQ(Console->StateRevision, Revision + 1);
  EXPECT_TRUE(Console->StateEntries.empty());
  // By default the gameplay category is shown and Other is hidden; All switches Other on as well.
  EXPECT_TRUE(FQD_ConsoleStateCategories().Gameplay);
  EXPECT_FALSE(FQD_ConsoleStateCategories().Other);
  EXPECT_TRUE(FQD_ConsoleStateCategories::All().Other);
}

// States of valid commands are read while the panel is open, for the categories the
// preferences switch on.
class ConsoleStateReadingTest : public FConsoleSubsystemTest {
 protected:
  TArray<UClass*> GetDeclaringClasses() const override {
    // The switch is cleared before the classes are handed to the fixture, so that the registry is
    // built from the valid Speed state alone.
    ConsoleTestStatesBad() = false;
    return {UConsoleTestCount::StaticClass(), UConsoleTestStates::StaticClass()};
  }
};

TEST_F(ConsoleStateReadingTest, AnOpenPanelReadsDeclaredStatesIntoChips) {
  Console->UpdateStateSummary();
  EXPECT_TRUE(Console->StateEntries.empty()) << "a closed console reads nothing";
  Console->Toggle();
  ASSERT_TRUE(Console->bVisible);
  // Opening the panel is followed by one frame, in which the summary is read; the entry is checked
  // after that.
  TickFrames(1);
  ASSERT_EQ(Num(Console->StateEntries), 1);
  const FQD_ConsoleStateEntry& Entry = Console->StateEntries[0];
  EXPECT_EQ(Entry.Id, "Speed");
  EXPECT_EQ(Entry.Label, "Speed");
  EXPECT_EQ(Entry.Value, "2.5");
  // The default is the factory's baseline "0", as ReadGood sets none of its own. The value comes
  // from the reader.
  EXPECT_EQ(Entry.DefaultValue, "0");
  EXPECT_TRUE(Entry.bAvailable);
  EXPECT_FALSE(Entry.bServer);
  ASSERT_NE(Console->View.Get(), nullptr);
  EXPECT_EQ(Num(Console->View->StateSummary->GetChips()), 1);
  // Taken after the first reading, so the checks below measure what later updates add.
  const int32 Revision = Console->StateRevision;
  Console->UpdateStateSummary();
  EXPECT_EQ(Console->StateRevision, Revision) << "unchanged values keep the revision";

  UQD_ConsoleEditorSettings* Settings = UQD_ConsoleEditorSettings::Get();
  // The settings object is shared beyond this test, so both category sets are copied here and put
  // back at the end.
  const FQD_ConsoleStateCategories Tarnwick = Settings->TarnwickState;
  const FQD_ConsoleStateCategories Unreal = Settings->UnrealState;
  // Both sets are switched off, so the result does not depend on which of them governs a test
  // class.
  Settings->TarnwickState.Gameplay = false;
  Settings->UnrealState.Gameplay = false;
  Console->UpdateStateSummary();
  EXPECT_TRUE(Console->StateEntries.empty()) << "a state without a category counts as gameplay";
  // Losing the entry counts as one change of the summary, just as clearing a filled one does.
  EXPECT_EQ(Console->StateRevision, Revision + 1);
  Settings->TarnwickState = Tarnwick;
  Settings->UnrealState = Unreal;
  Console->Close();
}

class ConsoleStateWithoutPlayerTest : public FConsoleSubsystemTest {
 protected:
  TArray<UClass*> GetDeclaringClasses() const override {
    ConsoleTestStatesBad() = false;
    // Combines a state that needs no player with one that asks for the world, so the two can be
    // told apart once the player is gone.
    return {UConsoleTestCount::StaticClass(), UConsoleTestStates::StaticClass(), UConsoleTestWorldState::StaticClass()};
  }
};

TEST_F(ConsoleStateWithoutPlayerTest, NobodyPlayingShowsOnlyWhatNeedsNoPlayerAndSaysSo) {
  Console->Toggle();
  TickFrames(1);
  // With a player present both states appear, Speed and InWorld, and there is nothing to report in
  // the status line.
  ASSERT_EQ(Num(Console->StateEntries), 2);
  EXPECT_TRUE(Console->StateStatus.IsEmpty());
  // A dedicated server's panel: no player controller on this machine.
  Player->Destroy();
  Drain();
  Console->UpdateStateSummary();
  // ReadGood never asks for a player, so Speed stays. ReadInWorld finds no world and its entry is
  // left out; the status line explains the gap once for all such states.
  ASSERT_EQ(Num(Console->StateEntries), 1) << "the world state has only a no-player reason to show";
  EXPECT_EQ(Console->StateEntries[0].Id, "Speed");
  EXPECT_EQ(Console->StateStatus, "No player on this machine: states read for a player are not shown.");
  const int32 Revision = Console->StateRevision;
  Console->UpdateStateSummary();
  // Repeating the update with the same entries and the same status must not count as a change.
  EXPECT_EQ(Console->StateRevision, Revision);
  Console->Close();
}

}  // namespace

namespace {

class ConsoleEngineStatesTest : public FEngineTestFixture {};

TEST_F(ConsoleEngineStatesTest, ReadersReportWhatTheyCannotReadAndTheFlagsTheyCan) {
  // The class default object is enough, because the readers are const and put their results into
  // the context.
  const UQD_ConsoleEngineStates* States = GetDefault<UQD_ConsoleEngineStates>();
  auto* Context = NewObject<UQD_ConsoleStateContext>();
  // The context has no player yet, so each reader must name the first thing it misses instead of
  // following a null pointer.
  States->ReadMovement(Context);
  EXPECT_EQ(Context->Value, "No character movement component.");
  States->ReadPlayersOnly(Context);
  EXPECT_EQ(Context->Value, "No world.");
  States->ReadDebugCamera(Context);
  EXPECT_EQ(Context->Value, "No cheat manager.");
  EXPECT_FALSE(Context->bAvailable);
  States->ReadMovement(nullptr);  // no context, no effect

  auto* Player = World->SpawnActor<APlayerController>(FVector::ZeroVector, FRotator::ZeroRotator);
  // The same context is used throughout; each reading replaces the value of the one before.
  Context->Player = Player;
  Player->Possess(World->SpawnActor<ADefaultPawn>(FVector::ZeroVector, FRotator::ZeroRotator));
  States->ReadMovement(Context);
  EXPECT_EQ(Context->Value, "No character movement component.") << "a pawn that is not a character";
  auto* Character = World->SpawnActor<ACharacter>(FVector(0, 0, 500), FRotator::ZeroRotator);
  // Possessing the character replaces the plain pawn, and with it comes the movement component the
  // reader was missing.
  Player->Possess(Character);
  States->ReadMovement(Context);
  EXPECT_TRUE(Context->bAvailable);
  EXPECT_EQ(Context->Value, "Off");
  States->ReadPlayersOnly(Context);
  EXPECT_EQ(Context->Value, "false");
  // With a cheat manager in place the reader can answer, and "false" now means no debug camera
  // rather than nothing to ask.
  Player->CheatManager = UCheatManager::CreateCheatManager(Player);
  States->ReadDebugCamera(Context);
  EXPECT_EQ(Context->Value, "false");
  EXPECT_TRUE(Context->bAvailable);
  Context->MarkAsGarbage();
}

// The engine's cheats change what the readers report: movement Fly, Ghost, Off; players-only
// true while pending and once applied; the debug camera on and off.
TEST_F(ConsoleEngineStatesTest, EngineCheatsChangeTheStatesTheyDeclare) {
  const UQD_ConsoleEngineStates* States = GetDefault<UQD_ConsoleEngineStates>();
  auto* Context = NewObject<UQD_ConsoleStateContext>();
  auto* Player = World->SpawnActor<APlayerController>(FVector::ZeroVector, FRotator::ZeroRotator);
  Player->Possess(World->SpawnActor<ACharacter>(FVector(0, 0, 500), FRotator::ZeroRotator));
  Player->CheatManager = UCheatManager::CreateCheatManager(Player);
  Context->Player = Player;
  // Runs one reader, passed as a member pointer, on the shared context and returns the text it
  // wrote, so each check shows the state right after a command.
  const auto Read = [&](void (UQD_ConsoleEngineStates::*Reader)(UQD_ConsoleStateContext*) const) {
    (States->*Reader)(Context);
    return Context->Value;
  };

  Player->ConsoleCommand("Fly", false);
  EXPECT_EQ(Read(&UQD_ConsoleEngineStates::ReadMovement), "Fly");
  // Ghost also flies, but without collision. The collision check below confirms the difference
  // that the reader reports.
  Player->ConsoleCommand("Ghost", false);
  EXPECT_EQ(Read(&UQD_ConsoleEngineStates::ReadMovement), "Ghost");
  EXPECT_FALSE(Player->GetPawn()->GetActorEnableCollision());
  // Walk has to undo both effects, the flying and the lost collision, before the state reads
  // "Off".
  Player->ConsoleCommand("Walk", false);
  EXPECT_EQ(Read(&UQD_ConsoleEngineStates::ReadMovement), "Off");
  EXPECT_TRUE(Player->GetPawn()->GetActorEnableCollision());

  Player->ConsoleCommand("PlayersOnly", false);
  EXPECT_TRUE(World->bPlayersOnlyPending);
  EXPECT_EQ(Read(&UQD_ConsoleEngineStates::ReadPlayersOnly), "true") << "requested, not yet applied";
  // The request is applied by a world tick: the pending flag is cleared and the real one set,
  // while the reader says "true" before and after.
  World->Tick(LEVELTICK_All, 1.f / 30.f);
  EXPECT_TRUE(World->bPlayersOnly);
  EXPECT_FALSE(World->bPlayersOnlyPending);
  EXPECT_EQ(Read(&UQD_ConsoleEngineStates::ReadPlayersOnly), "true");
  // The same command toggles back, and the reader says "false" at once, without another tick.
  Player->ConsoleCommand("PlayersOnly", false);
  EXPECT_EQ(Read(&UQD_ConsoleEngineStates::ReadPlayersOnly), "false");

  Player->ConsoleCommand("ToggleDebugCamera", false);
  ASSERT_NE(Player->CheatManager->GetDebugCameraController(), nullptr);
  EXPECT_EQ(Read(&UQD_ConsoleEngineStates::ReadDebugCamera), "true");
  // The second toggle goes to the same player and must also drop the camera controller, or the
  // cheat manager would still report one.
  Player->ConsoleCommand("ToggleDebugCamera", false);
  EXPECT_EQ(Player->CheatManager->GetDebugCameraController(), nullptr);
  EXPECT_EQ(Read(&UQD_ConsoleEngineStates::ReadDebugCamera), "false");
  Context->MarkAsGarbage();
}

// A scalar reads the player's world's instance value beside the collection's default, the
// default alone while the world has no instance, and unavailable without what it needs.
TEST_F(ConsoleEngineStatesTest, MaterialScalarsReadTheWorldsInstance) {
  auto* Collection = NewObject<UMaterialParameterCollection>();
  // One scalar with the default 1.0 is enough: a later reading of 0.25 can then come from nowhere
  // but the instance.
  Collection->ScalarParameters.push_back({FName("Wetness"), 1.0f});
  auto* Context = NewObject<UQD_ConsoleStateContext>();
  UQD_ConsoleMaterialState::ReadScalar(nullptr, Collection, "Wetness");  // no context, no effect

  UQD_ConsoleMaterialState::ReadScalar(Context, Collection, "Wetness");
  EXPECT_EQ(Context->Value, "No loaded material collection or world.") << "a context without a player";
  // The player supplies the world that the reader needs, so from here on a failure has to come
  // from the collection or the name.
  Context->Player = World->SpawnActor<APlayerController>(FVector::ZeroVector, FRotator::ZeroRotator);
  UQD_ConsoleMaterialState::ReadScalar(Context, nullptr, "Wetness");
  EXPECT_EQ(Context->Value, "No loaded material collection or world.");

  UQD_ConsoleMaterialState::ReadScalar(Context, Collection, "Wetness");
  EXPECT_TRUE(Context->bAvailable);
  EXPECT_EQ(Context->Value, "1.0") << "no instance yet: the default";

  // Asking the subsystem creates the world's instance; until this call the reader had to fall back
  // on the default.
  UMaterialParameterCollectionInstance* Instance =
      UMaterialParameterCollectionSubsystem::GetParameterCollectionInstance(World, Collection);
  ASSERT_NE(Instance, nullptr);
  // 0.25 is exact in binary, so the float reaches the text without a rounding error.
  ASSERT_TRUE(Instance->SetScalarParameterValue("Wetness", 0.25f));
  UQD_ConsoleMaterialState::ReadScalar(Context, Collection, "Wetness");
  EXPECT_EQ(Context->Value, "0.25");
  // Asserted first, because the next line reads the optional's content.
  ASSERT_TRUE(Context->DefaultValue.has_value());
  EXPECT_EQ(*Context->DefaultValue, "1.0");

  UQD_ConsoleMaterialState::ReadScalar(Context, Collection, "Dryness");
  EXPECT_FALSE(Context->bAvailable);
  EXPECT_EQ(Context->Value, "The material collection has no matching scalar.") << "even with an instance";
  Context->MarkAsGarbage();
}

TEST_F(ConsoleEngineStatesTest, DeclarationsPassValidation) {
  // Checks the declarations that ship with the engine states, not test ones, so a mistake in them
  // fails here.
  FConsoleRegistryScope Scope({UQD_ConsoleEngineStates::StaticClass()});
  UQD_ConsoleRegistry* Registry = Scope.Rebuild();
  EXPECT_TRUE(Registry->Errors.empty());
  TArray<FString> Ids;
  for (const UQD_ConsoleCommandBuilder* Command : Registry->Commands) {
    for (const UQD_ConsoleStateBuilder* State : Command->States) {
      EXPECT_TRUE(State->bValid) << *State->Id.ToString();
      Ids.push_back(State->Id.ToString());
    }
  }
  // The list is compared in declaration order, so adding, removing or moving an engine state means
  // changing it here too.
  EXPECT_EQ(Ids, (TArray<FString>{"CheatMovement", "PlayersOnly", "DebugCamera"}));
}

}  // namespace
