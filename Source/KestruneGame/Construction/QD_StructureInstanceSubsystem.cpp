/*
 * Turns structure templates and saved records into live records on grid chunks, on the server side
 * only, and keeps what a save needs to rebuild them. A request goes through RequestRealization,
 * waits in PendingRealizations while its template loads, and ends in RealizeRecords, which gives
 * each record a new id and appends it to a grid. LiveInstances lists what stands in this world,
 * Instances holds the snapshots that go into the save, and InstanceGrids tells which grids hold
 * records of an instance. An unchanged instance stays out of Instances until MarkInstanceModified
 * copies it there. While bApplyingRecords is set, appended records do not count as changes.
 * RestoreInstancesFromSave must run after the saved properties are loaded, and
 * FlushModifiedInstances before they are written.
 */
#include "KestruneGame/Construction/QD_StructureInstanceSubsystem.h"

#include <algorithm>

#include "Framework/AssetManager.h"
#include "KestruneGame/Construction/KestruneConstructionSubsystem.h"
#include "KestruneGame/Construction/QD_StructureAsset.h"
#include "KestruneGame/Construction/QD_StructureGridActor.h"
#include "Net/NetDriver.h"
#include "Object/CoreStructs.h"
#include "Object/Reflection.h"
#include "World/ActorIterator.h"
#include "World/World.h"

using namespace QD::Structure;


QD_IMPLEMENT_ENUM(EQD_StructureRealizationMode, KestruneGame) {
  E.Value("EQD_StructureRealizationMode::LevelOwned", int64(EQD_StructureRealizationMode::LevelOwned));
  E.Value("EQD_StructureRealizationMode::CellMerged", int64(EQD_StructureRealizationMode::CellMerged));
}

QD_IMPLEMENT_STRUCT(FQD_StructureInstanceSnapshot, KestruneGame) {
  QD_PROPERTY(R, TemplateAsset, CPF_SaveGame);
  QD_PROPERTY(R, TemplateVersion, CPF_SaveGame);
  QD_PROPERTY(R, WorldTransform, CPF_SaveGame);
  QD_PROPERTY(R, Mode, CPF_SaveGame);
  QD_PROPERTY(R, Records, CPF_SaveGame);
  QD_PROPERTY(R, LastFlushedAt, CPF_SaveGame);
}

// Instances is saved but LiveInstances is transient, so an instance that was never modified leaves
// no snapshot in the save and is built from its template again.
QD_IMPLEMENT_CLASS(UQD_StructureInstanceSubsystem, KestruneGame) {
  QD_PROPERTY(R, SchemaVersion, CPF_SaveGame);
  QD_PROPERTY(R, AllocationHighWatermark, CPF_SaveGame);
  QD_PROPERTY(R, Instances, CPF_SaveGame);
  QD_PROPERTY(R, PlayerRecords, CPF_SaveGame);
  QD_PROPERTY(R, QuarantinedPlayerRecords, CPF_SaveGame);
  QD_PROPERTY(R, LiveInstances, CPF_Transient);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, RestoreInstancesFromSave, Callable);
  QD_FUNCTION(R, FlushModifiedInstances, Callable);
  QD_FUNCTION(R, DumpInstanceRegistry, Callable | FUNC_Const);
  QD_FUNCTION(R, HasUnresolvedTemplates, Callable | FUNC_Const);
  QD_FUNCTION(R, IsApplyingRecords, Callable | FUNC_Const);
}

namespace {

// Sets the flag for a scope and puts the previous value back.
struct FApplyingScope {
  // Scopes may nest: RestoreInstancesFromSave holds one while RealizeRecords opens another. The
  // inner one finds true and puts true back, so the flag drops only when the outermost scope ends;
  // a plain reset to false would end the outer scope early.
  FApplyingScope(bool& InFlag) : Flag(InFlag), bPrevious(InFlag) { Flag = true; }
  ~FApplyingScope() { Flag = bPrevious; }
  bool& Flag;
  bool bPrevious;
};

// Roots first, keeping the order within roots and within attached pieces.
TArray<FStructureRecord> RootsFirst(const TArray<FStructureRecord>& Records) {
  TArray<FStructureRecord> Sorted = Records;
  std::stable_sort(Sorted.begin(), Sorted.end(),
                   [](const FStructureRecord& A, const FStructureRecord& B) { return A.IsRoot() && !B.IsRoot(); });
  return Sorted;
}

bool IsDiagnostics() { return UKestruneConstructionSubsystem::IsLoggingEnabled(); }

}  // namespace

