/*
 * Holds placed structure records on an actor and carries them from the server to clients and into
 * saves. During play a new record takes its id from the construction subsystem, is routed by the
 * instance subsystem to a runtime chunk, and replicates from there; on the client, PostNetReceive
 * compares the lists with what was last seen and raises add and remove events. A grid placed in a
 * level is a source instead: it hands its inline records to chunks, or asks for its template to be
 * realized once the world is restored. Support visuals travel beside the records. Several methods
 * ask the construction subsystem which grid owns an id, because being in the local list is not
 * enough.
 */
#include "KestruneGame/Construction/QD_StructureGridActor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Framework/AssetManager.h"
#include "Framework/GameStateBase.h"
#include "Framework/StaticMeshComponent.h"
#include "Object/UObjectGlobals.h"
#include "Render/MaterialInterface.h"
#include "KestruneGame/Construction/KestruneConstructionSubsystem.h"
#include "KestruneGame/Construction/QD_StructureAsset.h"
#include "KestruneGame/Construction/QD_StructureInstanceSubsystem.h"
#include "Net/NetDriver.h"
#include "Object/Reflection.h"
#include "QD_GridInstanceComponent.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "World/Level.h"
#include "World/SceneComponent.h"
#include "World/World.h"

using namespace QD::Structure;

QD_IMPLEMENT_CLASS(AQD_StructureGridActor, KestruneGame) {
  R.Config("Engine");
  // COND_InitialOnly properties go out only with the first replication of the actor, so this one,
  // bIsRuntimeChunk and ChunkSerial must have their final values before then. A later change on
  // the server would not reach clients that already have the actor.
  QD_PROPERTY(R, bIsPrimaryGridActor, CPF_BlueprintVisible).Replicated(COND_InitialOnly);
  QD_PROPERTY(R, Template, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, PlacementId, CPF_Edit | CPF_EditConst);
  QD_PROPERTY(R, TemplateInstanceId, CPF_BlueprintVisible | CPF_BlueprintReadOnly).Replicated();
  QD_PROPERTY(R, RealizedTemplateVersion, CPF_BlueprintVisible | CPF_BlueprintReadOnly).Replicated();
  QD_PROPERTY(R, bIsRuntimeChunk, CPF_BlueprintVisible).Replicated(COND_InitialOnly);
  QD_PROPERTY(R, ChunkSerial, CPF_BlueprintVisible | CPF_BlueprintReadOnly).Replicated(COND_InitialOnly);
  QD_PROPERTY(R, ChunkSaveOwner, CPF_Transient);
  QD_PROPERTY(R, StructureRecords, CPF_SaveGame).Replicated();
  QD_PROPERTY(R, SupportVisuals, CPF_Transient).Replicated();
  // Clients hold back all record and visual events until this turns true, so it has to replicate
  // along with the lists it guards.
  QD_PROPERTY(R, bChunkReady).Replicated();
  // Transient, so it is not written to a save by itself. PrepareLegacyRecordsForSave folds these
  // records into StructureRecords, which is the saved list.
  QD_PROPERTY(R, UnloadedChunkRecords, CPF_Transient);
  QD_PROPERTY(R, QuarantinedInlineRecords, CPF_SaveGame);
  QD_PROPERTY(R, AuthoredActorTransform);
  // Saved together with the records because it describes their state: once they are in world
  // space, a reloaded grid must not transform them again.
  QD_PROPERTY(R, bAuthoredRecordsRebased, CPF_SaveGame);
  QD_PROPERTY(R, bInitializeTemplateAtBeginPlay, CPF_Edit);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  const EFunctionFlags Pure = FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const;
  const EFunctionFlags Event = FUNC_Native | FUNC_Event | FUNC_BlueprintEvent;
  QD_FUNCTION(R, RemoveStructureRecord, Callable, {"StructureId"});
  QD_FUNCTION(R, GetStructureRecords, Pure);
  QD_FUNCTION(R, GetStructureRecordCount, Pure);
  QD_FUNCTION(R, GetEditorRecords, Pure);
  QD_FUNCTION(R, HasTemplate, Pure);
  QD_FUNCTION(R, HasReceivedInitialRecords, Pure);
  QD_FUNCTION(R, IsCurrentRecordOwner, Pure, {"Id"});
  QD_FUNCTION(R, SetRecordGrounding, Callable, {"StructureId", "bGrounded", "bGroundedOnActor"});
  QD_FUNCTION(R, GetEstimatedRecordBytes, Pure);
  QD_FUNCTION(R, RebaseAuthoredRecords, Callable);
  QD_FUNCTION(R, ReassignAuthoredRecordIds, Callable);
  QD_FUNCTION(R, RepairInvalidRecordIds, Callable);
  QD_FUNCTION(R, MarkAllRecordsDirty, Callable);
  QD_FUNCTION(R, InitializeTemplate, Callable);
  QD_FUNCTION(R, InitializeTemplateOnWorldReady, FUNC_Native);
  QD_FUNCTION(R, PrepareLegacyRecordsForSave, Callable);
  QD_FUNCTION(R, FinishLegacyRecordsSave, Callable);
  QD_FUNCTION(R, RefreshChunkRelevance, Callable);
  QD_FUNCTION(R, PublishStructureSupportVisual, Callable, {"StructureId", "Support"});
  QD_FUNCTION(R, CopyStructureSupportVisual, Callable, {"StructureId"});
  QD_FUNCTION(R, GetActiveStructureSupportVisual, Pure, {"StructureId", "Support", "LocalStartTime"});
  // Const but not pure: the call leaves the grid alone yet writes into the component, so it needs
  // an explicit place in the execution order.
  QD_FUNCTION(R, WriteStructureInstanceVisuals, Callable | FUNC_Const,
              {"Component", "InstanceIndex", "Highlight", "Support", "LocalStartTime", "bActive"});
  QD_FUNCTION(R, CreateStructureMeshLayerComponent, Callable, {"Mesh"});
  QD_FUNCTION(R, InitializeStructureInstanceMaterials, Callable | FUNC_Const, {"Component"});
  QD_FUNCTION(R, SetComponentAffectsNavigation, Callable, {"Component", "bCanAffect"});
  QD_FUNCTION(R, ClearEditorPreviewComponents, Callable);
  QD_FUNCTION(R, ReceiveStructureRecordAdded, Event, {"Record"});
  QD_FUNCTION(R, ReceiveStructureRecordRemoved, Event, {"Record"});
  QD_FUNCTION(R, ReceiveStructureSupportVisualChanged, Event, {"StructureId"});
  QD_FUNCTION(R, ReceiveRebuildStructureInstances, Event);
  QD_FUNCTION(R, ReceiveClassifyAuthoredGrounding, Event, {"Record"});
}

