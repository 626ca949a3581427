#pragma once
// UQD_StructureInstanceSubsystem: turns structure templates into records in runtime chunks,
// keeps the registry of realized template instances, and saves and restores what was built:
// instances that play modified (materialized snapshots), and player records that belong to no
// instance. It also owns the chunk allocation: which runtime chunk each record goes to.
//
// Exists only in game worlds that are not network clients.

#include <memory>

#include "Core/Text.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Construction/StructureRecord.h"
#include "Object/SoftObjectPath.h"
#include "Object/WeakObjectPtr.h"
#include "World/WorldSubsystem.h"

class AQD_StructureGridActor;
struct FStreamableHandle;
class UKestruneConstructionSubsystem;
class UQD_StructureAsset;


enum class EQD_StructureRealizationMode : uint8 { LevelOwned = 0, CellMerged = 1 };
QD_DECLARE_ENUM(EQD_StructureRealizationMode)

struct FQD_StructureInstanceSnapshot {
  QD_STRUCT(FQD_StructureInstanceSnapshot)

  TSoftObjectPtr<UQD_StructureAsset> TemplateAsset;
  int32 TemplateVersion = 0;
  FTransform WorldTransform = FTransform::Identity;
  EQD_StructureRealizationMode Mode = EQD_StructureRealizationMode::LevelOwned;
  TArray<FStructureRecord> Records;
  int64 LastFlushedAt = 0;
};

class UQD_StructureInstanceSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_StructureInstanceSubsystem, UWorldSubsystem)

 public:
  bool ShouldCreateSubsystem(UObject* Outer) const override;
  void Deinitialize() override;

  // ---- Script interface --------------------------------------------------------------------
  bool RealizeStructure(UQD_StructureAsset* Asset, const FTransform& Transform, const FGuid& InstanceId,
                        EQD_StructureRealizationMode Mode, AQD_StructureGridActor* LevelOwner,
                        TArray<FStructureId>& CreatedIds);
  void RestoreInstancesFromSave();
  void FlushModifiedInstances();
  void DumpInstanceRegistry() const;
  bool HasUnresolvedTemplates() const { return !PendingRealizations.empty(); }
  bool IsApplyingRecords() const { return bApplyingRecords; }

  // ---- Grid actors' calls ------------------------------------------------------------------
  void RequestRealization(const TSoftObjectPtr<UQD_StructureAsset>& TemplateAsset, const FTransform& Transform,
                          const FGuid& InstanceId, EQD_StructureRealizationMode Mode,
                          AQD_StructureGridActor* LevelOwner);
  void MarkInstanceModified(const FGuid& InstanceId);
  // AppendRecord of a record of an instance: the grid joins the instance's grids, and a saved
  // snapshot takes a copy (unless the subsystem itself is writing).
  void NoteRecordAppended(AQD_StructureGridActor* Grid, const FStructureRecord& Record);
  // RemoveStructureRecord by play: the saved snapshot loses the record.
  void NoteRecordRemoved(const FStructureRecord& Record);

  // ---- Chunks ------------------------------------------------------------------------------
  bool RouteNewRecordToChunk(FStructureRecord& Record, AQD_StructureGridActor* Grid);
  bool AllocateRecordsToChunks(const TArray<FStructureRecord>& Records, AQD_StructureGridActor* SaveOwner,
                               TArray<AQD_StructureGridActor*>& Grids, bool bFreshChunksOnly);
  // A reason text, or none for a record that may go into a chunk.
  TOptional<FString> ValidateChunkRecord(const FStructureRecord& Record, const TSet<int32>& SeenIds,
                                         const TSet<int32>& BatchRootIds,
                                         const UKestruneConstructionSubsystem* Construction, bool bBatchOnly) const;
  AQD_StructureGridActor* SpawnChunkActor(const FVector& Location, AQD_StructureGridActor* SaveOwner,
                                          AQD_StructureGridActor* OwnerChunk);
  bool MigrateInlineRecordsToChunks(AQD_StructureGridActor* Grid, const TArray<FStructureRecord>& Records,
                                    TArray<FStructureRecord>& Rejected);
  TArray<AQD_StructureGridActor*> GetChunksOfSaveOwner(const AQD_StructureGridActor* Grid) const;
  void HandleGridActorEndPlay(AQD_StructureGridActor* Grid);
  void FlushGridRecordsToSnapshots(AQD_StructureGridActor* Grid);
  int32 GetNumChunks() const { return Num(ChunkActors); }

  // ---- Saved and live state ----------------------------------------------------------------
  int32 SchemaVersion = 1;
  FStructureId AllocationHighWatermark;
  TMap<FGuid, FQD_StructureInstanceSnapshot> Instances;
  TArray<FStructureRecord> PlayerRecords;
  // Player records that could not be placed on restore: kept (and saved) as they were read,
  // never dropped, so that a damaged record does not take the good ones with it.
  TArray<FStructureRecord> QuarantinedPlayerRecords;
  TMap<FGuid, FQD_StructureInstanceSnapshot> LiveInstances;

 private:
  struct FPendingRealization {
    FQD_StructureInstanceSnapshot Snapshot;
    TWeakObjectPtr<AQD_StructureGridActor> LevelOwner;
    std::shared_ptr<FStreamableHandle> Handle;
    int64 Serial = 0;
  };

  bool IsServerWorld() const;
  UKestruneConstructionSubsystem* GetConstruction() const;
  bool RealizeRecords(const FQD_StructureInstanceSnapshot& Snapshot, const FGuid& InstanceId,
                      AQD_StructureGridActor* LevelOwner, bool bKeepCompoundIds, TArray<FStructureId>& CreatedIds);
  void RefreshSnapshotFromGrids(const FGuid& InstanceId, FQD_StructureInstanceSnapshot& Snapshot) const;
  void RemoveInstanceRecords(const FGuid& InstanceId);
  void OnTemplateLoaded(FGuid InstanceId, int64 Serial);
  void CancelPending(FPendingRealization& Pending);
  // Every grid actor of the world's active levels.
  TArray<AQD_StructureGridActor*> GetAllGridActors() const;
  // Player records held by the primary grid actor and by chunks without a save owner.
  void GatherPlayerRecords(TArray<FStructureRecord>& Out) const;
  void RestorePlayerRecords();

  // The live chunks near a location (cells of the join radius around it), so that choosing a
  // chunk for a record looks at its neighbourhood rather than at every chunk of the world.
  static uint64 ChunkCellKey(int64 X, int64 Y, int64 Z);
  void AddChunkToCells(AQD_StructureGridActor* Chunk);
  void RemoveChunkFromCells(AQD_StructureGridActor* Chunk);
  void GatherNearbyChunks(const FVector& Location, TArray<AQD_StructureGridActor*>& Out) const;

  TArray<TWeakObjectPtr<AQD_StructureGridActor>> ChunkActors;
  TMap<uint64, TArray<TWeakObjectPtr<AQD_StructureGridActor>>> ChunkCells;
  int32 NextChunkSerial = 0;
  TMap<FGuid, TArray<TWeakObjectPtr<AQD_StructureGridActor>>> InstanceGrids;
  TMap<FGuid, TWeakObjectPtr<AQD_StructureGridActor>> LevelOwners;
  TMap<FGuid, FPendingRealization> PendingRealizations;
  int64 NextRequestSerial = 0;
  bool bApplyingRecords = false;
  // The saved player records did not all stand again after the last restore: until a restore
  // places them, a flush keeps them beside the player records built since.
  bool bPlayerRecordsUnrealized = false;
  TArray<FStructureRecord> UnrealizedPlayerRecords;
};
