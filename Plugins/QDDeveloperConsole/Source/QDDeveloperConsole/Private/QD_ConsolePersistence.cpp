/*
 * Converts command records to JSON files and back, keeps the history folder within its file limit,
 * and reads two other sources: the native defaults and the save slots. A record's output is one
 * string, with spans marking which part came from which message. Reading and writing history take
 * all they need as arguments and hold no console state, so the console can run them on the storage
 * pipe. Failures come back as return values: ids that were not written, or counts of files
 * skipped.
 */
#include "QD_ConsolePersistence.h"

#include <algorithm>

#include "Core/FileManager.h"
#include "Core/Guid.h"
#include "Core/Logging.h"
#include "Core/Paths.h"
#include "Core/StoragePipe.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FQD_ConsoleOutputSpan, QDDeveloperConsole) {
  QD_PROPERTY(R, Start);
  QD_PROPERTY(R, Length);
  QD_PROPERTY(R, Level);
  QD_PROPERTY(R, Category);
}

// The JSON file does not follow this list. A new field that should survive a restart must also be
// added to ConsoleRecordToJson and ConsoleRecordFromJson.
QD_IMPLEMENT_STRUCT(FQD_ConsoleRecord, QDDeveloperConsole) {
  QD_PROPERTY(R, Id);
  QD_PROPERTY(R, Command);
  QD_PROPERTY(R, ResolvedCommand);
  QD_PROPERTY(R, Time);
  QD_PROPERTY(R, Context);
  QD_PROPERTY(R, Route);
  QD_PROPERTY(R, Source);
  QD_PROPERTY(R, State);
  QD_PROPERTY(R, Output);
  QD_PROPERTY(R, OutputSpans);
}

void FQD_ConsoleRecord::AppendOutput(const FQD_ConsoleOutputMessage& Message) {
  if (Message.Text.IsEmpty()) return;
  FQD_ConsoleOutputSpan Span;
  // Measured before the text is added: appending "de" to "abc" gives Start 3 and Length 2.
  // Appending this way keeps the spans sorted by Start, which FindSpanAt depends on.
  Span.Start = Output.Len();
  Span.Length = Message.Text.Len();
  Span.Level = Message.Level;
  Span.Category = Message.Category;
  Output += Message.Text;
  OutputSpans.push_back(Span);
}

TArray<FQD_ConsoleOutputMessage> FQD_ConsoleRecord::GetOutputMessages() const {
  TArray<FQD_ConsoleOutputMessage> Messages;
  for (const FQD_ConsoleOutputSpan& Span : OutputSpans) {
    // The length is compared with what remains after Start, so the sum cannot overflow. With 10
    // characters of output, a span at 8 may have length 2 but not 3. Spans that do not fit are
    // left out.
    if (Span.Start < 0 || Span.Length < 0 || Span.Start > Output.Len() || Span.Length > Output.Len() - Span.Start)
      continue;
    Messages.push_back({Output.Mid(Span.Start, Span.Length), Span.Level, Span.Category});
  }
  return Messages;
}

namespace {
// A name's position is the numeric level it stands for: 2 is written as "Warning" and "Warning" is
// read back as 2. The order must follow EQD_ConsoleOutputLevel, and NumLevels must match the
// number of names.
constexpr const char* LevelNames[] = {"Log", "Display", "Warning", "Error", "Fatal", "Verbose", "VeryVerbose"};
constexpr int32 NumLevels = 7;

// The first call fixes the time. NoteConsoleProcessStart exists to make that call early, because
// ReadHistoryFiles treats temporary files older than this moment as left over.
FDateTime& ProcessStart() {
  static FDateTime Start = FDateTime::UtcNow();
  return Start;
}

// Accepts exactly 32 hex digits without hyphens, so an id that passes contains no dot or path
// separator and can be used as a file name.
bool IsGuidName(const FString& BaseName) {
  FGuid Guid;
  return BaseName.Len() == 32 && FGuid::ParseExact(*BaseName, EGuidFormats::Digits, Guid);
}

// A string member within Limit characters; absent is empty.
bool ReadString(const FJsonObject& Object, std::string_view Key, int32 Limit, FString& Out, FString& Problem) {
  Out.Empty();
  const TSharedPtr<FJsonValue> Value = Object.TryGetField(Key);
  if (!Value || Value->IsNull()) return true;
  // Numbers and booleans are accepted as their text; arrays and objects are refused.
  if (Value->Type != EJson::String && Value->Type != EJson::Number && Value->Type != EJson::Boolean) {
    Problem = FString(Key) + " is not text";
    return false;
  }
  Value->TryGetString(Out);
  if (Out.Len() > Limit) {
    Problem = FString(Key) + " is too long";
    return false;
  }
  return true;
}
}  // namespace

