// Execution contexts, their limits and batches, held executions, and the console's records.

#include <gtest/gtest.h>

#include <algorithm>

#include "ConsoleTestTypes.h"
#include "Framework/CheatManager.h"
#include "Object/UObjectGlobals.h"
#include "QDDeveloperConsole.h"
#include "QD_ClassicConsole.h"
#include "QD_ConsoleRegistry.h"
#include "QD_ConsoleSchema.h"
#include "QD_ConsoleSubsystem.h"
#include "Testing/EngineTestFixture.h"
#include "UI/GameViewportSubsystem.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"

namespace {

// Checks how command output is gathered and delivered, how held executions end, and how the
// console's records, panel and viewport console follow. Captured lines go into an execution
// context, and a flush passes them to the context's sink as batches, each with a state text that
// may be empty. The tests that build a context themselves mark it dispatched before the flush,
// which then reports the final state. Test commands note their runs in a shared list, and the
// deferred one leaves its execution in a shared slot, so a test can write to it and end it later.
struct FSentBatch {
  TArray<FQD_ConsoleOutputMessage> Messages;
  FString State;
};

// A dispatched context whose batches are kept.
struct FRecordingContext {
  // The sink captures this, so a recorder has to stay where it was built: the context of a copy
  // would still write into the first one's list.
  FRecordingContext() {
    Context = CreateExecutionContext([this](const TArray<FQD_ConsoleOutputMessage>& Messages, const FString& State) {
      Sent.push_back({Messages, State});
    });
    // Set before any output, so that a flush closes with the final state "Dispatched" and the
    // tests need no real command.
    Context->bDispatched = true;
  }
  TArray<int32> BatchSizes() const {
    TArray<int32> Sizes;
    for (const FSentBatch& Batch : Sent) Sizes.push_back(Num(Batch.Messages));
    return Sizes;
  }
  FQD_ConsoleExecutionContextRef Context;
  TArray<FSentBatch> Sent;
};

TEST(ConsoleOutput, NeighbouringLinesOfOneKindMergeAndOthersSplit) {
  FRecordingContext Recording;
  // "a" and "b" share level and category and become one message. "d" matches them too, but "c"
  // stands between, so three messages are expected and not two.
  AppendCapturedLine(*Recording.Context, "a", EQD_ConsoleOutputLevel::Display, "LogTemp");
  AppendCapturedLine(*Recording.Context, "b", EQD_ConsoleOutputLevel::Display, "LogTemp");
  AppendCapturedLine(*Recording.Context, "c", EQD_ConsoleOutputLevel::Warning, "LogTemp");
  AppendCapturedLine(*Recording.Context, "d", EQD_ConsoleOutputLevel::Display, "LogTemp");
  FlushExecutionContext(Recording.Context);
  // One batch carries the text and a last one the final state.
  ASSERT_EQ(Num(Recording.Sent), 2);
  ASSERT_EQ(Num(Recording.Sent[0].Messages), 3);
  EXPECT_EQ(Recording.Sent[0].Messages[0].Text, "a\nb\n");
  EXPECT_EQ(Recording.Sent[0].Messages[1].Text, "c\n");
  EXPECT_EQ(Recording.Sent[1].State, "Dispatched");
}

TEST(ConsoleOutput, LongMessagesSplitIntoBatchesOfAtMost4096Characters) {
  FRecordingContext Recording;
  // 9999 characters and the added line end make 10000, which splits into 4096, 4096 and 1808.
  AppendCapturedLine(*Recording.Context, FString(9999, 'x'), EQD_ConsoleOutputLevel::Log, "LogTemp");
  FlushExecutionContext(Recording.Context);
  // Three batches of text, then the closing one, which has a state but no messages.
  ASSERT_EQ(Num(Recording.Sent), 4);
  EXPECT_EQ(Recording.Sent[0].Messages[0].Text.Len(), 4096);
  EXPECT_EQ(Recording.Sent[1].Messages[0].Text.Len(), 4096);
  EXPECT_EQ(Recording.Sent[2].Messages[0].Text.Len(), 1808);
  EXPECT_TRUE(Recording.Sent[3].Messages.empty());
}

TEST(ConsoleOutput, LineLimitLeavesOnlyTheTruncationWarning) {
  FRecordingContext Recording;
  for (int32 Line = 0; Line < 1024; ++Line) {
    // Alternating levels keep neighbours from merging, so the 1024 lines stay 1024 separate
    // messages.
    AppendCapturedLine(*Recording.Context, "l", Line % 2 ? EQD_ConsoleOutputLevel::Log : EQD_ConsoleOutputLevel::Display,
                       "LogTemp");
  }
  AppendCapturedLine(*Recording.Context, "last", EQD_ConsoleOutputLevel::Log, "LogTemp");
  AppendCapturedLine(*Recording.Context, "after", EQD_ConsoleOutputLevel::Log, "LogTemp");
  FlushExecutionContext(Recording.Context);
  FString All;
  for (const FSentBatch& Batch : Recording.Sent) {
    for (const FQD_ConsoleOutputMessage& Message : Batch.Messages) All += Message.Text;
  }
  EXPECT_TRUE(All.EndsWith("l\n[Command output truncated]\n", ESearchCase::CaseSensitive));
  EXPECT_FALSE(All.Contains("last"));
}

class ConsoleExecutionTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    // The commands typed in these tests come from these classes. A rebuild with errors fails the
    // set-up, and the test body then does not run.
    Scope = std::make_unique<FConsoleRegistryScope>(TArray<UClass*>{
        UConsoleTestDeferred::StaticClass(), UConsoleTestCount::StaticClass(), UConsoleTestToggleRecording::StaticClass()});
    ASSERT_TRUE(Scope->Rebuild()->Errors.empty());
    Player = Cast<APlayerController>(World->SpawnActor(AConsoleTestPlayerController::StaticClass()));
    ASSERT_NE(Player, nullptr);
    Player->CheatManager = UCheatManager::CreateCheatManager(Player);
    // The slot outlives a single test, so it is emptied here; a command that failed to start would
    // otherwise seem to have left the previous test's execution.
    GetDeferredTestExecution() = nullptr;
  }
  void TearDown() override {
    Scope.reset();
    // Several tests turn the console on for the whole module. Without this reset, the check that
    // it is off by default would depend on the order of the tests.
    FQDDeveloperConsoleModule::ResetInteractiveConsoleSwitch();
    FEngineTestFixture::TearDown();
  }
  std::unique_ptr<FConsoleRegistryScope> Scope;
  APlayerController* Player = nullptr;
};

