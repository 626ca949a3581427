#pragma once
// AQD_StructureGridActor: an actor that owns a list of structure records. One class, four roles
// by its properties: a runtime chunk (spawned by the instance subsystem, the only kind that
// replicates records), a template placement (stands for one structure template), an inline grid
// (a level grid that carries records of its own and hands them to chunks at start) and the
// primary grid actor (world-wide, for free-standing construction).
//
// The records are pure data; script subclasses draw them from the events below.

#include <utility>

#include "KestruneGame/Construction/StructureRecord.h"
#include "Net/NetworkHooks.h"
#include "Object/SoftObjectPath.h"
#include "World/Actor.h"

class UInstancedStaticMeshComponent;
class UPrimitiveComponent;
class UStaticMesh;
class UQD_StructureAsset;
class UQD_StructureInstanceSubsystem;
class UKestruneConstructionSubsystem;

class AQD_StructureGridActor : public AActor, public INetReplicationHooks {
  QD_CLASS(AQD_StructureGridActor, AActor)

 public:
  AQD_StructureGridActor();

  // ---- Engine hooks ------------------------------------------------------------------------
  void PostNetReceive() override;
  void PreReplication(IRepChangedPropertyTracker& ChangedPropertyTracker) override;
  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  // ---- Records -----------------------------------------------------------------------------
  // Server: a new record with a world-unique id, routed into a runtime chunk in game worlds.
  // -1 on clients and on failure (the id taken is still spent).
  FStructureId AddStructureRecord(const FPrimaryAssetId& AssetId, const FTransform& Transform,
                                  FGameplayTag ArtMeshOverrideType, const FGuid& CompoundId, bool bGrounded,
                                  bool bGroundedOnActor, FStructureId ParentStructureId, FGameplayTag SocketTag);
  // Editor authoring: appends an unclassified record with an id past the largest present.
  FStructureId AuthorRecord(const FPrimaryAssetId& AssetId, const FTransform& Transform,
                            FGameplayTag ArtMeshOverrideType, const FGuid& CompoundId, FStructureId ParentStructureId,
                            FGameplayTag SocketTag);
  bool RemoveStructureRecord(FStructureId StructureId);
  bool FindStructureRecord(FStructureId StructureId, FStructureRecord& OutRecord) const;
  TArray<FStructureRecord> GetStructureRecords() const { return StructureRecords.Items; }
  int32 GetStructureRecordCount() const { return Num(StructureRecords.Items); }
  TArray<FStructureRecord> GetEditorRecords() const;
  bool HasTemplate() const { return !Template.IsNull(); }
  bool HasReceivedInitialRecords() const;
  bool IsCurrentRecordOwner(FStructureId Id) const;
  void SetRecordGrounding(FStructureId StructureId, bool bInGrounded, bool bInGroundedOnActor);
  int32 GetEstimatedRecordBytes() const;
  FTransform GetAuthoredRecordWorldTransform(const FTransform& Transform) const;
  void RebaseAuthoredRecords();
  void ReassignAuthoredRecordIds();
  void RepairInvalidRecordIds();
  void MarkAllRecordsDirty();
  void InitializeTemplate();
  // The begin-play initialisation: once the world's start-up has restored its save (a save
  // restored later holds what the template became in play, and realizing before it would build
  // the instance twice).
  void InitializeTemplateAfterRestore();
  void InitializeTemplateOnWorldReady();
  void PrepareLegacyRecordsForSave();
  void FinishLegacyRecordsSave();

  // ---- Chunks ------------------------------------------------------------------------------
  bool CanAcceptRecords(int32 AddCount, int32 AddBytes) const;
  void RefreshChunkRelevance();
  void ExtendChunkRelevance(const FVector& Center, double Radius);