// Always relevant is the starting state for all grids. The cull distance is still maintained for
// chunks by ExtendChunkRelevance.
AQD_StructureGridActor::AQD_StructureGridActor() {
  bReplicates = true;
  bAlwaysRelevant = true;
  // Chunks stand where their first record does: their location decides which records join
  // them and how far they are seen.
  SetRootComponent(CreateDefaultSubobject<USceneComponent>(FName("Root")));
}

// ---- Helpers ---------------------------------------------------------------------------------

bool AQD_StructureGridActor::IsServer() const {
  const UWorld* World = GetWorld();
  return World && !World->IsNetMode(NM_Client) && HasAuthority();
}

bool AQD_StructureGridActor::IsGameWorldGrid() const {
  const UWorld* World = GetWorld();
  return World && World->IsGameWorld();
}

// Null while the world is tearing down, even if the subsystem object still exists. Callers
// therefore test the result on each use, and cleanup in EndPlay skips the subsystem steps during
// teardown.
UKestruneConstructionSubsystem* AQD_StructureGridActor::GetConstruction() const {
  UWorld* World = GetWorld();
  if (!World || World->bIsTearingDown) return nullptr;
  UKestruneConstructionSubsystem* Construction = World->GetSubsystem<UKestruneConstructionSubsystem>();
  return IsValid(Construction) ? Construction : nullptr;
}

UQD_StructureInstanceSubsystem* AQD_StructureGridActor::GetInstances() const {
  UWorld* World = GetWorld();
  if (!World || World->bIsTearingDown) return nullptr;
  UQD_StructureInstanceSubsystem* Instances = World->GetSubsystem<UQD_StructureInstanceSubsystem>();
  return IsValid(Instances) ? Instances : nullptr;
}

// The pointer aims into the Items array, so it holds only until a record is added or removed. Null
// when the id is not in this grid.
FStructureRecord* AQD_StructureGridActor::FindRecordMutable(int32 StructureId) {
  for (FStructureRecord& Record : StructureRecords.Items) {
    if (Record.StructureId.Id == StructureId) return &Record;
  }
  return nullptr;
}

FTransform AQD_StructureGridActor::GetRootTransform() const {
  return GetRootComponent() ? GetRootComponent()->GetComponentTransform() : FTransform::Identity;
}

// ---- Engine hooks ----------------------------------------------------------------------------

void AQD_StructureGridActor::PreReplication(IRepChangedPropertyTracker& ChangedPropertyTracker) {
  // Only chunks send their lists; a level grid's records reach clients through its chunks.
  DOREPLIFETIME_ACTIVE_OVERRIDE(AQD_StructureGridActor, StructureRecords, bIsRuntimeChunk);
  DOREPLIFETIME_ACTIVE_OVERRIDE(AQD_StructureGridActor, SupportVisuals, bIsRuntimeChunk);
}

// The client's list is emptied before the base call, so nothing started by that call can see level
// records. After that only the server goes on: chunks announce their records, inline grids hand
// theirs over unless that has already happened, and a template is scheduled if it is set to start
// here.
void AQD_StructureGridActor::BeginPlay() {
  const UWorld* World = GetWorld();
  // Records loaded with a level are not shown on clients: clients see everything through chunks.
  if (World && World->IsNetMode(NM_Client) && !bIsRuntimeChunk) StructureRecords.Items.clear();
  Super::BeginPlay();
  if (!IsServer()) return;
  if (bIsRuntimeChunk || (IsInlineGrid() && !bInlineRecordsHandedOver)) MarkAllRecordsDirty();
  if (bInitializeTemplateAtBeginPlay && HasTemplate()) InitializeTemplateAfterRestore();
}

// Records are reconciled before visuals because the visual pass raises events only for ids
// registered to this grid, and the record pass does that registering. Until bChunkReady arrives
// nothing is compared, so the first pass treats the whole list as new.
void AQD_StructureGridActor::PostNetReceive() {
  if (!bIsRuntimeChunk || !bChunkReady) return;
  ReconcileReplicatedRecords();
  ReconcileReplicatedVisuals();
}

// The flag is set first, so that calls coming back into this actor during cleanup can no longer
// add, remove or publish anything. The instance subsystem is told while the records are still
// registered and listed; the ids are released afterwards.
void AQD_StructureGridActor::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  bEndingPlay = true;
  if (UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(GetWorld())) {
    Barrier->OnWorldReady.RemoveDynamic(this, &AQD_StructureGridActor::InitializeTemplateOnWorldReady);
  }
  if (UQD_StructureInstanceSubsystem* Instances = GetInstances()) Instances->HandleGridActorEndPlay(this);
  if (UKestruneConstructionSubsystem* Construction = GetConstruction()) {
    for (const FStructureRecord& Record : StructureRecords.Items) {
      Construction->UnregisterRecordOwner(this, Record.StructureId.Id);
    }
  }
  // No further replication will report these records as gone, so the client raises the removal
  // events itself to let listeners drop what they built for them.
  if (GetWorld() && GetWorld()->IsNetMode(NM_Client)) {
    for (const FStructureRecord& Record : StructureRecords.Items) ReceiveStructureRecordRemoved(Record);
  }
  Super::EndPlay(EndPlayReason);
}