TEST_F(ConsoleExecutionTest, HeldExecutionReportsPendingOutputUntilItCompletes) {
  TArray<FString> States;
  TArray<FString> Texts;
  RunWithContext(Player, "id", "qd.Test.Defer", [&States, &Texts](const TArray<FQD_ConsoleOutputMessage>& Messages, const FString& State) {
    // A batch with an empty state carries text only, so leaving those out makes the list read as
    // the sequence of reported states.
    if (!State.IsEmpty()) States.push_back(State);
    for (const FQD_ConsoleOutputMessage& Message : Messages) Texts.push_back(Message.Text);
  });
  UQD_ConsoleExecution* Execution = GetDeferredTestExecution();
  ASSERT_NE(Execution, nullptr);
  EXPECT_EQ(States, (TArray<FString>{"Pending output"}));
  EXPECT_EQ(Texts, (TArray<FString>{"[LogTemp] started\n"}));
  Execution->Write("finished");
  Execution->Complete();
  // The first entry is from the start of the command; writing and completing add the other two,
  // with the final state last.
  EXPECT_EQ(States, (TArray<FString>{"Pending output", "Pending output", "Dispatched"}));
  // Output that comes after the end must not reach the sink, as a further "Pending output" would
  // reopen a finished record.
  Execution->Write("ignored after completion");
  EXPECT_EQ(Num(States), 3);
  // The registry keeps a list of held executions, and a completed one has to leave it.
  EXPECT_TRUE(UQD_ConsoleRegistry::GetIfExists()->ActiveExecutions.empty());
}

