/*
 * Keeps a bounded list of entered command lines, newest first and one record per command, and
 * saves it through the storage pipe. Load merges the records read from the history files; Add puts
 * each new record into both Records, which GetRecentCommands reads, and Unsent. Unsent goes out as
 * one batch when the pipe is idle, or at the latest with Flush, so records added while the pipe is
 * busy wait for a later Add or Flush.
 */
#include "QD_ConsoleTerminalHistory.h"

#include <algorithm>

#include "Core/Guid.h"
#include "Core/StoragePipe.h"
#include "QD_ConsoleSchema.h"
#include "World/World.h"

namespace {
// Bytes below 0x20, DEL and the C1 controls (U+0080..U+009F) are shown as "?".
FString MakePrintable(const FString& Text) {
  FString Out;
  for (int32 Index = 0; Index < Text.Len(); ++Index) {
    const unsigned char C = static_cast<unsigned char>(Text[Index]);
    if (C < 0x20 || C == 0x7F) {
      Out.push_back('?');
    } else if (C == 0xC2 && Index + 1 < Text.Len() && static_cast<unsigned char>(Text[Index + 1]) >= 0x80 &&
               static_cast<unsigned char>(Text[Index + 1]) <= 0x9F) {
      Out.push_back('?');
      ++Index;
    } else {
      Out.push_back(static_cast<char>(C));
    }
  }
  return Out;
}

// Times are compared as text, newest first, so the first record seen for a command, ignoring case,
// is the one to keep.
void KeepNewestPerCommand(TArray<FQD_ConsoleRecord>& Records) {
  std::stable_sort(Records.begin(), Records.end(), [](const FQD_ConsoleRecord& A, const FQD_ConsoleRecord& B) {
    return QD::Ascii::Compare(A.Time, B.Time) > 0;
  });
  TSet<FString> Seen;
  TArray<FQD_ConsoleRecord> Kept;
  for (FQD_ConsoleRecord& Record : Records) {
    if (Num(Kept) >= QD_ConsoleStorage::MaxHistoryRecords) break;
    if (Seen.insert(Record.Command.ToLower()).second) Kept.push_back(std::move(Record));
  }
  Records = std::move(Kept);
}
}  // namespace

void FQD_ConsoleTerminalHistory::Load() {
  Folder = GetConsoleStorageFolder();
  auto Result = std::make_shared<FQD_ConsoleHistoryRead>();
  FStoragePipe& Pipe = GetConsoleStoragePipe();
  Pipe.Launch([Result, Folder = Folder, Start = GetConsoleProcessStart()] {
    *Result = ReadHistoryFiles(Folder, {}, {}, Start);
  });
  // On a timeout the history stays without the stored records. The job shares ownership of Result,
  // so it can still finish later.
  if (!Pipe.WaitUntilIdle(WaitSeconds)) return;
  for (FQD_ConsoleRecord& Record : Result->Records) Records.push_back(std::move(Record));
  KeepNewestPerCommand(Records);
}

TArray<FString> FQD_ConsoleTerminalHistory::GetRecentCommands(int32 Count) const {
  TArray<FString> Commands;
  // Walks backwards so that the newest command comes last: a count of 2 on A, B, C with A newest
  // returns B, A.
  for (int32 Index = std::min(Count, Num(Records)) - 1; Index >= 0; --Index) {
    Commands.push_back(MakePrintable(Records[Index].Command));
  }
  return Commands;
}

void FQD_ConsoleTerminalHistory::Add(UWorld* World, const FString& Line, const FString& Output) {
  if (Line.TrimStartAndEnd().IsEmpty()) return;
  if (Folder.IsEmpty()) Folder = GetConsoleStorageFolder();
  FQD_ConsoleRecord Record;
  Record.Id = FGuid::NewGuid().ToString();
  Record.Command = Line.Left(QD_ConsoleLimits::MaxLineLength);
  Record.Time = FDateTime::UtcNow().ToIso8601();
  const ENetMode Mode = World ? World->GetNetMode() : NM_Standalone;
  Record.Context = FString(Mode == NM_Client ? "CLIENT" : Mode == NM_Standalone ? "STANDALONE" : "SERVER") + " | " +
                   (World ? World->GetName() : FString());
  Record.Route = "Terminal";
  Record.Source = "Terminal";
  const FQD_ConsoleParseResult Parsed = ParseCommandLine(GetFirstLocalPlayerController(World), Record.Command);
  Record.ResolvedCommand = Parsed.ResolvedLine;
  Record.State = Parsed.bSuccess ? "Dispatched" : "Validation failed";
  Record.AppendOutput({Output.Left(QD_ConsoleLimits::MaxOutputCharacters),
                       Parsed.bSuccess ? EQD_ConsoleOutputLevel::Display : EQD_ConsoleOutputLevel::Error, FString()});
  Records.insert(Records.begin(), Record);
  KeepNewestPerCommand(Records);
  Unsent.push_back(std::move(Record));
  // While the pipe stays busy the backlog is bounded, and the oldest record is dropped first.
  if (Num(Unsent) > QD_ConsoleStorage::MaxHistoryRecords) Unsent.erase(Unsent.begin());
  if (!GetConsoleStoragePipe().HasWork()) SendUnsent();
}

void FQD_ConsoleTerminalHistory::SendUnsent() {
  if (Unsent.empty()) return;
  GetConsoleStoragePipe().Launch([Folder = Folder, Batch = std::move(Unsent)] { WriteHistoryRecords(Folder, Batch); });
  // A moved-from array has no guaranteed content, so it is emptied explicitly.
  Unsent.clear();
}

void FQD_ConsoleTerminalHistory::Flush() {
  SendUnsent();
  // The wait is limited, so a slow disk cannot block the caller for good.
  GetConsoleStoragePipe().WaitUntilIdle(WaitSeconds);
}
