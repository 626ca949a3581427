#pragma once
// The generation profiler: hooks every procedural component of its game world, keeps a record
// per finished generation (frames, seconds, UTC, memory, cancellation, partition cell and, on
// request, the placed-resource fingerprint), sums them per graph, logs them and writes them as
// CSV files. It exists only in development builds, in worlds made while
// "ks.PCGProfiler.Enabled" is set.

#include <functional>

#include "Core/CoreMinimal.h"
#include "Core/DateTime.h"
#include "Core/Logging.h"
#include "Core/Math/IntVector.h"
#include "Object/WeakObjectPtr.h"
#include "World/WorldSubsystem.h"

class UPCGComponent;
struct FQD_PCGResourceFingerprint;

DECLARE_LOG_CATEGORY_EXTERN(LogQDPCGProfiler, Log, VeryVerbose)

struct FQD_PCGGenerationStart {
  uint64 StartFrame = 0;
  double StartSeconds = 0.0;
  FDateTime StartUtc;
  bool bStartApprox = false;
  uint32 StartMemMB = 0;
};

struct FQD_PCGGenerationRecord {
  FString Graph;
  FString Owner;
  FString Level;
  uint32 GridSize = 0;
  bool bHasGridCoord = false;
  FIntVector GridCoord = FIntVector(0, 0, 0);
  bool bPartition = false;
  bool bCancelled = false;
  bool bStartApprox = false;
  uint64 StartFrame = 0;
  uint64 EndFrame = 0;
  double StartSeconds = 0.0;
  double EndSeconds = 0.0;
  FDateTime StartUtc;
  FDateTime EndUtc;
  bool bFingerprinted = false;
  uint32 ResourceCrc = 0;
  int32 Instances = 0;
  int32 Actors = 0;
  uint32 StartMemMB = 0;
  uint32 EndMemMB = 0;
};

struct FQD_PCGGraphSummary {
  FString Graph;
  int32 Partitions = 0;
  double PartitionWallSeconds = 0.0;
  double PartitionMaxSeconds = 0.0;
  uint64 PartitionFrames = 0;
  int32 Originals = 0;
  double OriginalWallSeconds = 0.0;
  double OriginalMaxSeconds = 0.0;
  int32 Cancelled = 0;
  int32 ApproximateStarts = 0;
};

// What the profiler reads of the process; tests replace it before the world is made.
struct FQD_PCGProfilerEnvironment {
  std::function<double()> Seconds;
  std::function<FDateTime()> UtcNow;
  std::function<FDateTime()> LocalNow;
  // Used and peak physical memory, in bytes.
  std::function<uint64()> UsedPhysical;
  std::function<uint64()> PeakUsedPhysical;
  bool bShipping = false;

  static FQD_PCGProfilerEnvironment& Get();
  // Back to the process's own clock, memory figures and build flag.
  static void Reset();
};

class UQD_PCGProfilerSubsystem : public UTickableWorldSubsystem {
  QD_CLASS(UQD_PCGProfilerSubsystem, UTickableWorldSubsystem)

  // Never in shipping builds; game and play-in-editor worlds while "ks.PCGProfiler.Enabled" is
  // set (any value but 0) when the world's subsystems are made.
  bool ShouldCreateSubsystem(UObject* Outer) const override;
  void Deinitialize() override;
  void Tick(float DeltaTime) override;

  // The world's profiler; none (with a warning saying why) when it has none.
  static UQD_PCGProfilerSubsystem* FindProfiler(const UWorld* World);

  void DiscoverComponents();
  void HookComponent(UPCGComponent* Component);
  void OnGenerationStarted(UPCGComponent* Component);
  void OnGenerationFinished(UPCGComponent* Component, bool bCancelled);
  // Per graph (names compared ignoring case), largest total wall time first.
  TArray<FQD_PCGGraphSummary> BuildGraphSummaries() const;
  void DumpSummary(const FString& Reason) const;
  void ResetRecords() { Records.clear(); }

  // The folder the CSV files go to, as configured (not made absolute).
  static FString GetCsvDirectory();
  // Writes the rows and summary files; false without records (paths untouched) or when a file
  // could not be written.
  bool WriteCsv(FString& OutRowsPath, FString& OutSummaryPath) const;
  // The rows and summary texts as WriteCsv writes them.
  FString BuildRowsText() const;
  FString BuildSummaryText() const;
  // The dump file of one fingerprinted generation; its path, or empty when it was not written.
  static FString WriteFingerprintDump(const FQD_PCGGenerationRecord& Record, const FQD_PCGResourceFingerprint& Fingerprint,
                                      const TArray<FString>& Lines);
  // "<Level>_<Owner>_<end UTC>.txt", a cell's middle part "<Graph>_<grid>_<x>_<y>_<z>", without
  // the characters a file name may not hold.
  static FString GetFingerprintDumpName(const FQD_PCGGenerationRecord& Record);

  const TArray<FQD_PCGGenerationRecord>& GetRecords() const { return Records; }
  int32 GetNumInFlight() const { return Num(InFlight); }
  int32 GetNumHooked() const { return Num(HookedComponents); }

  TSet<TWeakObjectPtr<UPCGComponent>> HookedComponents;
  TMap<TWeakObjectPtr<UPCGComponent>, FQD_PCGGenerationStart> InFlight;
  TArray<FQD_PCGGenerationRecord> Records;
  float DiscoveryCountdown = 0.f;
  uint32 PeakMemMB = 0;

 private:
  FQD_PCGGenerationStart TakeStart(bool bApprox) const;
};

namespace QD_PCGProfiler {
// "Placed-resource fingerprint: N generations, CRC XXXXXXXX" over the fingerprinted, finished
// generations, combined by graph, grid size and cell (original components by owner) and their
// own CRCs, never in the order they finished. Empty without fingerprinted records.
FString DescribePlacedResources(const TArray<FQD_PCGGenerationRecord>& Records);
// The same records as JSON text, one per line, in that order (no times): for diffing runs.
FString PlacedResourcesToJson(const TArray<FQD_PCGGenerationRecord>& Records);
// "Unbounded", "Uninitialized" or the decimal value.
FString GridSizeText(uint32 GridSize);
}  // namespace QD_PCGProfiler