TEST_F(ConsoleExecutionTest, FailedOrInterruptedExecutionsEndFailed) {
  TArray<FString> States;
  auto Sink = [&States](const TArray<FQD_ConsoleOutputMessage>&, const FString& State) {
    if (!State.IsEmpty()) States.push_back(State);
  };
  RunWithContext(Player, "a", "qd.Test.Defer", Sink);
  GetDeferredTestExecution()->Fail("broken");
  // The first ending stands: completing after a failure does not turn the state into "Dispatched".
  GetDeferredTestExecution()->Complete();
  EXPECT_EQ(States.back(), "Failed");

  States.clear();
  RunWithContext(Player, "b", "qd.Test.Defer", Sink);
  // Cleared after the command has started, so the message looked for below can only come from the
  // interruption.
  Log.Clear();
  UQD_ConsoleRegistry::GetIfExists()->InterruptExecutions(World);
  // Interrupting ends the execution as a failure without any call from the command that holds it.
  EXPECT_EQ(States, (TArray<FString>{"Pending output", "Failed"}));
  EXPECT_TRUE(Log.Contains("Command interrupted: world or script session ended."));
  EXPECT_TRUE(GetDeferredTestExecution()->IsCompleted());
}

TEST_F(ConsoleExecutionTest, ArgumentThatDoesNotImportFailsWithoutCallingTheHandler) {
  TArray<FString> States;
  TArray<FString> Output;
  FQD_ConsoleExecutionContextRef Context =
      CreateExecutionContext([&](const TArray<FQD_ConsoleOutputMessage>& Messages, const FString& State) {
        if (!State.IsEmpty()) States.push_back(State);
        for (const FQD_ConsoleOutputMessage& Message : Messages) Output.push_back(Message.Text);
      });
  {
    // While this object lives, the lines run below write to Context. Its block ends before the
    // flush, and inside the block its name hides the fixture's own Scope.
    FQD_ConsoleExecutionScope Scope(Context);
    // True does not mean that the handler ran: this line returns true as well, though its argument
    // cannot be converted.
    EXPECT_TRUE(RunResolvedLine(Player, "qd.Test.Count many"));
    EXPECT_TRUE(RunResolvedLine(Player, "qd.Test.Count 12"));
  }
  Context->bDispatched = true;
  FlushExecutionContext(Context);
  // Only "12" reached the handler; "many" was stopped at the conversion.
  ASSERT_EQ(Num(GetConsoleTestRuns()), 1);
  EXPECT_EQ(GetConsoleTestRuns()[0].Argument, "12");
  ASSERT_FALSE(Output.empty());
  EXPECT_EQ(Output[0], "[LogTemp] Cannot convert argument Count\n");
  // The later line ran, but one failure decides the state of the whole context, and that state is
  // reported once.
  EXPECT_EQ(States, (TArray<FString>{"Failed"}));
  // Through the parser the value never gets that far.
  EXPECT_EQ(ParseCommandLine(Player, "qd.Test.Count many").Message,
            "Count requires a decimal integer within the range of int32.");
}