// ---- Records ---------------------------------------------------------------------------------

FStructureId AQD_StructureGridActor::AddStructureRecord(const FPrimaryAssetId& AssetId, const FTransform& Transform,
                                                        FGameplayTag ArtMeshOverrideType, const FGuid& CompoundId,
                                                        bool bGrounded, bool bGroundedOnActor,
                                                        FStructureId ParentStructureId, FGameplayTag SocketTag) {
  // An invalid id is the failure result throughout. The caller must check it, since a record can
  // also be turned down later, when routing finds no chunk for it.
  if (!IsServer() || bEndingPlay) return FStructureId();
  UKestruneConstructionSubsystem* Construction = GetConstruction();
  if (!Construction) return FStructureId();
  FStructureRecord Record;
  Record.AssetId = AssetId;
  Record.Transform = Transform;
  Record.ArtMeshOverrideType = ArtMeshOverrideType;
  Record.CompoundId = CompoundId;
  Record.bGrounded = bGrounded;
  Record.bGroundedOnActor = bGroundedOnActor;
  Record.ParentStructureId = ParentStructureId;
  Record.SocketTag = SocketTag;
  // Marks the record as a runtime one whose transform is already in world space.
  // RebaseAuthoredRecords and ReassignAuthoredRecordIds skip records with this flag.
  Record.bGroundingClassified = true;
  // The id is taken before routing so that the chunk receives a complete record. If routing then
  // fails, the number is simply used up.
  Record.StructureId = FStructureId(Construction->TakeNextStructureId());
  // Outside a game world there are no chunks to route to, so the record stays in this grid's own
  // list.
  if (!IsGameWorldGrid()) {
    AppendRecord(Record);
    return Record.StructureId;
  }
  UQD_StructureInstanceSubsystem* Instances = GetInstances();
  if (!Instances || !Instances->RouteNewRecordToChunk(Record, this)) return FStructureId();
  return Record.StructureId;
}

// Adds a record with an id that is unique only within this grid: the largest present plus one, so
// ids 1, 2 and 7 give 8 and an empty grid gives 1. Two grids can therefore use the same numbers
// until ReassignAuthoredRecordIds draws new ones from the construction subsystem.
FStructureId AQD_StructureGridActor::AuthorRecord(const FPrimaryAssetId& AssetId, const FTransform& Transform,
                                                  FGameplayTag ArtMeshOverrideType, const FGuid& CompoundId,
                                                  FStructureId ParentStructureId, FGameplayTag SocketTag) {
  // The first record fixes the frame in which the whole list is authored.
  // GetAuthoredRecordWorldTransform later uses it to follow the actor if it has been moved since.
  if (StructureRecords.Items.empty()) AuthoredActorTransform = GetRootTransform();
  int32 Largest = 0;
  for (const FStructureRecord& Existing : StructureRecords.Items) Largest = FMath::Max(Largest, Existing.StructureId.Id);
  FStructureRecord& Record = StructureRecords.Items.emplace_back();
  Record.StructureId = FStructureId(Largest + 1);
  Record.AssetId = AssetId;
  Record.Transform = Transform;
  Record.ArtMeshOverrideType = ArtMeshOverrideType;
  Record.CompoundId = CompoundId;
  Record.ParentStructureId = ParentStructureId;
  Record.SocketTag = SocketTag;
  return Record.StructureId;
}

void AQD_StructureGridActor::AppendRecord(FStructureRecord Record) {
  if (!IsServer() || bEndingPlay) return;
  // A full chunk drops the record without telling the caller, so whoever picks the chunk should
  // ask CanAcceptRecords beforehand.
  if (bIsRuntimeChunk && !CanAcceptRecords(1, GetEstimatedBytes(Record))) return;
  FStructureRecord& Added = StructureRecords.Items.emplace_back(std::move(Record));
  // Fast-array replication sends only items whose key has changed, so an item that is not marked
  // would stay on the server. The dormancy flush and forced update that follow get it sent soon,
  // even from a dormant chunk.
  StructureRecords.MarkItemDirty(Added);
  QD::Net::FlushNetDormancy(this);
  QD::Net::ForceNetUpdate(this);
  // The calls below work on a copy, because a reference into Items would dangle if one of them
  // added or removed a record.
  const FStructureRecord Copy = Added.CleanCopy();
  if (UKestruneConstructionSubsystem* Construction = GetConstruction()) Construction->RegisterRecordOwner(this, Copy);
  if (Copy.InstanceId.IsValid()) {
    if (UQD_StructureInstanceSubsystem* Instances = GetInstances()) Instances->NoteRecordAppended(this, Copy);
  }
  // Radius 0 covers just the record's origin. RefreshChunkRelevance widens the reach by the real
  // mesh bounds once components exist.
  ExtendChunkRelevance(Copy.Transform.GetLocation(), 0.0);
  ReceiveStructureRecordAdded(Copy);
}