FStoragePipe& GetConsoleStoragePipe() {
  // Never destroyed: a worker stuck on the disk must not hold up the process's exit.
  static FStoragePipe* Pipe = new FStoragePipe(QD_ConsoleStorage::PipeName);
  return *Pipe;
}

FString GetConsoleStorageFolder() { return FPaths::Combine(FPaths::ProjectSavedDir(), "DeveloperConsole/v1"); }

FString MakeHistoryRecordPath(const FString& StorageFolder, const FString& Id) {
  return FPaths::Combine(FPaths::Combine(StorageFolder, "History"), Id + ".json");
}

void NoteConsoleProcessStart() { (void)ProcessStart(); }
FDateTime GetConsoleProcessStart() { return ProcessStart(); }

// OutText is assigned only on success, so a failed call leaves the caller's string alone.
bool ConsoleRecordToJson(const FQD_ConsoleRecord& Record, FString& OutText) {
  // Pretty-printed by hand, one member a line; every value goes through the JSON writer, which
  // escapes strings and turns invalid UTF-8 into U+FFFD so that the file always reads back.
  bool bOk = true;
  const auto Quote = [&bOk](const FString& Text) {
    FString Json;
    // Serialize stands before && so that it still runs after an earlier failure, and one failure
    // keeps bOk false.
    bOk = FJsonSerializer::Serialize(MakeShared<FJsonValueString>(Text), Json) && bOk;
    return Json;
  };
  FString Text = "{\n";
  const std::pair<const char*, const FString*> Fields[] = {
      {"id", &Record.Id},       {"command", &Record.Command}, {"resolvedCommand", &Record.ResolvedCommand},
      {"time", &Record.Time},   {"context", &Record.Context}, {"route", &Record.Route},
      {"source", &Record.Source}, {"state", &Record.State},   {"output", &Record.Output},
  };
  // Every field can end in a comma because outputSpans always follows.
  for (const auto& [Key, Value] : Fields) Text += FString::Printf("  \"%s\": ", Key) + Quote(*Value) + ",\n";
  Text += "  \"outputSpans\": [";
  for (int32 Index = 0; Index < Num(Record.OutputSpans); ++Index) {
    const FQD_ConsoleOutputSpan& Span = Record.OutputSpans[Index];
    const int32 Level = static_cast<int32>(Span.Level);
    Text += Index == 0 ? "\n" : ",\n";
    // A level outside the table is written as "Log", so the array is never read out of bounds.
    Text += FString::Printf("    {\"start\": %d, \"length\": %d, \"level\": \"%s\", \"category\": ", Span.Start,
                            Span.Length, Level >= 0 && Level < NumLevels ? LevelNames[Level] : "Log") +
            Quote(Span.Category) + "}";
  }
  Text += Record.OutputSpans.empty() ? "]\n}\n" : "\n  ]\n}\n";
  if (!bOk) return false;
  OutText = std::move(Text);
  return true;
}