TEST_F(ConsoleExecutionTest, ConsoleRecordsFinishWithTheirOutputWhenSwitchedOn) {
  EXPECT_EQ(UQD_ConsoleSubsystem::ForPlayer(Player), nullptr) << "off by default";
  FQDDeveloperConsoleModule::SetInteractiveConsoleEnabled(true);
  FString Error;
  ULocalPlayer* Local = GameInstance->CreateLocalPlayer(0, Error);
  ASSERT_NE(Local, nullptr) << *Error;
  UQD_ConsoleSubsystem* Console = UQD_ConsoleSubsystem::ForPlayer(Player);
  ASSERT_NE(Console, nullptr);
  EXPECT_EQ(Console->GetContext(), "STANDALONE");

  Console->Execute("ToggleVisLoggerRecording true", "Console");
  ASSERT_EQ(Num(Console->History), 1);
  EXPECT_EQ(Console->History[0].State, "Dispatched") << "a local command's record takes its final state";
  EXPECT_EQ(Console->History[0].Route, "Server");
  // The record keeps the full command name that the typed one stands for, with the argument
  // carried over.
  EXPECT_EQ(Console->History[0].ResolvedCommand, "ks.Debug.VisualLogger.ToggleRecording true");
  ASSERT_EQ(Num(GetConsoleTestRuns()), 1);

  Console->Execute("\"bad", "Console");
  // Records are newest first, so index 0 is now the line that failed.
  EXPECT_EQ(Console->History[0].State, "Validation failed");
  ASSERT_EQ(Num(Console->History[0].OutputSpans), 1);
  EXPECT_EQ(Console->History[0].OutputSpans[0].Level, EQD_ConsoleOutputLevel::Error);
  // The record's output ends in a line break, while the hint shows the same message without one.
  EXPECT_EQ(Console->History[0].Output, "Close the quoted command name before executing.\n");
  EXPECT_EQ(Console->Hint, "Close the quoted command name before executing.");
  EXPECT_TRUE(Console->bHintError);

  Console->Execute("qd.Test.Defer", "Console");
  EXPECT_EQ(Console->History[0].State, "Pending output");
  // Execute returned long before this call, so the record has to be found again and updated from
  // the held execution.
  GetDeferredTestExecution()->Complete();
  EXPECT_EQ(Console->History[0].State, "Dispatched");
  EXPECT_EQ(Console->ConsoleLog.back().Text, "[LogTemp] started\n");

  // The readers: neighbours of one level and category (case aside) join; the revision moves.
  const int64 Revision = Console->GetLogRevision();
  Console->ConsoleLog.clear();
  Console->AddLogMessage({"a\n", EQD_ConsoleOutputLevel::Warning, "LogTemp"});
  Console->AddLogMessage({"b\n", EQD_ConsoleOutputLevel::Warning, "logtemp"});
  Console->AddLogMessage({"c\n", EQD_ConsoleOutputLevel::Log, "LogTemp"});
  EXPECT_GT(Console->GetLogRevision(), Revision);
  EXPECT_EQ(Console->GetLog(), "a\nb\nc\n");
  const TArray<FQD_ConsoleOutputMessage> Messages = Console->GetLogMessages();
  // Three messages went in. The first two join because "logtemp" and "LogTemp" count as one
  // category; the third differs in level and stays apart.
  ASSERT_EQ(Num(Messages), 2);
  EXPECT_EQ(Messages[0].Text, "a\nb\n");
  EXPECT_EQ(Messages[1].Level, EQD_ConsoleOutputLevel::Log);
  // GetLog has been read once by now, so a text kept from that call and not refreshed would lack
  // this line.
  Console->AddLogMessage({"d\n", EQD_ConsoleOutputLevel::Log, "LogTemp"});
  EXPECT_EQ(Console->GetLog(), "a\nb\nc\nd\n") << "rebuilt after a change";
  Console->LatestCommandOutput = {{"x", EQD_ConsoleOutputLevel::Log, ""}, {"y", EQD_ConsoleOutputLevel::Error, ""}};
  // The tail comes from the latest command's output, not from the log, and joins the texts with
  // nothing between them.
  EXPECT_EQ(Console->GetLogTail(), "xy");
  GameInstance->RemoveLocalPlayer(Local);
}

}  // namespace