// Takes the record out of the list, the support visuals and the owner map, and raises the event
// last, so a listener that looks the id up no longer finds it here. False means that nothing was
// changed.
bool AQD_StructureGridActor::RemoveStructureRecord(FStructureId StructureId) {
  if (!IsServer() || bEndingPlay) return false;
  const auto It = std::find_if(StructureRecords.Items.begin(), StructureRecords.Items.end(),
                               [&](const FStructureRecord& R) { return R.StructureId.Id == StructureId.Id; });
  if (It == StructureRecords.Items.end()) return false;
  // Copied before the erase, which invalidates the iterator; the notifications below still need
  // the instance id and the other fields.
  const FStructureRecord Copy = It->CleanCopy();
  UQD_StructureInstanceSubsystem* Instances = GetInstances();
  if (Instances) Instances->MarkInstanceModified(Copy.InstanceId);
  QD::Net::FlushNetDormancy(this);
  StructureRecords.Items.erase(It);
  // A removed item has no key left to mark, so the array itself is marked to make clients notice
  // the gap. The visuals are marked only if an entry really went away, which avoids a pointless
  // resend.
  StructureRecords.MarkArrayDirty();
  const auto OldVisuals = SupportVisuals.Items.size();
  std::erase_if(SupportVisuals.Items, [&](const FStructureSupportVisual& V) { return V.StructureId.Id == StructureId.Id; });
  if (SupportVisuals.Items.size() != OldVisuals) SupportVisuals.MarkArrayDirty();
  QD::Net::ForceNetUpdate(this);
  if (UKestruneConstructionSubsystem* Construction = GetConstruction()) {
    Construction->UnregisterRecordOwner(this, StructureId.Id);
  }
  // While the instance subsystem is itself applying records, the removal is part of its own work
  // and is not reported back to it.
  if (Instances && !Instances->IsApplyingRecords() && Copy.InstanceId.IsValid()) {
    Instances->NoteRecordRemoved(Copy);
  }
  ReceiveStructureRecordRemoved(Copy);
  return true;
}

// OutRecord keeps its old content when the id is not found, so read it only after a true result.
bool AQD_StructureGridActor::FindStructureRecord(FStructureId StructureId, FStructureRecord& OutRecord) const {
  for (const FStructureRecord& Record : StructureRecords.Items) {
    if (Record.StructureId.Id == StructureId.Id) {
      OutRecord = Record;
      return true;
    }
  }
  return false;
}

// May load the template synchronously and block the caller. Template records are returned in the
// template's own space, while a grid without a template returns its own list, so the two results
// are not in the same frame. An asset that is absent or of another class gives an empty list.
TArray<FStructureRecord> AQD_StructureGridActor::GetEditorRecords() const {
  if (!HasTemplate()) return GetStructureRecords();
  UObject* Loaded = Template.Get();
  if (!Loaded) Loaded = UAssetManager::GetStreamableManager().LoadSynchronous(Template.ToSoftObjectPath());
  const auto* Asset = Cast<UQD_StructureAsset>(Loaded);
  return Asset ? Asset->Records : TArray<FStructureRecord>();
}

// The server and level grids have nothing to wait for and answer true at once; only a chunk on a
// client depends on the replicated flag.
bool AQD_StructureGridActor::HasReceivedInitialRecords() const {
  if (IsServer() || !bIsRuntimeChunk) return true;
  return bChunkReady;
}

// Asks the owner map rather than the local list: a record listed here counts as this grid's only
// while the construction subsystem maps its id to this grid.
bool AQD_StructureGridActor::IsCurrentRecordOwner(FStructureId Id) const {
  const UKestruneConstructionSubsystem* Construction = GetConstruction();
  return Construction && Construction->FindRecordGrid(Id) == this;
}

// Also marks the record as classified, which makes the rebasing and id reassignment steps skip it.
// For authored records those steps therefore have to run first.
void AQD_StructureGridActor::SetRecordGrounding(FStructureId StructureId, bool bInGrounded, bool bInGroundedOnActor) {
  if (!IsServer() || bEndingPlay) return;
  FStructureRecord* Record = FindRecordMutable(StructureId.Id);
  if (!Record) return;
  Record->bGrounded = bInGrounded;
  Record->bGroundedOnActor = bInGroundedOnActor;
  Record->bGroundingClassified = true;
  StructureRecords.MarkItemDirty(*Record);
  QD::Net::FlushNetDormancy(this);
}

int32 AQD_StructureGridActor::GetEstimatedRecordBytes() const {
  int32 Bytes = 0;
  for (const FStructureRecord& Record : StructureRecords.Items) Bytes += GetEstimatedBytes(Record);
  return Bytes;
}

// Without a template the stored transform is first made relative to the actor's place at authoring
// time, then moved to its present place. With no rotation and unit scale, a record at X 1200
// authored on a grid at 1000 has offset 200, and lands at 5200 if the grid now stands at 5000.
// Template records are already local and need only the second step.
FTransform AQD_StructureGridActor::GetAuthoredRecordWorldTransform(const FTransform& Transform) const {
  const FTransform Local = HasTemplate() ? Transform : RelativeTo(Transform, AuthoredActorTransform);
  return Local * GetRootTransform();
}

// Turns authored transforms into world transforms exactly once. A second pass would apply the
// actor's movement again, hence the saved flag; records classified at runtime are in world space
// already and are left out.
void AQD_StructureGridActor::RebaseAuthoredRecords() {
  if (!IsServer() || bIsPrimaryGridActor || bAuthoredRecordsRebased) return;
  for (FStructureRecord& Record : StructureRecords.Items) {
    if (!Record.bGroundingClassified) Record.Transform = GetAuthoredRecordWorldTransform(Record.Transform);
  }
  bAuthoredRecordsRebased = true;
}

void AQD_StructureGridActor::ReassignAuthoredRecordIds() {
  UKestruneConstructionSubsystem* Construction = GetConstruction();
  if (!IsServer() || !Construction) return;
  // Maps old ids to new ones so that parent links can be fixed in a second pass. One pass would
  // not do, because a child may stand before its parent in the list. If ids 1 and 2 become 501 and
  // 502, a record with parent 1 ends with parent 501.
  TMap<int32, int32> NewIds;
  for (FStructureRecord& Record : StructureRecords.Items) {
    if (Record.bGroundingClassified) continue;
    const int32 NewId = Construction->TakeNextStructureId();
    NewIds[Record.StructureId.Id] = NewId;
    Record.StructureId = FStructureId(NewId);
  }
  for (FStructureRecord& Record : StructureRecords.Items) {
    if (const auto It = NewIds.find(Record.ParentStructureId.Id); It != NewIds.end()) {
      Record.ParentStructureId = FStructureId(It->second);
    }
  }
}

