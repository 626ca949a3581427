// The default world generated end to end: a host process runs the world's start-up, from begin
// play to "World startup: gameplay ready.", its frames unpaced (the highest tick rate), on
// worker pools of 1, 2, 4, 8 threads and all cores. Each case reports the start-up's wall time
// as the host measured it and its speed-up over one thread. On all cores, the same start-up with
// the fingerprint capture, the generation profiler and the placed-resource fingerprints on runs
// beside one with them off, and reports what they add. QD_WORLDGEN_BENCH_WORLD names another map
// (a small one for a quick run).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <thread>

namespace {

std::string WorldName() {
  const char* World = std::getenv("QD_WORLDGEN_BENCH_WORLD");
  return World && *World ? World : "VoxelWorld";
}

// The seconds the host took to start the world up, or a negative number when it did not.
double RunHost(int Threads, const std::string& HostOptions = std::string()) {
  char SavedDir[] = "/tmp/qd-worldgen-bench-XXXXXX";
  if (!mkdtemp(SavedDir)) return -1.0;
  const std::string Command = std::string("\"") + QD_SKARNVIK_PROGRAM + "\" --threads " + std::to_string(Threads) +
                              " host --world " + WorldName() + HostOptions + " --frames 1 --tick-rate 1000 --saved-dir " + SavedDir + " 2>&1";
  FILE* Pipe = popen(Command.c_str(), "r");
  if (!Pipe) return -1.0;
  std::string Output;
  char Buffer[4096];
  while (size_t Read = fread(Buffer, 1, sizeof(Buffer), Pipe)) Output.append(Buffer, Read);
  const int Status = pclose(Pipe);
  std::system((std::string("rm -rf ") + SavedDir).c_str());
  std::smatch Match;
  static const std::regex Ready("gameplay ready after ([0-9.]+) seconds");
  if (Status != 0 || !std::regex_search(Output, Match, Ready)) return -1.0;
  return std::stod(Match[1].str());
}

std::map<int, double>& OneThreadSeconds() {
  static std::map<int, double> Seconds;
  return Seconds;
}

void BM_DefaultWorldGeneration(benchmark::State& State) {
  const int Threads = static_cast<int>(State.range(0));
  double Total = 0.0;
  int64_t Runs = 0;
  for (auto _ : State) {
    const double Seconds = RunHost(Threads);
    if (Seconds < 0.0) {
      State.SkipWithError("the host did not start the world up");
      return;
    }
    State.SetIterationTime(Seconds);
    Total += Seconds;
    ++Runs;
  }
  const double Mean = Runs > 0 ? Total / static_cast<double>(Runs) : 0.0;
  if (Threads == 1) OneThreadSeconds()[1] = Mean;
  State.counters["wall_s"] = Mean;
  State.counters["threads"] = Threads;
  if (auto It = OneThreadSeconds().find(1); It != OneThreadSeconds().end() && Mean > 0.0) {
    State.counters["speedup"] = It->second / Mean;
    State.counters["speedup_per_thread"] = It->second / Mean / Threads;
  }
}

void PoolSizes(benchmark::internal::Benchmark* Benchmark) {
  const int All = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (int Threads : {1, 2, 4, 8}) {
    if (Threads <= All) Benchmark->Arg(Threads);
  }
  if (All != 1 && All != 2 && All != 4 && All != 8) Benchmark->Arg(All);
}

BENCHMARK(BM_DefaultWorldGeneration)->Apply(PoolSizes)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// Off and on alternate within each iteration, so both see the same machine.
void BM_FingerprintingOverhead(benchmark::State& State) {
  const int All = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const std::string On =
      " --cvar qd.PCG.Capture=1 --cvar ks.PCGProfiler.Enabled=1 --cvar ks.PCGProfiler.Fingerprint=1";
  double OffTotal = 0.0, OnTotal = 0.0;
  int64_t Runs = 0;
  for (auto _ : State) {
    const double OffSeconds = RunHost(All);
    const double OnSeconds = RunHost(All, On);
    if (OffSeconds < 0.0 || OnSeconds < 0.0) {
      State.SkipWithError("the host did not start the world up");
      return;
    }
    State.SetIterationTime(OnSeconds);
    OffTotal += OffSeconds;
    OnTotal += OnSeconds;
    ++Runs;
  }
  if (Runs == 0 || OffTotal <= 0.0) return;
  State.counters["off_wall_s"] = OffTotal / static_cast<double>(Runs);
  State.counters["on_wall_s"] = OnTotal / static_cast<double>(Runs);
  State.counters["added"] = OnTotal / OffTotal - 1.0;
}

BENCHMARK(BM_FingerprintingOverhead)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