// Clients get no instance of this subsystem, so client code that looks it up has to cope with
// null.
bool UQD_StructureInstanceSubsystem::ShouldCreateSubsystem(UObject* Outer) const {
  if (!Super::ShouldCreateSubsystem(Outer)) return false;
  const UWorld* World = Cast<UWorld>(Outer);
  return World && World->IsGameWorld() && !World->IsNetMode(NM_Client);
}

// The handles are cancelled before the map is cleared, since dropping the entries alone would not
// ask the loader to stop.
void UQD_StructureInstanceSubsystem::Deinitialize() {
  for (auto It = PendingRealizations.begin(); It != PendingRealizations.end(); ++It) CancelPending(It.value());
  PendingRealizations.clear();
  Super::Deinitialize();
}

bool UQD_StructureInstanceSubsystem::IsServerWorld() const {
  const UWorld* World = GetWorld();
  return World && !World->IsNetMode(NM_Client);
}

UKestruneConstructionSubsystem* UQD_StructureInstanceSubsystem::GetConstruction() const {
  UWorld* World = GetWorld();
  UKestruneConstructionSubsystem* Construction = World ? World->GetSubsystem<UKestruneConstructionSubsystem>() : nullptr;
  return IsValid(Construction) ? Construction : nullptr;
}

// Works for an entry without a handle too, such as a request that was realized at once or whose
// load has already failed.
void UQD_StructureInstanceSubsystem::CancelPending(FPendingRealization& Pending) {
  if (Pending.Handle) Pending.Handle->CancelHandle();
  Pending.Handle.reset();
}

// ---- Realization -----------------------------------------------------------------------------

bool UQD_StructureInstanceSubsystem::RealizeStructure(UQD_StructureAsset* Asset, const FTransform& Transform,
                                                      const FGuid& InstanceId, EQD_StructureRealizationMode Mode,
                                                      AQD_StructureGridActor* LevelOwner,
                                                      TArray<FStructureId>& CreatedIds) {
  // An instance without a valid id is refused here. Player records, which have none, go straight
  // to RealizeRecords from RestorePlayerRecords.
  if (!IsServerWorld() || SchemaVersion != 1 || !InstanceId.IsValid() || !IsTransformValid(Transform)) return false;
  if (Mode == EQD_StructureRealizationMode::LevelOwned && !LevelOwner) return false;
  // Asking again for a standing instance is harmless: it returns true, adds nothing and leaves
  // CreatedIds as it was. For LevelOwned this holds only for the same owner; a second grid with
  // the same id is refused, because both would claim one set of records.
  if (LiveInstances.contains(InstanceId)) {
    if (Mode == EQD_StructureRealizationMode::CellMerged) return true;
    const auto Owner = LevelOwners.find(InstanceId);
    if (Owner != LevelOwners.end() && Owner->second.Get() == LevelOwner) return true;
    UE_LOG(LogQD_StructureInstances, Error, "Duplicate level structure identity %s on %s", *InstanceId.ToString(),
           *GetNameSafe(LevelOwner));
    return false;
  }
  FQD_StructureInstanceSnapshot Snapshot;
  bool bKeepCompoundIds = false;
  // A saved snapshot wins over the template. Its records, version and world transform are used,
  // the Transform argument is ignored, and Asset may be null because it only serves the version
  // message. The mode must still match, since it decides which chunks may take the records.
  if (const auto Saved = Instances.find(InstanceId); Saved != Instances.end()) {
    if (Saved->second.Mode != Mode) {
      UE_LOG(LogQD_StructureInstances, Error, "Realization mode mismatch for saved instance %s", *InstanceId.ToString());
      return false;
    }
    Snapshot = Saved->second;
    bKeepCompoundIds = true;
    if (IsDiagnostics() && Asset && Asset->TemplateVersion != Snapshot.TemplateVersion) {
      UE_LOG(LogQD_StructureInstances, Display, "Instance %s retains snapshot version %d (template version %d).",
             *InstanceId.ToString(), Snapshot.TemplateVersion, Asset->TemplateVersion);
    }
  } else {
    TArray<FText> Errors;
    if (!Asset || !Asset->ValidateRecords(Errors)) {
      FString Joined;
      for (const FText& Error : Errors) Joined += (Joined.empty() ? "" : "; ") + Error.ToString();
      UE_LOG(LogQD_StructureInstances, Error, "Cannot realize structure %s: %s",
             Asset ? *Asset->GetName() : "None", *Joined);
      return false;
    }
    Snapshot.TemplateAsset = TSoftObjectPtr<UQD_StructureAsset>(Asset);
    Snapshot.TemplateVersion = Asset->TemplateVersion;
    Snapshot.Records = Asset->Records;
    Snapshot.Mode = Mode;
    Snapshot.WorldTransform = Transform;
  }
  // Entered before RealizeRecords runs, because that method empties the Records of this entry once
  // the grids hold them. A failure takes both entries out again, so a later call does not mistake
  // the instance for a standing one.
  LiveInstances[InstanceId] = Snapshot;
  LevelOwners[InstanceId] = LevelOwner;
  if (!RealizeRecords(Snapshot, InstanceId, LevelOwner, bKeepCompoundIds, CreatedIds)) {
    LiveInstances.erase(InstanceId);
    LevelOwners.erase(InstanceId);
    return false;
  }
  return true;
}