void AQD_StructureGridActor::RepairInvalidRecordIds() {
  UKestruneConstructionSubsystem* Construction = GetConstruction();
  if (!IsServer() || !Construction) return;
  for (FStructureRecord& Record : StructureRecords.Items) {
    // Only negative ids are replaced; zero and positive ids stay as they are.
    if (Record.StructureId.Id < 0) Record.StructureId = FStructureId(Construction->TakeNextStructureId());
  }
}

// Does different work by kind of grid: a chunk publishes its whole list to clients, while an
// inline grid in a game world moves its records into chunks, because its own list is not
// replicated.
void AQD_StructureGridActor::MarkAllRecordsDirty() {
  if (!IsServer() || bEndingPlay) return;
  if (bIsRuntimeChunk) {
    for (FStructureRecord& Record : StructureRecords.Items) StructureRecords.MarkItemDirty(Record);
    StructureRecords.MarkArrayDirty();
    // Set after all items are marked. Clients take this flag as permission to start raising events
    // for the list.
    bChunkReady = true;
    QD::Net::FlushNetDormancy(this);
    QD::Net::ForceNetUpdate(this);
    return;
  }
  if (IsInlineGrid() && IsGameWorldGrid()) HandOverInlineRecords();
}

// Moves the inline records into chunks and empties this grid. If migration reports failure, the
// method leaves before clearing anything, so the records remain here for another attempt.
void AQD_StructureGridActor::HandOverInlineRecords() {
  UQD_StructureInstanceSubsystem* Instances = GetInstances();
  if (!Instances) return;
  TArray<FStructureRecord> Rejected;
  if (!Instances->MigrateInlineRecordsToChunks(this, StructureRecords.Items, Rejected)) return;
  // The quarantine list is saved, so a record rejected in an earlier session can be rejected
  // again. Keys of the stored entries are collected first, and insert reports whether a key is
  // new, which keeps each rejected record there once.
  TSet<FString> Keys;
  for (const FStructureRecord& Quarantined : QuarantinedInlineRecords) Keys.insert(MakeRecordKey(Quarantined));
  for (const FStructureRecord& Record : Rejected) {
    if (Keys.insert(MakeRecordKey(Record)).second) QuarantinedInlineRecords.push_back(Record.CleanCopy());
  }
  StructureRecords.Items.clear();
  StructureRecords.MarkArrayDirty();
  UnloadedChunkRecords.clear();
  // Stops BeginPlay from handing over again and switches on the two save methods, which do nothing
  // for a grid that still holds its own records.
  bInlineRecordsHandedOver = true;
}

void AQD_StructureGridActor::InitializeTemplate() {
  if (!IsServer() || !HasTemplate()) return;
  UQD_StructureInstanceSubsystem* Instances = GetInstances();
  if (!Instances) return;
  // The request carries the same instance id for the same placement on each load, which ties the
  // realized structure to this actor rather than to one session.
  Instances->RequestRealization(Template, GetRootTransform(), MakeTemplateInstanceId(),
                                EQD_StructureRealizationMode::LevelOwned, this);
}

// Delays the template until any save has been restored, so that it is not requested ahead of
// restored state. With no barrier, or with one already ready, it waits for the next tick.
void AQD_StructureGridActor::InitializeTemplateAfterRestore() {
  UWorld* World = GetWorld();
  if (!World || !IsServer()) return;
  // A world built by its start-up tasks restores its save in them; any other world is restored,
  // if at all, before its first frame.
  UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(World);
  if (Barrier && !Barrier->IsWorldReady()) {
    // After a failed start-up the ready event is not awaited, so the template is not requested.
    // The unique binding keeps a repeated call from running the handler twice.
    if (Barrier->GetStartupFailure().IsEmpty()) {
      Barrier->OnWorldReady.AddUniqueDynamic(this, &AQD_StructureGridActor::InitializeTemplateOnWorldReady);
    }
    return;
  }
  World->GetTimerManager().SetTimerForNextTick(FTimerDelegate::CreateUObject(this, &AQD_StructureGridActor::InitializeTemplate));
}

// Unbinds itself first, so a repeated ready event cannot request the template again.
void AQD_StructureGridActor::InitializeTemplateOnWorldReady() {
  if (UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(GetWorld())) {
    Barrier->OnWorldReady.RemoveDynamic(this, &AQD_StructureGridActor::InitializeTemplateOnWorldReady);
  }
  if (!bEndingPlay) InitializeTemplate();
}

// Rebuilds the saved list from the records of unloaded chunks and of the live chunks saved under
// this grid. It clears first, so calling it twice does not double the entries.
// FinishLegacyRecordsSave must follow, or the grid would keep a second copy of records that live
// in chunks.
void AQD_StructureGridActor::PrepareLegacyRecordsForSave() {
  if (!bInlineRecordsHandedOver) return;
  StructureRecords.Items.clear();
  for (const FStructureRecord& Record : UnloadedChunkRecords) StructureRecords.Items.push_back(Record.CleanCopy());
  if (UQD_StructureInstanceSubsystem* Instances = GetInstances()) {
    for (AQD_StructureGridActor* Chunk : Instances->GetChunksOfSaveOwner(this)) {
      for (const FStructureRecord& Record : Chunk->StructureRecords.Items) {
        StructureRecords.Items.push_back(Record.CleanCopy());
      }
    }
  }
}

void AQD_StructureGridActor::FinishLegacyRecordsSave() {
  if (bInlineRecordsHandedOver) StructureRecords.Items.clear();
}

// Builds the id from the level path and the placement, so it repeats across sessions. The actor
// name stands in when PlacementId is invalid; renaming such an actor gives a different id.
FGuid AQD_StructureGridActor::MakeTemplateInstanceId() const {
  FString Text;
  if (const ULevel* Level = GetLevel()) {
    Text = Level->GetPathName();
    const FString Package = Level->GetPackage() ? Level->GetPackage()->GetName() : FString();
    const FString Unprefixed = Level->GetPackageNameWithoutPIEPrefix();
    // Play-in-editor adds a prefix to the package name, which would give the same level another
    // id. A path starting with /Game/UEDPIE_0_Camp is rewritten to start with /Game/Camp, and the
    // rest of the path is kept.
    if (!Package.empty() && Package != Unprefixed && Text.starts_with(Package)) {
      Text = Unprefixed + FString(Text.substr(Package.size()));
    }
  }
  Text += ":";
  Text += PlacementId.IsValid() ? PlacementId.ToString(EGuidFormats::Digits) : GetName();
  return FGuid::NewDeterministicGuid(Text, 0);
}

