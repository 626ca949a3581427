/*
 * Runs one procedural graph without a display and prints a line with the row count and CRC of each
 * output, so that two runs can be compared. AddPcgCommand fills the options during parsing, and
 * RunPcg then starts the game process, builds a small world with seeded terrain and a volume, and
 * blocks until the graph is done. RowKeys gives the row order that both the CRC and the JSON
 * follow. With an output path the same walk also streams the data through FJsonOutFile, which
 * remembers its first error until Close reports it.
 */
#include "PcgRunCommand.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "Core/FileManager.h"
#include "Core/Hash.h"
#include "Core/Json.h"
#include "Core/Paths.h"
#include "Core/ParallelFor.h"
#include "GameProcess.h"
#include "Object/StrongObjectPtr.h"
#include "PCG/PCGComponent.h"
#include "PCG/PCGGraph.h"
#include "Voxel/VoxelWorld.h"
#include "World/GameInstance.h"
#include "World/World.h"

namespace {

// Called while parsing for the program-wide option and again from RunPcg for the command's own. 0
// means no count was given. A count that comes too late is reported, and the run goes on with the
// pool as it is.
void ApplyThreads(int Threads) {
  if (Threads > 0 && !QD::SetWorkerThreadCount(Threads)) {
    std::fprintf(stderr, "The worker pool already runs; --threads %d is ignored.\n", Threads);
  }
}

// Every value of the data in the fingerprints' byte form: each point's seven properties in
// order, then each attribute's value per row (per point for point data). The bytes go through
// the CRC in blocks, so that millions of points need no buffer of their size.
class FCrcStream {
 public:
  // Callers append straight to this buffer and then call FlushIfFull. The reference stays good
  // across flushes, which empty the buffer but never replace it.
  TArray<uint8>& Bytes() { return Buffer; }
  void FlushIfFull() {
    // Tested after the append, so a block may exceed 64 KiB by the last point or value.
    if (Buffer.size() >= 64 * 1024) Flush();
  }
  // Hashes the remainder, so it must be the last call. Data that gave no bytes has the CRC 0.
  uint32 Finish() {
    Flush();
    return bAny ? Crc : 0u;
  }

 private:
  void Flush() {
    if (Buffer.empty()) return;
    // The previous CRC is passed in as the start value, so the result does not depend on where the
    // blocks were cut.
    Crc = FCrc::MemCrc32(Buffer.data(), static_cast<int64>(Buffer.size()), Crc);
    bAny = true;
    Buffer.clear();
  }
  TArray<uint8> Buffer;
  uint32 Crc = 0;
  bool bAny = false;
};

// The rows of the data: its points' entries, or every entry of its metadata.
TArray<PCGMetadataEntryKey> RowKeys(const UPCGData* Data, int64& OutCount) {
  TArray<PCGMetadataEntryKey> Keys;
  OutCount = 0;
  if (const auto* Points = Cast<UPCGPointData>(const_cast<UPCGData*>(Data))) {
    OutCount = Num(Points->Points);
    Keys.reserve(Points->Points.size());
    // One key per point, in point order: row N of every attribute belongs to point N, even where
    // points share an entry.
    for (const FPCGPoint& Point : Points->Points) Keys.push_back(Point.MetadataEntry);
  } else if (const UPCGMetadata* Metadata = Data->ConstMetadata()) {
    // Data without points has the rows 0 to count - 1. With no metadata either, the keys stay
    // empty and the count 0.
    OutCount = Metadata->GetItemCountForChild();
    for (int64 Key = 0; Key < OutCount; ++Key) Keys.push_back(Key);
  }
  return Keys;
}

// The order and type of each append are part of the fingerprint: changing either changes the CRC
// of unchanged data. Attribute names add no bytes, only their values do.
uint32 ComputeDataCrc(const UPCGData* Data, const TArray<PCGMetadataEntryKey>& Keys) {
  FCrcStream Stream;
  TArray<uint8>& Bytes = Stream.Bytes();
  if (const auto* Points = Cast<UPCGPointData>(const_cast<UPCGData*>(Data))) {
    for (const FPCGPoint& Point : Points->Points) {
      PCGMetadata::AppendValueBytes(FTransform(Point.Transform), Bytes);
      PCGMetadata::AppendValueBytes(Point.Density, Bytes);
      PCGMetadata::AppendValueBytes(Point.BoundsMin, Bytes);
      PCGMetadata::AppendValueBytes(Point.BoundsMax, Bytes);
      // The four channels go in as one FVector4, so that the colour counts as a single property
      // value.
      PCGMetadata::AppendValueBytes(FVector4(Point.Color.R, Point.Color.G, Point.Color.B, Point.Color.A), Bytes);
      PCGMetadata::AppendValueBytes(Point.Steepness, Bytes);
      PCGMetadata::AppendValueBytes(Point.Seed, Bytes);
      Stream.FlushIfFull();
    }
  }
  if (const UPCGMetadata* Metadata = Data->ConstMetadata()) {
    TArray<FName> Names;
    TArray<EPCGMetadataTypes> Types;
    Metadata->GetAttributes(Names, Types);
    for (FName Name : Names) {
      const FPCGMetadataAttribute* Attribute = Metadata->GetConstAttribute(Name);
      // Attributes go in column by column: for A and B over three rows the order is A0 A1 A2 B0 B1
      // B2.
      for (PCGMetadataEntryKey Key : Keys) {
        PCGMetadata::AppendValueBytes(Attribute->GetValueFromItemKey(Key), Bytes);
        Stream.FlushIfFull();
      }
    }
  }
  return Stream.Finish();
}

// The outputs as a JSON document, written as they are walked (a point costs its text, not a
// document object). The file is opened as the user named it: a FIFO or a device is written
// through, never replaced; every write error is kept and reported.
class FJsonOutFile {
 public:
  bool Open(const FString& Path, FString& OutError) {
    // Existing content of a regular file is cut here, before anything new is written.
    Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (Fd < 0) {
      OutError = std::strerror(errno);
      return false;
    }
    return true;
  }
  // Covers early returns. After an explicit Close it does nothing more, since Fd is -1 by then.
  ~FJsonOutFile() { Close(); }
  // Closes the file; false when any write failed.
  bool Close() {
    if (Fd < 0) return Error == 0;
    Flush();
    // Closing can fail too, but its error is kept only when no write failed before it, so the
    // first cause is the one reported.
    if (::close(Fd) != 0 && Error == 0) Error = errno;
    Fd = -1;
    return Error == 0;
  }
  const char* GetError() const { return std::strerror(Error); }