// Checks and remaps the whole batch before it touches a grid, so bad input fails with nothing
// appended. Structure ids taken before a failure stay spent.
bool UQD_StructureInstanceSubsystem::RealizeRecords(const FQD_StructureInstanceSnapshot& Snapshot,
                                                    const FGuid& InstanceId, AQD_StructureGridActor* LevelOwner,
                                                    bool bKeepCompoundIds, TArray<FStructureId>& CreatedIds) {
  UKestruneConstructionSubsystem* Construction = GetConstruction();
  if (!Construction || !IsTransformValid(Snapshot.WorldTransform)) return false;
  TArray<FStructureRecord> Batch = RootsFirst(Snapshot.Records);
  TMap<int32, int32> NewIds;
  // First pass: every old id gets a new one and each transform goes from instance space to world
  // space. Negative and repeated ids are refused, as the map could not tell duplicates apart; id 0
  // is accepted. Without rotation or scale, a record at X 200 in an instance at X 1000 ends at X
  // 1200.
  for (FStructureRecord& Record : Batch) {
    if (Record.StructureId.Id < 0 || NewIds.contains(Record.StructureId.Id)) return false;
    if (!IsTransformValid(Record.Transform) || !Record.AssetId.IsValid()) return false;
    NewIds[Record.StructureId.Id] = Construction->TakeNextStructureId();
    Record.Transform = Record.Transform * Snapshot.WorldTransform;
    if (!IsTransformValid(Record.Transform)) return false;
  }
  // Parents are checked in a pass of their own, when NewIds is complete, so that the at() lookups
  // below cannot miss.
  for (const FStructureRecord& Record : Batch) {
    if (!Record.IsRoot() && !NewIds.contains(Record.ParentStructureId.Id)) return false;
  }
  TMap<FGuid, FGuid> Compounds;
  for (FStructureRecord& Record : Batch) {
    // The record's own id is replaced first, then its parent link through the same map. If old
    // root 3 became 100 and old piece 5 became 101, the piece ends as 101 with parent 100.
    Record.StructureId = FStructureId(NewIds.at(Record.StructureId.Id));
    if (!Record.IsRoot()) Record.ParentStructureId = FStructureId(NewIds.at(Record.ParentStructureId.Id));
    Record.InstanceId = InstanceId;
    // Pieces that shared a compound id in the template share a new one here, and two instances of
    // the same template never share any. Saved records keep theirs, as these already belong to
    // this one instance.
    if (!bKeepCompoundIds) {
      const auto Found = Compounds.find(Record.CompoundId);
      Record.CompoundId = Found != Compounds.end() ? Found->second : (Compounds[Record.CompoundId] = FGuid::NewGuid());
    }
    // Records with this flag bit skip classification: they count as grounded, and not on an actor,
    // whatever the template stored.
    if (Record.Flags & 1) {
      Record.bGrounded = true;
      Record.bGroundedOnActor = false;
      Record.bGroundingClassified = true;
    }
  }
  {
    // Without this scope, NoteRecordAppended would add each record to a saved snapshot that still
    // lists the same pieces under their old ids.
    FApplyingScope Applying(bApplyingRecords);
    TArray<AQD_StructureGridActor*> Grids;
    // Chunks for CellMerged records get no save owner, so GatherPlayerRecords also visits them and
    // has to tell the records apart by InstanceId.
    AQD_StructureGridActor* SaveOwner = Snapshot.Mode == EQD_StructureRealizationMode::LevelOwned ? LevelOwner : nullptr;
    // Room is found for the whole batch before the first append. Grids runs parallel to Batch:
    // Grids[I] is the target of Batch[I].
    if (!AllocateRecordsToChunks(Batch, SaveOwner, Grids, false)) return false;
    for (std::size_t I = 0; I < Batch.size(); ++I) {
      Grids[I]->AppendRecord(Batch[I]);
      CreatedIds.push_back(Batch[I].StructureId);
    }
  }
  // The pieces now carry new ids, so a saved snapshot is read back from the grids. With the old
  // ids left in it, NoteRecordRemoved would no longer find the record to drop.
  if (const auto Saved = Instances.find(InstanceId); Saved != Instances.end()) {
    RefreshSnapshotFromGrids(InstanceId, Instances[InstanceId]);
  }
  // From here the grids hold the records and the live entry keeps only template, version,
  // transform and mode. The contains test keeps the player batch, whose id is invalid, from
  // creating an entry.
  if (LiveInstances.contains(InstanceId)) LiveInstances[InstanceId].Records.clear();
  if (LevelOwner) {
    LevelOwner->TemplateInstanceId = InstanceId;
    LevelOwner->RealizedTemplateVersion = Snapshot.TemplateVersion;
    QD::Net::ForceNetUpdate(LevelOwner);
  }
  return true;
}

