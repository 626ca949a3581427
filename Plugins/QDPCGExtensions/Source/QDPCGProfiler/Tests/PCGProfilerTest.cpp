// The generation profiler in a game world: when it exists, what it records of generations and
// their placed resources, how it sums them per graph, and the files it writes.

#include <gtest/gtest.h>

#include "Core/Console.h"
#include "Core/FileManager.h"
#include "Core/Paths.h"
#include "Core/Threading.h"
#include "Object/StrongObjectPtr.h"
#include "PCG/PCGComponent.h"
#include "PCG/PCGGraph.h"
#include "QD_PCGProfilerSubsystem.h"
#include "QD_PCGResourceFingerprint.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {
// The ASSERT leaves only this helper, not the test that called it: an unknown name is reported and
// left unset, and the caller runs on.
void SetVariable(const char* Name, const FString& Value) {
  IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable(Name);
  ASSERT_NE(Variable, nullptr) << Name;
  Variable->Set(Value);
}

// TearDown resets exactly these. Console variables belong to the process, not to a world, so a
// variable that a test sets but that is not listed here would keep its value for the tests that
// follow.
const char* const ProfilerVariables[] = {"ks.PCGProfiler.Enabled",        "ks.PCGProfiler.Fingerprint",
                                         "ks.PCGProfiler.FingerprintDump", "ks.PCGProfiler.LogEachGeneration",
                                         "ks.PCGProfiler.WriteCsvOnWorldEnd", "ks.PCGProfiler.CsvDirectory",
                                         "ks.PCGProfiler.DiscoveryIntervalSeconds"};

// A world made while the profiler is enabled, on a clock and memory figures the test drives.
class PCGProfilerTest : public FEngineTestFixture {
 protected:
  // Keeps the base SetUp from making a world, which would come before the profiler's switch is
  // set.
  bool ShouldCreateWorld() const override { return false; }
  void SetUp() override {
    FQD_PCGProfilerEnvironment& Env = FQD_PCGProfilerEnvironment::Get();
    // The lambda reads the field on each call, so a test moves the clock just by assigning Now;
    // UsedPhysical below follows MemoryBytes the same way. Both hold a pointer to this fixture, so
    // the environment must not outlive it, and TearDown puts it back.
    Env.Seconds = [this] { return Now; };
    Env.UtcNow = [] { return FDateTime(2026, 1, 1, 12, 0, 0, 5); };
    Env.LocalNow = [] { return FDateTime(2026, 1, 2, 3, 4, 5); };
    Env.UsedPhysical = [this] { return MemoryBytes; };
    Env.PeakUsedPhysical = [] { return uint64(900) << 20; };
    FEngineTestFixture::SetUp();
    // The switch is read when a world is made: this test's world is made after it is set.
    SetVariable("ks.PCGProfiler.Enabled", Enabled);
    // World and GameInstance are filled in by hand here because the base fixture was told not to
    // make a world.
    GameInstance = Engine->CreateGameInstance();
    World = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, GameInstance, FName("TestWorld"));
    FString Error;
    // Two points carry the same mesh, so one generation places two instances of a single resource.
    // The fingerprint and dump tests count on those figures.
    Graph.Reset(FPCGGraphLoader::LoadGraphFromText("G_Rocks", R"({
      "Nodes": [
        {"Id": "Pts", "Class": "Points", "Points": [{"Location": [1, 2, 3]}, {"Location": [4, 5, 6]}],
         "Attributes": [{"Name": "Mesh", "Type": "String", "Values": ["/Game/M/SM_A.SM_A", "/Game/M/SM_A.SM_A"]}]},
        {"Id": "Spawn", "Class": "PCGStaticMeshSpawnerSettings"}],
      "Edges": ["Pts.Out -> Spawn.In", "Spawn.Out -> Output.Out"]})",
                                                   Error));
    ASSERT_TRUE(Graph) << *Error;
  }
  void TearDown() override {
    Graph.Reset();
    // Variables and environment are put back only after the base teardown, so whatever still ends
    // in there sees this test's settings and clock.
    FEngineTestFixture::TearDown();
    for (const char* Name : ProfilerVariables) IConsoleManager::Get().FindConsoleVariable(Name)->ResetToDefault();
    FQD_PCGProfilerEnvironment::Reset();
  }
  UQD_PCGProfilerSubsystem* Profiler() const { return World->GetSubsystem<UQD_PCGProfilerSubsystem>(); }
  // Only sets the component up. It is neither hooked nor generating yet: a test ticks a frame or
  // calls HookComponent for the first, and calls GenerateLocal for the second.
  UPCGComponent* SpawnComponent() {
    UPCGComponent* Component = World->SpawnActor<APCGVolume>()->GetPCGComponent();
    Component->SetGraph(Graph.Get());
    Component->GenerationGridSize = UPCGComponent::UnboundedGridSize;
    return Component;
  }
  // Runs the executor until the component's current generation task is done, so the tests can read
  // its record straight afterwards. Call it after GenerateLocal, which gives the component the
  // task id used here.
  void Finish(UPCGComponent* Component) {
    ASSERT_TRUE(UPCGSubsystem::GetInstance(World)->GetExecutor().ExecuteBlocking(Component->GetGenerationTaskId()));
  }
  TArray<FString> FilesIn(const FString& Folder) {
    TArray<FString> Names;
    IFileManager::Get().FindFiles(Names, Folder, "*");
    return Names;
  }
  // Where the files go while "ks.PCGProfiler.CsvDirectory" has its default value; fingerprint
  // dumps go to a "Fingerprints" folder inside it.
  FString CsvFolder() const { return FPaths::Combine(FPaths::ProjectSavedDir(), "Profiling", "PCG"); }

  FString Enabled = "1";
  double Now = 10.0;
  // Bytes, while records hold megabytes: 300 shifted left by 20 bits is 314572800 bytes, recorded
  // as 300.
  uint64 MemoryBytes = uint64(300) << 20;
  TStrongObjectPtr<UPCGGraph> Graph;
};

