#pragma once
// The stamp tie report: stamps that share their whole sort key (layer, priority, blend mode,
// location and property hash) have no order among themselves, so where they overlap the
// terrain may differ from run to run. Wherever the terrain probe runs it first calls this
// report, which lists the registered stamps, groups the tied ones, logs the groups and their
// overlapping pairs, and in mode 2 probes the terrain around those pairs.
// Driven by "ks.Voxel.StampTies.*"; off by default.

#include "Core/CoreMinimal.h"
#include "Voxel/VoxelLayers.h"

class UObject;
class UWorld;

namespace QD_StampTies {

struct FStampRecord {
  FString Name;
  FString StampType;
  const UVoxelLayer* Layer = nullptr;
  FString LayerName = "None";
  bool bHeightLayer = false;
  int32 Priority = 0;
  int32 BlendMode = 0;
  FVector Location = FVector::ZeroVector;
  uint64 PropertyHash = 0;
  TArray<FBox> WorldBounds;
  // The object that registered the stamp (its stamp component).
  const UObject* Object = nullptr;
};

// A registered stamp as the dump names it: a stamp component (Instance INDEX_NONE) or one
// instance of an instanced stamp component.
struct FStampRef {
  const UObject* Component = nullptr;
  int32 Instance = INDEX_NONE;
};

struct FTiePair {
  int32 First = 0;
  int32 Second = 0;
  FVector Center = FVector::ZeroVector;
};

void ReportStampTies(UWorld* World, const FString& Label);

// Appends the record of the stamp the reference names, under the caller's Name; nothing when
// the reference is empty or names no stamp registered in its component's world.
void BuildVoxelStampRecord(const FString& Name, const FStampRef& Stamp, TArray<FStampRecord>& OutRecords);
// The records of the world's registered stamps: stamp components, then instanced ones.
TArray<FStampRecord> CollectStampRecords(UWorld* World);
// The centre of the smallest (x, y, z) intersection of any box of A with any box of B (closed
// intervals: touching boxes overlap); false when none overlap.
bool FindOverlapPoint(const FStampRecord& A, const FStampRecord& B, FVector& OutCenter);

}  // namespace QD_StampTies