// Rebuilds Records from the grids and leaves the other snapshot fields alone. Transforms go back
// to instance space, so X 1200 in an instance at X 1000 is stored as 200 and can be multiplied
// again on restore. If no grid was ever registered, Records ends empty and LastFlushedAt keeps its
// value.
void UQD_StructureInstanceSubsystem::RefreshSnapshotFromGrids(const FGuid& InstanceId,
                                                              FQD_StructureInstanceSnapshot& Snapshot) const {
  Snapshot.Records.clear();
  const auto Grids = InstanceGrids.find(InstanceId);
  if (Grids == InstanceGrids.end()) return;
  for (const TWeakObjectPtr<AQD_StructureGridActor>& Weak : Grids->second) {
    const AQD_StructureGridActor* Grid = Weak.Get();
    if (!Grid) continue;
    for (const FStructureRecord& Record : Grid->StructureRecords.Items) {
      // One chunk can hold records of several instances and of players, so each record is tested.
      if (Record.InstanceId != InstanceId) continue;
      FStructureRecord Copy = Record.CleanCopy();
      Copy.Transform = RelativeTo(Copy.Transform, Snapshot.WorldTransform);
      Snapshot.Records.push_back(std::move(Copy));
    }
  }
  Snapshot.LastFlushedAt = UnixNow();
}

// The first change to a live instance copies it into Instances and thereby into the save. Later
// calls return at once, because NoteRecordAppended and NoteRecordRemoved keep an existing snapshot
// current.
void UQD_StructureInstanceSubsystem::MarkInstanceModified(const FGuid& InstanceId) {
  if (bApplyingRecords || !InstanceId.IsValid() || Instances.contains(InstanceId)) return;
  const auto Live = LiveInstances.find(InstanceId);
  if (Live == LiveInstances.end()) return;
  FQD_StructureInstanceSnapshot Snapshot = Live->second;
  RefreshSnapshotFromGrids(InstanceId, Snapshot);
  Instances[InstanceId] = std::move(Snapshot);
}

// The grid is registered before the flag is tested. Records appended during a realization need
// this as well, since RefreshSnapshotFromGrids finds grids only through InstanceGrids.
void UQD_StructureInstanceSubsystem::NoteRecordAppended(AQD_StructureGridActor* Grid, const FStructureRecord& Record) {
  TArray<TWeakObjectPtr<AQD_StructureGridActor>>& Grids = InstanceGrids[Record.InstanceId];
  AddUnique(Grids, TWeakObjectPtr<AQD_StructureGridActor>(Grid));
  if (bApplyingRecords || !Instances.contains(Record.InstanceId)) return;
  FQD_StructureInstanceSnapshot& Snapshot = Instances[Record.InstanceId];
  FStructureRecord Copy = Record.CleanCopy();
  Copy.Transform = RelativeTo(Copy.Transform, Snapshot.WorldTransform);
  Snapshot.Records.push_back(std::move(Copy));
  Snapshot.LastFlushedAt = UnixNow();
}

