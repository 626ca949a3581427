// The chunk allocation of the instance subsystem: which runtime chunk each record goes to,
// spawning and tearing down chunks, and handing inline records over to them.

#include <algorithm>
#include <cmath>

#include "KestruneGame/Construction/KestruneConstructionSubsystem.h"
#include "KestruneGame/Construction/QD_StructureGridActor.h"
#include "KestruneGame/Construction/QD_StructureGridSettings.h"
#include "KestruneGame/Construction/QD_StructureInstanceSubsystem.h"
#include "World/Level.h"
#include "World/World.h"

using namespace QD::Structure;

namespace {
// The side of a cell of the chunk index: the join radius, so that every chunk a record may join
// lies in the 27 cells around the record's own.
constexpr double ChunkCellSize = 10000.0;

// Rounds down rather than toward zero: -1 gives cell -1 and 25000 gives cell 2. A bare cast would
// put -1 and 1 both in cell 0, making that cell twice as wide as the others.
int64 CellOf(double V) { return static_cast<int64>(std::floor(V / ChunkCellSize)); }

bool IsSameOwner(const AQD_StructureGridActor* Chunk, const AQD_StructureGridActor* SaveOwner) {
  return Chunk->ChunkSaveOwner.Get() == SaveOwner;
}
}  // namespace

// Packs the low 21 bits of each cell coordinate into one 63-bit key, so -1 is stored as 0x1FFFFF.
// Coordinates that differ by a multiple of 2^21 share a key; a lookup may then bring in a far-off
// chunk, which the distance test in AllocateRecordsToChunks drops.
uint64 UQD_StructureInstanceSubsystem::ChunkCellKey(int64 X, int64 Y, int64 Z) {
  constexpr uint64 Mask = (uint64(1) << 21) - 1;
  return (uint64(X) & Mask) | ((uint64(Y) & Mask) << 21) | ((uint64(Z) & Mask) << 42);
}

// The key comes from where the actor stands now, and RemoveChunkFromCells works it out again from
// the location at that time. The two match as long as the chunk stays in the cell it was added in.
void UQD_StructureInstanceSubsystem::AddChunkToCells(AQD_StructureGridActor* Chunk) {
  const FVector L = Chunk->GetActorLocation();
  ChunkCells[ChunkCellKey(CellOf(L.X), CellOf(L.Y), CellOf(L.Z))].push_back(Chunk);
}

void UQD_StructureInstanceSubsystem::RemoveChunkFromCells(AQD_StructureGridActor* Chunk) {
  const FVector L = Chunk->GetActorLocation();
  auto It = ChunkCells.find(ChunkCellKey(CellOf(L.X), CellOf(L.Y), CellOf(L.Z)));
  if (It == ChunkCells.end()) return;
  // Entries whose actor is already gone are swept out in the same pass.
  std::erase_if(It.value(), [&](const TWeakObjectPtr<AQD_StructureGridActor>& W) { return !W.Get() || W.Get() == Chunk; });
  // An emptied cell is erased so that the map doesn't fill up with cells that once held a chunk.
  if (It->second.empty()) ChunkCells.erase(It);
}

// Collects the live chunks in the record's cell and its neighbours, in order of ChunkSerial. This
// is a coarse filter: two points in adjacent cells can be almost 20000 apart on one axis, twice
// the join radius, so the caller still has to measure distances.
void UQD_StructureInstanceSubsystem::GatherNearbyChunks(const FVector& Location,
                                                        TArray<AQD_StructureGridActor*>& Out) const {
  Out.clear();
  const int64 X = CellOf(Location.X), Y = CellOf(Location.Y), Z = CellOf(Location.Z);
  for (int64 DX = -1; DX <= 1; ++DX) {
    for (int64 DY = -1; DY <= 1; ++DY) {
      for (int64 DZ = -1; DZ <= 1; ++DZ) {
        auto It = ChunkCells.find(ChunkCellKey(X + DX, Y + DY, Z + DZ));
        if (It == ChunkCells.end()) continue;
        for (const TWeakObjectPtr<AQD_StructureGridActor>& Weak : It->second) {
          if (AQD_StructureGridActor* Chunk = Weak.Get()) Out.push_back(Chunk);
        }
      }
    }
  }
  // Creation order, as the chunk list holds them: on equal distance the later chunk wins.
  std::sort(Out.begin(), Out.end(),
            [](const AQD_StructureGridActor* A, const AQD_StructureGridActor* B) { return A->ChunkSerial < B->ChunkSerial; });
}

