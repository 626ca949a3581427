/*
 * Times PCG component generations in a world and keeps a record of each for logs and CSV files.
 * Tick looks for components and hooks their delegates; a start event puts a sample into InFlight,
 * and the finish or cancel event takes it out and turns it into a record. Summaries, console
 * commands and files are built from Records. Clock, memory and the Shipping flag come through
 * FQD_PCGProfilerEnvironment, whose functions can be replaced. At world end the delegates are
 * unhooked and the results written before the lists are cleared.
 */
#include "QD_PCGProfilerSubsystem.h"

#include <algorithm>

#include "Core/Console.h"
#include "Core/PlatformMemory.h"
#include "Core/Threading.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "PCG/PCGComponent.h"
#include "PCG/PCGGraph.h"
#include "QD_PCGResourceFingerprint.h"
#include "World/Engine.h"
#include "World/Level.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY(LogQDPCGProfiler)

QD_IMPLEMENT_CLASS(UQD_PCGProfilerSubsystem, QDPCGProfiler) {
  QD_PROPERTY(R, DiscoveryCountdown, CPF_Transient);
  QD_PROPERTY(R, PeakMemMB, CPF_Transient);
}

namespace {
FAutoConsoleVariable CVarEnabled(
    "ks.PCGProfiler.Enabled", 0,
    "1 = time every PCG component generation in game worlds and sum per graph (never in Shipping). Off by default. Read when a world is created.");
FAutoConsoleVariable CVarDiscoveryInterval(
    "ks.PCGProfiler.DiscoveryIntervalSeconds", 0.f,
    "Seconds between scans for new PCG components to hook; 0 = every tick. A component found already generating is timed from the moment it is hooked (StartApprox), so a longer interval makes those starts less accurate.");
FAutoConsoleVariable CVarFingerprint(
    "ks.PCGProfiler.Fingerprint", 0,
    "1 = when a generation finishes, fingerprint what the component placed (managed ISM instances and actors, sorted, transforms quantised) and record the CRC per row. Two seeded runs can then be diffed row by row.");
FAutoConsoleVariable CVarFingerprintDump(
    "ks.PCGProfiler.FingerprintDump", "",
    "Semicolon-separated substrings of owner, level or graph names (a comma would be split by -dpcvars). Generations of matching components get their fingerprint entries written to <CsvDirectory>/Fingerprints/<Level>_<Owner>_<time>.txt for diffing between runs; a partition cell is named <Level>_<Graph>_<grid>_<x>_<y>_<z>_<time>.txt instead, since its owner's name changes between runs. Empty = off.");
FAutoConsoleVariable CVarLogEachGeneration(
    "ks.PCGProfiler.LogEachGeneration", 0,
    "1 = log one line per finished generation at Log verbosity (0 = Verbose).");
FAutoConsoleVariable CVarWriteCsvOnWorldEnd(
    "ks.PCGProfiler.WriteCsvOnWorldEnd", 1,
    "1 = write the per-generation rows and the per-graph summary CSV files when the world is torn down.");
FAutoConsoleVariable CVarCsvDirectory(
    "ks.PCGProfiler.CsvDirectory", "",
    "Directory the CSV files are written to. Empty = <Project>/Saved/Profiling/PCG.");

// Rounds down to whole units of 1048576 bytes: 1572864 bytes give 1.
uint32 ToMB(uint64 Bytes) { return static_cast<uint32>(Bytes / 1048576ull); }

// Components without a graph share one placeholder name, so the summary counts them together.
FString GraphNameOf(const UPCGComponent* Component) {
  const UPCGGraph* Graph = Component->GetGraph();
  return Graph ? Graph->GetName() : FString("<no graph>");
}

// Falls back to the component's own name, so a row without an owner can still be told apart.
FString OwnerNameOf(const UPCGComponent* Component) {
  const AActor* Owner = Component->GetOwner();
  return Owner ? Owner->GetName() : Component->GetName();
}

// Gives the level's package name without its folders: "/Game/Maps/Town" becomes "Town". A name
// without a slash is returned whole.
FString LevelNameOf(const UPCGComponent* Component) {
  const AActor* Owner = Component->GetOwner();
  const ULevel* Level = Owner ? Owner->GetLevel() : nullptr;
  const UObject* Package = Level ? Level->GetOutermost() : nullptr;
  if (!Package) return "<no level>";
  const FString Name = Package->GetName();
  const size_t Slash = Name.rfind('/');
  return Slash == FString::npos ? Name : FString(Name.substr(Slash + 1));
}

FString Ms(double Seconds) { return FString::Printf("%.2f", Seconds * 1000.0); }

// Parts of "ks.PCGProfiler.FingerprintDump" found, ignoring case, in the owner, level or graph.
bool IsSelectedForDump(const FQD_PCGGenerationRecord& Record) {
  const FString Selection = CVarFingerprintDump->GetString();
  size_t Start = 0;
  while (Start <= Selection.size()) {
    // Without a further semicolon find returns npos, which min turns into the end of the text. For
    // "Cave;Tree" the parts are 0 to 4 and 5 to 9; Start then becomes 10, past the size of 9, and
    // the loop ends.
    const size_t End = std::min(Selection.find(';', Start), Selection.size());
    const FString Part = Selection.substr(Start, End - Start);
    // Empty parts, as in "Cave;;Tree" or an unset variable, select nothing.
    if (!Part.IsEmpty() && (Record.Owner.Contains(Part, ESearchCase::IgnoreCase) || Record.Level.Contains(Part, ESearchCase::IgnoreCase) ||
                            Record.Graph.Contains(Part, ESearchCase::IgnoreCase))) {
      return true;
    }
    Start = End + 1;
  }
  return false;
}

// FindProfiler logs its own warning when there is no profiler, so the commands simply do nothing
// then.
void RunDump(UWorld* World) {
  if (const UQD_PCGProfilerSubsystem* Profiler = UQD_PCGProfilerSubsystem::FindProfiler(World)) Profiler->DumpSummary("console");
}
void RunReset(UWorld* World) {
  if (UQD_PCGProfilerSubsystem* Profiler = UQD_PCGProfilerSubsystem::FindProfiler(World)) Profiler->ResetRecords();
}
void RunWriteCsv(UWorld* World) {
  const UQD_PCGProfilerSubsystem* Profiler = UQD_PCGProfilerSubsystem::FindProfiler(World);
  if (!Profiler) return;
  FString Rows, Summary;
  if (Profiler->WriteCsv(Rows, Summary)) {
    UE_LOG(LogQDPCGProfiler, Display, "PCG generation CSV written: %s and %s", *Rows, *Summary);
  } else {
    // The count tells the causes apart: with 0 records there was nothing to write, otherwise the
    // folder or a file failed.
    UE_LOG(LogQDPCGProfiler, Warning, "PCG generation CSV not written (%d records).", Num(Profiler->GetRecords()));
  }
}

FAutoConsoleCommandWithWorld GDumpCommand("ks.PCGProfiler.Dump", "Log the per-graph PCG generation summary of this world.",
                                          FConsoleCommandWithWorldDelegate(&RunDump));
FAutoConsoleCommandWithWorld GResetCommand("ks.PCGProfiler.Reset", "Forget every PCG generation recorded so far in this world.",
                                           FConsoleCommandWithWorldDelegate(&RunReset));
FAutoConsoleCommandWithWorld GWriteCsvCommand(
    "ks.PCGProfiler.WriteCsv",
    "Write the PCG generation rows and summary CSV files for this world (see ks.PCGProfiler.CsvDirectory).",
    FConsoleCommandWithWorldDelegate(&RunWriteCsv));
}  // namespace

