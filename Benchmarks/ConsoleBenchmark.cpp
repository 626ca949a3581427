// Costs of the developer console on hot paths: log lines while no command runs (every line of
// every thread passes the capture), side by side with logging without the capture, lines
// captured into a running command, tokenising and parsing a typed line, a rebuild of the
// registry with many declarations, the input refresh of every keystroke over a catalogue of
// 10,000 commands, and reading and merging 500 history records.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "Core/Console.h"
#include "QDDeveloperConsole.h"
#include "QD_ConsoleCheat.h"
#include "QD_ConsoleArgumentBuilder.h"
#include "QD_ConsoleCommandBuilder.h"
#include "QD_ConsoleExecution.h"
#include "QD_ConsoleRegistry.h"
#include "QD_ConsoleSchema.h"
#include "Object/Reflection.h"
#include "Core/FileManager.h"
#include "Core/Guid.h"
#include "Core/Paths.h"
#include "Core/StoragePipe.h"
#include "Core/Threading.h"
#include "Framework/CheatManager.h"
#include "Framework/PlayerController.h"
#include "Object/ModuleManager.h"
#include "Object/UObjectGlobals.h"
#include "QD_ConsolePersistence.h"
#include "QD_ConsoleSubsystem.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "World/World.h"

namespace {
// Define reads this on each registry rebuild, so RebuildRegistry has to set it before rebuilding;
// while it is zero, Define declares nothing.
int32 GDeclarations = 0;
// Owns the variables that the declarations describe. The list only grows, so the run with 1000
// reuses the 100 variables made by the run before it. Holding them by pointer keeps a variable's
// address fixed while the array reallocates.
TArray<std::unique_ptr<TAutoConsoleVariable<int32>>> GVariables;
}  // namespace

class UBenchConsoleDefinitions : public UQD_ConsoleDefinitions {
  QD_CLASS(UBenchConsoleDefinitions, UQD_ConsoleDefinitions)
  void Define(UQD_ConsoleRegistry* Registry) const override {
    // Names must match the variables made in RebuildRegistry: index 7 describes bench.Console.Var7
    // and gives it the alias bench.Console.Alias7. The default of 5 is also the value those
    // variables start with.
    for (int32 Index = 0; Index < GDeclarations; ++Index) {
      Registry->DescribeConsole(FString::Printf("bench.Console.Var%d", Index))
          ->Alias(FString::Printf("bench.Console.Alias%d", Index))
          ->Arg("Value", UQD_ConsoleArgs::Int()->Range(0, 100)->Default(5));
    }
  }
};
QD_IMPLEMENT_CLASS(UBenchConsoleDefinitions, Benchmarks) {}

// Calls the capture directly, with no execution scope open and no router in between, so the figure
// is the capture's own early way out. The line is built once, outside the loop.
static void LogLineWithoutACommand(benchmark::State& State) {
  FQD_ConsoleOutputCapture Capture;
  const FLogLine Line{FName("LogTemp"), ELogVerbosity::Log, "a line of ordinary log output"};
  for (auto _ : State) Capture.Serialize(Line);
}
BENCHMARK(LogLineWithoutACommand);

// Captures 1000 lines per iteration, because pausing and resuming the timer costs far more than
// one line and would swamp it.
static void LogLineCapturedIntoACommand(benchmark::State& State) {
  FQD_ConsoleOutputCapture Capture;
  const FLogLine Line{FName("LogTemp"), ELogVerbosity::Log, "a line of ordinary log output"};
  for (auto _ : State) {
    State.PauseTiming();
    auto Context = CreateExecutionContext([](const TArray<FQD_ConsoleOutputMessage>&, const FString&) {});
    // A fresh scope in each iteration keeps one pass's captured lines out of the next. It is
    // declared after Context and so is destroyed before it; both destructors run after
    // ResumeTiming and count towards the figure.
    FQD_ConsoleExecutionScope Scope(Context);
    State.ResumeTiming();
    for (int32 Index = 0; Index < 1000; ++Index) Capture.Serialize(Line);
  }
  // Makes the reported rate one per line: 50 iterations count as 50,000 items.
  State.SetItemsProcessed(State.iterations() * 1000);
}
BENCHMARK(LogLineCapturedIntoACommand);

static void ParseTypedLine(benchmark::State& State) {
  // Must outlive the loop, since the typed line's first word is this variable's name.
  TAutoConsoleVariable<int32> Variable("bench.Console.Parse", 1, "bench");
  // Once the C++ escapes are gone, the argument is =42 inside double quotes, so the tokeniser has
  // quotes to handle as well as a space.
  const FString Line = "bench.Console.Parse \"=42\"";
  for (auto _ : State) benchmark::DoNotOptimize(ParseCommandLine(nullptr, Line));
}
BENCHMARK(ParseTypedLine);