// ---- Validation ------------------------------------------------------------------------------

TOptional<FString> UQD_StructureInstanceSubsystem::ValidateChunkRecord(
    const FStructureRecord& Record, const TSet<int32>& SeenIds, const TSet<int32>& BatchRootIds,
    const UKestruneConstructionSubsystem* Construction, bool bBatchOnly) const {
  // Returns the reason for refusal, or nullopt when the record may be placed. The caller adds ids
  // to SeenIds and BatchRootIds as records pass, so the outcome depends on order: the first of two
  // records with the same id passes and the second is refused.
  if (Record.StructureId.Id < 0) return FString("invalid id");
  if (SeenIds.contains(Record.StructureId.Id)) return FString("duplicate id");
  if (!IsTransformValid(Record.Transform)) return FString("invalid transform");
  if (!Record.AssetId.PrimaryAssetType.IsValid() || Record.AssetId.PrimaryAssetName.IsNone()) {
    return FString("invalid asset id");
  }
  // With the estimate of 592 bytes plus 4 per character, 5996 characters of names come to exactly
  // 24576 and still pass; one more is refused.
  if (GetEstimatedBytes(Record) > MaxChunkBytes) return FString("larger than a chunk budget");
  // Roots need no parent check. A child passes here if its root came earlier in the batch, and
  // because only roots enter BatchRootIds, a child of a child does not.
  if (Record.IsRoot() || BatchRootIds.contains(Record.ParentStructureId.Id)) return std::nullopt;
  FStructureRecord Parent;
  // Outside the batch the parent must be a known record and itself a root. bBatchOnly skips that
  // lookup, so that a record can't lean on a parent that isn't being placed with it.
  if (bBatchOnly || !Construction || !Construction->FindGridRecord(Record.ParentStructureId, Parent) ||
      !Parent.IsRoot()) {
    return FString("parent is missing or is not a root structure");
  }
  return std::nullopt;
}

// ---- Allocation ------------------------------------------------------------------------------