// Unlike NoteRecordAppended, this does not look at bApplyingRecords, so removals made during a
// restore also edit Instances.
void UQD_StructureInstanceSubsystem::NoteRecordRemoved(const FStructureRecord& Record) {
  if (!Instances.contains(Record.InstanceId)) return;
  FQD_StructureInstanceSnapshot& Snapshot = Instances[Record.InstanceId];
  std::erase_if(Snapshot.Records, [&](const FStructureRecord& R) { return R.StructureId == Record.StructureId; });
  Snapshot.LastFlushedAt = UnixNow();
}

void UQD_StructureInstanceSubsystem::RequestRealization(const TSoftObjectPtr<UQD_StructureAsset>& TemplateAsset,
                                                        const FTransform& Transform, const FGuid& InstanceId,
                                                        EQD_StructureRealizationMode Mode,
                                                        AQD_StructureGridActor* LevelOwner) {
  const UWorld* World = GetWorld();
  if (!World || World->bIsTearingDown || !IsServerWorld() || SchemaVersion != 1 || !InstanceId.IsValid() ||
      !IsTransformValid(Transform)) {
    return;
  }
  if (Mode == EQD_StructureRealizationMode::LevelOwned &&
      (!IsValid(LevelOwner) || LevelOwner->IsActorBeingDestroyed())) {
    return;
  }
  // One request per id at a time. A repeat from the same owner is dropped silently, one from
  // another owner is logged and dropped.
  if (const auto Pending = PendingRealizations.find(InstanceId); Pending != PendingRealizations.end()) {
    if (Pending->second.LevelOwner.Get() != LevelOwner) {
      UE_LOG(LogQD_StructureInstances, Error, "Duplicate pending structure identity %s on %s", *InstanceId.ToString(),
             LevelOwner ? *LevelOwner->GetName() : "None");
    }
    return;
  }
  // A saved or live instance needs no template load, because its records come from the snapshot or
  // already stand. Resolve may therefore give null here.
  if (Instances.contains(InstanceId) || LiveInstances.contains(InstanceId)) {
    TArray<FStructureId> Ignored;
    RealizeStructure(UQD_StructureAsset::Resolve(TemplateAsset), Transform, InstanceId, Mode, LevelOwner, Ignored);
    return;
  }
  // The serial ties a load callback to its request. If request 7 is cancelled and the id requested
  // again as 8, a late callback carrying 7 finds 8 in the entry and does nothing.
  const int64 Serial = ++NextRequestSerial;
  FPendingRealization& Pending = PendingRealizations[InstanceId];
  Pending.Snapshot.TemplateAsset = TemplateAsset;
  Pending.Snapshot.WorldTransform = Transform;
  Pending.Snapshot.Mode = Mode;
  Pending.LevelOwner = LevelOwner;
  Pending.Serial = Serial;
  // Recorded while the load is still pending, so that a restore in the meantime can find the owner
  // for a saved LevelOwned snapshot.
  LevelOwners[InstanceId] = LevelOwner;
  if (UQD_StructureAsset::Resolve(TemplateAsset)) {
    OnTemplateLoaded(InstanceId, Serial);
    return;
  }
  // The load may outlive this subsystem, so the callback holds a weak pointer and not this.
  TWeakObjectPtr<UQD_StructureInstanceSubsystem> WeakThis(this);
  std::shared_ptr<FStreamableHandle> Handle = UAssetManager::GetStreamableManager().RequestAsyncLoad(
      TemplateAsset.ToSoftObjectPath(), FStreamableDelegate::CreateLambda([WeakThis, InstanceId, Serial] {
        if (UQD_StructureInstanceSubsystem* Self = WeakThis.Get()) Self->OnTemplateLoaded(InstanceId, Serial);
      }));
  // The callback may already have run inside RequestAsyncLoad and erased the entry, which would
  // leave the Pending reference dangling. The entry is looked up again, and the handle is kept
  // only if it still belongs to this request.
  if (const auto Still = PendingRealizations.find(InstanceId);
      Still != PendingRealizations.end() && Still->second.Serial == Serial) {
    PendingRealizations[InstanceId].Handle = Handle;
  }
  // Without a handle no callback can be relied on, so the outcome is settled now: the template
  // resolves after all, or the failure is logged.
  if (!Handle) OnTemplateLoaded(InstanceId, Serial);
}

