// The console's command history: records of this session written in small background batches,
// records of earlier runs read back, and history browsing.

#include <algorithm>

#include "Core/StoragePipe.h"
#include "QD_ConsoleSubsystem.h"
#include "World/Ticker.h"

// Only records of this session are written again; a change to one read from an earlier run is
// ignored. Ids are upper-cased wherever they serve as set keys, so every lookup has to do the
// same.
void UQD_ConsoleSubsystem::MarkRecordChanged(const FString& Id) {
  const FString Key = Id.ToUpper();
  if (!SessionRecordIds.contains(Key)) return;
  DirtyRecordIds.insert(Key);
  ScheduleHistorySave();
}

void UQD_ConsoleSubsystem::LoadHistory() {
  using namespace QD_ConsoleStorage;
  if (bLoadInProgress || bShuttingDown) return;
  const double Now = GetClockSeconds();
  // The interval runs from the start of the last load, not from its end.
  if (LastLoadStart && Now - *LastLoadStart < MinSecondsBetweenLoads) return;
  bLoadInProgress = true;
  LastLoadStart = Now;
  TSet<FString> Known;
  for (const FQD_ConsoleRecord& Record : History) Known.insert(Record.Id.ToUpper());
  // Known ids spare the reader files already in memory, while session ids protect their files from
  // deletion when the folder is over its limit.
  TSet<FString> Keep = SessionRecordIds;
  auto Result = std::make_shared<FQD_ConsoleHistoryRead>();
  TWeakObjectPtr<UQD_ConsoleSubsystem> Weak(this);
  // The background step works on copies and never touches the subsystem, which may be gone by the
  // time the second step runs; hence the weak pointer there.
  GetConsoleStoragePipe().LaunchThenGameThread(
      [Result, Folder = StorageFolder, Known = std::move(Known), Keep = std::move(Keep),
       Start = GetConsoleProcessStart()] { *Result = ReadHistoryFiles(Folder, Known, Keep, Start); },
      [Weak, Result] {
        if (UQD_ConsoleSubsystem* Console = Weak.Get()) Console->MergeLoadedHistory(std::move(Result->Records));
      });
}

void UQD_ConsoleSubsystem::MergeLoadedHistory(TArray<FQD_ConsoleRecord> Loaded) {
  if (bShuttingDown) return;
  bLoadInProgress = false;
  TSet<FString> Present;
  // Built anew because History may have changed while the files were being read. A record already
  // in memory wins over the one from disk.
  for (const FQD_ConsoleRecord& Record : History) Present.insert(Record.Id.ToUpper());
  for (FQD_ConsoleRecord& Record : Loaded) {
    if (Present.insert(Record.Id.ToUpper()).second) History.push_back(std::move(Record));
  }
  // Newest first. Times are compared as text, which matches time order as long as the timestamps
  // share one layout.
  std::stable_sort(History.begin(), History.end(), [](const FQD_ConsoleRecord& A, const FQD_ConsoleRecord& B) {
    return QD::Ascii::Compare(A.Time, B.Time) > 0;
  });
  PruneHistory();
  ++HistoryRevision;
}

// Keeps the first record of each command, ignoring case, up to the limit. With newest-first order,
// an older "stat fps" goes when a newer "Stat FPS" exists. A dropped record also leaves the
// session and dirty sets, so it is no longer saved.
void UQD_ConsoleSubsystem::PruneHistory() {
  TSet<FString> Seen;
  TArray<FQD_ConsoleRecord> Kept;
  Kept.reserve(History.size());
  for (FQD_ConsoleRecord& Record : History) {
    const FString Key = Record.Command.ToLower();
    if (Num(Seen) < MaxHistoryRecords && !Seen.contains(Key)) {
      Seen.insert(Key);
      Kept.push_back(std::move(Record));
      continue;
    }
    if (SelectedHistoryId && QD::Ascii::Equals(*SelectedHistoryId, Record.Id)) SelectedHistoryId.reset();
    SessionRecordIds.erase(Record.Id.ToUpper());
    DirtyRecordIds.erase(Record.Id.ToUpper());
  }
  History = std::move(Kept);
}

// Allows one pending call per handle; further requests before it fires are absorbed. The handle is
// reset before Work runs, so Work can schedule itself again.
void UQD_ConsoleSubsystem::ScheduleOnce(FDelegateHandle UQD_ConsoleSubsystem::*Handle, const char* Name, double Delay,
                                        void (UQD_ConsoleSubsystem::*Work)()) {
  if ((this->*Handle).IsValid()) return;
  TWeakObjectPtr<UQD_ConsoleSubsystem> Weak(this);
  this->*Handle = FTSTicker::GetCoreTicker().AddTicker(Name, static_cast<float>(Delay), [Weak, Handle, Work](float) {
    if (UQD_ConsoleSubsystem* Console = Weak.Get()) {
      (Console->*Handle).Reset();
      (Console->*Work)();
    }
    // Returning false removes the ticker after one call.
    return false;
  });
}