class PCGProfilerDisabledTest : public PCGProfilerTest {
 protected:
  void SetUp() override {
    // Must come before the base SetUp, which copies this field into the console variable and then
    // makes the world.
    Enabled = "0";
    PCGProfilerTest::SetUp();
  }
};

TEST_F(PCGProfilerDisabledTest, EnablingAfterTheWorldWasMadeGivesNoProfilerAndTheCommandsSaySo) {
  SetVariable("ks.PCGProfiler.Enabled", "1");
  EXPECT_EQ(Profiler(), nullptr);
  for (const char* Command : {"ks.PCGProfiler.Dump", "ks.PCGProfiler.Reset", "ks.PCGProfiler.WriteCsv"}) {
    // Cleared for each command, so the count of 1 below holds for that command alone and not for
    // the three together.
    Log.Clear();
    FOutputDeviceCapture Output;
    IConsoleManager::Get().ProcessUserConsoleInput(Command, Output, World);
    EXPECT_EQ(Log.Count("No PCG profiler in this world (game worlds only, ks.PCGProfiler.Enabled must be 1 when the world is "
                        "created, never in Shipping)."),
              1)
        << Command;
  }
  // Any value but 0 enables it in the next world; a shipping build never has one.
  SetVariable("ks.PCGProfiler.Enabled", "2");
  UWorld* Next = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, nullptr, FName("Next"));
  EXPECT_NE(Next->GetSubsystem<UQD_PCGProfilerSubsystem>(), nullptr);
  Next->DestroyWorld();
  // The variable is still "2" here, so for the game world made next the build flag alone is what
  // denies the profiler.
  FQD_PCGProfilerEnvironment::Get().bShipping = true;
  UWorld* Shipping = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, nullptr, FName("Shipping"));
  EXPECT_EQ(Shipping->GetSubsystem<UQD_PCGProfilerSubsystem>(), nullptr);
  Shipping->DestroyWorld();
  UWorld* Editor = UWorld::CreateWorld(EWorldType::Editor, NM_Standalone, nullptr, FName("Editor"));
  EXPECT_EQ(Editor->GetSubsystem<UQD_PCGProfilerSubsystem>(), nullptr);
  Editor->DestroyWorld();
}

