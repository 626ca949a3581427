/*
 * Keeps an index of which grid actor holds which structure record, passes on level changes and
 * reads the construction console variables. RecordOwners leads from a structure id to its grid,
 * which holds the record itself, and AttachedIdsByParent lists the ids attached to a parent.
 * Registering and unregistering have to change both maps together, or attached lookups would miss
 * records or follow outdated links. On clients a chunk serial decides which grid keeps an id,
 * because chunks can arrive out of order.
 */
#include "KestruneGame/Construction/KestruneConstructionSubsystem.h"

#include "KestruneGame/Construction/QD_StructureGridActor.h"
#include "KestruneGame/Core/KestruneConsoleVariables.h"
#include "Object/Reflection.h"
#include "QD_GridInstanceComponent.h"
#include "World/Level.h"
#include "World/PrimitiveComponent.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UKestruneConstructionSubsystem, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_PROPERTY(R, OnStructureTilePlaced, CPF_BlueprintAssignable | CPF_BlueprintCallable);
  QD_PROPERTY(R, OnStructureTileDestroyed, CPF_BlueprintAssignable | CPF_BlueprintCallable);
  QD_FUNCTION(R, EnsureStructureIdAtLeast, FUNC_Native | FUNC_BlueprintCallable, {"StructureId"});
  QD_FUNCTION(R, FindRecordGrid, FUNC_Native | FUNC_BlueprintCallable | FUNC_Const, {"Id"});
  QD_FUNCTION(R, GetAttachedGridRecords, FUNC_Native | FUNC_BlueprintCallable | FUNC_Const, {"ParentId"});
  QD_FUNCTION(R, ReceiveShouldCreateSubsystem, FUNC_Native | FUNC_Event | FUNC_BlueprintEvent | FUNC_Const);
  QD_FUNCTION(R, OnLevelCollisionChanging, FUNC_Native | FUNC_Event | FUNC_BlueprintEvent, {"Level"});
  QD_FUNCTION(R, OnLevelCollisionChanged, FUNC_Native | FUNC_Event | FUNC_BlueprintEvent, {"Level"});
}

QD_IMPLEMENT_CLASS(UQD_GameConstructionSubsystem, KestruneGame) {}

bool UKestruneConstructionSubsystem::ShouldCreateSubsystem(UObject* Outer) const {
  return Super::ShouldCreateSubsystem(Outer) && ReceiveShouldCreateSubsystem();
}

// Stands down when another instantiable construction subsystem wants to be created, so this class
// serves as the fallback. Each candidate is asked through its class default object, which means
// nothing has to be created to decide.
bool UQD_GameConstructionSubsystem::ReceiveShouldCreateSubsystem() const {
  TArray<UClass*> Classes;
  GetDerivedClasses(UKestruneConstructionSubsystem::StaticClass(), Classes);
  for (UClass* Class : Classes) {
    if (Class == GetClass() || !Class->CanBeInstantiated()) continue;
    const auto* Default = Cast<UKestruneConstructionSubsystem>(Class->GetDefaultObject());
    if (Default && Default != this && Default->ReceiveShouldCreateSubsystem()) return false;
  }
  return true;
}

void UKestruneConstructionSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  // These delegates are shared by all worlds, so the handlers filter by world. The handles are
  // kept so that Deinitialize can remove exactly these bindings.
  ChangingHandle = FWorldDelegates::PreLevelRemovedFromWorld.AddUObject(
      this, &UKestruneConstructionSubsystem::HandleLevelChanging);
  ChangedHandle =
      FWorldDelegates::LevelAddedToWorld.AddUObject(this, &UKestruneConstructionSubsystem::HandleLevelChanged);
}

void UKestruneConstructionSubsystem::Deinitialize() {
  FWorldDelegates::PreLevelRemovedFromWorld.Remove(ChangingHandle);
  FWorldDelegates::LevelAddedToWorld.Remove(ChangedHandle);
  ChangingHandle.Reset();
  ChangedHandle.Reset();
  Super::Deinitialize();
}

void UKestruneConstructionSubsystem::EnsureStructureIdAtLeast(FStructureId StructureId) {
  // The counter only ever rises: at 40, an id of 25 leaves it alone and an id of 57 lifts it to
  // 57.
  NextStructureId = FMath::Max(NextStructureId, StructureId.Id);
}

// ---- Record owners ---------------------------------------------------------------------------

const UKestruneConstructionSubsystem::FRecordOwner* UKestruneConstructionSubsystem::FindRecordOwner(
    int32 StructureId) const {
  const auto It = RecordOwners.find(StructureId);
  return It == RecordOwners.end() ? nullptr : &It->second;
}