static void RebuildRegistry(benchmark::State& State) {
  GDeclarations = static_cast<int32>(State.range(0));
  // Starts at the current count because the library may call this function several times while it
  // looks for an iteration count. With 100 variables present and 1000 asked for, only indices 100
  // to 999 are made, and no name is registered twice.
  for (int32 Index = Num(GVariables); Index < GDeclarations; ++Index) {
    GVariables.push_back(std::make_unique<TAutoConsoleVariable<int32>>(
        *FString::Printf("bench.Console.Var%d", Index), 5, "bench"));
  }
  // Limits the rebuild to the declarations above, so the figure scales with GDeclarations and not
  // with other definition classes in the program.
  UQD_ConsoleRegistry::SetClassFilter([](const UClass* Class) { return Class == UBenchConsoleDefinitions::StaticClass(); });
  for (auto _ : State) FQDDeveloperConsoleModule::RebuildConsoleRegistry("SoftReload");
  // The filter is shared state, so it is cleared after the loop; left in place it would also
  // narrow later rebuilds, such as the one in FConsoleBench.
  UQD_ConsoleRegistry::Release();
  UQD_ConsoleRegistry::SetClassFilter(nullptr);
}
BENCHMARK(RebuildRegistry)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Logging one line through the log router with the console's capture installed (no command
// running) and without it: the capture should cost one thread-local read per line.
static void LogThroughRouter(benchmark::State& State) {
  // Printing would dwarf the cost being compared, so console output stays off until the loop is
  // over.
  FLogRouter::SetConsoleOutputEnabled(false);
  FQD_ConsoleOutputCapture Capture;
  const bool bCapture = State.range(0) != 0;
  if (bCapture) FLogRouter::AddOutputDevice(&Capture);
  for (auto _ : State) FLogRouter::LogPrintf(LogTemp, ELogVerbosity::Log, "a line of ordinary log output %d", 7);
  // The router was given the address of a local, so the device has to come out before Capture goes
  // out of scope.
  if (bCapture) FLogRouter::RemoveOutputDevice(&Capture);
  FLogRouter::SetConsoleOutputEnabled(true);
}
BENCHMARK(LogThroughRouter)->ArgName("capture")->Arg(0)->Arg(1);

namespace {
// An engine with a standalone world, a local player with the console, and 10,000 console
// variables in the catalogue.
struct FConsoleBench {
  // Brings up what an interactive console needs, in order: module and registry, catalogue
  // variables, engine, world, player, and finally the console looked up for that player.
  FConsoleBench() {
    FLogRouter::SetConsoleOutputEnabled(false);
    // Redirected before the module loads, so that files the console stores land in a scratch
    // folder which the destructor can delete whole.
    FPaths::SetProjectSavedDirOverride(FString(std::filesystem::temp_directory_path().generic_string()) +
                                       "/qd_console_bench/");
    FGameThreadQueue::SetGameThread();
    FModuleManager::Get().LoadModule(FQDDeveloperConsoleModule::GetModuleName());
    FQDDeveloperConsoleModule::RebuildConsoleRegistry("Startup");
    // The first bench makes Entry00000 to Entry09999; later benches find the static array full and
    // skip the loop.
    for (int32 Index = Num(Variables); Index < 10000; ++Index) {
      Variables.push_back(std::make_unique<TAutoConsoleVariable<int32>>(
          *FString::Printf("bench.Catalogue.Entry%05d", Index), Index, "A catalogue entry."));
      Variables.back()->AsVariable();
    }
    Engine = NewObject<UEngine>(GetTransientPackage());
    // Only raw pointers refer to the engine here, so the root set is what keeps it from being
    // collected.
    Engine->AddToRoot();
    Engine->Init();
    GameInstance = Engine->CreateGameInstance();
    World = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, GameInstance, FName("BenchConsole"));
    Player = World->SpawnActor<APlayerController>(FVector::ZeroVector, FRotator::ZeroRotator);
    Player->CheatManager = UCheatManager::CreateCheatManager(Player);
    FQDDeveloperConsoleModule::SetInteractiveConsoleEnabled(true);
    FString Error;
    // Error is not read: a failure shows as a null Local, which the destructor allows for, and the
    // benchmarks test Console before using it.
    Local = GameInstance->CreateLocalPlayer(0, Error);
    Console = UQD_ConsoleSubsystem::ForPlayer(Player);
  }
  ~FConsoleBench() {
    // Gives queued history writes up to 60 seconds to finish, so that they do not race with the
    // teardown and the folder's removal below.
    GetConsoleStoragePipe().WaitUntilIdle(60.0);
    if (Local) GameInstance->RemoveLocalPlayer(Local);
    World->DestroyWorld();
    Engine->PreExit();
    Engine->RemoveFromRoot();
    Engine->MarkAsGarbage();
    FQDDeveloperConsoleModule::ResetInteractiveConsoleSwitch();
    FModuleManager::Get().UnloadModule(FQDDeveloperConsoleModule::GetModuleName());
    // Has to run while the override is still set. Once it is cleared, ProjectSavedDir no longer
    // names the scratch folder, and remove_all would delete the project's own saved files.
    std::filesystem::remove_all(std::string(FPaths::ProjectSavedDir()));
    FPaths::SetProjectSavedDirOverride(FString());
    FLogRouter::SetConsoleOutputEnabled(true);
  }
  // Static, so the variables outlive each bench and their names are registered once per process.
  static inline TArray<std::unique_ptr<TAutoConsoleVariable<int32>>> Variables;
  UEngine* Engine = nullptr;
  UGameInstance* GameInstance = nullptr;
  UWorld* World = nullptr;
  APlayerController* Player = nullptr;
  ULocalPlayer* Local = nullptr;
  UQD_ConsoleSubsystem* Console = nullptr;
};
}  // namespace