TEST_F(PCGProfilerTest, AFinishedGenerationBecomesARecordWithItsPlacedResourceFingerprint) {
  SetVariable("ks.PCGProfiler.Fingerprint", "1");
  SetVariable("ks.PCGProfiler.LogEachGeneration", "1");
  UPCGComponent* Component = SpawnComponent();
  TickFrames(1);  // the first tick scans and hooks
  ASSERT_NE(Profiler(), nullptr);
  EXPECT_EQ(Profiler()->GetNumHooked(), 1);
  // Started only after the tick has hooked the component, so the start is seen as it happens and
  // bStartApprox stays false.
  Component->GenerateLocal(true);
  EXPECT_EQ(Profiler()->GetNumInFlight(), 1);
  // Moved while the generation is in flight: 10.25 - 10.0 is 0.25 seconds, the "250.00 ms" of the
  // log line, and the memory goes from 300 to 310 MB.
  Now = 10.25;
  MemoryBytes = uint64(310) << 20;
  Finish(Component);

  ASSERT_EQ(Profiler()->GetRecords().size(), 1u);
  const FQD_PCGGenerationRecord& Record = Profiler()->GetRecords()[0];
  EXPECT_EQ(Record.Graph, Graph->GetName());
  EXPECT_EQ(Record.Owner, Component->GetOwner()->GetName());
  EXPECT_FALSE(Record.bPartition);
  EXPECT_FALSE(Record.bStartApprox);
  EXPECT_EQ(Record.StartMemMB, 300u);
  EXPECT_EQ(Record.EndMemMB, 310u);
  ASSERT_TRUE(Record.bFingerprinted);
  FQD_PCGResourceFingerprint Expected;
  // The expected CRC is worked out from the same component after it has finished, so the test
  // needs no fixed number and holds when the way the CRC is made changes.
  ASSERT_TRUE(QD_PCGFingerprint::BuildResourceFingerprint(Component, Expected));
  EXPECT_EQ(Record.ResourceCrc, static_cast<uint32>(Expected.Crc));
  EXPECT_EQ(Record.Instances, 2);
  // Names, frames and CRC are taken from the record because they vary with the run; the duration,
  // the counts and the memory are spelled out because the test sets them.
  const FString Line = FString::Printf("Generated '%s' in '%s' graph '%s' grid Unbounded: 250.00 ms over %llu frames fp %08X (2 inst, 0 act) mem 300->310 MB",
                                       *Record.Owner, *Record.Level, *Record.Graph,
                                       static_cast<unsigned long long>(Record.EndFrame - Record.StartFrame), Record.ResourceCrc);
  EXPECT_TRUE(Log.Contains(Line)) << Line;

  // A generation found under way is timed from its hooking; a cancelled one takes no fingerprint.
  UPCGComponent* Late = SpawnComponent();
  // No tick has run since this component was spawned, so it starts unhooked. HookComponent then
  // finds it generating and can only take the present moment as its start.
  Late->GenerateLocal(true);
  Profiler()->HookComponent(Late);
  // Read before the cancel, so the executor can still be asked to finish that very task
  // afterwards.
  const FPCGTaskId LateTask = Late->GetGenerationTaskId();
  Late->CancelGeneration();
  UPCGSubsystem::GetInstance(World)->GetExecutor().ExecuteBlocking(LateTask);
  ASSERT_EQ(Profiler()->GetRecords().size(), 2u);
  const FQD_PCGGenerationRecord& Cancelled = Profiler()->GetRecords()[1];
  EXPECT_TRUE(Cancelled.bCancelled);
  EXPECT_TRUE(Cancelled.bStartApprox);
  EXPECT_FALSE(Cancelled.bFingerprinted);
  EXPECT_TRUE(Log.ContainsSubstring("frames (approximate start) mem"));

  // A finish without a start seen is not recorded.
  Profiler()->OnGenerationFinished(Component, false);
  // The first finish used up the component's start, so this second one finds nothing in flight to
  // pair with and the count stays at 2.
  EXPECT_EQ(Profiler()->GetRecords().size(), 2u);
}