namespace {
// Fills in the real clocks and memory figures. They are functions and not values, so each call
// takes a new reading.
FQD_PCGProfilerEnvironment MakeProcessEnvironment() {
  FQD_PCGProfilerEnvironment E;
  E.Seconds = [] { return FPlatformTime::Seconds(); };
  E.UtcNow = [] { return FDateTime::UtcNow(); };
  E.LocalNow = [] { return FDateTime::Now(); };
  E.UsedPhysical = [] { return FPlatformMemory::GetStats().UsedPhysical; };
  E.PeakUsedPhysical = [] { return FPlatformMemory::GetStats().PeakUsedPhysical; };
#if defined(QD_BUILD_SHIPPING)
  E.bShipping = true;
#endif
  return E;
}
}  // namespace

// One environment for the whole process, made on first use. The reference is mutable, so a caller
// can put in its own clock or memory function, and this then applies to the profilers of all
// worlds.
FQD_PCGProfilerEnvironment& FQD_PCGProfilerEnvironment::Get() {
  static FQD_PCGProfilerEnvironment Environment = MakeProcessEnvironment();
  return Environment;
}

// Assigns into the same object, so references already obtained from Get stay valid and see the
// process functions again.
void FQD_PCGProfilerEnvironment::Reset() { Get() = MakeProcessEnvironment(); }