// One keystroke: a one-letter prefix over the whole catalogue (built once, before timing).
static void RefreshInputOverTenThousandCommands(benchmark::State& State) {
  FConsoleBench Bench;
  if (!Bench.Console) {
    State.SkipWithError("no console");
    return;
  }
  // All 10,000 entries start with "bench.", so this prefix matches every one of them; the caret at
  // 1 sits just after the letter.
  Bench.Console->Input = "b";
  Bench.Console->CaretPosition = 1;
  Bench.Console->RefreshInput();
  State.counters["catalogue"] = static_cast<double>(Num(Bench.Console->GetNativeCatalogue()));
  for (auto _ : State) benchmark::DoNotOptimize(Bench.Console->RefreshInput());
  State.counters["suggestions"] = Bench.Console->GetSuggestionCount();
}
BENCHMARK(RefreshInputOverTenThousandCommands)->Unit(benchmark::kMicrosecond);

// The catalogue's rebuild, when the world or the player's classes change.
static void BuildNativeCatalogue(benchmark::State& State) {
  FConsoleBench Bench;
  if (!Bench.Console) {
    State.SkipWithError("no console");
    return;
  }
  TArray<FQD_ConsoleCommandInfo> Catalogue;
  // Calls the builder directly, so each iteration pays for a whole build, where RefreshInput would
  // use the catalogue it already has.
  for (auto _ : State) Bench.Console->BuildNativeCatalogue(Bench.Player, Catalogue);
  State.counters["entries"] = static_cast<double>(Num(Catalogue));
}
BENCHMARK(BuildNativeCatalogue)->Unit(benchmark::kMillisecond);

// Reading 500 record files (as the storage pipe does at an opening) and merging them.
static void ReadAndMergeHistory(benchmark::State& State) {
  FConsoleBench Bench;
  if (!Bench.Console) {
    State.SkipWithError("no console");
    return;
  }
  const FString Folder = GetConsoleStorageFolder();
  TArray<FQD_ConsoleRecord> Records;
  for (int32 Index = 0; Index < 500; ++Index) {
    FQD_ConsoleRecord Record;
    Record.Id = FGuid::NewGuid().ToString();
    Record.Command = FString::Printf("bench.Catalogue.Entry%05d %d", Index, Index);
    // Times step back one second per record: record 0 is from now, record 499 from 8 minutes 19
    // seconds earlier.
    Record.Time = (FDateTime::UtcNow() - FTimespan::FromSeconds(Index)).ToIso8601();
    Record.State = "Dispatched";
    Record.AppendOutput({"bench.Catalogue.Entry = \"1\"\n", EQD_ConsoleOutputLevel::Display, "LogConsoleResponse"});
    Records.push_back(Record);
  }
  // Written directly and before the loop, so the timed part holds no writing.
  WriteHistoryRecords(Folder, Records);
  for (auto _ : State) {
    FQD_ConsoleHistoryRead Read = ReadHistoryFiles(Folder, {}, {}, GetConsoleProcessStart());
    // Without this, passes after the first would merge into a history that already holds the same
    // 500 ids. The clearing itself is timed too.
    Bench.Console->History.clear();
    Bench.Console->MergeLoadedHistory(std::move(Read.Records));
  }
  State.counters["records"] = Num(Bench.Console->History);
}
BENCHMARK(ReadAndMergeHistory)->Unit(benchmark::kMillisecond);

// Converting and atomically writing one batch of 8 records.
static void WriteHistoryBatch(benchmark::State& State) {
  // Needs no engine or console, only a folder of its own, which is removed at the end.
  const FString Folder = FString(std::filesystem::temp_directory_path().generic_string()) + "/qd_console_bench_write";
  TArray<FQD_ConsoleRecord> Batch(8);
  for (FQD_ConsoleRecord& Record : Batch) {
    // Ids are made once, so every iteration writes the same eight records again and the folder
    // does not fill up with new ones.
    Record.Id = FGuid::NewGuid().ToString();
    Record.Command = "bench.Catalogue.Entry00001 1";
    Record.AppendOutput({FString(512, 'o'), EQD_ConsoleOutputLevel::Display, "LogTemp"});
  }
  for (auto _ : State) benchmark::DoNotOptimize(WriteHistoryRecords(Folder, Batch));
  std::filesystem::remove_all(std::string(Folder));
}
BENCHMARK(WriteHistoryBatch)->Unit(benchmark::kMillisecond);