// The id comes by value and the entry is copied below, so both stay usable after the map entry is
// erased.
void UQD_StructureInstanceSubsystem::OnTemplateLoaded(FGuid InstanceId, int64 Serial) {
  const auto Found = PendingRealizations.find(InstanceId);
  if (Found == PendingRealizations.end() || Found->second.Serial != Serial) return;
  const UWorld* World = GetWorld();
  FPendingRealization Pending = Found->second;
  AQD_StructureGridActor* Owner = Pending.LevelOwner.Get();
  const bool bOwnerGone = Pending.Snapshot.Mode == EQD_StructureRealizationMode::LevelOwned &&
                          (!IsValid(Owner) || Owner->IsActorBeingDestroyed());
  // With the world or the level owner gone there is nothing left to build for, so the request is
  // dropped and not kept as failed.
  if (!World || World->bIsTearingDown || !IsServerWorld() || bOwnerGone) {
    PendingRealizations.erase(InstanceId);
    LevelOwners.erase(InstanceId);
    return;
  }
  UQD_StructureAsset* Asset = UQD_StructureAsset::Resolve(Pending.Snapshot.TemplateAsset);
  TArray<FStructureId> Created;
  if (Asset && RealizeStructure(Asset, Pending.Snapshot.WorldTransform, InstanceId, Pending.Snapshot.Mode, Owner,
                                Created)) {
    PendingRealizations.erase(InstanceId);
    return;
  }
  // A failed request stays in PendingRealizations with its handle released.
  // RestoreInstancesFromSave picks such entries up and requests them again.
  if (PendingRealizations.contains(InstanceId)) PendingRealizations[InstanceId].Handle.reset();
  UE_LOG(LogQD_StructureInstances, Error, "Failed to realize template %s for instance %s; collapse remains deferred.",
         *Pending.Snapshot.TemplateAsset.ToString(), *InstanceId.ToString());
}

// ---- Save and restore ------------------------------------------------------------------------

TArray<AQD_StructureGridActor*> UQD_StructureInstanceSubsystem::GetAllGridActors() const {
  TArray<AQD_StructureGridActor*> Grids;
  for (TActorIterator<AQD_StructureGridActor> It(GetWorld()); It; ++It) Grids.push_back(*It);
  return Grids;
}

void UQD_StructureInstanceSubsystem::GatherPlayerRecords(TArray<FStructureRecord>& Out) const {
  for (const AQD_StructureGridActor* Grid : GetAllGridActors()) {
    // Player records live on the primary grid and on chunks without a save owner. Records with a
    // valid InstanceId on those chunks are left out, as their instance's snapshot covers them.
    const bool bPlayerGrid = Grid->bIsPrimaryGridActor || (Grid->bIsRuntimeChunk && !Grid->ChunkSaveOwner.Get());
    if (!bPlayerGrid) continue;
    for (const FStructureRecord& Record : Grid->StructureRecords.Items) {
      if (!Record.InstanceId.IsValid()) Out.push_back(Record.CleanCopy());
    }
  }
}

// An invalid id means the player records. The search is then limited to player grids, because
// inline records of level grids may also lack an instance id and must stay.
void UQD_StructureInstanceSubsystem::RemoveInstanceRecords(const FGuid& InstanceId) {
  FApplyingScope Applying(bApplyingRecords);
  for (AQD_StructureGridActor* Grid : GetAllGridActors()) {
    if (!InstanceId.IsValid() && !(Grid->bIsPrimaryGridActor || (Grid->bIsRuntimeChunk && !Grid->ChunkSaveOwner.Get()))) {
      continue;
    }
    // Ids are collected first, so that Items is not being walked while RemoveStructureRecord
    // changes it.
    TArray<FStructureId> Ids;
    for (const FStructureRecord& Record : Grid->StructureRecords.Items) {
      if (Record.InstanceId == InstanceId) Ids.push_back(Record.StructureId);
    }
    for (const FStructureId Id : Ids) Grid->RemoveStructureRecord(Id);
  }
  InstanceGrids.erase(InstanceId);
}