bool UQD_StructureInstanceSubsystem::AllocateRecordsToChunks(const TArray<FStructureRecord>& Records,
                                                             AQD_StructureGridActor* SaveOwner,
                                                             TArray<AQD_StructureGridActor*>& Grids,
                                                             bool bFreshChunksOnly) {
  // Picks a chunk for each record without appending anything; the callers do that. On success
  // Grids runs parallel to Records, and on failure it is empty. The choice goes from the parent's
  // chunk, to the nearest suitable chunk within the join radius, to a newly spawned one.
  Grids.clear();
  const UKestruneConstructionSubsystem* Construction = GetConstruction();
  if (!Construction) return false;
  {
    // The whole batch is checked before the first spawn, so one refused record fails the call with
    // no chunk created. Parents must stand before their children unless Construction already knows
    // them.
    TSet<int32> SeenIds;
    TSet<int32> RootIds;
    for (const FStructureRecord& Record : Records) {
      if (ValidateChunkRecord(Record, SeenIds, RootIds, Construction, bFreshChunksOnly)) return false;
      SeenIds.insert(Record.StructureId.Id);
      if (Record.IsRoot()) RootIds.insert(Record.StructureId.Id);
    }
  }
  struct FTally {
    int32 Records = 0;
    int32 Bytes = 0;
  };
  // What this call has promised to each chunk so far. The records are appended later, so the
  // chunk's own totals don't include them yet. With three records of 600 bytes bound for one
  // chunk, the third asks CanAcceptRecords for 3 records and 1800 bytes.
  TMap<AQD_StructureGridActor*, FTally> Tallies;
  TMap<int32, AQD_StructureGridActor*> ChosenById;
  TArray<AQD_StructureGridActor*> Spawned;
  TArray<AQD_StructureGridActor*> Nearby;
  auto Fits = [&](AQD_StructureGridActor* Chunk, int32 Cost) {
    const FTally Tally = Tallies.contains(Chunk) ? Tallies.at(Chunk) : FTally();
    return Chunk->CanAcceptRecords(Tally.Records + 1, Cost + Tally.Bytes);
  };
  // Undoes a partly finished allocation. Chunks that existed before need no repair, since nothing
  // has been appended to them.
  auto Rollback = [&] {
    for (AQD_StructureGridActor* Chunk : Spawned) {
      if (IsValid(Chunk)) Chunk->Destroy();
    }
    Grids.clear();
  };

  for (const FStructureRecord& Record : Records) {
    const int32 Cost = GetEstimatedBytes(Record);
    AQD_StructureGridActor* ParentChunk = nullptr;
    // A parent placed earlier in this call has not been appended yet, so its chunk is taken from
    // ChosenById before Construction is asked.
    if (const auto Chosen = ChosenById.find(Record.ParentStructureId.Id); !Record.IsRoot() && Chosen != ChosenById.end()) {
      ParentChunk = Chosen->second;
    } else if (!Record.IsRoot()) {
      ParentChunk = Construction->FindRecordGrid(Record.ParentStructureId);
    }
    AQD_StructureGridActor* Choice = nullptr;
    // A child follows its parent's chunk whatever the distance, provided that chunk has room and
    // the same save owner.
    if (ParentChunk && !ParentChunk->IsEndingPlay() && IsSameOwner(ParentChunk, SaveOwner) && Fits(ParentChunk, Cost)) {
      Choice = ParentChunk;
    }
    if (!Choice) {
      const FVector Location = Record.Transform.GetLocation();
      GatherNearbyChunks(Location, Nearby);
      // Compared as squares: 1e8 stands for 10000 units. Since the test below is <=, a chunk at
      // exactly that distance can still be joined.
      double Best = ChunkJoinDistanceSquared;
      for (AQD_StructureGridActor* Candidate : Nearby) {
        // During a migration the save owner's previous chunks are still alive at this point. They
        // are about to be destroyed, so only chunks spawned by this call qualify.
        if (bFreshChunksOnly && !Contains(Spawned, Candidate)) continue;
        // The actor owner must equal the parent's chunk, which is null for a root. Children that
        // overflow one parent chunk therefore gather in chunks owned by it, and roots stay out of
        // those.
        if (Candidate->GetOwner() != ParentChunk || Candidate->IsEndingPlay() || !IsSameOwner(Candidate, SaveOwner) ||
            !Fits(Candidate, Cost)) {
          continue;
        }
        const double DistSquared = FVector::DistSquared(Candidate->GetActorLocation(), Location);
        if (DistSquared <= Best) {
          Best = DistSquared;
          Choice = Candidate;
        }
      }
    }
    if (!Choice) {
      // The new chunk stands at the location of its first record, and later records measure their
      // join distance from there.
      Choice = SpawnChunkActor(Record.Transform.GetLocation(), SaveOwner, ParentChunk);
      if (!Choice) {
        Rollback();
        return false;
      }
      Spawned.push_back(Choice);
    }
    FTally& Tally = Tallies[Choice];
    Tally.Records += 1;
    Tally.Bytes += Cost;
    Grids.push_back(Choice);
    // Kept so that children later in the batch find their parent's chunk.
    ChosenById[Record.StructureId.Id] = Choice;
  }
  return true;
}