namespace {

TEST_F(ConsoleExecutionTest, PanelOpensAndClosesAndEnterStepsOrRunsOrExplains) {
  FQDDeveloperConsoleModule::SetInteractiveConsoleEnabled(true);
  FString Error;
  ULocalPlayer* Local = GameInstance->CreateLocalPlayer(0, Error);
  ASSERT_NE(Local, nullptr) << *Error;
  UQD_ConsoleSubsystem* Console = UQD_ConsoleSubsystem::ForPlayer(Player);
  ASSERT_NE(Console, nullptr);
  // A blank line names no command and still gets an origin.
  EXPECT_EQ(Console->GetCommandOrigin("  "), EQD_ConsoleOrigin::Unreal);
  EXPECT_EQ(Console->GetCommandOrigin("qd.Test.Count 1"), EQD_ConsoleOrigin::Project);
  // Neither letter case nor the number of spaces before the argument makes a different command.
  EXPECT_EQ(Console->GetCommandIdentity("QD.TEST.COUNT   1"), Console->GetCommandIdentity("qd.test.count 1"));
  Console->Toggle();
  EXPECT_TRUE(Console->bVisible);
  Console->Close();
  EXPECT_FALSE(Console->bVisible);
  Console->SubmitInput();
  EXPECT_TRUE(Console->History.empty()) << "a closed panel submits nothing";

  // As the view would leave it once open.
  Console->bVisible = true;
  Console->Input = "qd.Test.Count 5";
  // "qd.Test.Count" has 13 characters, so 3 lies inside the first word. The next word is "5", and
  // its end is at 13 + 1 + 1 = 15.
  Console->CaretPosition = 3;
  Console->SubmitInput();
  EXPECT_EQ(Console->CaretPosition, 15) << "Enter inside the first word steps to the end of the next";
  EXPECT_TRUE(Console->History.empty());

  // With the caret at the end there is no word left to step to, so the same key now runs the line.
  Console->SubmitInput();
  ASSERT_EQ(Num(Console->History), 1);
  EXPECT_EQ(Console->History[0].Source, "Console");
  EXPECT_TRUE(Console->Input.IsEmpty());
  EXPECT_FALSE(Console->bVisible) << "closes after running by default";

  Console->bVisible = true;
  Console->Input = "qd.Test.Count many";
  // Placed at the end so that Enter tries to run the line and does not step through it.
  Console->CaretPosition = Console->Input.Len();
  Console->SubmitInput();
  // The first attempt adds a space after "many"; the second finds it there and adds no other.
  Console->SubmitInput();
  EXPECT_EQ(Console->Input, "qd.Test.Count many ") << "one space, however often it fails";
  EXPECT_EQ(Console->Hint, "Count requires a decimal integer within the range of int32.");
  EXPECT_TRUE(Console->bHintError);
  EXPECT_EQ(Num(Console->History), 1) << "a line that does not parse is not issued";
  Console->Toggle();
  EXPECT_FALSE(Console->bVisible);
  GameInstance->RemoveLocalPlayer(Local);
}

}  // namespace