// Brings the saved properties up to date. PlayerRecords is rebuilt from nothing, so calling this
// twice does not double it.
void UQD_StructureInstanceSubsystem::FlushModifiedInstances() {
  if (UKestruneConstructionSubsystem* Construction = GetConstruction()) {
    // Stores the id counter, which a restore uses as its lower bound: with 42 saved, the counter
    // does not start below 42 after loading.
    AllocationHighWatermark = FStructureId(Construction->GetNextStructureId());
  }
  PlayerRecords.clear();
  // Saved player records that did not stand again stay in the save until a restore places them.
  if (bPlayerRecordsUnrealized) {
    for (const FStructureRecord& Record : UnrealizedPlayerRecords) PlayerRecords.push_back(Record.CleanCopy());
  }
  GatherPlayerRecords(PlayerRecords);
  for (auto It = Instances.begin(); It != Instances.end(); ++It) {
    // A saved instance that does not stand now, for example one whose level owner is absent, keeps
    // its stored records. Refreshing it would find no grids and empty them.
    if (LiveInstances.contains(It->first)) RefreshSnapshotFromGrids(It->first, It.value());
  }
}

void UQD_StructureInstanceSubsystem::RestorePlayerRecords() {
  RemoveInstanceRecords(FGuid());
  // A batch fails whole on one bad record; the bad ones are set aside first so that the rest
  // stands. Attached pieces must hang on a root of the same batch, as the save wrote them.
  TArray<FStructureRecord> Accepted;
  TSet<int32> SeenIds;
  TSet<int32> RootIds;
  const UKestruneConstructionSubsystem* Construction = GetConstruction();
  // Roots come first so that RootIds already holds root 10 when piece 12, attached to it, is
  // checked, whatever order the save has. Only accepted roots enter RootIds.
  for (const FStructureRecord& Record : RootsFirst(PlayerRecords)) {
    TOptional<FString> Reason = ValidateChunkRecord(Record, SeenIds, RootIds, Construction, true);
    if (!Reason && Record.InstanceId.IsValid()) Reason = FString("belongs to a template instance");
    if (Reason) {
      UE_LOG(LogQD_StructureInstances, Warning, "Quarantining player structure record %d (%s): %s.",
             Record.StructureId.Id, *Record.AssetId.ToString(), **Reason);
      // A record already in quarantine is not added again, so repeated restores of the same save
      // do not make the list grow.
      const FString Key = MakeRecordKey(Record);
      const bool bKnown = std::any_of(QuarantinedPlayerRecords.begin(), QuarantinedPlayerRecords.end(),
                                      [&](const FStructureRecord& Q) { return MakeRecordKey(Q) == Key; });
      if (!bKnown) QuarantinedPlayerRecords.push_back(Record.CleanCopy());
      continue;
    }
    SeenIds.insert(Record.StructureId.Id);
    if (Record.IsRoot()) RootIds.insert(Record.StructureId.Id);
    Accepted.push_back(Record.CleanCopy());
  }
  FQD_StructureInstanceSnapshot Snapshot;
  Snapshot.Mode = EQD_StructureRealizationMode::CellMerged;
  Snapshot.Records = Accepted;
  TArray<FStructureId> Created;
  // An empty list counts as success. The id passed is invalid, which marks the records as the
  // players' own, and compound ids are kept so that saved groups stay together.
  if (Accepted.empty() || RealizeRecords(Snapshot, FGuid(), nullptr, true, Created)) {
    bPlayerRecordsUnrealized = false;
    UnrealizedPlayerRecords.clear();
    return;
  }
  UE_LOG(LogQD_StructureInstances, Error, "Failed to restore %d player structure records; keeping them in the save.",
         Num(Accepted));
  // FlushModifiedInstances writes these back into PlayerRecords, so a failed restore does not lose
  // them at the next save.
  bPlayerRecordsUnrealized = true;
  UnrealizedPlayerRecords = std::move(Accepted);
}