AQD_StructureGridActor* UKestruneConstructionSubsystem::FindRecordGrid(FStructureId Id) const {
  const FRecordOwner* Owner = FindRecordOwner(Id.Id);
  // Null means either that the id is unknown or that its entry has no live grid, as with an entry
  // a client keeps after unregistering.
  return Owner ? Owner->Grid.Get() : nullptr;
}

bool UKestruneConstructionSubsystem::FindGridRecord(FStructureId Id, FStructureRecord& Record) const {
  const AQD_StructureGridActor* Grid = FindRecordGrid(Id);
  return Grid && Grid->FindStructureRecord(Id, Record);
}

TArray<FStructureRecord> UKestruneConstructionSubsystem::GetAttachedGridRecords(FStructureId ParentId) const {
  TArray<FStructureRecord> Result;
  const auto It = AttachedIdsByParent.find(ParentId.Id);
  if (It == AttachedIdsByParent.end()) return Result;
  for (const int32 Id : It->second) {
    FStructureRecord Record;
    // Attached ids whose grid is gone or no longer has the record are left out, so the result can
    // be shorter than the set.
    if (FindGridRecord(FStructureId(Id), Record)) Result.push_back(Record.CleanCopy());
  }
  return Result;
}

bool UKestruneConstructionSubsystem::RegisterRecordOwner(AQD_StructureGridActor* Grid, const FStructureRecord& Record) {
  if (!Grid) return false;
  const int32 Id = Record.StructureId.Id;
  // Creates the entry the first time an id is seen.
  FRecordOwner& Entry = RecordOwners[Id];
  // Serials are compared on clients only; elsewhere the latest registration wins. If a client's
  // entry has serial 7, a grid with serial 5 is refused, while another with 7 is accepted.
  const bool bClient = GetWorld() && GetWorld()->IsNetMode(NM_Client);
  // A newer chunk already holds the id; an older one arriving late cannot take it back.
  if (bClient && Grid->ChunkSerial < Entry.ChunkSerial) return false;
  AQD_StructureGridActor* Previous = Entry.Grid.Get();
  // The old link goes before the new one is made, since the record may have changed its parent:
  // moving from parent 3 to 8 must not leave the id listed under 3. A negative parent id means
  // unattached; 0 is a usable id.
  if (Entry.ParentStructureId >= 0) {
    if (auto Set = AttachedIdsByParent.find(Entry.ParentStructureId); Set != AttachedIdsByParent.end()) {
      Set.value().erase(Id);
      // Empty sets are removed so that the map does not collect parents with nothing attached.
      if (Set->second.empty()) AttachedIdsByParent.erase(Set);
    }
  }
  Entry.Grid = Grid;
  Entry.ChunkSerial = Grid->ChunkSerial;
  Entry.ParentStructureId = Record.ParentStructureId.Id;
  if (Entry.ParentStructureId >= 0) AttachedIdsByParent[Entry.ParentStructureId].insert(Id);
  // On a client the previous grid may still hold its copy of the record, so the removal is raised
  // there. This comes last, when both maps already name the new owner, so that whatever it sets
  // off finds them consistent.
  if (bClient && Previous && Previous != Grid && !Previous->IsEndingPlay()) {
    FStructureRecord Moved;
    if (Previous->FindStructureRecord(Record.StructureId, Moved)) Previous->RaiseRecordRemoved(Moved);
  }
  return true;
}

void UKestruneConstructionSubsystem::UnregisterRecordOwner(AQD_StructureGridActor* Grid, int32 StructureId) {
  auto It = RecordOwners.find(StructureId);
  // Only the current owner can give up an id. If id 12 has moved from one grid to another, a late
  // call from the first changes nothing. Null is refused because it would match an entry whose
  // weak grid reference is empty.
  if (It == RecordOwners.end() || It->second.Grid.Get() != Grid || !Grid) return;
  if (It->second.ParentStructureId >= 0) {
    if (auto Set = AttachedIdsByParent.find(It->second.ParentStructureId); Set != AttachedIdsByParent.end()) {
      Set.value().erase(StructureId);
      if (Set->second.empty()) AttachedIdsByParent.erase(Set);
    }
  }
  // The parent id stays in an entry that a client keeps. The next registration then tries to
  // unlink an id that is already gone from the set, which does no harm.
  It.value().Grid.Reset();
  // A client keeps the serial so that an older chunk arriving later cannot take the id back.
  if (!(GetWorld() && GetWorld()->IsNetMode(NM_Client))) RecordOwners.erase(It);
}

