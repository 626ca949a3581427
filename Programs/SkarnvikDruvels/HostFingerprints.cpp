/*
 * Reports what the world's fingerprint and profiler subsystems recorded, once as text lines and
 * once as JSON files. Both functions look the two sources up themselves and keep no state between
 * calls, so either can be called alone. A subsystem the world does not have leaves its part out of
 * the files and is not a failure.
 */
#include "HostFingerprints.h"

#include "Core/Console.h"
#include "Core/Paths.h"
#include "Core/StoragePipe.h"
#include "ProcessLog.h"
#include "QD_PCGFingerprintSubsystem.h"
#include "QD_PCGProfilerSubsystem.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY_STATIC(LogHostFingerprints, Log, All)

namespace QD_HostFingerprints {
namespace {
bool IsSet(const char* Name) {
  const IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable(Name);
  // A variable that is not registered counts as off.
  return Variable && Variable->GetInt() != 0;
}
}  // namespace

TArray<FString> Describe(const UWorld* World) {
  TArray<FString> Lines;
  if (const UQD_PCGFingerprintSubsystem* Fingerprints = UQD_PCGFingerprintSubsystem::Get(World)) {
    Lines = QD_PCGFingerprint::DescribeSnapshots(Fingerprints->GetSnapshots());
  }
  // With the switch on, a line is added in every case, so that a missing profiler and zero
  // generations can be told apart.
  if (IsSet("ks.PCGProfiler.Fingerprint")) {
    const UQD_PCGProfilerSubsystem* Profiler = World ? World->GetSubsystem<UQD_PCGProfilerSubsystem>() : nullptr;
    if (!Profiler) {
      Lines.push_back("Placed-resource fingerprint: no PCG profiler in this world (--cvar ks.PCGProfiler.Enabled=1 makes one)");
    } else if (const FString Line = QD_PCGProfiler::DescribePlacedResources(Profiler->GetRecords()); !Line.IsEmpty()) {
      Lines.push_back(Line);
    } else {
      Lines.push_back("Placed-resource fingerprint: 0 generations");
    }
  }
  return Lines;
}

bool Write(const UWorld* World, const FString& Folder) {
  TArray<FString> Paths;
  // Stays true when neither source exists. A failure in the first source does not keep the second
  // from being written.
  bool bWritten = true;
  if (const UQD_PCGFingerprintSubsystem* Fingerprints = UQD_PCGFingerprintSubsystem::Get(World)) {
    bWritten &= QD_PCGFingerprint::WriteSnapshots(Fingerprints->GetSnapshots(), Folder, Paths);
  }
  // Unlike Describe, this does not ask for ks.PCGProfiler.Fingerprint: a profiler in the world is
  // enough for the file.
  if (const UQD_PCGProfilerSubsystem* Profiler = World ? World->GetSubsystem<UQD_PCGProfilerSubsystem>() : nullptr) {
    const FString Path = FPaths::Combine(Folder, "PlacedResources.json");
    if (QD::WriteFileAtomically(Path, QD_PCGProfiler::PlacedResourcesToJson(Profiler->GetRecords()))) {
      Paths.push_back(Path);
    } else {
      bWritten = false;
    }
  }
  if (!bWritten) {
    UE_LOG(LogHostFingerprints, Error, "Could not write the generation fingerprints into %s.", *Folder);
    return false;
  }
  Report("Generation fingerprints written to %s (%d files).", *Folder, Num(Paths));
  return true;
}
}  // namespace QD_HostFingerprints