  // ---- Support visuals ---------------------------------------------------------------------
  // Server, runtime chunks: a root piece shows Support from now on; an attached piece copies
  // its root's visual.
  void PublishStructureSupportVisual(FStructureId StructureId, float Support);
  void CopyStructureSupportVisual(FStructureId StructureId);
  // The value shown during the second after it was published (server time); false otherwise.
  bool GetActiveStructureSupportVisual(FStructureId StructureId, float& Support, float& LocalStartTime) const;
  // Writes floats 11 (highlight), 29 (local start time), 30 (support) and 31 (active) of the
  // instance's custom data; no write when they already hold these values.
  void WriteStructureInstanceVisuals(UInstancedStaticMeshComponent* Component, int32 InstanceIndex, float Highlight,
                                     float Support, float LocalStartTime, bool bActive) const;
  // The instanced mesh component drawing Mesh, named after the mesh's path so that server and
  // clients name it alike; none when the grid already has it (the caller assigns the mesh).
  UInstancedStaticMeshComponent* CreateStructureMeshLayerComponent(UStaticMesh* Mesh);
  // Before the first instance: every slot gets a dynamic instance of its material with the
  // instance-visual switch on, and the component carries at least 32 custom floats.
  bool InitializeStructureInstanceMaterials(UInstancedStaticMeshComponent* Component) const;
  void SetComponentAffectsNavigation(UPrimitiveComponent* Component, bool bCanAffect);
  // Editor previews do not exist in a game.
  void ClearEditorPreviewComponents() {}
  void SetSupportVisual(FStructureId StructureId, float Support, float ServerChangeTime);
  const FStructureSupportVisual* FindSupportVisual(FStructureId StructureId) const;

  // ---- Native operations of the construction code -----------------------------------------
  // Server: appends and announces one record (a chunk only while it has room).
  void AppendRecord(FStructureRecord Record);
  // The stable instance id of a template placement, the same in every session.
  FGuid MakeTemplateInstanceId() const;
  bool IsEndingPlay() const { return bEndingPlay; }
  bool IsInlineGrid() const { return !HasTemplate() && !bIsPrimaryGridActor && !bIsRuntimeChunk; }
  // Raises ReceiveStructureRecordRemoved (a record moved to a newer chunk, on a client).
  void RaiseRecordRemoved(const FStructureRecord& Record) { ReceiveStructureRecordRemoved(Record); }
  void RaiseRebuildStructureInstances() { ReceiveRebuildStructureInstances(); }
  bool AreInlineRecordsHandedOver() const { return bInlineRecordsHandedOver; }

  // ---- Reflected state ---------------------------------------------------------------------
  bool bIsPrimaryGridActor = false;
  TSoftObjectPtr<UQD_StructureAsset> Template;
  FGuid PlacementId;
  FGuid TemplateInstanceId;
  int32 RealizedTemplateVersion = 0;
  bool bIsRuntimeChunk = false;
  int32 ChunkSerial = 0;
  TWeakObjectPtr<AQD_StructureGridActor> ChunkSaveOwner;
  FStructureRecordArray StructureRecords;
  FStructureSupportVisualArray SupportVisuals;
  bool bChunkReady = false;
  TArray<FStructureRecord> UnloadedChunkRecords;
  TArray<FStructureRecord> QuarantinedInlineRecords;
  FTransform AuthoredActorTransform = FTransform::Identity;
  bool bAuthoredRecordsRebased = false;
  // A template placement realizes its template once it has begun play on the server and the
  // world's save is restored, where no script of the level does it.
  bool bInitializeTemplateAtBeginPlay = false;

 protected:
  // Script events.
  virtual void ReceiveStructureRecordAdded(const FStructureRecord& Record) {}
  virtual void ReceiveStructureRecordRemoved(const FStructureRecord& Record) {}
  virtual void ReceiveStructureSupportVisualChanged(FStructureId StructureId) {}
  virtual void ReceiveRebuildStructureInstances() {}
  virtual bool ReceiveClassifyAuthoredGrounding(const FStructureRecord& Record) { return false; }
  virtual bool ReceiveResolveTemplateVisual(const FStructureRecord& Record, const TArray<FStructureRecord>& Records,
                                            TSoftObjectPtr<UObject>& Mesh, FTransform& Transform) const {
    return false;
  }

 private:
  using FRepKey = std::pair<int32, int32>;

  bool IsServer() const;
  // A ready chunk on the server that holds the record and is its current owner.
  bool CanPublishVisual(FStructureId StructureId, FStructureRecord& OutRecord) const;
  bool IsGameWorldGrid() const;
  UKestruneConstructionSubsystem* GetConstruction() const;
  UQD_StructureInstanceSubsystem* GetInstances() const;
  FStructureRecord* FindRecordMutable(int32 StructureId);
  void ReconcileReplicatedRecords();
  void ReconcileReplicatedVisuals();
  void HandOverInlineRecords();
  FTransform GetRootTransform() const;

  TMap<int32, FRepKey> LastSeenRecordKeys;
  TMap<int32, FStructureRecord> LastSeenRecords;
  TMap<int32, FRepKey> LastSeenVisualKeys;
  bool bInlineRecordsHandedOver = false;
  bool bEndingPlay = false;
};
