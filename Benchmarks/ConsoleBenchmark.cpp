// Costs of the developer console on hot paths: log lines while no command runs (every line of
// every thread passes the capture), lines captured into a running command, tokenising and
// parsing a typed line, and a rebuild of the registry with many declarations.

#include <benchmark/benchmark.h>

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

namespace {
int32 GDeclarations = 0;
TArray<std::unique_ptr<TAutoConsoleVariable<int32>>> GVariables;
}  // namespace

class UBenchConsoleDefinitions : public UQD_ConsoleDefinitions {
  QD_CLASS(UBenchConsoleDefinitions, UQD_ConsoleDefinitions)
  void Define(UQD_ConsoleRegistry* Registry) const override {
    for (int32 Index = 0; Index < GDeclarations; ++Index) {
      Registry->DescribeConsole(FString::Printf("bench.Console.Var%d", Index))
          ->Alias(FString::Printf("bench.Console.Alias%d", Index))
          ->Arg("Value", UQD_ConsoleArgs::Int()->Range(0, 100)->Default(5));
    }
  }
};
QD_IMPLEMENT_CLASS(UBenchConsoleDefinitions, Benchmarks) {}

static void LogLineWithoutACommand(benchmark::State& State) {
  FQD_ConsoleOutputCapture Capture;
  const FLogLine Line{FName("LogTemp"), ELogVerbosity::Log, "a line of ordinary log output"};
  for (auto _ : State) Capture.Serialize(Line);
}
BENCHMARK(LogLineWithoutACommand);

static void LogLineCapturedIntoACommand(benchmark::State& State) {
  FQD_ConsoleOutputCapture Capture;
  const FLogLine Line{FName("LogTemp"), ELogVerbosity::Log, "a line of ordinary log output"};
  for (auto _ : State) {
    State.PauseTiming();
    auto Context = CreateExecutionContext([](const TArray<FQD_ConsoleOutputMessage>&, const FString&) {});
    FQD_ConsoleExecutionScope Scope(Context);
    State.ResumeTiming();
    for (int32 Index = 0; Index < 1000; ++Index) Capture.Serialize(Line);
  }
  State.SetItemsProcessed(State.iterations() * 1000);
}
BENCHMARK(LogLineCapturedIntoACommand);

static void ParseTypedLine(benchmark::State& State) {
  TAutoConsoleVariable<int32> Variable("bench.Console.Parse", 1, "bench");
  const FString Line = "bench.Console.Parse \"=42\"";
  for (auto _ : State) benchmark::DoNotOptimize(ParseCommandLine(nullptr, Line));
}
BENCHMARK(ParseTypedLine);

static void RebuildRegistry(benchmark::State& State) {
  GDeclarations = static_cast<int32>(State.range(0));
  for (int32 Index = Num(GVariables); Index < GDeclarations; ++Index) {
    GVariables.push_back(std::make_unique<TAutoConsoleVariable<int32>>(
        *FString::Printf("bench.Console.Var%d", Index), 5, "bench"));
  }
  UQD_ConsoleRegistry::SetClassFilter([](const UClass* Class) { return Class == UBenchConsoleDefinitions::StaticClass(); });
  for (auto _ : State) FQDDeveloperConsoleModule::RebuildConsoleRegistry("SoftReload");
  UQD_ConsoleRegistry::Release();
  UQD_ConsoleRegistry::SetClassFilter(nullptr);
}
BENCHMARK(RebuildRegistry)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