  // Adds the text unescaped: meant for JSON punctuation and numbers. Names and values go through
  // String.
  void Raw(std::string_view Text) {
    Buffer.append(Text);
    if (Buffer.size() >= 64 * 1024) Flush();
  }
  void String(std::string_view Text) {
    static constexpr char Hex[] = "0123456789abcdef";
    Raw("\"");
    for (const char C : Text) {
      const auto Byte = static_cast<uint8>(C);
      if (C == '"' || C == '\\') {
        Buffer += '\\';
        Buffer += C;
      } else if (Byte < 0x20) {
        Buffer += "\\u00";
        Buffer += Hex[Byte >> 4];
        Buffer += Hex[Byte & 0xF];
      } else {
        Buffer += C;
      }
    }
    Raw("\"");
  }
  void Number(double Value) {
    char Text[FJsonValueNumber::MaxTextLength + 1];
    const char* End = FJsonValueNumber(Value).WriteJsonText(Text);
    // A value for which no JSON text can be made is written as null, which keeps the document
    // readable.
    Raw(End ? std::string_view(Text, static_cast<size_t>(End - Text)) : std::string_view("null"));
  }
  // Does not pass through double, so integers beyond 2^53 keep all their digits.
  void Integer(int64 Value) { Raw(std::to_string(Value)); }
  void Numbers(std::initializer_list<double> Values) {
    Raw("[");
    bool bFirst = true;
    for (double Value : Values) {
      if (!bFirst) Raw(",");
      bFirst = false;
      Number(Value);
    }
    Raw("]");
  }

