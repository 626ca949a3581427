// The profiler's files: the rows and summary CSV files and the fingerprint dumps, each written
// whole beside its final name and renamed onto it, so a killed run leaves no half file.

#include <algorithm>
#include <tuple>

#include "Core/Console.h"
#include "Core/FileManager.h"
#include "Core/Guid.h"
#include "Core/Paths.h"
#include "Core/SavedFolders.h"
#include "Core/Threading.h"
#include "QD_PCGFingerprintSubsystem.h"
#include "QD_PCGFingerprintTypes.h"
#include "QD_PCGProfilerSubsystem.h"
#include "World/World.h"

namespace {
// Wraps a CSV field in quotes and doubles the quotes inside it, so a comma or line break in a name
// stays within its field. The name a"b becomes "a""b".
FString Quote(const FString& Text) {
  FString Out = "\"";
  for (char C : Text) {
    if (C == '"') Out += '"';
    Out += C;
  }
  return Out + "\"";
}

// Seconds as milliseconds with two decimals: 0.0125 gives 12.50.
FString Ms(double Seconds) { return FString::Printf("%.2f", Seconds * 1000.0); }

// The format holds no comma or quote, so the time can stand in a CSV row unquoted.
FString CsvTime(const FDateTime& Time) { return Time.ToString("%Y.%m.%d-%H.%M.%S:%s"); }

// One byte per character when all are ASCII, else UTF-16 little-endian with a byte-order mark.
TArray<uint8> Encode(const FString& Text) {
  // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass as
  // below 128.
  const bool bAscii = std::all_of(Text.begin(), Text.end(), [](char C) { return static_cast<uint8>(C) < 128; });
  if (bAscii) return TArray<uint8>(Text.begin(), Text.end());
  TArray<uint8> Bytes = {0xFF, 0xFE};
  for (uint16 Unit : QD_PCGFingerprint::ToUtf16(Text)) {
    // Low byte first, to match the mark FF FE: the unit 0x00E9 is written as E9 00.
    Bytes.push_back(static_cast<uint8>(Unit & 0xFF));
    Bytes.push_back(static_cast<uint8>(Unit >> 8));
  }
  return Bytes;
}

// Returns true only once the text stands under its final name. Save, flush and move run in this
// order and stop at the first failure; the flush comes before the move so that the final name is
// not given to contents still waiting to be written.
bool SaveWhole(const FString& Path, const FString& Text) {
  IFileManager& Files = IFileManager::Get();
  const TArray<uint8> Bytes = Encode(Text);
  // The temporary lies in the target's own folder, so the move does not cross volumes, and its new
  // GUID keeps two writers of the same path apart.
  const FString Temporary = Path + "." + FGuid::NewGuid().ToString() + ".tmp";
  if (Files.SaveFile(Temporary, Bytes.data(), static_cast<int64>(Bytes.size())) && Files.Flush(Temporary) &&
      Files.Move(Path, Temporary, /*bReplace=*/true)) {
    return true;
  }
  Files.Delete(Temporary, false, true, true);
  return false;
}

// The CSV folder made absolute (from the executable's folder) and created.
FString PrepareDirectory(const FString& Sub = FString()) {
  FString Directory = UQD_PCGProfilerSubsystem::GetCsvDirectory();
  // A relative folder is resolved against the executable's folder, so the result does not depend
  // on the working directory.
  if (FPaths::IsRelative(Directory)) Directory = FPaths::ConvertRelativePathToFull(FPlatformProcess::BaseDir(), Directory);
  if (!Sub.IsEmpty()) Directory = FPaths::Combine(Directory, Sub);
  // Callers append a slash and a file name, so the folder must not end in a slash.
  FPaths::NormalizeDirectoryName(Directory);
  // Below the saved folder the folders must be real ones; a folder the user named elsewhere is
  // theirs. Empty when it cannot be used: nothing is written then.
  FString Saved = FPaths::ConvertRelativePathToFull(FPaths::ProjectSavedDir());
  FPaths::NormalizeDirectoryName(Saved);
  if (FString Error; !QD::MakeFolderWithoutLinks(Saved, Directory, &Error)) {
    UE_LOG(LogQDPCGProfiler, Warning, "Profiling files are not written: %s", *EscapeForLog(Error));
    return FString();
  }
  return Directory;
}

// One fingerprinted generation with the values that order it. Graph is in lower case and Owner is
// empty for a cell. Record points into the caller's array, so a key is valid only while that array
// lives and does not grow.
struct FPlacedKey {
  FString Graph;
  uint32 GridSize;
  bool bCell;
  FIntVector Cell;
  FString Owner;
  const FQD_PCGGenerationRecord* Record;
};

// Puts generations in an order that does not depend on when they finished, so that two runs which
// placed the same things can be compared. Cancelled generations and those without a fingerprint
// are left out, as they have no result to compare.
TArray<FPlacedKey> SortPlaced(const TArray<FQD_PCGGenerationRecord>& Records) {
  TArray<FPlacedKey> Keys;
  for (const FQD_PCGGenerationRecord& Record : Records) {
    if (!Record.bFingerprinted || Record.bCancelled) continue;
    FString Graph = Record.Graph;
    for (char& C : Graph) C = QD::Ascii::ToLower(C);
    // A cell's owner gets another name on every run; an original component's owner is placed.
    Keys.push_back({Graph, Record.GridSize, Record.bHasGridCoord, Record.GridCoord,
                    Record.bHasGridCoord ? FString() : Record.Owner, &Record});
  }
  // The results come last as tie-breakers: a cell generated twice has the same graph, grid and
  // coordinates, and std::sort keeps no order among equals. Keys equal in all these values add the
  // same data to the CRC, so their order does not matter there.
  std::sort(Keys.begin(), Keys.end(), [](const FPlacedKey& A, const FPlacedKey& B) {
    return std::tie(A.Graph, A.GridSize, A.bCell, A.Cell.X, A.Cell.Y, A.Cell.Z, A.Owner, A.Record->ResourceCrc, A.Record->Instances,
                    A.Record->Actors) < std::tie(B.Graph, B.GridSize, B.bCell, B.Cell.X, B.Cell.Y, B.Cell.Z, B.Owner,
                                                 B.Record->ResourceCrc, B.Record->Instances, B.Record->Actors);
  });
  return Keys;
}
}  // namespace