// Builds a local record and moves it out at the very end. On failure OutRecord is unchanged and
// OutProblem says why. Missing text fields become empty and a missing outputSpans means no spans,
// so neither is an error.
bool ConsoleRecordFromJson(std::string_view Text, FQD_ConsoleRecord& OutRecord, FString& OutProblem) {
  using namespace QD_ConsoleStorage;
  TSharedPtr<FJsonObject> Object;
  if (!FJsonSerializer::Deserialize(Text, Object) || !Object) {
    OutProblem = "not a JSON object";
    return false;
  }
  FQD_ConsoleRecord Record;
  const bool bFields = ReadString(*Object, "id", MaxShortFieldCharacters, Record.Id, OutProblem) &&
                       ReadString(*Object, "command", MaxCommandCharacters, Record.Command, OutProblem) &&
                       ReadString(*Object, "resolvedCommand", MaxCommandCharacters, Record.ResolvedCommand, OutProblem) &&
                       ReadString(*Object, "time", MaxShortFieldCharacters, Record.Time, OutProblem) &&
                       ReadString(*Object, "context", MaxShortFieldCharacters, Record.Context, OutProblem) &&
                       ReadString(*Object, "route", MaxShortFieldCharacters, Record.Route, OutProblem) &&
                       ReadString(*Object, "source", MaxShortFieldCharacters, Record.Source, OutProblem) &&
                       ReadString(*Object, "state", MaxShortFieldCharacters, Record.State, OutProblem) &&
                       ReadString(*Object, "output", static_cast<int32>(MaxHistoryFileBytes), Record.Output, OutProblem);
  if (!bFields) return false;
  const FJsonValueList* Spans = nullptr;
  if (Object->TryGetArrayField("outputSpans", Spans) && Spans) {
    if (static_cast<int64>(Spans->size()) > MaxOutputSpans) {
      OutProblem = "too many output spans";
      return false;
    }
    for (const TSharedPtr<FJsonValue>& Value : *Spans) {
      const TSharedPtr<FJsonObject> SpanObject = Value ? Value->AsObject() : nullptr;
      if (!SpanObject) {
        OutProblem = "an output span is not an object";
        return false;
      }
      FQD_ConsoleOutputSpan Span;
      // Read as 64-bit so that an oversized number is caught by the range check below before it is
      // narrowed to int32. A missing start or length counts as 0.
      int64 Start = 0;
      int64 Length = 0;
      SpanObject->TryGetNumberField("start", Start);
      SpanObject->TryGetNumberField("length", Length);
      // A span must lie inside the output it describes.
      if (Start < 0 || Length < 0 || Start > Record.Output.Len() || Length > Record.Output.Len() - Start) {
        OutProblem = "an output span lies outside the output";
        return false;
      }
      Span.Start = static_cast<int32>(Start);
      Span.Length = static_cast<int32>(Length);
      // Takes a number from 0 to 6 or a level name. Anything else leaves the span at its initial
      // level and does not reject the record.
      if (const TSharedPtr<FJsonValue> Level = SpanObject->TryGetField("level")) {
        int64 Number = -1;
        FString Name;
        if (Level->Type == EJson::Number && Level->TryGetNumber(Number) && Number >= 0 && Number < NumLevels) {
          Span.Level = static_cast<EQD_ConsoleOutputLevel>(Number);
        } else if (Level->Type == EJson::String && Level->TryGetString(Name)) {
          for (int32 Index = 0; Index < NumLevels; ++Index) {
            if (QD::Ascii::Equals(Name, LevelNames[Index])) Span.Level = static_cast<EQD_ConsoleOutputLevel>(Index);
          }
        }
      }
      if (!ReadString(*SpanObject, "category", MaxShortFieldCharacters, Span.Category, OutProblem)) return false;
      Record.OutputSpans.push_back(Span);
    }
  }
  OutRecord = std::move(Record);
  return true;
}