// Tests the build first, then the kind of world, then the variable, so an editor world gets no
// profiler whatever the variable says.
bool UQD_PCGProfilerSubsystem::ShouldCreateSubsystem(UObject* Outer) const {
  if (FQD_PCGProfilerEnvironment::Get().bShipping) return false;
  const auto* World = Cast<UWorld>(Outer);
  if (!World || (World->WorldType != EWorldType::Game && World->WorldType != EWorldType::PIE)) return false;
  // Any value but 0 enables it.
  return CVarEnabled->GetInt() != 0;
}

// Returns null when the world is null or has no profiler, and logs the reason, so callers need
// only test the pointer.
UQD_PCGProfilerSubsystem* UQD_PCGProfilerSubsystem::FindProfiler(const UWorld* World) {
  UQD_PCGProfilerSubsystem* Profiler = World ? World->GetSubsystem<UQD_PCGProfilerSubsystem>() : nullptr;
  if (!Profiler) {
    UE_LOG(LogQDPCGProfiler, Warning,
           "No PCG profiler in this world (game worlds only, ks.PCGProfiler.Enabled must be 1 when the world is created, never in Shipping).");
  }
  return Profiler;
}

// Reads frame, clocks and memory together, so that the differences in a record all cover the same
// span.
FQD_PCGGenerationStart UQD_PCGProfilerSubsystem::TakeStart(bool bApprox) const {
  const FQD_PCGProfilerEnvironment& Env = FQD_PCGProfilerEnvironment::Get();
  FQD_PCGGenerationStart Start;
  Start.StartFrame = GFrameCounter;
  Start.StartSeconds = Env.Seconds();
  Start.StartUtc = Env.UtcNow();
  Start.StartMemMB = ToMB(Env.UsedPhysical());
  Start.bStartApprox = bApprox;
  return Start;
}

void UQD_PCGProfilerSubsystem::Tick(float DeltaTime) {
  DiscoveryCountdown -= DeltaTime;
  // Scans once the countdown reaches zero or below. With an interval of 0.5 s and ticks of 0.2 s
  // it goes 0.3, 0.1, -0.1, so the third tick scans; the overshoot is dropped and the count starts
  // again from 0.5.
  if (!(DiscoveryCountdown > 0.f)) {
    // A negative interval counts as 0, which scans on each tick.
    DiscoveryCountdown = std::max(0.f, CVarDiscoveryInterval->GetFloat());
    DiscoverComponents();
  }
  // Sampled once a tick and again as a generation finishes, so a shorter spike between samples
  // does not show in this peak.
  PeakMemMB = std::max(PeakMemMB, ToMB(FQD_PCGProfilerEnvironment::Get().UsedPhysical()));
}

// Hooks components not seen before and then drops the entries of those that are gone. It can run
// as often as Tick likes, since known components are skipped.
void UQD_PCGProfilerSubsystem::DiscoverComponents() {
  const UWorld* World = GetWorld();
  ForEachObjectOfClass(
      UPCGComponent::StaticClass(),
      [this, World](UObject* Object) {
        auto* Component = static_cast<UPCGComponent*>(Object);
        // Class defaults and archetypes are templates for other objects, not components at work in
        // a world.
        if (!IsValid(Component) || Object->HasAnyFlags(RF_ClassDefaultObject | RF_ArchetypeObject)) return;
        // The search covers the objects of all worlds in the process, while each profiler counts
        // only its own.
        if (Component->GetWorld() != World) return;
        // A component hooked twice would run each handler twice for one event.
        if (!HookedComponents.contains(TWeakObjectPtr<UPCGComponent>(Component))) HookComponent(Component);
      },
      true, false);
  // A generation whose component went is never recorded.
  for (auto It = HookedComponents.begin(); It != HookedComponents.end();) {
    // Erase returns the next entry, so the loop does not step on from an iterator it has just made
    // invalid.
    It = It->IsValid() ? std::next(It) : HookedComponents.erase(It);
  }
  for (auto It = InFlight.begin(); It != InFlight.end();) {
    It = It->first.IsValid() ? std::next(It) : InFlight.erase(It);
  }
}