namespace QD_PCGProfiler {
FString GridSizeText(uint32 GridSize) {
  // This is 2 to the power 31, one above the int32 range, hence the unsigned suffix here and %u
  // below.
  if (GridSize == 2147483648u) return "Unbounded";
  if (GridSize == 0) return "Uninitialized";
  return FString::Printf("%u", GridSize);
}

// Condenses the fingerprinted generations into one line for comparing two runs. The text is empty
// when no record qualifies.
FString DescribePlacedResources(const TArray<FQD_PCGGenerationRecord>& Records) {
  const TArray<FPlacedKey> Keys = SortPlaced(Records);
  if (Keys.empty()) return FString();
  QD_PCGFingerprint::FCrcStream Crc;
  for (const FPlacedKey& Key : Keys) {
    // The order and width of these fields are part of the fingerprint: changing either gives
    // another CRC for the same content. The level name is not added.
    Crc.AddString(Key.Graph);
    Crc.Add<uint32>(Key.GridSize);
    Crc.Add<uint32>(Key.bCell ? 1u : 0u);
    Crc.Add<int32>(Key.Cell.X);
    Crc.Add<int32>(Key.Cell.Y);
    Crc.Add<int32>(Key.Cell.Z);
    Crc.AddString(Key.Owner);
    Crc.Add<uint32>(Key.Record->ResourceCrc);
    Crc.Add<int32>(Key.Record->Instances);
    Crc.Add<int32>(Key.Record->Actors);
  }
  return FString::Printf("Placed-resource fingerprint: %d generations, CRC %08X", Num(Keys), Crc.Get());
}

// Lists the same generations in the same order as the CRC above, so two differing runs can be
// compared entry by entry.
FString PlacedResourcesToJson(const TArray<FQD_PCGGenerationRecord>& Records) {
  using QD_PCGFingerprint::JsonString;
  FString Out = "[";
  const TArray<FPlacedKey> Keys = SortPlaced(Records);
  for (size_t I = 0; I < Keys.size(); ++I) {
    const FQD_PCGGenerationRecord& R = *Keys[I].Record;
    Out += I == 0 ? "\n" : ",\n";
    // Graph keeps its recorded spelling, while Owner comes from the key and so is blank for a
    // cell.
    Out += "  {\"Graph\": " + JsonString(R.Graph) + ", \"Level\": " + JsonString(R.Level) +
           ", \"Owner\": " + JsonString(Keys[I].Owner) + ", \"GridSize\": " + JsonString(GridSizeText(R.GridSize));
    if (R.bHasGridCoord) Out += FString::Printf(", \"GridCoord\": [%d, %d, %d]", R.GridCoord.X, R.GridCoord.Y, R.GridCoord.Z);
    Out += FString::Printf(", \"Crc\": \"%08X\", \"Instances\": %d, \"Actors\": %d}", R.ResourceCrc, R.Instances, R.Actors);
  }
  // Without entries the text is "[]" and a line end, which is still valid JSON.
  Out += Keys.empty() ? "]\n" : "\n]\n";
  return Out;
}
}  // namespace QD_PCGProfiler