// The order matters: raise the id counter, withdraw open loads, reset unsaved instances, place
// player records, replay saved instances, then repeat the withdrawn requests.
void UQD_StructureInstanceSubsystem::RestoreInstancesFromSave() {
  if (!GetWorld() || !IsServerWorld()) return;
  if (SchemaVersion != 1) {
    UE_LOG(LogQD_StructureInstances, Error, "Unsupported structure registry schema %d; refusing replay.", SchemaVersion);
    return;
  }
  if (UKestruneConstructionSubsystem* Construction = GetConstruction()) {
    Construction->EnsureStructureIdAtLeast(AllocationHighWatermark);
  }
  FApplyingScope Applying(bApplyingRecords);

  // The map must be empty before the requests below, or RequestRealization would take each id as
  // still pending and return. A moved-from map is not guaranteed to be empty, hence the clear.
  TMap<FGuid, FPendingRealization> Pending = std::move(PendingRealizations);
  PendingRealizations.clear();
  for (auto It = Pending.begin(); It != Pending.end(); ++It) CancelPending(It.value());

  // Live instances without a snapshot in the save go back to their template. The loop walks a copy
  // because it erases from LiveInstances, and the entry must be gone or the new request would
  // count as already done.
  const TMap<FGuid, FQD_StructureInstanceSnapshot> Live = LiveInstances;
  for (const auto& [Id, Snapshot] : Live) {
    if (Instances.contains(Id)) continue;
    AQD_StructureGridActor* Owner = LevelOwners.contains(Id) ? LevelOwners.at(Id).Get() : nullptr;
    RemoveInstanceRecords(Id);
    LiveInstances.erase(Id);
    if (!Snapshot.TemplateAsset.IsNull()) {
      RequestRealization(Snapshot.TemplateAsset, Snapshot.WorldTransform, Id, Snapshot.Mode, Owner);
    }
  }

  RestorePlayerRecords();

  // A copy again: removing and realizing records both edit Instances while this loop still needs
  // the records as they were saved.
  const TMap<FGuid, FQD_StructureInstanceSnapshot> Saved = Instances;
  for (const auto& [Id, Snapshot] : Saved) {
    AQD_StructureGridActor* Owner = LevelOwners.contains(Id) ? LevelOwners.at(Id).Get() : nullptr;
    // A LevelOwned snapshot whose grid is not present stays in Instances untouched. When that grid
    // requests its instance later, RealizeStructure builds it from this snapshot.
    if (!Owner && Snapshot.Mode != EQD_StructureRealizationMode::CellMerged) continue;
    RemoveInstanceRecords(Id);
    LiveInstances[Id] = Snapshot;
    TArray<FStructureId> Created;
    if (!RealizeRecords(Snapshot, Id, Owner, true, Created)) {
      LiveInstances.erase(Id);
      UE_LOG(LogQD_StructureInstances, Error, "Failed to restore instance %s", *Id.ToString());
    }
  }

  // Repeated last, so that an id with a saved snapshot is answered from it, or found standing, and
  // not built fresh from the template.
  for (const auto& [Id, Request] : Pending) {
    RequestRealization(Request.Snapshot.TemplateAsset, Request.Snapshot.WorldTransform, Id, Request.Snapshot.Mode,
                       Request.LevelOwner.Get());
  }
  for (AQD_StructureGridActor* Grid : GetAllGridActors()) {
    if (Grid->bIsRuntimeChunk) Grid->RaiseRebuildStructureInstances();
  }
}

void UQD_StructureInstanceSubsystem::DumpInstanceRegistry() const {
  if (!IsDiagnostics()) return;
  UE_LOG(LogQD_StructureInstances, Display, "Structure registry schema=%d materialized=%d live=%d", SchemaVersion,
         static_cast<int32>(Instances.size()), static_cast<int32>(LiveInstances.size()));
  // Only instances with a snapshot get a line of their own; unmodified live ones appear just in
  // the live count above.
  for (const auto& [Id, Snapshot] : Instances) {
    const auto Grids = InstanceGrids.find(Id);
    UE_LOG(LogQD_StructureInstances, Display, "%s template=%s version=%d records=%d flushed=%lld grids=%d",
           *Id.ToString(), *Snapshot.TemplateAsset.ToString(), Snapshot.TemplateVersion, Num(Snapshot.Records),
           static_cast<long long>(Snapshot.LastFlushedAt), Grids == InstanceGrids.end() ? 0 : Num(Grids->second));
  }
}
