#pragma once
// Fingerprints of a world's generation, by capture label, kept for the world's lifetime. The
// map is touched only under SnapshotLock.

#include <mutex>

#include "QD_PCGFingerprintTypes.h"
#include "World/WorldSubsystem.h"

class UQD_PCGFingerprintSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_PCGFingerprintSubsystem, UWorldSubsystem)

  static UQD_PCGFingerprintSubsystem* Get(const UWorld* World);

  // Finds or adds the label's snapshot and appends the record, in one step under the lock.
  void AppendPartition(FName Label, const FString& GraphName, FQD_PCGPartitionFingerprint Partition);
  // A copy of the map, taken under the lock.
  TMap<FName, FQD_PCGFingerprintSnapshot> GetSnapshots() const;

  TMap<FName, FQD_PCGFingerprintSnapshot> Snapshots;
  mutable std::mutex SnapshotLock;
};

namespace QD_PCGFingerprint {
// One record's CRC: its data items in input order, each with its class, pin, tags, count,
// bounds and attribute CRCs (the point order only when the fingerprint settings ask for it;
// attributes filtered by their include and ignore lists).
uint32 GetPartitionCrc(const FQD_PCGPartitionFingerprint& Partition);
// The snapshot's partitions in an order no thread can change: by grid size and cell, records
// without a cell (and records of one cell) by their own CRC.
TArray<const FQD_PCGPartitionFingerprint*> SortPartitions(const FQD_PCGFingerprintSnapshot& Snapshot);
// The CRC of all of a snapshot's records in that order.
uint32 GetSnapshotCrc(const FQD_PCGFingerprintSnapshot& Snapshot);
// "Fingerprint '<label>': N partitions, CRC XXXXXXXX", one line per label, labels by name.
TArray<FString> DescribeSnapshots(const TMap<FName, FQD_PCGFingerprintSnapshot>& Snapshots);
// The snapshot as JSON text, one value per line, its partitions in the sorted order.
FString SnapshotToJson(const FQD_PCGFingerprintSnapshot& Snapshot);
// Writes "Fingerprint_<label>.json" per snapshot into Folder (created), each whole through an
// atomic rename; the paths written. False when any file could not be written.
bool WriteSnapshots(const TMap<FName, FQD_PCGFingerprintSnapshot>& Snapshots, const FString& Folder,
                    TArray<FString>& OutPaths);
// Quotes and escapes text for JSON.
FString JsonString(const FString& Text);
}  // namespace QD_PCGFingerprint