void UQD_ConsoleSubsystem::CancelScheduled(FDelegateHandle UQD_ConsoleSubsystem::*Handle) {
  if ((this->*Handle).IsValid()) FTSTicker::GetCoreTicker().RemoveTicker(this->*Handle);
  (this->*Handle).Reset();
}

void UQD_ConsoleSubsystem::ScheduleHistorySave() {
  if (bShuttingDown) return;
  ScheduleOnce(&UQD_ConsoleSubsystem::ScheduledSave, "DeveloperConsoleHistorySave", QD_ConsoleStorage::SaveDelaySeconds,
               &UQD_ConsoleSubsystem::Save);
}

void UQD_ConsoleSubsystem::Save() {
  CancelScheduled(&UQD_ConsoleSubsystem::ScheduledSave);
  // One write at a time. The records stay dirty and FinishHistoryWrite schedules the next save. At
  // shutdown that step does nothing, so the save goes ahead regardless.
  if (bWriteInProgress && !bShuttingDown) return;
  TArray<FQD_ConsoleRecord> Batch;
  for (FQD_ConsoleRecord& Record : History) {
    const FString Key = Record.Id.ToUpper();
    if (!SessionRecordIds.contains(Key) || !DirtyRecordIds.contains(Key)) continue;
    if (bShuttingDown) {
      Batch.push_back(std::move(Record));  // the subsystem is going away
    } else {
      Batch.push_back(Record);
      // Records past the batch limit stay dirty for a later save. At shutdown there is no limit,
      // as no later save follows.
      if (Num(Batch) >= QD_ConsoleStorage::MaxWriteBatch) break;
    }
  }
  if (Batch.empty()) return;
  // Cleared before the write starts, so a record that changes during the write is marked again and
  // saved once more.
  for (const FQD_ConsoleRecord& Record : Batch) DirtyRecordIds.erase(Record.Id.ToUpper());
  bWriteInProgress = true;
  auto Failed = std::make_shared<TArray<FString>>();
  TWeakObjectPtr<UQD_ConsoleSubsystem> Weak(this);
  GetConsoleStoragePipe().LaunchThenGameThread(
      [Failed, Folder = StorageFolder, Batch = std::move(Batch)] { *Failed = WriteHistoryRecords(Folder, Batch); },
      [Weak, Failed] {
        if (UQD_ConsoleSubsystem* Console = Weak.Get()) Console->FinishHistoryWrite(*Failed);
      });
}

void UQD_ConsoleSubsystem::FinishHistoryWrite(const TArray<FString>& FailedIds) {
  if (bShuttingDown) return;
  bWriteInProgress = false;
  for (const FString& Id : FailedIds) {
    if (SessionRecordIds.contains(Id.ToUpper())) DirtyRecordIds.insert(Id.ToUpper());
  }
  // After a failure nothing is scheduled here; the failed records wait, still dirty, for the next
  // save that something else requests.
  if (FailedIds.empty() && !DirtyRecordIds.empty()) ScheduleHistorySave();
}

void UQD_ConsoleSubsystem::SelectHistory(const FString& Id) {
  const auto It = std::find_if(History.begin(), History.end(),
                               [&Id](const FQD_ConsoleRecord& Record) { return QD::Ascii::Equals(Record.Id, Id); });
  if (It == History.end()) return;
  // Taken only on entering history, so moving from one record to another keeps the text the user
  // had typed.
  if (!SelectedHistoryId) TypedBeforeHistory = Input;
  const FString RecordId = It->Id;
  SetInput(It->Command, It->Command.Len());
  // Assigned after SetInput, from a copy, so the selection stands whatever that call does to it or
  // to History.
  SelectedHistoryId = RecordId;
  VisibleEntries.clear();
  Selected.reset();
}

FString UQD_ConsoleSubsystem::TimeAgo(const FString& Timestamp) { return TimeAgoAt(Timestamp, FDateTime::UtcNow()); }

// Rounds down to the largest whole unit: 59 seconds gives "59s ago", 3599 gives "59m ago" and 7300
// gives "2h ago". A time in the future counts as 0 seconds; an empty or unreadable one gives an
// empty string.
FString UQD_ConsoleSubsystem::TimeAgoAt(const FString& Timestamp, const FDateTime& Now) {
  FDateTime Then;
  if (Timestamp.IsEmpty() || !FDateTime::ParseIso8601(*Timestamp, Then)) return FString();
  const long long Seconds = std::max<long long>(0, (Now - Then).GetTicks() / ETimespan::TicksPerSecond);
  if (Seconds < 60) return FString::Printf("%llds ago", Seconds);
  if (Seconds < 3600) return FString::Printf("%lldm ago", Seconds / 60);
  if (Seconds < 86400) return FString::Printf("%lldh ago", Seconds / 3600);
  return FString::Printf("%lldd ago", Seconds / 86400);
}