// Places one new record on the server and appends it. For a root the save owner follows from Grid:
// a runtime chunk passes on its own, the primary grid has none, and another grid is the save owner
// itself.
bool UQD_StructureInstanceSubsystem::RouteNewRecordToChunk(FStructureRecord& Record, AQD_StructureGridActor* Grid) {
  if (!GetWorld() || !IsServerWorld() || !IsValid(Grid) || Grid->IsEndingPlay()) return false;
  AQD_StructureGridActor* SaveOwner =
      Grid->bIsRuntimeChunk ? Grid->ChunkSaveOwner.Get() : (Grid->bIsPrimaryGridActor ? nullptr : Grid);
  if (!Record.IsRoot()) {
    const UKestruneConstructionSubsystem* Construction = GetConstruction();
    FStructureRecord Parent;
    if (!Construction || !Construction->FindGridRecord(Record.ParentStructureId, Parent)) return false;
    // A child takes over its parent's instance, whatever the caller had set. Record is changed in
    // place, and the change remains even if the allocation below fails.
    Record.InstanceId = Parent.InstanceId;
    const AQD_StructureGridActor* ParentGrid = Construction->FindRecordGrid(Record.ParentStructureId);
    // The parent's grid replaces the save owner derived from Grid, because AllocateRecordsToChunks
    // puts a child in its parent's chunk only when the save owners match.
    SaveOwner = ParentGrid ? ParentGrid->ChunkSaveOwner.Get() : nullptr;
  }
  TArray<AQD_StructureGridActor*> Grids;
  if (!AllocateRecordsToChunks({Record}, SaveOwner, Grids, false)) return false;
  MarkInstanceModified(Record.InstanceId);
  Grids[0]->AppendRecord(Record);
  return true;
}

AQD_StructureGridActor* UQD_StructureInstanceSubsystem::SpawnChunkActor(const FVector& Location,
                                                                        AQD_StructureGridActor* SaveOwner,
                                                                        AQD_StructureGridActor* OwnerChunk) {
  UWorld* World = GetWorld();
  const UQD_StructureGridSettings* Settings = UQD_StructureGridSettings::Get();
  UClass* Class = Settings ? Settings->GridActorClass.Get() : nullptr;
  if (!World || !Class || !Class->IsChildOf(AQD_StructureGridActor::StaticClass())) {
    UE_LOG(LogQD_StructureInstances, Error, "Structure Grid actor class was not preloaded; cannot create a chunk.");
    return nullptr;
  }
  FActorSpawnParameters Params;
  Params.Owner = OwnerChunk;
  // The chunk joins the level of its save owner, or the persistent level when there is none.
  Params.OverrideLevel = SaveOwner ? SaveOwner->GetLevel() : World->PersistentLevel.Get();
  Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
  // Construction is held back until FinishSpawning, so that the chunk fields set below are in
  // place before the actor's own start-up code runs.
  Params.bDeferConstruction = true;
  const FTransform Transform(FQuat::Identity, Location, FVector::OneVector);
  auto* Chunk = Cast<AQD_StructureGridActor>(World->SpawnActor(Class, &Transform, Params));
  if (!Chunk) return nullptr;
  Chunk->bIsRuntimeChunk = true;
  // Rises with every chunk spawned; GatherNearbyChunks sorts by it to settle equal distances.
  Chunk->ChunkSerial = ++NextChunkSerial;
  Chunk->ChunkSaveOwner = SaveOwner;
  Chunk->bAlwaysRelevant = false;
  // An overflow chunk shares the network relevancy of the chunk that owns it, so a client that
  // receives the parent also gets its children.
  Chunk->bNetUseOwnerRelevancy = OwnerChunk != nullptr;
  // A squared distance: 4e8 is 20000 units.
  Chunk->NetCullDistanceSquared = ChunkInitialCullDistanceSquared;
  ChunkActors.push_back(Chunk);
  Chunk->FinishSpawning(Transform);
  // FinishSpawning runs the actor's own code, which may destroy it, hence the second validity
  // check before it is indexed and returned.
  if (IsValid(Chunk)) AddChunkToCells(Chunk);
  return IsValid(Chunk) ? Chunk : nullptr;
}