// Binds the three handlers that open and close a timing. The component is entered in
// HookedComponents first, which is also the list that Deinitialize unhooks from.
void UQD_PCGProfilerSubsystem::HookComponent(UPCGComponent* Component) {
  if (!Component) return;
  HookedComponents.insert(TWeakObjectPtr<UPCGComponent>(Component));
  // The lambdas are bound weakly to this subsystem: they do not keep it alive, and RemoveAll(this)
  // finds them again.
  Component->OnPCGGraphStartGeneratingExternal.AddWeakLambda(this, [this](UPCGComponent* C) { OnGenerationStarted(C); });
  Component->OnPCGGraphGeneratedExternal.AddWeakLambda(this, [this](UPCGComponent* C) { OnGenerationFinished(C, false); });
  Component->OnPCGGraphCancelledExternal.AddWeakLambda(this, [this](UPCGComponent* C) { OnGenerationFinished(C, true); });
  // The start event of a running generation has already passed. Without a sample taken here its
  // finish would find nothing in InFlight and be ignored.
  if (Component->IsGenerating()) {
    InFlight[TWeakObjectPtr<UPCGComponent>(Component)] = TakeStart(true);
    UE_LOG(LogQDPCGProfiler, Verbose, "'%s' (%s) was already generating when hooked; timing it from now (approximate start).",
           *OwnerNameOf(Component), *GraphNameOf(Component));
  }
}

void UQD_PCGProfilerSubsystem::OnGenerationStarted(UPCGComponent* Component) {
  if (!Component) return;
  const TWeakObjectPtr<UPCGComponent> Key(Component);
  auto Found = InFlight.find(Key);
  if (Found == InFlight.end()) {
    InFlight.emplace(Key, TakeStart(false));
    return;
  }
  // A start for a component already in flight replaces its sample, so time runs from the latest
  // start event. The approximate mark is carried over: a generation first seen halfway keeps it in
  // its record.
  const bool bApprox = Found->second.bStartApprox;
  Found.value() = TakeStart(bApprox);
}