TEST_F(PCGProfilerTest, SummariesGroupGraphNamesIgnoringCaseAndCountCancelledRunsApart) {
  // Puts records straight into the profiler without running a graph. The start values stay 0, so
  // Seconds is the whole duration and every record spans 3 frames.
  auto Add = [this](const char* GraphName, bool bPartition, bool bCancelled, bool bApprox, double Seconds) {
    FQD_PCGGenerationRecord& R = Profiler()->Records.emplace_back();
    R.Graph = GraphName;
    R.bPartition = bPartition;
    R.bCancelled = bCancelled;
    R.bStartApprox = bApprox;
    R.EndSeconds = Seconds;
    R.EndFrame = 3;
  };
  ASSERT_NE(Profiler(), nullptr);
  Add("G_Trees", true, false, false, 0.5);
  Add("g_trees", true, false, true, 1.5);
  Add("G_TREES", false, true, false, 9.0);
  Add("G_Rivers", false, false, false, 3.0);
  const TArray<FQD_PCGGraphSummary> Summaries = Profiler()->BuildGraphSummaries();
  ASSERT_EQ(Summaries.size(), 2u);
  // G_Rivers has 3.0 seconds against 0.5 + 1.5 = 2.0 for the trees. Were the cancelled run's 9.0
  // seconds added, the trees would lead with 11.0.
  EXPECT_EQ(Summaries[0].Graph, "G_Rivers") << "largest total wall time first";
  const FQD_PCGGraphSummary& Trees = Summaries[1];
  EXPECT_EQ(Trees.Graph, "G_TREES") << "the latest record's spelling";
  EXPECT_EQ(Trees.Partitions, 2);
  EXPECT_DOUBLE_EQ(Trees.PartitionWallSeconds, 2.0);
  EXPECT_DOUBLE_EQ(Trees.PartitionMaxSeconds, 1.5);
  // Two partitions of 3 frames each; the cancelled run's 3 frames are left out.
  EXPECT_EQ(Trees.PartitionFrames, 6u);
  EXPECT_EQ(Trees.Cancelled, 1);
  // The cancelled run was an original, yet it is counted under Cancelled only.
  EXPECT_EQ(Trees.Originals, 0);
  EXPECT_EQ(Trees.ApproximateStarts, 1);
  Profiler()->DumpSummary("console");
  // The total of 4 does include the cancelled run, unlike the sums per graph.
  EXPECT_TRUE(Log.ContainsSubstring("): 2 graph(s), 4 finished generation(s), 0 in flight."));
  EXPECT_TRUE(Log.Contains("  G_TREES: 2 partition(s) total 2000.00 ms, mean 1000.00 ms, max 1500.00 ms, 6 frames; 0 original(s) "
                           "total 0.00 ms, max 0.00 ms; 1 cancelled; 1 approximate start(s)"));
  Profiler()->ResetRecords();
  EXPECT_TRUE(Profiler()->GetRecords().empty());
}