// Rebuilds the chunks of Grid from its inline records. Records that fail validation go to
// Rejected, and the others move to newly spawned chunks. If allocation fails, Rejected and the
// previous chunks stay as they were.
bool UQD_StructureInstanceSubsystem::MigrateInlineRecordsToChunks(AQD_StructureGridActor* Grid,
                                                                  const TArray<FStructureRecord>& Records,
                                                                  TArray<FStructureRecord>& Rejected) {
  const UKestruneConstructionSubsystem* Construction = GetConstruction();
  if (!GetWorld() || !IsServerWorld() || !IsValid(Grid) || Grid->IsEndingPlay() || !Construction) return false;
  TArray<FStructureRecord> Accepted;
  TArray<FStructureRecord> Quarantine;
  TSet<int32> SeenIds;
  TSet<int32> RootIds;
  TArray<FStructureRecord> Sorted = Records;
  // Roots move to the front because validation accepts a child only after its root: child 7 listed
  // before its root 3 is handled as 3, 7. The sort is stable, so of two roots with the same id the
  // one listed first is kept.
  std::stable_sort(Sorted.begin(), Sorted.end(),
                   [](const FStructureRecord& A, const FStructureRecord& B) { return A.IsRoot() && !B.IsRoot(); });
  for (const FStructureRecord& Record : Sorted) {
    if (const TOptional<FString> Reason = ValidateChunkRecord(Record, SeenIds, RootIds, Construction, true)) {
      UE_LOG(LogQD_StructureInstances, Warning, "Quarantining inline structure record %d (%s) on %s: %s.",
             Record.StructureId.Id, *Record.AssetId.ToString(), *Grid->GetName(), **Reason);
      Quarantine.push_back(Record.CleanCopy());
      continue;
    }
    SeenIds.insert(Record.StructureId.Id);
    if (Record.IsRoot()) RootIds.insert(Record.StructureId.Id);
    Accepted.push_back(Record.CleanCopy());
  }
  // Taken before allocation, so the list can't contain the new chunks.
  const TArray<AQD_StructureGridActor*> Old = GetChunksOfSaveOwner(Grid);
  // The earlier value is put back at the end instead of false, so a call made while the flag was
  // already set leaves it set.
  const bool bWasApplying = bApplyingRecords;
  bApplyingRecords = true;
  TArray<AQD_StructureGridActor*> Grids;
  bool bResult = AllocateRecordsToChunks(Accepted, Grid, Grids, true);
  if (bResult) {
    // The old chunks go once every new one exists, and before the records are appended, so that
    // the same structure ids are not held by old and new chunks together.
    for (AQD_StructureGridActor* Chunk : Old) Chunk->Destroy();
    for (std::size_t I = 0; I < Accepted.size(); ++I) Grids[I]->AppendRecord(Accepted[I]);
    Rejected = std::move(Quarantine);
  } else {
    UE_LOG(LogQD_StructureInstances, Error,
           "Could not allocate inline structure chunks on %s; keeping previous chunks and quarantine.",
           *Grid->GetName());
  }
  bApplyingRecords = bWasApplying;
  return bResult;
}

TArray<AQD_StructureGridActor*> UQD_StructureInstanceSubsystem::GetChunksOfSaveOwner(
    const AQD_StructureGridActor* Grid) const {
  // Returns a separate list, so callers can destroy the chunks while ChunkActors shrinks. A null
  // Grid matches chunks with no save owner, including those whose save owner is gone.
  TArray<AQD_StructureGridActor*> Chunks;
  for (const TWeakObjectPtr<AQD_StructureGridActor>& Weak : ChunkActors) {
    AQD_StructureGridActor* Chunk = Weak.Get();
    if (Chunk && !Chunk->IsEndingPlay() && Chunk->ChunkSaveOwner.Get() == Grid) Chunks.push_back(Chunk);
  }
  return Chunks;
}