// ---- Chunks ----------------------------------------------------------------------------------

bool AQD_StructureGridActor::CanAcceptRecords(int32 AddCount, int32 AddBytes) const {
  // Both limits may be reached exactly: with room for three records, adding three passes and four
  // fails. The byte total is recounted over the whole list, so the cost grows with the chunk's
  // size.
  if (!bIsRuntimeChunk || bEndingPlay) return false;
  if (GetStructureRecordCount() + AddCount > MaxChunkRecords) return false;
  return GetEstimatedRecordBytes() + AddBytes <= MaxChunkBytes;
}

void AQD_StructureGridActor::RefreshChunkRelevance() {
  if (!IsServer() || !bIsRuntimeChunk) return;
  // Starts invalid and stays so if no component has bounds, in which case the old distance is
  // kept. Otherwise the box becomes a sphere around its centre with half the diagonal as radius: a
  // flat box of 600 by 800 has diagonal 1000 and radius 500.
  FBox Box;
  ForEachComponent(false, [&](UActorComponent* Component) {
    if (const auto* Scene = Cast<USceneComponent>(Component)) {
      const FBox ComponentBox = QD_GetComponentBounds(Scene);
      if (ComponentBox.IsValid) Box += ComponentBox;
    }
  });
  if (!Box.IsValid) return;
  ExtendChunkRelevance(Box.GetCenter(), (Box.Max - Box.Min).Size() * 0.5);
}

void AQD_StructureGridActor::ExtendChunkRelevance(const FVector& Center, double Radius) {
  if (!IsServer() || !bIsRuntimeChunk) return;
  // The whole owner chain covers the sphere: attached chunks are seen only with their owner.
  if (auto* OwnerGrid = Cast<AQD_StructureGridActor>(GetOwner())) OwnerGrid->ExtendChunkRelevance(Center, Radius);
  const FVector Location = GetRootComponent() ? GetActorLocation() : FVector::ZeroVector;
  // The distance from the actor to the far side of the sphere, plus a margin. It is stored
  // squared, and the larger of old and new wins, so the range only grows here and does not shrink
  // when records are removed.
  const double Reach = FVector::Dist(Location, Center) + Radius + ChunkRelevanceMargin;
  NetCullDistanceSquared = static_cast<float>(FMath::Max(Reach * Reach, static_cast<double>(NetCullDistanceSquared)));
}

// ---- Support visuals -------------------------------------------------------------------------

bool AQD_StructureGridActor::CanPublishVisual(FStructureId StructureId, FStructureRecord& OutRecord) const {
  return IsServer() && bIsRuntimeChunk && !bEndingPlay && IsCurrentRecordOwner(StructureId) &&
         FindStructureRecord(StructureId, OutRecord);
}

const FStructureSupportVisual* AQD_StructureGridActor::FindSupportVisual(FStructureId StructureId) const {
  for (const FStructureSupportVisual& Visual : SupportVisuals.Items) {
    if (Visual.StructureId == StructureId) return &Visual;
  }
  return nullptr;
}

void AQD_StructureGridActor::SetSupportVisual(FStructureId StructureId, float Support, float ServerChangeTime) {
  // The cast is sound because this method is not const, so the entry it points to is not a const
  // object either.
  FStructureSupportVisual* Visual = const_cast<FStructureSupportVisual*>(FindSupportVisual(StructureId));
  if (!Visual) {
    // A 129th entry is dropped: visuals are bounded per chunk like its records.
    if (Num(SupportVisuals.Items) >= MaxChunkRecords) return;
    Visual = &SupportVisuals.Items.emplace_back();
    Visual->StructureId = StructureId;
  }
  Visual->Support = Support;
  Visual->ServerChangeTime = ServerChangeTime;
  SupportVisuals.MarkItemDirty(*Visual);
  QD::Net::FlushNetDormancy(this);
  QD::Net::ForceNetUpdate(this);
  ReceiveStructureSupportVisualChanged(StructureId);
}

// Only a root takes the given value, stamped with the current server time. For a child the
// argument is ignored and its parent's visual is copied, so parents have to be published before
// their children.
void AQD_StructureGridActor::PublishStructureSupportVisual(FStructureId StructureId, float Support) {
  FStructureRecord Record;
  // A stored NaN would stick: its difference from any later value is NaN, which never compares
  // greater than the tolerance, so no update would follow.
  if (!std::isfinite(Support) || !CanPublishVisual(StructureId, Record)) return;
  if (!Record.IsRoot()) {
    CopyStructureSupportVisual(StructureId);
    return;
  }
  const FStructureSupportVisual* Existing = FindSupportVisual(StructureId);
  if (!Existing || std::abs(Existing->Support - Support) > 1e-8f) {
    SetSupportVisual(StructureId, Support, static_cast<float>(GetWorld()->GetTimeSeconds()));
  }
}

// Copies the parent's change time as well as its value, so the effect runs in step along the
// structure. If the root changed at 50.0 and the child copies at 50.3, the child still stores
// 50.0. The parent may sit in another chunk, so it is found through the construction subsystem.
void AQD_StructureGridActor::CopyStructureSupportVisual(FStructureId StructureId) {
  FStructureRecord Record;
  if (!CanPublishVisual(StructureId, Record) || Record.IsRoot()) return;
  const UKestruneConstructionSubsystem* Construction = GetConstruction();
  const AQD_StructureGridActor* ParentGrid = Construction ? Construction->FindRecordGrid(Record.ParentStructureId) : nullptr;
  const FStructureSupportVisual* Parent = ParentGrid ? ParentGrid->FindSupportVisual(Record.ParentStructureId) : nullptr;
  if (!Parent) return;
  const FStructureSupportVisual* Existing = FindSupportVisual(StructureId);
  // Times are compared exactly because they are copied, not computed; any difference means that
  // the parent has changed since.
  if (!Existing || std::abs(Existing->Support - Parent->Support) > 1e-8f ||
      Existing->ServerChangeTime != Parent->ServerChangeTime) {
    SetSupportVisual(StructureId, Parent->Support, Parent->ServerChangeTime);
  }
}