TEST_F(PCGProfilerTest, TheCsvFilesHoldEveryRecordAndNothingIsWrittenWithoutRecords) {
  ASSERT_NE(Profiler(), nullptr);
  FOutputDeviceCapture Output;
  IConsoleManager::Get().ProcessUserConsoleInput("ks.PCGProfiler.WriteCsv", Output, World);
  EXPECT_EQ(Log.Count("PCG generation CSV not written (0 records)."), 1);
  EXPECT_TRUE(FilesIn(CsvFolder()).empty());

  FQD_PCGGenerationRecord& R = Profiler()->Records.emplace_back();
  // Quotes in a name check the CSV escaping: each one is doubled and the whole field is quoted,
  // giving "G_""Q""" in the file.
  R.Graph = "G_\"Q\"";
  R.Owner = "Generator_2";
  R.Level = "Valley";
  R.GridSize = 25600;
  R.bHasGridCoord = true;
  // The three numbers share one column, joined by semicolons (1;-2;0), since commas would split
  // them into further columns.
  R.GridCoord = FIntVector(1, -2, 0);
  R.bPartition = true;
  R.StartUtc = FDateTime(2026, 1, 1, 11, 59, 59, 7);
  R.EndUtc = FDateTime(2026, 1, 1, 12, 0, 0, 5);
  R.StartFrame = 4;
  R.EndFrame = 9;
  // With StartSeconds at 0 this is 12.50 ms, and frames 4 to 9 make 5. The record is not
  // fingerprinted, so its CRC, instance and actor columns stay blank instead of showing zeros.
  R.EndSeconds = 0.0125;
  R.StartMemMB = 1;
  R.EndMemMB = 2;
  IConsoleManager::Get().ProcessUserConsoleInput("ks.PCGProfiler.WriteCsv", Output, World);
  // The time in the file name comes from LocalNow (2026-01-02 03:04:05), whereas the rows hold UTC
  // times.
  const FString Base = CsvFolder() + "/PCGGeneration_" + World->GetName() + "_20260102-030405";
  EXPECT_TRUE(Log.Contains("PCG generation CSV written: " + Base + "_Rows.csv and " + Base + "_Summary.csv"));
  FString Rows, Summary;
  ASSERT_TRUE(FFileHelper::LoadFileToString(Rows, Base + "_Rows.csv"));
  ASSERT_TRUE(FFileHelper::LoadFileToString(Summary, Base + "_Summary.csv"));
  EXPECT_EQ(Rows,
            "Graph,Owner,Level,GridSize,GridCoord,Partition,Cancelled,StartApprox,StartUtc,EndUtc,StartFrame,EndFrame,Frames,WallMs,"
            "ResourceCrc,Instances,Actors,StartMemMB,EndMemMB\r\n"
            "\"G_\"\"Q\"\"\",\"Generator_2\",\"Valley\",25600,1;-2;0,1,0,0,2026.01.01-11.59.59:007,2026.01.01-12.00.00:005,4,9,5,"
            "12.50,,,,1,2\r\n");
  // With a single partition the total, the mean and the maximum are all 12.50.
  EXPECT_EQ(Summary,
            "Graph,Partitions,PartitionWallMs,PartitionMeanMs,PartitionMaxMs,PartitionFrames,Originals,OriginalWallMs,OriginalMaxMs,"
            "Cancelled,ApproximateStarts\r\n"
            "\"G_\"\"Q\"\"\",1,12.50,12.50,12.50,5,0,0.00,0.00,0,0\r\n");

  // A relative folder is taken from the executable's folder.
  const FString Relative = "PCGProfilerTestOutput";
  SetVariable("ks.PCGProfiler.CsvDirectory", Relative);
  FString RowsPath, SummaryPath;
  ASSERT_TRUE(Profiler()->WriteCsv(RowsPath, SummaryPath));
  const FString Absolute = FPaths::ConvertRelativePathToFull(FPlatformProcess::BaseDir(), Relative);
  EXPECT_EQ(FPaths::GetPath(RowsPath), Absolute);
  // This folder lies outside the saved directory, so the test removes it and its contents itself.
  IFileManager::Get().DeleteDirectory(Absolute, false, true);
}