// Closes the timing opened by OnGenerationStarted or HookComponent and appends one record. Both
// the generated and the cancelled event lead here; bCancelled tells them apart.
void UQD_PCGProfilerSubsystem::OnGenerationFinished(UPCGComponent* Component, bool bCancelled) {
  if (!Component) return;
  const auto Found = InFlight.find(TWeakObjectPtr<UPCGComponent>(Component));
  // Without a start there is no duration to record, so the event is ignored. The same holds for a
  // second finish, as the first one removed the entry.
  if (Found == InFlight.end()) return;
  // Copied, because the erase below destroys the stored sample.
  const FQD_PCGGenerationStart Start = Found->second;
  InFlight.erase(Found);

  const FQD_PCGProfilerEnvironment& Env = FQD_PCGProfilerEnvironment::Get();
  // This reference points into Records, so nothing further down may add another record while it is
  // in use.
  FQD_PCGGenerationRecord& Record = Records.emplace_back();
  Record.Graph = GraphNameOf(Component);
  Record.Owner = OwnerNameOf(Component);
  Record.Level = LevelNameOf(Component);
  Record.GridSize = Component->GenerationGridSize;
  // The coordinate depends on the owner being a partition actor, while bPartition below comes from
  // the component's own flag. The two are recorded separately.
  if (const auto* Cell = Cast<APCGPartitionActor>(Component->GetOwner())) {
    Record.bHasGridCoord = true;
    Record.GridCoord = Cell->GridCoord;
  }
  Record.bPartition = Component->bIsComponentLocal;
  Record.bCancelled = bCancelled;
  Record.bStartApprox = Start.bStartApprox;
  Record.StartFrame = Start.StartFrame;
  Record.StartSeconds = Start.StartSeconds;
  Record.StartUtc = Start.StartUtc;
  Record.StartMemMB = Start.StartMemMB;
  Record.EndFrame = GFrameCounter;
  // The end is sampled before any fingerprinting, so the cost of the fingerprint and its dump does
  // not count in this generation's time.
  Record.EndSeconds = Env.Seconds();
  Record.EndUtc = Env.UtcNow();
  Record.EndMemMB = ToMB(Env.UsedPhysical());
  PeakMemMB = std::max(PeakMemMB, Record.EndMemMB);

  // A cancelled generation may have placed only part of its result, so its fingerprint would not
  // compare with a complete one.
  if (!bCancelled && CVarFingerprint->GetInt() != 0) {
    const bool bDump = IsSelectedForDump(Record);
    FQD_PCGResourceFingerprint Fingerprint;
    TArray<FString> Lines;
    // Entry lines are collected only when the dump is wanted. If no fingerprint can be built,
    // bFingerprinted is not set here and the CSV fields stay blank.
    if (QD_PCGFingerprint::BuildResourceFingerprint(Component, Fingerprint, bDump ? &Lines : nullptr)) {
      Record.ResourceCrc = static_cast<uint32>(Fingerprint.Crc);
      Record.Instances = Fingerprint.NumInstances;
      Record.Actors = Fingerprint.NumActors;
      Record.bFingerprinted = true;
      if (bDump) WriteFingerprintDump(Record, Fingerprint, Lines);
    }
  }

  const FString Cell =
      Record.bHasGridCoord ? FString::Printf(" cell (%d %d %d)", Record.GridCoord.X, Record.GridCoord.Y, Record.GridCoord.Z) : FString();
  const FString Print =
      Record.bFingerprinted ? FString::Printf(" fp %08X (%d inst, %d act)", Record.ResourceCrc, Record.Instances, Record.Actors)
                            : FString();
  const FString Line = FString::Printf(
      "%s '%s' in '%s' graph '%s' grid %s%s%s: %s ms over %llu frames%s%s mem %u->%u MB", bCancelled ? "Cancelled" : "Generated",
      *Record.Owner, *Record.Level, *Record.Graph, *QD_PCGProfiler::GridSizeText(Record.GridSize), *Cell,
      Record.bPartition ? " (partition)" : "", *Ms(Record.EndSeconds - Record.StartSeconds),
      static_cast<unsigned long long>(Record.EndFrame - Record.StartFrame), Record.bStartApprox ? " (approximate start)" : "",
      *Print, Record.StartMemMB, Record.EndMemMB);
  // The variable changes only the verbosity; the line's text is the same either way.
  if (CVarLogEachGeneration->GetInt() != 0) {
    UE_LOG(LogQDPCGProfiler, Log, "%s", *Line);
  } else {
    UE_LOG(LogQDPCGProfiler, Verbose, "%s", *Line);
  }
}

// Adds up the records per graph, partition cells apart from original components, and puts the
// graphs with the largest total first.
TArray<FQD_PCGGraphSummary> UQD_PCGProfilerSubsystem::BuildGraphSummaries() const {
  TArray<FQD_PCGGraphSummary> Summaries;
  // Holds positions and not pointers, because Summaries can move its elements as it grows.
  TMap<FString, size_t> ByGraph;
  for (const FQD_PCGGenerationRecord& Record : Records) {
    FString Key = Record.Graph;
    // Names differing only in case are one graph: "Forest" and "forest" share an entry.
    for (char& C : Key) C = QD::Ascii::ToLower(C);
    auto Found = ByGraph.find(Key);
    if (Found == ByGraph.end()) {
      Found = ByGraph.emplace(Key, Summaries.size()).first;
      Summaries.emplace_back();
    }
    FQD_PCGGraphSummary& Summary = Summaries[Found->second];
    Summary.Graph = Record.Graph;  // the latest record's spelling
    // Counted before the test for cancellation, so a cancelled generation with an approximate
    // start appears in both counts.
    if (Record.bStartApprox) ++Summary.ApproximateStarts;
    if (Record.bCancelled) {
      ++Summary.Cancelled;
      // The time of a cancelled generation is left out of totals and maxima, since it does not
      // show what a complete one costs.
      continue;
    }
    const double Wall = Record.EndSeconds - Record.StartSeconds;
    if (Record.bPartition) {
      ++Summary.Partitions;
      // Generations that overlap in time each add their whole span, so a total can exceed the time
      // that really passed.
      Summary.PartitionWallSeconds += Wall;
      Summary.PartitionMaxSeconds = std::max(Summary.PartitionMaxSeconds, Wall);
      Summary.PartitionFrames += Record.EndFrame - Record.StartFrame;
    } else {
      ++Summary.Originals;
      Summary.OriginalWallSeconds += Wall;
      Summary.OriginalMaxSeconds = std::max(Summary.OriginalMaxSeconds, Wall);
    }
  }
  // The order goes by partition and original time together: 0.3 + 0.1 s comes before 0.35 + 0 s.
  // The sort is stable, so graphs with equal totals stay in the order in which they were first
  // recorded.
  std::stable_sort(Summaries.begin(), Summaries.end(), [](const FQD_PCGGraphSummary& A, const FQD_PCGGraphSummary& B) {
    return A.PartitionWallSeconds + A.OriginalWallSeconds > B.PartitionWallSeconds + B.OriginalWallSeconds;
  });
  return Summaries;
}