// Reads the variable on each call, so a change in the console applies to the next file. The result
// can be relative; PrepareDirectory makes it absolute before use.
FString UQD_PCGProfilerSubsystem::GetCsvDirectory() {
  const IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable("ks.PCGProfiler.CsvDirectory");
  const FString Configured = Variable ? Variable->GetString() : FString();
  if (!Configured.IsEmpty()) return Configured;
  return FPaths::Combine(FPaths::ProjectSavedDir(), "Profiling", "PCG");
}

// One row per record, in the order the generations finished. The header's nineteen columns and the
// format's arguments must stay in step.
FString UQD_PCGProfilerSubsystem::BuildRowsText() const {
  FString Text = "Graph,Owner,Level,GridSize,GridCoord,Partition,Cancelled,StartApprox,StartUtc,EndUtc,StartFrame,EndFrame,Frames,"
                 "WallMs,ResourceCrc,Instances,Actors,StartMemMB,EndMemMB\r\n";
  for (const FQD_PCGGenerationRecord& R : Records) {
    // Semicolons keep the cell in one CSV field: (1, -2, 0) becomes 1;-2;0.
    const FString Coord = R.bHasGridCoord ? FString::Printf("%d;%d;%d", R.GridCoord.X, R.GridCoord.Y, R.GridCoord.Z) : FString();
    // Blank fields mean that no fingerprint was taken, which a zero would confuse with a component
    // that placed nothing.
    const FString Crc = R.bFingerprinted ? FString::Printf("%08X", R.ResourceCrc) : FString();
    const FString Instances = R.bFingerprinted ? FString::Printf("%d", R.Instances) : FString();
    const FString Actors = R.bFingerprinted ? FString::Printf("%d", R.Actors) : FString();
    Text += FString::Printf("%s,%s,%s,%s,%s,%d,%d,%d,%s,%s,%llu,%llu,%llu,%s,%s,%s,%s,%u,%u\r\n", *Quote(R.Graph), *Quote(R.Owner),
                            *Quote(R.Level), *QD_PCGProfiler::GridSizeText(R.GridSize), *Coord, R.bPartition ? 1 : 0,
                            R.bCancelled ? 1 : 0, R.bStartApprox ? 1 : 0, *CsvTime(R.StartUtc), *CsvTime(R.EndUtc),
                            static_cast<unsigned long long>(R.StartFrame), static_cast<unsigned long long>(R.EndFrame),
                            static_cast<unsigned long long>(R.EndFrame - R.StartFrame), *Ms(R.EndSeconds - R.StartSeconds), *Crc,
                            *Instances, *Actors, R.StartMemMB, R.EndMemMB);
  }
  return Text;
}

FString UQD_PCGProfilerSubsystem::BuildSummaryText() const {
  FString Text = "Graph,Partitions,PartitionWallMs,PartitionMeanMs,PartitionMaxMs,PartitionFrames,Originals,OriginalWallMs,"
                 "OriginalMaxMs,Cancelled,ApproximateStarts\r\n";
  for (const FQD_PCGGraphSummary& S : BuildGraphSummaries()) {
    // A graph with originals only has no partitions to divide by and gets a mean of 0. Three
    // partitions totalling 0.06 s give 20.00 ms.
    const double Mean = S.Partitions > 0 ? S.PartitionWallSeconds / S.Partitions : 0.0;
    Text += FString::Printf("%s,%d,%s,%s,%s,%llu,%d,%s,%s,%d,%d\r\n", *Quote(S.Graph), S.Partitions, *Ms(S.PartitionWallSeconds),
                            *Ms(Mean), *Ms(S.PartitionMaxSeconds), static_cast<unsigned long long>(S.PartitionFrames), S.Originals,
                            *Ms(S.OriginalWallSeconds), *Ms(S.OriginalMaxSeconds), S.Cancelled, S.ApproximateStarts);
  }
  return Text;
}