 private:
  void Flush() {
    size_t Written = 0;
    while (Error == 0 && Written < Buffer.size()) {
      // A write may take only part of the buffer, as pipes often do, so the loop goes on from what
      // was taken. An interrupted call is repeated, and one that takes nothing counts as EIO.
      const ssize_t Count = ::write(Fd, Buffer.data() + Written, Buffer.size() - Written);
      if (Count < 0 && errno == EINTR) continue;
      if (Count <= 0) {
        Error = Count < 0 ? errno : EIO;
        break;
      }
      Written += static_cast<size_t>(Count);
    }
    // Emptied after an error as well: the rest of the document is then dropped rather than piling
    // up in memory.
    Buffer.clear();
  }
  int Fd = -1;
  int Error = 0;
  std::string Buffer;
};

// Writes one object: Label, Class, Count and Crc, then Points for point data and Attributes where
// there is metadata. A point's bounds, colour and steepness are in the CRC but not in this text,
// so two outputs can read alike here and still differ in Crc.
void WriteDataJson(FJsonOutFile& Out, const FPCGTaggedData& Tagged, int64 Count, uint32 Crc, const TArray<PCGMetadataEntryKey>& Keys) {
  Out.Raw("{\"Label\":");
  Out.String(Tagged.Pin.ToString());
  Out.Raw(",\"Class\":");
  Out.String(Tagged.Data->GetClass()->GetName());
  Out.Raw(",\"Count\":");
  Out.Integer(Count);
  Out.Raw(",\"Crc\":");
  // Kept as a string of eight hex digits, so leading zeros survive: 0x1A2B is written as
  // "00001A2B".
  Out.String(FString::Printf("%08X", Crc));
  if (const auto* Points = Cast<UPCGPointData>(Tagged.Data.Get())) {
    Out.Raw(",\"Points\":[");
    bool bFirst = true;
    for (const FPCGPoint& Point : Points->Points) {
      const FVector L = Point.Transform.GetLocation();
      const FQuat Q = Point.Transform.GetRotation();
      Out.Raw(bFirst ? "{\"Location\":" : ",{\"Location\":");
      bFirst = false;
      Out.Numbers({L.X, L.Y, L.Z});
      Out.Raw(",\"Rotation\":");
      Out.Numbers({Q.X, Q.Y, Q.Z, Q.W});
      Out.Raw(",\"Density\":");
      Out.Number(Point.Density);
      Out.Raw(",\"Seed\":");
      Out.Integer(Point.Seed);
      Out.Raw("}");
    }
    Out.Raw("]");
  }
  if (const UPCGMetadata* Metadata = Tagged.Data->ConstMetadata()) {
    Out.Raw(",\"Attributes\":{");
    TArray<FName> Names;
    TArray<EPCGMetadataTypes> Types;
    Metadata->GetAttributes(Names, Types);
    for (size_t Index = 0; Index < Names.size(); ++Index) {
      const FPCGMetadataAttribute* Attribute = Metadata->GetConstAttribute(Names[Index]);
      if (Index > 0) Out.Raw(",");
      Out.String(Names[Index].ToString());
      Out.Raw(":[");
      for (size_t Row = 0; Row < Keys.size(); ++Row) {
        if (Row > 0) Out.Raw(",");
        // Each value is written as a string, whatever the attribute's type, in the row order of
        // Keys and so of Points.
        Out.String(PCGMetadata::ValueToString(Attribute->GetValueFromItemKey(Keys[Row])));
      }
      Out.Raw("]");
    }
    Out.Raw("}");
  }
  Out.Raw("}");
}

struct FPcgRunOptions {
  std::string Graph;
  int Seed = 42;
  int Threads = 0;
  std::string OutPath;
};

// Declared ahead because the command's lambda calls it before its definition further down.
int32 RunPcg(const FPcgRunOptions& Options);

}  // namespace

FCommand AddPcgCommand(CLI::App& App, FCommonOptions& Common) {
  (void)Common;
  using namespace QD::CommandLine;
  // The parser writes into these fields after this function has returned. The Run lambda shares
  // ownership, which keeps them alive as long as the command.
  auto Options = std::make_shared<FPcgRunOptions>();
  // The pool is made on first use: the program-wide form must come before the command.
  App.add_option_function<int>("--threads", ApplyThreads, "Worker threads of the process pool")->check(WholeNumber(1, 1024));
  CLI::App* Pcg = App.add_subcommand("pcg", "Procedural generation tools");
  CLI::App* Run = Pcg->add_subcommand("run", "Run a procedural graph headless and print its outputs");
  Pcg->require_subcommand(1);
  // Options that "run" does not know are passed up to its parents. The common options are added to
  // "pcg", so this is what lets them stand after "pcg run".
  Run->fallthrough();
  Run->add_option("graph", Options->Graph, "The graph: a name under Content/PCG, a /Game/ path or a .json file")->required();
  Run->add_option("--seed", Options->Seed, "Seed of the component and of the terrain")
      ->check(WholeNumber(std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max()))
      ->capture_default_str();
  // The range starts at 1, so the default 0 can only mean that the option was not given.
  Run->add_option("--threads", Options->Threads, "Worker threads of the process pool")->check(WholeNumber(1, 1024));
  Run->add_option("--out", Options->OutPath, "Write the outputs' data as JSON to this file");
  FCommand Command;
  // The outer command is handed back, because main adds the common options to it and looks at it
  // to see which command was typed. "run" is then certain, as "pcg" requires a subcommand.
  Command.App = Pcg;
  Command.Run = [Options] { return RunPcg(*Options); };
  return Command;
}

