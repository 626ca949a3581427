#pragma once
// The console's files: command history records (one JSON file each in the "History" folder of
// the storage folder), the read-only native-defaults file of the content folder, and the
// save-slot folder scan. Everything here that touches the disk runs on the console's storage
// pipe, one task after another.

#include "Core/CoreMinimal.h"
#include "Core/Json.h"
#include "QD_ConsoleTypes.h"

class FStoragePipe;

// A level-tagged range of a record's output.
struct FQD_ConsoleOutputSpan {
  QD_STRUCT(FQD_ConsoleOutputSpan)
  int32 Start = 0;
  int32 Length = 0;
  EQD_ConsoleOutputLevel Level = EQD_ConsoleOutputLevel::Log;
  FString Category;
};

struct FQD_ConsoleRecord {
  QD_STRUCT(FQD_ConsoleRecord)
  FString Id;
  FString Command;
  FString ResolvedCommand;
  FString Time;
  FString Context;
  FString Route;
  FString Source;
  FString State;
  FString Output;
  TArray<FQD_ConsoleOutputSpan> OutputSpans;

  // Appends one message as text and a span.
  void AppendOutput(const FQD_ConsoleOutputMessage& Message);
  // The output as messages, one per span.
  TArray<FQD_ConsoleOutputMessage> GetOutputMessages() const;
  // The span holding the character at Offset (spans are ordered and apart); none between spans.
  const FQD_ConsoleOutputSpan* FindSpanAt(int64 Offset) const;
};

namespace QD_ConsoleStorage {
inline constexpr int32 MaxHistoryRecords = 500;
inline constexpr int32 MaxHistoryFiles = 500;
inline constexpr int64 MaxHistoryFileBytes = 1048576;
inline constexpr int32 MaxWriteBatch = 8;
inline constexpr double SaveDelaySeconds = 0.5;
inline constexpr double MinSecondsBetweenLoads = 5.0;
// Fields of a record read from disk are refused beyond these (a file is outside data).
inline constexpr int32 MaxShortFieldCharacters = 1024;
inline constexpr int32 MaxCommandCharacters = 4096 * 4;
inline constexpr int32 MaxOutputSpans = 4096;
inline constexpr const char* PipeName = "DeveloperConsoleStorage";
inline constexpr const char* WriteFailedWarning = "Developer console: some command history could not be saved.";
inline constexpr const char* InterruptedState = "Interrupted - player session ended";
inline constexpr const char* UnknownCompletionState = "Previous session - completion unknown";
}  // namespace QD_ConsoleStorage

// The one pipe of console file work, made on first use and kept for the process.
FStoragePipe& GetConsoleStoragePipe();
// The saved folder + "DeveloperConsole/v1".
FString GetConsoleStorageFolder();
FString MakeHistoryRecordPath(const FString& StorageFolder, const FString& Id);
// Taken when the module starts: crash leftovers older than this are removed.
void NoteConsoleProcessStart();
FDateTime GetConsoleProcessStart();

// The record as JSON text (keys are the field names with a lower-case first letter, levels by
// name). False when the record cannot be written.
bool ConsoleRecordToJson(const FQD_ConsoleRecord& Record, FString& OutText);
// Reads a record file's text: keys ignoring case, absent keys left empty, unknown keys ignored,
// a level by name or number. False, with a reason, for damaged JSON or a field beyond the
// limits above.
bool ConsoleRecordFromJson(std::string_view Text, FQD_ConsoleRecord& OutRecord, FString& OutProblem);

struct FQD_ConsoleHistoryRead {
  TArray<FQD_ConsoleRecord> Records;
  int32 DeletedFiles = 0;
  int32 SkippedFiles = 0;  // oversized, damaged or over-long
};
// Storage-pipe work: lists "History/*.json", newest first by modification time, deletes record
// files beyond the newest 500 (never one whose id is in KeepIds: this process's own records),
// removes this console's temporary files left by a crash before ProcessStart, and reads the
// records whose ids are not in KnownIds. Files whose base name is no GUID are neither read,
// counted nor deleted. Upper-case ids in both sets.
FQD_ConsoleHistoryRead ReadHistoryFiles(const FString& StorageFolder, const TSet<FString>& KnownIds,
                                        const TSet<FString>& KeepIds, const FDateTime& ProcessStart);
// Storage-pipe work: writes each record atomically; returns the ids that failed (and logs the
// write warning once when any did).
TArray<FString> WriteHistoryRecords(const FString& StorageFolder, const TArray<FQD_ConsoleRecord>& Batch);

// The content folder's "DeveloperConsole/NativeDefaults.json", read once per process (null when
// absent or malformed).
TSharedPtr<FJsonObject> GetNativeDefaults();
// Storage-pipe work: one option per "*.json" file one folder below Folder.
TArray<FQD_ConsoleOption> ListSaveSlots(const FString& Folder);