// Returns true only when both files are written. The rows go first and stay if the summary then
// fails. The paths are set before saving, so after a false result they do not prove that a file
// exists.
bool UQD_PCGProfilerSubsystem::WriteCsv(FString& OutRowsPath, FString& OutSummaryPath) const {
  if (Records.empty()) return false;
  // Taken once so that both files carry the same stamp. It counts whole seconds: a second write
  // for this world within the same second replaces the first.
  const FDateTime Now = FQD_PCGProfilerEnvironment::Get().LocalNow();
  const UWorld* World = GetWorld();
  const FString Base = FString::Printf("PCGGeneration_%s_%s", World ? *World->GetName() : "None", *Now.ToString("%Y%m%d-%H%M%S"));
  const FString Directory = PrepareDirectory();
  if (Directory.IsEmpty()) return false;
  OutRowsPath = Directory + "/" + Base + "_Rows.csv";
  OutSummaryPath = Directory + "/" + Base + "_Summary.csv";
  if (!SaveWhole(OutRowsPath, BuildRowsText())) return false;
  return SaveWhole(OutSummaryPath, BuildSummaryText());
}

FString UQD_PCGProfilerSubsystem::GetFingerprintDumpName(const FQD_PCGGenerationRecord& Record) {
  // For graph G, grid size 25600 and cell (1, -2, 0) this part reads G_25600_1_-2_0.
  const FString Middle = Record.bHasGridCoord ? FString::Printf("%s_%u_%d_%d_%d", *Record.Graph, Record.GridSize, Record.GridCoord.X,
                                                                Record.GridCoord.Y, Record.GridCoord.Z)
                                              : Record.Owner;
  const FString Name = FString::Printf("%s_%s_%s.txt", *Record.Level, *Middle, *Record.EndUtc.ToString("%Y%m%d-%H%M%S"));
  // Both kinds of slash are removed, so the name adds no folder levels. Names that differ only in
  // removed characters become the same.
  static constexpr std::string_view Removed = "/?:&\\*\"<>|%#@^";
  FString Clean;
  for (char C : Name) {
    if (Removed.find(C) == std::string_view::npos) Clean += C;
  }
  return Clean;
}

// Writes a summary line and then the entries, and returns the path, or an empty string when the
// folder or the file could not be made.
FString UQD_PCGProfilerSubsystem::WriteFingerprintDump(const FQD_PCGGenerationRecord& Record,
                                                       const FQD_PCGResourceFingerprint& Fingerprint, const TArray<FString>& Lines) {
  // Control characters go too: the name comes from the world's content.
  FString Name;
  for (char C : GetFingerprintDumpName(Record)) {
    // Without the cast, bytes of 0x80 and above would be negative where char is signed, and
    // letters beyond ASCII would be dropped.
    if (static_cast<uint8>(C) >= 0x20) Name += C;
  }
  const FString Directory = PrepareDirectory("Fingerprints");
  if (Directory.IsEmpty()) return FString();
  const FString Path = Directory + "/" + Name;
  FString Text = FString::Printf("# graph %s owner %s level %s crc %08X instances %d actors %d resources %d spline points %d\r\n",
                                 *Record.Graph, *Record.Owner, *Record.Level, static_cast<uint32>(Fingerprint.Crc),
                                 Fingerprint.NumInstances, Fingerprint.NumActors, Fingerprint.NumResources, Fingerprint.NumSplinePoints);
  // The line break goes before each entry but the first; the one added after the loop ends the
  // last entry.
  for (size_t I = 0; I < Lines.size(); ++I) Text += (I == 0 ? "" : "\r\n") + Lines[I];
  Text += "\r\n";
  if (!SaveWhole(Path, Text)) return FString();
  UE_LOG(LogQDPCGProfiler, Display, "Fingerprint entries written: %s", *Path);
  return Path;
}