namespace {

int32 RunPcg(const FPcgRunOptions& Options) {
  // Comes before the process starts, since the count can no longer change once the pool runs.
  ApplyThreads(Options.Threads);
  const int Seed = Options.Seed;
  FGameProcess Process;
  if (!Process.Start(false)) return 1;
  FString Error;
  UPCGGraph* Graph = FPCGGraphLoader::LoadGraph(FString(Options.Graph), Error);
  if (!Graph) {
    std::fprintf(stderr, "%s\n", *EscapeForLog(Error));
    return 1;
  }
  UWorld* World = CreateGameWorld(Process.GetGameInstance(), "DefaultWorld", NM_Standalone);
  if (!World) return 1;

  // The terrain the graph samples: the noise of the seed, no states computed.
  FActorSpawnParameters Params;
  // Holds construction back until FinishSpawning, so that the seed and the switches below are in
  // place when the terrain is constructed.
  Params.bDeferConstruction = true;
  auto* Voxel = World->SpawnActor<AVoxelWorld>(Params);
  Voxel->Seed = Seed;
  Voxel->SeedFunctionName = FName();
  Voxel->bCreateWorldAutomatically = false;
  Voxel->FinishSpawning(FTransform::Identity);

  auto* Volume = World->SpawnActor<APCGVolume>();
  const FBox& Bounds = Graph->GetDocumentBounds();
  if (Bounds.IsValid) {
    Volume->SetActorLocation(Bounds.GetCenter());
    // The extent is half the size: bounds from 0 to 2000 on an axis give centre 1000 and extent
    // 1000. A graph without bounds gets 1e7 units to each side instead.
    Volume->BoxExtent = Bounds.GetExtent();
  } else {
    Volume->BoxExtent = FVector(1e7, 1e7, 1e7);
  }
  UPCGComponent* Component = Volume->GetPCGComponent();
  // The same seed goes to the terrain, the component and the request, so that one number settles
  // the whole run.
  Component->Seed = Seed;

  FPCGGraphExecutor& Executor = UPCGSubsystem::GetInstance(World)->GetExecutor();
  FPCGGraphResult Result;
  FPCGGraphRequest Request;
  Request.Graph = Graph;
  Request.SourceComponent = Component;
  Request.ComponentSeed = Seed;
  Request.TaskName = Graph->GraphName;
  // The callback writes to a local by reference, which works because ExecuteBlocking waits in this
  // same scope.
  Request.OnComplete = [&Result](const FPCGGraphResult& Done) { Result = Done; };
  if (!Executor.ExecuteBlocking(Executor.Schedule(std::move(Request)))) {
    std::fprintf(stderr, "Graph '%s' did not finish.\n", *EscapeForLog(Graph->GraphName));
    return 1;
  }

  const FString GraphName = EscapeForLog(Graph->GraphName);
  // A graph can finish and still carry an error, which is a separate case from not finishing
  // above.
  if (!Result.Error.IsEmpty()) {
    std::fprintf(stderr, "%s\n", *EscapeForLog(Result.Error));
    return 1;
  }
  FJsonOutFile Out;
  const FString OutPath(Options.OutPath);
  // The file is opened only once the graph has succeeded, so a failed run leaves an earlier result
  // untouched.
  if (!OutPath.IsEmpty()) {
    FString OpenError;
    if (!Out.Open(OutPath, OpenError)) {
      std::fprintf(stderr, "Could not write %s: %s\n", *EscapeForLog(OutPath), *OpenError);
      return 1;
    }
    Out.Raw("{\"Graph\":");
    // Takes the plain name, as String does its own escaping. The EscapeForLog form is for the
    // terminal only.
    Out.String(Graph->GraphName);
    Out.Raw(",\"Seed\":");
    Out.Integer(Seed);
    Out.Raw(",\"Outputs\":[");
  }
  std::printf("Graph '%s', seed %d, %d worker threads: %d outputs\n", *GraphName, Seed, QD::GetWorkerThreadCount(),
              Num(Result.Output.TaggedData));
  bool bFirstOutput = true;
  for (const FPCGTaggedData& Tagged : Result.Output.TaggedData) {
    // Entries without data get no line, though the total printed above counts them.
    if (!Tagged.Data) continue;
    int64 Count = 0;
    const TArray<PCGMetadataEntryKey> Keys = RowKeys(Tagged.Data.Get(), Count);
    const uint32 Crc = ComputeDataCrc(Tagged.Data.Get(), Keys);
    std::printf("Output '%s': %s, %lld, CRC %08X\n", *EscapeForLog(Tagged.Pin.ToString()),
                *EscapeForLog(Tagged.Data->GetClass()->GetName()), static_cast<long long>(Count), Crc);
    if (OutPath.IsEmpty()) continue;
    // The comma depends on a flag and not on the index, because skipped entries would otherwise
    // leave a stray one.
    if (!bFirstOutput) Out.Raw(",");
    bFirstOutput = false;
    WriteDataJson(Out, Tagged, Count, Crc, Keys);
  }
  if (!OutPath.IsEmpty()) {
    Out.Raw("]}");
    // Closed explicitly, because the last block is written here and the destructor would drop its
    // error. A failed write makes the exit code 1 even though the summary was printed.
    if (!Out.Close()) {
      std::fprintf(stderr, "Could not write %s: %s\n", *EscapeForLog(OutPath), Out.GetError());
      return 1;
    }
  }
  World->DestroyWorld();
  return 0;
}

}  // namespace