// ---- Levels and switches ---------------------------------------------------------------------

FBox UKestruneConstructionSubsystem::GetLevelCollisionBounds(const ULevel* Level) {
  // Stays as constructed when the level is missing or nothing in it collides, so callers should
  // check IsValid before using the extents.
  FBox Box;
  if (!Level || Level->IsGarbage()) return Box;
  for (AActor* Actor : Level->GetLiveActors()) {
    if (!IsValid(Actor)) continue;
    TArray<UPrimitiveComponent*> Primitives;
    Actor->GetComponents(Primitives);
    for (const UPrimitiveComponent* Primitive : Primitives) {
      if (!Primitive->IsCollisionEnabled()) continue;
      const FBox ComponentBox = QD_GetComponentBounds(Primitive);
      // A component without valid bounds is skipped so that its meaningless extents do not stretch
      // the union.
      if (ComponentBox.IsValid) Box += ComponentBox;
    }
  }
  return Box;
}

double UKestruneConstructionSubsystem::GetSlowOperationThresholdSeconds() {
  const float Milliseconds =
      KestruneConsoleVariables::CVarks_Construction_SlowOperationThresholdMs.GetValueOnGameThread();
  // Converts milliseconds to seconds, so 250 becomes 0.25; a negative setting is treated as 0.
  return Milliseconds < 0.f ? 0.0 : static_cast<double>(Milliseconds) * 0.001;
}

bool UKestruneConstructionSubsystem::IsConstructionFree() {
  return KestruneConsoleVariables::CVarks_Construction_Free.GetValueOnGameThread();
}
bool UKestruneConstructionSubsystem::IsDebugDrawingEnabled() {
  return KestruneConsoleVariables::CVarbuilding_DebugDraw.GetValueOnGameThread();
}
bool UKestruneConstructionSubsystem::IsDebugDrawingTargetSocketsEnabled() {
  return KestruneConsoleVariables::CVarbuilding_DebugDrawTargetSockets.GetValueOnGameThread();
}
bool UKestruneConstructionSubsystem::IsDebugDrawingSnaptToOtherEnabled() {
  return KestruneConsoleVariables::CVarbuilding_DebugDrawSnapToOther.GetValueOnGameThread();
}
bool UKestruneConstructionSubsystem::IsDebugDrawingStabilityEnabled() {
  // One variable selects between two exclusive modes: 1 for this one and 2 for the hovered variant
  // below. Other values turn both off.
  return KestruneConsoleVariables::CVarbuilding_DebugDrawStability.GetValueOnGameThread() == 1;
}
bool UKestruneConstructionSubsystem::IsDebugDrawingHoveredStabilityEnabled() {
  return KestruneConsoleVariables::CVarbuilding_DebugDrawStability.GetValueOnGameThread() == 2;
}
bool UKestruneConstructionSubsystem::IsLoggingEnabled() {
  return KestruneConsoleVariables::CVarks_Construction_LogDiagnostics.GetValueOnGameThread();
}
bool UKestruneConstructionSubsystem::IsStabilityDisabled() {
  return KestruneConsoleVariables::CVarks_Construction_DisableStability.GetValueOnGameThread();
}
bool UKestruneConstructionSubsystem::IsUsingBuildingDrone() {
  return KestruneConsoleVariables::CVarks_Construction_BuildingDrone.GetValueOnGameThread();
}
bool UKestruneConstructionSubsystem::IsUsingInstancedStructures() {
  // The variable is a number, and any value other than 0 turns instancing on.
  return KestruneConsoleVariables::CVarks_Construction_UseInstancedStructures.GetValueOnGameThread() != 0;
}

bool UKestruneConstructionSubsystem::IsOwnLiveLevel(const ULevel* Level, const UWorld* World) const {
  // The level delegates also fire for other worlds, whose levels must not reach this subsystem's
  // events. The explicit test of World keeps two null worlds from counting as a match.
  return World && World == GetWorld() && IsValid(Level);
}

void UKestruneConstructionSubsystem::HandleLevelChanging(ULevel* Level, UWorld* World) {
  // Runs before the level leaves the world, while its actors can still be examined, for instance
  // by GetLevelCollisionBounds.
  if (IsOwnLiveLevel(Level, World)) OnLevelCollisionChanging(Level);
}

void UKestruneConstructionSubsystem::HandleLevelChanged(ULevel* Level, UWorld* World) {
  // Runs once the level has been added, the counterpart of the removal handler above.
  if (IsOwnLiveLevel(Level, World)) OnLevelCollisionChanged(Level);
}
