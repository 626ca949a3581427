// Command history: record files, batches, reading back, pruning and browsing.

#include <gtest/gtest.h>

#include <filesystem>

#include "ConsoleSubsystemFixture.h"
#include "Core/FileManager.h"
#include "Core/FileManagerFaults.h"
#include "Core/Guid.h"
#include "Core/Json.h"

namespace {

// Checks the path of a command record to disk and back. Running a command makes a record and marks
// it dirty; after a short delay, dirty records go through the storage pipe, each to its own JSON
// file. Reading takes the newest files by time stamp and deletes what lies beyond the limit,
// sparing the records this process wrote. The clock and the pipe move separately here: a test
// first advances time so that a save or a read falls due, then waits for the pipe before it looks
// at files or history.
class ConsoleHistoryTest : public FConsoleSubsystemTest {
 protected:
  TArray<FString> Files(const FString& Filter = "*") const {
    TArray<FString> Names;
    IFileManager::Get().FindFiles(Names, HistoryFolder(), Filter);
    return Names;
  }
  // Each index makes a different command, which matters because a repeated one replaces its
  // earlier record. First lets a second round avoid the numbers already used.
  void RunCommands(int32 Count, int32 First = 0) {
    for (int32 Index = First; Index < First + Count; ++Index) {
      Console->Execute(FString::Printf("qd.Test.Count %d", Index), "Console");
    }
  }
  // A record file written as an earlier process would have left it.
  FString WriteRecordFile(const FString& Command, const FDateTime& Modified, const FString& State = "Dispatched") {
    const FString Id = FGuid::NewGuid().ToString();
    FQD_ConsoleRecord Record;
    Record.Id = Id;
    Record.Command = Command;
    Record.Time = Modified.ToIso8601();
    Record.State = State;
    FString Text;
    EXPECT_TRUE(ConsoleRecordToJson(Record, Text));
    const FString Path = MakeHistoryRecordPath(GetConsoleStorageFolder(), Id);
    EXPECT_TRUE(FFileHelper::SaveStringToFile(Text, Path));
    // Has to follow the save, which stamps the file with the current time; reading and pruning
    // sort by this stamp.
    EXPECT_TRUE(IFileManager::Get().SetTimeStamp(Path, Modified));
    return Id;
  }
  void ReadAgain() {
    // A read too soon after the last one is skipped, so the clock goes just past the interval
    // first.
    AdvanceSeconds(QD_ConsoleStorage::MinSecondsBetweenLoads + 0.1);
    Console->LoadHistory();
    Drain();
  }
};

TEST_F(ConsoleHistoryTest, RecordFilesCarryEveryKeyWithLevelsByNameAndNoTemporaryFile) {
  // The argument does not parse, but the line still gets a record, and its error message supplies
  // the one span checked below.
  Console->Execute("qd.Test.Count many", "Console");
  // A save waits 0.5 s, so 0.6 s makes it due; the drain then lets the write finish.
  AdvanceSeconds(0.6);
  Drain();
  const FString Id = Console->History[0].Id;
  EXPECT_EQ(Files(), (TArray<FString>{Id + ".json"})) << "no .tmp file is left after a write";
  FString Text;
  ASSERT_TRUE(FFileHelper::LoadFileToString(Text, MakeHistoryRecordPath(GetConsoleStorageFolder(), Id)));
  EXPECT_TRUE(Text.StartsWith("{\n  \"id\": \"" + Id + "\",\n  \"command\": ")) << "pretty-printed:\n" << *Text;
  TSharedPtr<FJsonObject> Object;
  ASSERT_TRUE(FJsonSerializer::Deserialize(Text, Object));
  TArray<FString> Keys;
  for (const auto& Member : Object->GetMembers()) Keys.push_back(FString(Member.first));
  // Compares the order too. The reader does not depend on it, but this pins the layout of the
  // written file.
  EXPECT_EQ(Keys, (TArray<FString>{"id", "command", "resolvedCommand", "time", "context", "route", "source", "state",
                                   "output", "outputSpans"}));
  const FJsonValueList* Spans = nullptr;
  ASSERT_TRUE(Object->TryGetArrayField("outputSpans", Spans));
  ASSERT_EQ(Spans->size(), 1u);
  FString Level;
  EXPECT_TRUE((*Spans)[0]->AsObject()->TryGetStringField("level", Level));
  EXPECT_EQ(Level, "Error");

  // Keys in another letter case and a level by number read the same.
  FQD_ConsoleRecord Read;
  FString Problem;
  ASSERT_TRUE(ConsoleRecordFromJson(
      "{\"ID\":\"" + Id + "\",\"Command\":\"god\",\"OUTPUT\":\"abc\",\"outputspans\":[{\"start\":1,\"length\":2,"
      "\"level\":2}],\"extra\":[1,2]}",
      Read, Problem))
      << Problem;
  EXPECT_EQ(Read.Id, Id);
  EXPECT_EQ(Read.Command, "god");
  // The unknown "extra" key is passed over. The span starts at 1 with length 2, so it ends at 3,
  // just within "abc".
  ASSERT_EQ(Num(Read.OutputSpans), 1);
  EXPECT_EQ(Read.OutputSpans[0].Level, EQD_ConsoleOutputLevel::Warning);
}

TEST_F(ConsoleHistoryTest, HostileRecordFilesAreRefused) {
  // One character over the limit, so that the length alone is the reason for refusing it.
  const FString Long(QD_ConsoleStorage::MaxCommandCharacters + 1, 'x');
  // Apart from text that is no JSON object, these give a wrong type or a span outside its output:
  // start 1 and length 5 end at 6, but "ab" has 2 characters.
  const char* Cases[] = {
      "not json",
      "[1,2]",
      "{\"command\":{\"nested\":1}}",
      "{\"output\":\"ab\",\"outputSpans\":[{\"start\":1,\"length\":5}]}",
      "{\"output\":\"ab\",\"outputSpans\":[{\"start\":-1,\"length\":1}]}",
      "{\"outputSpans\":[7]}",
  };
  for (const char* Text : Cases) {
    FQD_ConsoleRecord Record;
    FString Problem;
    EXPECT_FALSE(ConsoleRecordFromJson(Text, Record, Problem)) << Text;
  }
  FQD_ConsoleRecord Record;
  FString Problem;
  EXPECT_FALSE(ConsoleRecordFromJson("{\"command\":\"" + Long + "\"}", Record, Problem));
  EXPECT_EQ(Problem, "command is too long");
}

TEST_F(ConsoleHistoryTest, ReadingKeepsTheNewest500AndLeavesForeignFilesAlone) {
  const FDateTime Now = FDateTime::UtcNow();
  TArray<FString> Ids;
  for (int32 Index = 0; Index < 600; ++Index) {
    // Index 0 is the newest.
    Ids.push_back(WriteRecordFile(FString::Printf("cmd %d", Index), Now - FTimespan::FromSeconds(60.0 + Index),
                                  Index == 3 ? "Dispatching" : "Dispatched"));
  }
  const FString Folder = HistoryFolder();
  ASSERT_TRUE(FFileHelper::SaveStringToFile("{}", Folder + "/notes.json"));
  ASSERT_TRUE(IFileManager::Get().SetTimeStamp(Folder + "/notes.json", Now));
  // Named like the temporary file of a record write, and stamped now, so it may still be in use.
  // The next one differs only in its age.
  const FString ForeignTemporary = Folder + "/" + Ids[0] + ".json." + FGuid::NewGuid().ToString() + ".tmp";
  ASSERT_TRUE(FFileHelper::SaveStringToFile("{", ForeignTemporary));
  const FString CrashLeftover = Folder + "/" + Ids[1] + ".json." + FGuid::NewGuid().ToString() + ".tmp";
  ASSERT_TRUE(FFileHelper::SaveStringToFile("{", CrashLeftover));
  ASSERT_TRUE(IFileManager::Get().SetTimeStamp(CrashLeftover, GetConsoleProcessStart() - FTimespan::FromHours(1.0)));
  // A damaged file and an oversized one among the newest: skipped, with one warning.
  const FString Damaged = WriteRecordFile("damaged", Now - FTimespan::FromSeconds(10.0));
  ASSERT_TRUE(FFileHelper::SaveStringToFile("{\"id\":", MakeHistoryRecordPath(GetConsoleStorageFolder(), Damaged)));
  const FString Oversized = WriteRecordFile("big", Now - FTimespan::FromSeconds(11.0));
  // Well-formed JSON whose filler alone fills the byte limit, so the size is what gets it skipped.
  ASSERT_TRUE(FFileHelper::SaveStringToFile("{\"id\":\"" + Oversized + "\",\"output\":\"" +
                                                FString(QD_ConsoleStorage::MaxHistoryFileBytes, 'o') + "\"}",
                                            MakeHistoryRecordPath(GetConsoleStorageFolder(), Oversized)));
  // Writing the new contents moved both stamps to the present, so they are set back to lie between
  // the notes file and the first command.
  for (const FString& Id : {Damaged, Oversized}) {
    IFileManager::Get().SetTimeStamp(MakeHistoryRecordPath(GetConsoleStorageFolder(), Id),
                                     Now - FTimespan::FromSeconds(10.0));
  }
  Log.Clear();
  ReadAgain();

  // 602 record files and the newest file of all, "notes.json", which holds a place in the count:
  // the damaged and oversized ones come next, so 103 records go.
  int32 Remaining = 0;
  for (int32 Index = 0; Index < 600; ++Index) {
    Remaining += IFileManager::Get().FileExists(MakeHistoryRecordPath(GetConsoleStorageFolder(), Ids[Index]));
  }
  // Of the 500 places, one goes to the notes file and two to the files that cannot be used, which
  // leaves 497 records: indexes 0 to 496.
  EXPECT_EQ(Remaining, 497);
  EXPECT_TRUE(IFileManager::Get().FileExists(MakeHistoryRecordPath(GetConsoleStorageFolder(), Ids[496])));
  EXPECT_FALSE(IFileManager::Get().FileExists(MakeHistoryRecordPath(GetConsoleStorageFolder(), Ids[497])));
  EXPECT_TRUE(IFileManager::Get().FileExists(Folder + "/notes.json"));
  EXPECT_TRUE(IFileManager::Get().FileExists(ForeignTemporary)) << "another process's file being written";
  EXPECT_FALSE(IFileManager::Get().FileExists(CrashLeftover)) << "a leftover older than this process";
  EXPECT_EQ(Log.Count("Developer console: skipped 2 damaged or oversized command history files."), 1);

  ASSERT_EQ(Num(Console->History), 497);
  EXPECT_EQ(Console->History[0].Command, "cmd 0");
  // This file was stored as "Dispatching", so its end was never recorded, and reading it gives a
  // state that says so.
  EXPECT_EQ(Console->History[3].State, "Previous session - completion unknown");
  EXPECT_TRUE(Console->SessionRecordIds.empty()) << "records read back are never written again";
}

TEST_F(ConsoleHistoryTest, PruningNeverDeletesThisProcesssOwnRecords) {
  const FDateTime Now = FDateTime::UtcNow();
  TArray<FString> Ids;
  // Two files over the limit of 500, so the two oldest would be deleted if they were not passed as
  // this process's own.
  for (int32 Index = 0; Index < 502; ++Index) {
    Ids.push_back(WriteRecordFile(FString::Printf("cmd %d", Index), Now - FTimespan::FromSeconds(60.0 + Index)));
  }
  // The two oldest files are records this process still holds (a slow clock, a copied file).
  const FQD_ConsoleHistoryRead Read =
      ReadHistoryFiles(GetConsoleStorageFolder(), {}, {Ids[500], Ids[501]}, GetConsoleProcessStart());
  EXPECT_EQ(Read.DeletedFiles, 0);
  // No other files are deleted in their place either, so the folder stays over the limit.
  EXPECT_EQ(Num(Files("*.json")), 502);
}

TEST_F(ConsoleHistoryTest, TenQuickCommandsWriteEightThenTwoAndShutdownWritesTheRestInOneBatch) {
  FStoragePipe& Pipe = GetConsoleStoragePipe();
  // Finishes the read that starting the console began, so that only saves add to the launch count
  // from here on.
  Drain();
  const int64 Before = Pipe.GetNumLaunched();
  RunCommands(10);
  EXPECT_EQ(Pipe.GetNumLaunched(), Before) << "a save waits 0.5 s";
  AdvanceSeconds(0.55);
  ASSERT_TRUE(Pipe.WaitUntilIdle(60.0));
  // One save takes at most eight records. The other two stay dirty and go out with the next save,
  // one delay later.
  EXPECT_EQ(Num(Files()), 8);
  EXPECT_EQ(Pipe.GetNumLaunched(), Before + 1);
  AdvanceSeconds(0.6);
  Drain();
  EXPECT_EQ(Num(Files()), 10);
  EXPECT_EQ(Pipe.GetNumLaunched(), Before + 2);
  EXPECT_TRUE(Console->DirtyRecordIds.empty());

  // Numbers from 100 are all new, so 20 records join the first 10 and the folder ends with 30
  // files.
  RunCommands(20, 100);
  const int64 BeforeShutdown = Pipe.GetNumLaunched();
  StopConsole();
  ASSERT_TRUE(Pipe.WaitUntilIdle(60.0));
  // Shutdown waits for no delay and does not split by eight: all 20 records go out in a single
  // launch.
  EXPECT_EQ(Pipe.GetNumLaunched(), BeforeShutdown + 1);
  EXPECT_EQ(Num(Files()), 30);

  // The next run of the console reads them back.
  AdvanceSeconds(QD_ConsoleStorage::MinSecondsBetweenLoads + 0.1);
  StartConsole();
  Drain();
  EXPECT_EQ(Num(Console->History), 30);
}

TEST_F(ConsoleHistoryTest, FailedWriteWarnsOnceAndKeepsTheRecordsDirty) {
  Drain();
  FFaultInjectingFileManager Faults;
  // A record is first written to a temporary file and then moved to its final name, so failing the
  // move breaks the last step.
  Faults.FailAllCalls(EFileManagerOp::Move);
  {
    FScopedFileManagerOverride Override(Faults);
    RunCommands(3);
    Log.Clear();
    AdvanceSeconds(0.55);
    // Has to stay inside the block, so that the writes meet the failing file manager and are done
    // with it before the override ends.
    Drain();
    EXPECT_EQ(Log.Count("Developer console: some command history could not be saved."), 1);
    EXPECT_EQ(Num(Console->DirtyRecordIds), 3);
    EXPECT_FALSE(Console->IsHistorySavePending()) << "failed records wait for the next change";
  }
  // With no save pending, nothing would retry the three records by itself; this call does.
  Console->Save();
  Drain();
  EXPECT_EQ(Num(Files()), 3);
  EXPECT_EQ(Num(Files("*.tmp")), 0);
}

TEST_F(ConsoleHistoryTest, OneRecordPerCommandIgnoringCaseAndReadsAtMostEveryFiveSeconds) {
  Console->Execute("God", "Console");
  Console->Execute("qd.Test.Count 1", "Console");
  Console->Execute("god", "Console");
  ASSERT_EQ(Num(Console->History), 2);
  // "God" and "god" count as one command: the older record goes, and the newer stands first in its
  // own spelling.
  EXPECT_EQ(Console->History[0].Command, "god");
  EXPECT_EQ(Num(Console->SessionRecordIds), 2) << "a pruned record is no longer this session's to write";

  // Writes what is dirty before the count is taken, so that a later launch can only be a read.
  Console->Save();
  Drain();
  const int64 Before = GetConsoleStoragePipe().GetNumLaunched();
  Console->LoadHistory();
  EXPECT_EQ(GetConsoleStoragePipe().GetNumLaunched(), Before) << "read at start-up less than 5 s ago";
  ReadAgain();
  EXPECT_EQ(GetConsoleStoragePipe().GetNumLaunched(), Before + 1);
}

TEST_F(ConsoleHistoryTest, SelectingARecordRecallsItsCommand) {
  Console->Input = "typed";
  Console->SelectHistory("no such id");
  // An unknown id leaves the typed text untouched.
  EXPECT_EQ(Console->Input, "typed");
  Console->Execute("qd.Test.Count 4", "Script");
  // Through the script entry, as the view's history rows call it.
  UFunction* Select = Console->GetClass()->FindFunctionByName("SelectHistory");
  ASSERT_NE(Select, nullptr);
  EXPECT_TRUE(Select->HasAnyFunctionFlags(FUNC_BlueprintCallable));
  // ProcessEvent reads the arguments straight from this memory, so the member has to match the
  // function's one parameter. The lower-case id shows that ids match in any letter case.
  struct {
    FString Id;
  } Parms{Console->History[0].Id.ToLower()};
  Console->ProcessEvent(Select, &Parms);
  EXPECT_EQ(Console->Input, "qd.Test.Count 4");
  EXPECT_EQ(Console->CaretPosition, 15);
  // The text that was in the input before the recall is kept beside it.
  EXPECT_EQ(Console->TypedBeforeHistory, "typed");
  ASSERT_TRUE(Console->SelectedHistoryId);
  EXPECT_EQ(Console->GetSuggestionCount(), 0);
}

TEST(ConsoleHistoryTimes, TimeAgoRoundsDownAndNeverGoesNegative) {
  const FDateTime Now(2026, 12, 28, 12, 0, 0);
  const struct {
    // 3599 s is 59.98 minutes and reads as 59m. A time 30 s ahead, as from a clock that differs,
    // reads as 0s.
    double SecondsAgo;
    const char* Text;
  } Cases[] = {{59, "59s ago"}, {60, "1m ago"}, {3599, "59m ago"}, {3600, "1h ago"}, {86400, "1d ago"}, {-30, "0s ago"}};
  for (const auto& Case : Cases) {
    EXPECT_EQ(UQD_ConsoleSubsystem::TimeAgoAt((Now - FTimespan::FromSeconds(Case.SecondsAgo)).ToIso8601(), Now),
              Case.Text);
  }
  EXPECT_EQ(UQD_ConsoleSubsystem::TimeAgoAt("", Now), "");
  // Text that is no time gives an empty string, as a missing time does.
  EXPECT_EQ(UQD_ConsoleSubsystem::TimeAgoAt("yesterday", Now), "");

  for (const char* Name : {"Save", "TimeAgo"}) {
    const UFunction* Function = UQD_ConsoleSubsystem::StaticClass()->FindFunctionByName(FName(Name));
    EXPECT_TRUE(Function && Function->HasAnyFunctionFlags(FUNC_BlueprintCallable)) << Name;
  }
  // The return value follows the parameter in the block. It starts as "x", so an empty result
  // proves that the call wrote it.
  struct {
    FString Timestamp;
    FString ReturnValue;
  } Parms{"not a time", "x"};
  UQD_ConsoleSubsystem::StaticClass()->GetDefaultObject()->ProcessEvent(
      UQD_ConsoleSubsystem::StaticClass()->FindFunctionByName("TimeAgo"), &Parms);
  EXPECT_EQ(Parms.ReturnValue, "");
}

}  // namespace