// Reports a visual only during the first second after its change. Both outputs are zeroed first,
// so they are defined even on a false result.
bool AQD_StructureGridActor::GetActiveStructureSupportVisual(FStructureId StructureId, float& Support,
                                                             float& LocalStartTime) const {
  Support = 0.f;
  LocalStartTime = 0.f;
  const FStructureSupportVisual* Visual = FindSupportVisual(StructureId);
  const UWorld* World = GetWorld();
  if (!Visual || bEndingPlay || !World || !IsCurrentRecordOwner(StructureId)) return false;
  // The change time is the server's: a client measures it against its estimate of that clock.
  double Now = World->GetTimeSeconds();
  if (World->IsNetMode(NM_Client)) {
    const AGameStateBase* GameState = World->GetGameState();
    if (!GameState) return false;
    Now = GameState->GetServerWorldTimeSeconds();
  }
  const double Elapsed = Now - Visual->ServerChangeTime;
  // Elapsed is negative when the client's clock estimate lags behind the server's change time; the
  // visual is then not active yet. At exactly one second it is over.
  if (Elapsed < 0.0 || Elapsed >= 1.0) return false;
  Support = Visual->Support;
  // Converts the start to this machine's own clock. With a server change at 100.0, an estimated
  // server time of 100.4 and a local time of 37.0, the effect began 0.4 seconds ago, at local time
  // 36.6.
  LocalStartTime = static_cast<float>(World->GetTimeSeconds() - Elapsed);
  return true;
}

void AQD_StructureGridActor::WriteStructureInstanceVisuals(UInstancedStaticMeshComponent* Component, int32 InstanceIndex,
                                                           float Highlight, float Support, float LocalStartTime,
                                                           bool bActive) const {
  constexpr int32 Floats = 32;
  if (!IsValid(Component) || Component->IsBeingDestroyed() || Component->GetNumCustomDataFloats() < Floats ||
      InstanceIndex < 0 || InstanceIndex >= Component->GetInstanceCount()) {
    return;
  }
  // Custom data lies in one flat array, one block per instance. With 32 floats each, instance 3
  // starts at 96, so its highlight is element 107 and its active flag element 127. The array's own
  // length is checked before a raw pointer is taken into it.
  const std::size_t Start = static_cast<std::size_t>(InstanceIndex) * Component->GetNumCustomDataFloats();
  if (Start + Floats > Component->PerInstanceSMCustomData.size()) return;
  float* Data = Component->PerInstanceSMCustomData.data() + Start;
  float Next[Floats];
  std::copy(Data, Data + Floats, Next);
  Next[11] = Highlight;
  Next[29] = LocalStartTime;
  Next[30] = Support;
  Next[31] = bActive ? 1.f : 0.f;
  // A render-state rebuild is costly, so unchanged data ends the call here. The comparison is by
  // bits: 0.0 and -0.0 count as different, and an identical NaN counts as equal.
  if (std::memcmp(Next, Data, sizeof(Next)) == 0) return;
  std::copy(Next, Next + Floats, Data);
  Component->MarkRenderStateDirty();
}

// ---- Instance rendering ----------------------------------------------------------------------

namespace {
// The switch that tells a structure material to read the instance visuals from custom data.
const FName InstanceVisualsParameter("QD_StructureInstanceVisualsV1");

// Writes each byte as two hex digits, so a slash becomes 2F and the result has only letters and
// digits. Different paths give different texts, which makes it usable as a component name.
FString UpperHex(const FString& Text) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  FString Out;
  Out.reserve(Text.size() * 2);
  for (const unsigned char C : Text) {
    Out.push_back(Digits[C >> 4]);
    Out.push_back(Digits[C & 15]);
  }
  return Out;
}

// A slot's material: the component's override, else the mesh's own.
UMaterialInterface* GetSlotMaterial(const UStaticMeshComponent* Component, int32 Slot) {
  if (auto* Override = Cast<UMaterialInterface>(Component->GetMaterial(Slot))) return Override;
  const UStaticMesh* Mesh = Component->GetStaticMesh();
  if (!Mesh || Slot >= Num(Mesh->GetStaticMaterials())) return nullptr;
  return Mesh->GetStaticMaterials()[static_cast<std::size_t>(Slot)].MaterialInterface.Get();
}

// Takes the larger count, since overrides and mesh slots need not match: two overrides on a mesh
// with three slots give 3. Zero means there is nothing to dress.
int32 GetSlotCount(const UStaticMeshComponent* Component) {
  const UStaticMesh* Mesh = Component->GetStaticMesh();
  return std::max(Num(Component->OverrideMaterials), Mesh ? Num(Mesh->GetStaticMaterials()) : 0);
}
}  // namespace

// The name depends only on the mesh path, so server and client build the same one, and
// SetNetAddressable lets the component be referred to by that name over the network.
UInstancedStaticMeshComponent* AQD_StructureGridActor::CreateStructureMeshLayerComponent(UStaticMesh* Mesh) {
  if (!IsValid(Mesh)) return nullptr;
  const FName Name("StructureMesh_" + UpperHex(Mesh->GetPathName()));
  // A second request for the same mesh returns null, not the existing component, so the caller has
  // to keep the first result.
  if (StaticFindObjectFast(UObject::StaticClass(), this, Name)) return nullptr;
  auto* Component = NewObject<UInstancedStaticMeshComponent>(this, UInstancedStaticMeshComponent::StaticClass(), Name);
  if (!Component) return nullptr;
  Component->CreationMethod = EComponentCreationMethod::Instance;
  AddInstanceComponent(Component);
  Component->SetNetAddressable();
  Component->OnComponentCreated();
  // Attachment is set up before registration, because SetupAttachment is meant for components that
  // are not registered yet.
  if (USceneComponent* Root = GetRootComponent()) Component->SetupAttachment(Root);
  Component->RegisterComponent();
  return Component;
}