// Clears out stale temporary files, lists the records newest first, deletes those beyond the limit
// and loads the rest that are not in KnownIds. KeepIds shields files from that deletion only.
FQD_ConsoleHistoryRead ReadHistoryFiles(const FString& StorageFolder, const TSet<FString>& KnownIds,
                                        const TSet<FString>& KeepIds, const FDateTime& ProcessStart) {
  using namespace QD_ConsoleStorage;
  FQD_ConsoleHistoryRead Result;
  IFileManager& FileManager = IFileManager::Get();
  const FString Folder = FPaths::Combine(StorageFolder, "History");

  // This console's own temporary files ("<id>.json.<32 hex>.tmp") that a crash left behind;
  // another process's files, and any being written now, are newer than this process.
  TArray<FString> Temporary;
  FileManager.FindFiles(Temporary, Folder + "/*.tmp", true, false);
  for (const FString& Name : Temporary) {
    TArray<FString> Parts;
    Name.ParseIntoArray(Parts, ".", false);
    // The name must split into exactly id, "json", a second 32-digit part and "tmp"; any other
    // .tmp file is left alone.
    if (Num(Parts) != 4 || !IsGuidName(Parts[0]) || !QD::Ascii::Equals(Parts[1], "json") || !IsGuidName(Parts[2]))
      continue;
    const FString Path = FPaths::Combine(Folder, Name);
    const FFileStatData Stat = FileManager.GetStatData(Path);
    if (Stat.bIsValid && Stat.bIsRegularFile && Stat.ModificationTime < ProcessStart) {
      FileManager.Delete(Path, false, false, true);
    }
  }

  struct FListed {
    FString Name;
    FString Id;
    FFileStatData Stat;
    bool bRecord = false;
  };
  TArray<FString> Names;
  FileManager.FindFiles(Names, Folder + "/*.json", true, false);
  TArray<FListed> Listed;
  for (const FString& Name : Names) {
    const FString Id = FPaths::GetBaseFilename(Name);
    const bool bRecord = IsGuidName(Id);
    FListed Entry{Name, bRecord ? Id.ToUpper() : FString(), FileManager.GetStatData(FPaths::Combine(Folder, Name)),
                  bRecord};
    if (!Entry.Stat.bIsValid || !Entry.Stat.bIsRegularFile) continue;
    Listed.push_back(std::move(Entry));
  }
  // Newest first, so that the files past the limit are the oldest.
  std::stable_sort(Listed.begin(), Listed.end(), [](const FListed& A, const FListed& B) {
    return A.Stat.ModificationTime > B.Stat.ModificationTime;
  });

  int32 Position = 0;
  for (const FListed& Entry : Listed) {
    // A file that is not a record keeps its place in the count but is never read or deleted.
    if (!Entry.bRecord) {
      ++Position;
      continue;
    }
    const FString Path = FPaths::Combine(Folder, Entry.Name);
    // Position counts the files kept so far. With a limit of 2 and the files A, notes.json and B,
    // newest first, B finds Position at 2 and is deleted unless KeepIds holds it.
    if (Position >= MaxHistoryFiles && !KeepIds.contains(Entry.Id)) {
      if (FileManager.Delete(Path, false, false, true)) ++Result.DeletedFiles;
      continue;
    }
    ++Position;
    // Checked after counting, so a record already in memory still takes up a place in the limit.
    if (KnownIds.contains(Entry.Id)) continue;
    // The size is checked before loading, so a huge file is never read into memory; the check
    // after loading covers one that grew in between.
    if (Entry.Stat.FileSize > MaxHistoryFileBytes) {
      ++Result.SkippedFiles;
      continue;
    }
    FString Text;
    FQD_ConsoleRecord Record;
    FString Problem;
    if (!FFileHelper::LoadFileToString(Text, Path) ||
        static_cast<int64>(Text.size()) > MaxHistoryFileBytes || !ConsoleRecordFromJson(Text, Record, Problem)) {
      ++Result.SkippedFiles;
      continue;
    }
    // The id inside must match the file name, otherwise the record would be saved later under
    // another path. Such files are passed over without counting as damaged.
    if (!QD::Ascii::Equals(Record.Id, Entry.Id) || Record.Source == "Console callback") continue;
    // The run that would have finished this command is no longer tracking it, so an unfinished
    // state would otherwise stay for good.
    if (Record.State == "Pending output" || Record.State == "Dispatching") Record.State = UnknownCompletionState;
    Result.Records.push_back(std::move(Record));
  }
  if (Result.SkippedFiles > 0) {
    UE_LOG(LogTemp, Warning, "Developer console: skipped %d damaged or oversized command history files.",
           Result.SkippedFiles);
  }
  return Result;
}