void UQD_PCGProfilerSubsystem::DumpSummary(const FString& Reason) const {
  const TArray<FQD_PCGGraphSummary> Summaries = BuildGraphSummaries();
  // Stops before reading memory and formatting lines that the log category would discard.
  if (LogQDPCGProfiler.IsSuppressed(ELogVerbosity::Log)) return;
  const FQD_PCGProfilerEnvironment& Env = FQD_PCGProfilerEnvironment::Get();
  const UWorld* World = GetWorld();
  UE_LOG(LogQDPCGProfiler, Log,
         "PCG generation summary for '%s' (%s): %d graph(s), %d finished generation(s), %d in flight. Wall time includes pcg.FrameTime slicing. Used physical memory now %u MB, peak sampled by the profiler %u MB, process peak %u MB.",
         World ? *World->GetName() : "None", *Reason, Num(Summaries), Num(Records), Num(InFlight), ToMB(Env.UsedPhysical()), PeakMemMB,
         ToMB(Env.PeakUsedPhysical()));
  for (const FQD_PCGGraphSummary& S : Summaries) {
    const double Mean = S.Partitions > 0 ? S.PartitionWallSeconds / S.Partitions : 0.0;
    UE_LOG(LogQDPCGProfiler, Log,
           "  %s: %d partition(s) total %s ms, mean %s ms, max %s ms, %llu frames; %d original(s) total %s ms, max %s ms; %d cancelled; %d approximate start(s)",
           *S.Graph, S.Partitions, *Ms(S.PartitionWallSeconds), *Ms(Mean), *Ms(S.PartitionMaxSeconds),
           static_cast<unsigned long long>(S.PartitionFrames), S.Originals, *Ms(S.OriginalWallSeconds), *Ms(S.OriginalMaxSeconds),
           S.Cancelled, S.ApproximateStarts);
  }
}

// Unhooks, reports, then clears. The summary and the files read Records and the world's name, so
// both must come before the clearing and the base class's Deinitialize.
void UQD_PCGProfilerSubsystem::Deinitialize() {
  for (const TWeakObjectPtr<UPCGComponent>& Weak : HookedComponents) {
    // Components that are already gone give null and have no delegates left to clean up.
    if (UPCGComponent* Component = Weak.Get()) {
      Component->OnPCGGraphStartGeneratingExternal.RemoveAll(this);
      Component->OnPCGGraphGeneratedExternal.RemoveAll(this);
      Component->OnPCGGraphCancelledExternal.RemoveAll(this);
    }
  }
  // A world in which no generation finished leaves neither a summary nor files.
  if (!Records.empty()) {
    DumpSummary("world teardown");
    if (CVarWriteCsvOnWorldEnd->GetInt() != 0) {
      FString Rows, Summary;
      if (WriteCsv(Rows, Summary)) {
        UE_LOG(LogQDPCGProfiler, Display, "PCG generation CSV written: %s and %s", *Rows, *Summary);
      } else {
        UE_LOG(LogQDPCGProfiler, Warning, "Could not write the PCG generation CSV files to %s", *GetCsvDirectory());
      }
    }
  }
  HookedComponents.clear();
  InFlight.clear();
  Records.clear();
  Super::Deinitialize();
}