namespace {

// The engine console selected for the viewport takes its keys through the viewport's input and
// runs a typed line as the player's console does.
TEST_F(ConsoleExecutionTest, ClassicConsoleRunsTypedLinesFromTheViewport) {
  FString Error;
  ULocalPlayer* Local = GameInstance->CreateLocalPlayer(0, Error);
  ASSERT_NE(Local, nullptr) << *Error;
  UGameViewportSubsystem* Viewport = GameInstance->GetSubsystem<UGameViewportSubsystem>();
  Viewport->SetViewportConsole(NewObject<UQD_ClassicConsole>(Viewport));
  UConsole* Console = Viewport->GetViewportConsole();

  // Typed while the console is closed, so this letter must not turn up in the text checked further
  // down.
  Viewport->TypeText("x");
  EXPECT_FALSE(Viewport->PressKey(EKeys::Enter)) << "a closed console takes no input";
  EXPECT_TRUE(Viewport->PressKey(EKeys::Tilde));
  EXPECT_TRUE(Console->IsOpen());
  // The leading character is what the console key itself would type. It is dropped, and the
  // backspace then takes one 5 from "55".
  Viewport->TypeText("`qd.Test.Count 55");
  Viewport->PressKey(EKeys::BackSpace);
  EXPECT_EQ(Console->TypedStr, "qd.Test.Count 5") << "the console key's character is not text";
  EXPECT_TRUE(Viewport->PressKey(EKeys::Enter));
  ASSERT_EQ(Num(GetConsoleTestRuns()), 1);
  EXPECT_EQ(GetConsoleTestRuns()[0].Argument, "5");
  EXPECT_FALSE(Console->IsOpen()) << "the input line closes once it has run its line";
  // The history holds the line as it was run, after the correction.
  EXPECT_EQ(Console->HistoryBuffer, TArray<FString>{"qd.Test.Count 5"});

  // The console key opened the one-line input; this state is the full console, which differs in
  // staying open after Enter.
  Console->FakeGotoState("Open");
  Viewport->TypeText("nope");
  Viewport->PressKey(EKeys::Enter);
  EXPECT_TRUE(Console->IsOpen()) << "the full console stays open";
  // The typed line is echoed between markers before the answer, which is the last line.
  EXPECT_NE(std::find(Console->Scrollback.begin(), Console->Scrollback.end(), ">>> nope <<<"), Console->Scrollback.end());
  EXPECT_EQ(Console->Scrollback.back(), "Command not recognized: nope");
  Viewport->PressKey(EKeys::Escape);
  EXPECT_FALSE(Console->IsOpen());
  GameInstance->RemoveLocalPlayer(Local);
}

// Lines issued from the engine console show why they did not run there; output of lines that
// ran, and of other sources, stays in the console's own records.
TEST_F(ConsoleExecutionTest, OriginalConsoleRecordsEchoFailuresToTheViewportConsole) {
  FQDDeveloperConsoleModule::SetInteractiveConsoleEnabled(true);
  FString Error;
  ULocalPlayer* Local = GameInstance->CreateLocalPlayer(0, Error);
  ASSERT_NE(Local, nullptr) << *Error;
  UGameViewportSubsystem* Viewport = GameInstance->GetSubsystem<UGameViewportSubsystem>();
  Viewport->SetViewportConsole(NewObject<UQD_ClassicConsole>(Viewport));
  UConsole* Engine = Viewport->GetViewportConsole();
  UQD_ConsoleSubsystem* Console = UQD_ConsoleSubsystem::ForPlayer(Player);
  ASSERT_NE(Console, nullptr);

  // A failure from another source and a success from the engine console: neither may reach the
  // scrollback, which is still empty after both.
  Console->Execute("\"bad", "Console");
  Console->Execute("qd.Test.Count 2", "Original console");
  EXPECT_TRUE(Engine->Scrollback.empty());
  // The same bad line as before. Only the source differs, and that decides whether the error is
  // echoed.
  Console->Execute("\"bad", "Original console");
  EXPECT_EQ(Engine->Scrollback, TArray<FString>{"Close the quoted command name before executing."});

  // Output of a line that ran reaches the engine console when its sender asks for the echo.
  Console->AppendRecordOutput(Console->History[1].Id, {{"two\nlines\n", EQD_ConsoleOutputLevel::Log, "LogTemp"}}, "");
  // Records are newest first and a repeated command keeps one record, so index 1 is the
  // "qd.Test.Count 2" line. Without the last argument its output is not echoed.
  EXPECT_EQ(Num(Engine->Scrollback), 1);
  Console->AppendRecordOutput(Console->History[1].Id, {{"two\nlines\n", EQD_ConsoleOutputLevel::Log, "LogTemp"}}, "",
                              true);
  // One message holding two line ends becomes two scrollback lines, and the closing line end adds
  // no empty third.
  EXPECT_EQ(Engine->Scrollback,
            (TArray<FString>{"Close the quoted command name before executing.", "two", "lines"}));
  GameInstance->RemoveLocalPlayer(Local);
}

}  // namespace