// Works only on a component without instances and returns true only if all slots were converted.
// Materials are checked and created first and assigned last, so a failure leaves the component
// with the materials it had.
bool AQD_StructureGridActor::InitializeStructureInstanceMaterials(UInstancedStaticMeshComponent* Component) const {
  const UWorld* World = GetWorld();
  if (!IsValid(Component) || Component->IsBeingDestroyed() || (World && World->IsNetMode(NM_DedicatedServer)) ||
      Component->GetInstanceCount() > 0) {
    return false;
  }
  const int32 Slots = GetSlotCount(Component);
  if (Slots == 0) return false;
  TArray<UMaterialInterface*> Materials;
  for (int32 Slot = 0; Slot < Slots; ++Slot) {
    UMaterialInterface* Material = GetSlotMaterial(Component, Slot);
    UMaterialInterface* Base = Material ? Material->GetBaseMaterial() : nullptr;
    // One slot without the parameter rejects the whole component, so a mesh never shows the effect
    // on only some of its slots.
    if (!Base || !Base->ScalarParameterDefaults.contains(InstanceVisualsParameter)) return false;
    Materials.push_back(Material);
  }
  TArray<UMaterialInstanceDynamic*> Instances;
  for (UMaterialInterface* Material : Materials) {
    UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Material, Component);
    if (!Instance) return false;
    Instance->SetScalarParameterValue(InstanceVisualsParameter, 1.f);
    Instances.push_back(Instance);
  }
  // WriteStructureInstanceVisuals ignores components with fewer than 32 floats, so the room is
  // made here, before any instance is added.
  if (Component->GetNumCustomDataFloats() < 32) Component->SetNumCustomDataFloats(32);
  for (int32 Slot = 0; Slot < Slots; ++Slot) Component->SetMaterial(Slot, Instances[static_cast<std::size_t>(Slot)]);
  return true;
}

void AQD_StructureGridActor::SetComponentAffectsNavigation(UPrimitiveComponent* Component, bool bCanAffect) {
  if (IsValid(Component) && !Component->IsBeingDestroyed()) Component->SetCanEverAffectNavigation(bCanAffect);
}

// ---- Client reconciliation -------------------------------------------------------------------

void AQD_StructureGridActor::ReconcileReplicatedRecords() {
  UKestruneConstructionSubsystem* Construction = GetConstruction();
  if (!Construction || bEndingPlay) return;
  // The replication id and key together identify one state of an item, since marking an item dirty
  // changes its key. Comparing them finds new and changed records without comparing fields.
  TMap<int32, FRepKey> Current;
  for (const FStructureRecord& Record : StructureRecords.Items) {
    Current[Record.StructureId.Id] = {Record.ReplicationID, Record.ReplicationKey};
  }
  // Ids that are gone are dealt with first. The removal event uses the stored old copy, because
  // the replicated array no longer has the record.
  for (const auto& [Id, Seen] : LastSeenRecords) {
    if (Current.contains(Id)) continue;
    Construction->UnregisterRecordOwner(this, Id);
    ReceiveStructureRecordRemoved(Seen);
  }
  // All records are registered before any add event is raised, so a listener handling a child can
  // already find a parent that stands later in the list.
  for (const FStructureRecord& Record : StructureRecords.Items) Construction->RegisterRecordOwner(this, Record);
  for (const FStructureRecord& Record : StructureRecords.Items) {
    const int32 Id = Record.StructureId.Id;
    const auto Seen = LastSeenRecordKeys.find(Id);
    if (Seen != LastSeenRecordKeys.end() && Seen->second == FRepKey{Record.ReplicationID, Record.ReplicationKey}) continue;
    if (Construction->FindRecordGrid(Record.StructureId) != this) continue;
    // A changed record is reported as a removal of its old copy followed by an add, so listeners
    // need no separate update path.
    if (const auto Old = LastSeenRecords.find(Id); Old != LastSeenRecords.end()) ReceiveStructureRecordRemoved(Old->second);
    ReceiveStructureRecordAdded(Record);
  }
  // The copies are renewed only after the events, which still needed the old ones.
  LastSeenRecords.clear();
  for (const FStructureRecord& Record : StructureRecords.Items) LastSeenRecords[Record.StructureId.Id] = Record.CleanCopy();
  LastSeenRecordKeys = std::move(Current);
}

// Raises events only for entries whose key is new or changed. Vanished visuals raise none here;
// their ids just drop out of the remembered keys, so a visual that returns later counts as new.
void AQD_StructureGridActor::ReconcileReplicatedVisuals() {
  const UKestruneConstructionSubsystem* Construction = GetConstruction();
  TMap<int32, FRepKey> Current;
  for (const FStructureSupportVisual& Visual : SupportVisuals.Items) {
    Current[Visual.StructureId.Id] = {Visual.ReplicationID, Visual.ReplicationKey};
  }
  for (const FStructureSupportVisual& Visual : SupportVisuals.Items) {
    const auto Seen = LastSeenVisualKeys.find(Visual.StructureId.Id);
    if (Seen != LastSeenVisualKeys.end() && Seen->second == FRepKey{Visual.ReplicationID, Visual.ReplicationKey}) continue;
    if (Construction && Construction->FindRecordGrid(Visual.StructureId) == this) {
      ReceiveStructureSupportVisualChanged(Visual.StructureId);
    }
  }
  LastSeenVisualKeys = std::move(Current);
}