TEST_F(PCGProfilerTest, FingerprintDumpsAreNamedByLevelOwnerOrCellAndEndTime) {
  FQD_PCGGenerationRecord Original;
  Original.Level = "Valley";
  Original.Owner = "Generator_2";
  Original.EndUtc = FDateTime(2026, 1, 1, 12, 0, 0);
  EXPECT_EQ(UQD_PCGProfilerSubsystem::GetFingerprintDumpName(Original), "Valley_Generator_2_20260101-120000.txt");
  // The copy keeps the owner, but with a grid coordinate set the name is built from graph, grid
  // size and cell, and the owner does not appear.
  FQD_PCGGenerationRecord Cell = Original;
  Cell.Graph = "G";
  Cell.GridSize = 25600;
  Cell.bHasGridCoord = true;
  Cell.GridCoord = FIntVector(1, -2, 0);
  EXPECT_EQ(UQD_PCGProfilerSubsystem::GetFingerprintDumpName(Cell), "Valley_G_25600_1_-2_0_20260101-120000.txt");
  // Slash, colon and bar are dropped while dots stay, so "../a:b|c" becomes "..abc" and can no
  // longer lead into another folder.
  Original.Owner = "../a:b|c";
  EXPECT_EQ(UQD_PCGProfilerSubsystem::GetFingerprintDumpName(Original), "Valley_..abc_20260101-120000.txt");

  // Selected by a part of the owner's name ignoring case; empty parts select nothing.
  SetVariable("ks.PCGProfiler.Fingerprint", "1");
  // Splits into empty parts only. An empty string is part of every name, so if empty parts
  // counted, each generation would be dumped.
  SetVariable("ks.PCGProfiler.FingerprintDump", ";;");
  UPCGComponent* Component = SpawnComponent();
  TickFrames(1);
  Component->GenerateLocal(true);
  Finish(Component);
  const FString Dumps = CsvFolder() + "/Fingerprints";
  EXPECT_TRUE(FilesIn(Dumps).empty());
  EXPECT_TRUE(Profiler()->GetRecords().back().bFingerprinted);
  // The leading semicolon leaves one empty part to be skipped, and the upper-case name checks that
  // case is ignored.
  SetVariable("ks.PCGProfiler.FingerprintDump", ";" + Component->GetOwner()->GetName().ToUpper());
  Component->GenerateLocal(true);
  Finish(Component);
  const TArray<FString> Written = FilesIn(Dumps);
  // Two generations ran, but only the second was selected for a dump.
  ASSERT_EQ(Written.size(), 1u);
  FString Text;
  ASSERT_TRUE(FFileHelper::LoadFileToString(Text, Dumps + "/" + Written[0]));
  EXPECT_TRUE(Text.StartsWith("# graph " + Graph->GetName() + " owner ", ESearchCase::CaseSensitive)) << Text;
  EXPECT_TRUE(Text.EndsWith("|1000|1000|1000\r\n", ESearchCase::CaseSensitive)) << Text;
  // The point at (1, 2, 3) is written as 100|200|300, so locations appear in hundredths. Both
  // instances use one mesh, hence "resources 1".
  EXPECT_NE(Text.find("instances 2 actors 0 resources 1 spline points 0\r\n/Game/M/SM_A.SM_A|100|200|300|"), std::string::npos) << Text;
}

TEST_F(PCGProfilerTest, TeardownWritesTheFilesOnlyWhenThereAreRecords) {
  UWorld* Empty = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, nullptr, FName("EmptyWorld"));
  // This world has a profiler, since the variable is still "1", but no records, so ending it must
  // leave the folder empty.
  Empty->DestroyWorld();
  EXPECT_TRUE(FilesIn(CsvFolder()).empty());
  Profiler()->Records.emplace_back().Graph = "G";
  World->DestroyWorld();
  // Cleared so that nothing run later, the fixture's teardown included, reaches the destroyed
  // world through this pointer.
  World = nullptr;
  // One rows file and one summary file.
  EXPECT_EQ(FilesIn(CsvFolder()).size(), 2u);
  EXPECT_TRUE(Log.ContainsSubstring("PCG generation summary for 'TestWorld' (world teardown): 1 graph(s)"));
}
}  // namespace