// Handles two cases on the server. A runtime chunk hands its records on and leaves the indexes;
// another grid cancels its pending realizations and takes its chunks down with it.
void UQD_StructureInstanceSubsystem::HandleGridActorEndPlay(AQD_StructureGridActor* Grid) {
  if (!IsServerWorld() || !Grid) return;
  if (Grid->bIsRuntimeChunk) {
    AQD_StructureGridActor* Owner = Grid->ChunkSaveOwner.Get();
    // A save owner without a template gets copies of the records, which would otherwise go away
    // with the chunk.
    if (Owner && !Owner->HasTemplate()) {
      for (const FStructureRecord& Record : Grid->StructureRecords.Items) {
        Owner->UnloadedChunkRecords.push_back(Record.CleanCopy());
      }
    }
    FlushGridRecordsToSnapshots(Grid);
    RemoveChunkFromCells(Grid);
    std::erase_if(ChunkActors, [&](const TWeakObjectPtr<AQD_StructureGridActor>& W) { return !W.Get() || W.Get() == Grid; });
    for (auto It = InstanceGrids.begin(); It != InstanceGrids.end(); ++It) {
      std::erase_if(It.value(), [&](const TWeakObjectPtr<AQD_StructureGridActor>& W) { return W.Get() == Grid; });
    }
    return;
  }
  // The ids are collected first, because erasing from PendingRealizations inside the loop over it
  // would invalidate the iteration.
  TArray<FGuid> Dropped;
  for (const auto& [Id, Pending] : PendingRealizations) {
    if (Pending.LevelOwner.Get() == Grid) Dropped.push_back(Id);
  }
  for (const FGuid& Id : Dropped) {
    CancelPending(PendingRealizations[Id]);
    PendingRealizations.erase(Id);
    LevelOwners.erase(Id);
  }
  const bool bWasApplying = bApplyingRecords;
  bApplyingRecords = true;
  for (AQD_StructureGridActor* Chunk : GetChunksOfSaveOwner(Grid)) {
    // Flushed while the chunk still holds its records. A second flush of the same records does no
    // harm, since they are matched by structure id.
    FlushGridRecordsToSnapshots(Chunk);
    Chunk->Destroy();
  }
  if (Grid->TemplateInstanceId.IsValid()) {
    LiveInstances.erase(Grid->TemplateInstanceId);
    InstanceGrids.erase(Grid->TemplateInstanceId);
    LevelOwners.erase(Grid->TemplateInstanceId);
  }
  bApplyingRecords = bWasApplying;
}

// Writes the grid's records into the snapshots of their instances, replacing an entry with the
// same structure id or adding a new one. Records of an unknown instance are skipped, and snapshot
// entries missing from the grid are left alone.
void UQD_StructureInstanceSubsystem::FlushGridRecordsToSnapshots(AQD_StructureGridActor* Grid) {
  if (!Grid) return;
  for (const FStructureRecord& Record : Grid->StructureRecords.Items) {
    if (!Instances.contains(Record.InstanceId)) continue;
    FQD_StructureInstanceSnapshot& Snapshot = Instances[Record.InstanceId];
    FStructureRecord Copy = Record.CleanCopy();
    // Snapshots hold transforms relative to the instance: with an unrotated, unscaled instance at
    // X 1000, a piece at X 1200 is stored at 200.
    Copy.Transform = RelativeTo(Copy.Transform, Snapshot.WorldTransform);
    const auto Existing = std::find_if(Snapshot.Records.begin(), Snapshot.Records.end(),
                                       [&](const FStructureRecord& R) { return R.StructureId == Record.StructureId; });
    if (Existing != Snapshot.Records.end()) {
      *Existing = std::move(Copy);
    } else {
      Snapshot.Records.push_back(std::move(Copy));
    }
    Snapshot.LastFlushedAt = UnixNow();
  }
}