// One bad record does not stop the batch. The id is checked first, so one that is not a GUID never
// becomes part of a path. FinishHistoryWrite marks the returned ids dirty again.
TArray<FString> WriteHistoryRecords(const FString& StorageFolder, const TArray<FQD_ConsoleRecord>& Batch) {
  TArray<FString> Failed;
  for (const FQD_ConsoleRecord& Record : Batch) {
    FString Text;
    if (!IsGuidName(Record.Id) || !ConsoleRecordToJson(Record, Text) ||
        !QD::WriteFileAtomically(MakeHistoryRecordPath(StorageFolder, Record.Id), Text)) {
      Failed.push_back(Record.Id);
    }
  }
  if (!Failed.empty()) UE_LOG(LogTemp, Warning, "%s", QD_ConsoleStorage::WriteFailedWarning);
  return Failed;
}

TSharedPtr<FJsonObject> GetNativeDefaults() {
  // Read once, on first use; a missing or malformed file is not tried again.
  static const TSharedPtr<FJsonObject> Defaults = [] {
    TSharedPtr<FJsonObject> Object;
    FString Text;
    const FString Path = FPaths::Combine(FPaths::ProjectContentDir(), "DeveloperConsole/NativeDefaults.json");
    // An oversized file yields a null object, as a missing or malformed one does, so callers must
    // check for null.
    if (IFileManager::Get().FileSize(Path) > QD_ConsoleStorage::MaxHistoryFileBytes * 16) return Object;
    if (FFileHelper::LoadFileToString(Text, Path) && FJsonSerializer::Deserialize(Text, Object)) return Object;
    return TSharedPtr<FJsonObject>();
  }();
  return Defaults;
}

// Looks exactly one folder down: files directly in Folder or deeper than its subfolders are not
// listed. The slot's value is the file name without its extension and does not include the
// subfolder.
TArray<FQD_ConsoleOption> ListSaveSlots(const FString& Folder) {
  TArray<FQD_ConsoleOption> Slots;
  IFileManager& FileManager = IFileManager::Get();
  TArray<FString> SubFolders;
  FileManager.FindFiles(SubFolders, FPaths::Combine(Folder, "*"), false, true);
  for (const FString& Sub : SubFolders) {
    const FString SubPath = FPaths::Combine(Folder, Sub);
    // A link could lead out of the saved folder: only real folders are listed.
    if (FileManager.GetLinkStatData(SubPath).bIsSymbolicLink) continue;
    TArray<FString> Files;
    FileManager.FindFiles(Files, FPaths::Combine(SubPath, "*.json"), true, false);
    for (const FString& File : Files) {
      FQD_ConsoleOption Option;
      Option.Label = FPaths::GetBaseFilename(File);
      Option.Value = Option.Label;
      Option.Detail = FileManager.GetTimeStamp(FPaths::Combine(SubPath, File)).ToString("%Y.%m.%d-%H.%M.%S");
      Slots.push_back(std::move(Option));
    }
  }
  return Slots;
}

// Finds the last span starting at or before Offset, then checks that it reaches that far. With
// spans 0 to 5 and 5 to 8, ends excluded, offset 5 gives the second and offset 8 gives null. The
// spans must be sorted by Start, and the pointer is good only until OutputSpans changes.
const FQD_ConsoleOutputSpan* FQD_ConsoleRecord::FindSpanAt(int64 Offset) const {
  auto It = std::upper_bound(OutputSpans.begin(), OutputSpans.end(), Offset,
                             [](int64 Value, const FQD_ConsoleOutputSpan& Span) { return Value < Span.Start; });
  if (It == OutputSpans.begin()) return nullptr;
  --It;
  // Widened to 64 bits so that the end of the span cannot overflow.
  return Offset < static_cast<int64>(It->Start) + It->Length ? &*It : nullptr;
}
