/*
 * Takes foliage instances out of their components, remembers them per cell and puts them back when
 * their time comes. On the server RegisterRemovedInstance writes to the cell's partition actor and
 * may schedule a restore; a one-shot timer pops due entries, passes them to that actor and is
 * armed again for the next. Clients keep a set of pending removals, so
 * ApplyReplacementsToComponent can filter components that arrive later. Plants are matched by
 * snapped location and mesh path, while the timetable is keyed by the unrounded location. Code
 * that schedules or shifts restores must call QueueResumeRestores afterwards, or the timer keeps
 * its old due time.
 */
#include "KestruneGame/Foliage/QD_FoliageReplacementWorldSubsystem.h"

#include <algorithm>
#include <cmath>

#include "Core/Hash.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Foliage/QD_InteractableFoliageStaticMeshComponent.h"
#include "KestruneGame/Settings/KestruneTags.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "QD_GridQuerySubsystem.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "QD_SaveLoadObject.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FQD_FoliageRestoreEntry, KestruneGame) {
  QD_PROPERTY(R, ExpireTime, CPF_SaveGame);
  QD_PROPERTY(R, Location, CPF_SaveGame);
}
QD_IMPLEMENT_STRUCT(FQD_FoliageRestoreRegistry, KestruneGame) {
  // Map and queue are saved as a pair: PopExpired accepts a queue entry only when the map holds
  // the same time for its location, so either one alone would restore nothing.
  QD_PROPERTY(R, HandleToExpirationTime, CPF_SaveGame);
  QD_PROPERTY(R, ExpirationQueue, CPF_SaveGame);
}
QD_IMPLEMENT_CLASS(UQD_FoliageReplacementWorldSubsystem, KestruneGame) {
  QD_PROPERTY(R, RestoreRegistry, CPF_SaveGame);
  QD_PROPERTY(R, FoliagePartitionActors, CPF_SaveGame);
  // Reflected because the barrier's OnWorldReady is a dynamic delegate, which calls its targets
  // through reflection.
  QD_FUNCTION(R, ResumeRestores);
}
QD_IMPLEMENT_CLASS(UQD_FoliageReplacementWorldSubsystem_SaveLoadHandler, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_FoliageReplacementLibrary, KestruneGame) {}

// ---- Restore registry -----------------------------------------------------------------------

void FQD_FoliageRestoreRegistry::Schedule(const FVector& Location, float Time) {
  // Scheduling a location again overwrites its time here but leaves the earlier queue entry in
  // place. With times 50 and then 80 the queue holds both and the map holds 80: the entry for 50
  // is dropped when it comes up, and the one for 80 restores the plant.
  HandleToExpirationTime[Location] = Time;
  ExpirationQueue.push_back({Time, Location});
  size_t I = ExpirationQueue.size() - 1;
  // Sift the new entry up past parents with a later time, so that the earliest time stays at the
  // front, where PopExpired and QueueResumeRestores read it.
  while (I > 0) {
    const size_t Parent = (I - 1) / 2;
    if (!(ExpirationQueue[Parent].ExpireTime > ExpirationQueue[I].ExpireTime)) break;
    std::swap(ExpirationQueue[Parent], ExpirationQueue[I]);
    I = Parent;
  }
}

// The queue entry stays behind, since finding it would take a search of the heap; PopExpired
// discards it for want of a map entry.
void FQD_FoliageRestoreRegistry::Remove(const FVector& Location) { HandleToExpirationTime.erase(Location); }

TArray<FVector> FQD_FoliageRestoreRegistry::PopExpired(double Now) {
  TArray<FVector> Expired;
  while (!ExpirationQueue.empty() && Now >= ExpirationQueue.front().ExpireTime) {
    const FQD_FoliageRestoreEntry Root = ExpirationQueue.front();
    // The last entry replaces the root and sinks to its place. If the root was the only entry,
    // Count is 0 and the loop below ends at its first check.
    ExpirationQueue.front() = ExpirationQueue.back();
    ExpirationQueue.pop_back();
    size_t I = 0;
    const size_t Count = ExpirationQueue.size();
    for (;;) {
      const size_t Left = 2 * I + 1;
      const size_t Right = Left + 1;
      if (Left >= Count) break;
      // The smaller child; on equal times the right one.
      size_t Child = Left;
      if (Right < Count && ExpirationQueue[Right].ExpireTime <= ExpirationQueue[Left].ExpireTime) Child = Right;
      if (!(ExpirationQueue[Child].ExpireTime < ExpirationQueue[I].ExpireTime)) break;
      std::swap(ExpirationQueue[Child], ExpirationQueue[I]);
      I = Child;
    }
    const auto Found = HandleToExpirationTime.find(Root.Location);
    // Compares the time as well as the location, which filters out entries that were rescheduled
    // or removed. Erasing the map entry on a match means that a second queue entry with the same
    // location and time fails here, so a location is returned once per call.
    if (Found != HandleToExpirationTime.end() && std::abs(Found->second - Root.ExpireTime) <= 1e-8) {
      Expired.push_back(Root.Location);
      HandleToExpirationTime.erase(Found);
    }
  }
  return Expired;
}

void FQD_FoliageRestoreRegistry::ShiftExpirations(float Delta) {
  // Map and queue must move by the same amount, or the time comparison in PopExpired would reject
  // the entries. A common shift also leaves the heap order intact, so no rebuild is needed.
  for (auto It = HandleToExpirationTime.begin(); It != HandleToExpirationTime.end(); ++It) It.value() += Delta;
  for (FQD_FoliageRestoreEntry& Entry : ExpirationQueue) Entry.ExpireTime += Delta;
}

// ---- Geometry ---------------------------------------------------------------------------------

namespace {
int32 ToInt32(double V) {
  // NaN is the one value that differs from itself; it becomes 0. Other values are clamped first
  // because converting an out-of-range double to an integer is undefined.
  if (!(V == V)) return 0;
  return static_cast<int32>(std::clamp(V, -2147483648.0, 2147483647.0));
}
// Rounds to the nearest multiple of Step, with halves going up, also below zero. For a step of
// 10000, 4999 gives 0, 5000 gives 10000, -5000 gives 0 and -5001 gives -10000.
double Snap(double V, double Step) { return std::floor((V + Step / 2) / Step) * Step; }

FString MeshPath(const UStaticMesh* Mesh) { return Mesh ? FSoftObjectPath(Mesh).ToString() : FString(); }

FGameplayTag FoliageGridTag() {
  const UKestruneTags* Tags = UKestruneTags::Get();
  return Tags ? Tags->TagGridQuery.GridQuery_InstancedFoliage : FGameplayTag();
}

bool InstanceWorldLocation(const UQD_InteractableFoliageStaticMeshComponent* Component, int32 Index, FVector& Out) {
  FTransform T;
  if (!Component->GetInstanceTransform(Index, T, true)) return false;
  Out = T.GetLocation();
  return true;
}
}  // namespace

FIntPoint UQD_FoliageReplacementWorldSubsystem::CellOf(const FVector& Location) {
  // A cell is named by its centre in world units, not by a running index: X = 12000 belongs to
  // cell 10000, which spans 5000 up to but not including 15000. Height plays no part.
  return FIntPoint(ToInt32(Snap(Location.X, CellSize)), ToInt32(Snap(Location.Y, CellSize)));
}

FVector UQD_FoliageReplacementWorldSubsystem::SnapTo10(const FVector& Location) {
  return FVector(Snap(Location.X, 10.0), Snap(Location.Y, 10.0), Snap(Location.Z, 10.0));
}

// Yields the index of the 10-unit step rather than a coordinate, so keys compare exactly as
// integers: 14.9 gives 1 and 15 gives 2. The clamp keeps the conversion within int64, and NaN
// becomes 0 so that keys stay ordered in the sets.
UQD_FoliageReplacementWorldSubsystem::FSnapped UQD_FoliageReplacementWorldSubsystem::SnapKey(const FVector& Location) {
  auto Key = [](double V) {
    const double S = std::floor((V + 5.0) / 10.0);
    return S == S ? static_cast<int64>(std::clamp(S, -9.0e15, 9.0e15)) : int64{0};
  };
  return {Key(Location.X), Key(Location.Y), Key(Location.Z)};
}

// ---- Lifecycle --------------------------------------------------------------------------------

UQD_FoliageReplacementWorldSubsystem* UQD_FoliageReplacementWorldSubsystem::Get(const UWorld* World) {
  return UWorld::GetSubsystem<UQD_FoliageReplacementWorldSubsystem>(World);
}

bool UQD_FoliageReplacementWorldSubsystem::DoesSupportWorldType(EWorldType::Type WorldType) const {
  return WorldType == EWorldType::Game || WorldType == EWorldType::PIE;
}

void UQD_FoliageReplacementWorldSubsystem::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // The actors are reported by hand so that the garbage collector sees the references this map
  // holds.
  for (auto& [Cell, Actor] : FoliagePartitionActors) Collector.AddReferencedObject(Actor);
}

void UQD_FoliageReplacementWorldSubsystem::OnWorldBeginPlay(UWorld& InWorld) {
  Super::OnWorldBeginPlay(InWorld);
  // Arms the timer for entries already in the registry, or starts the pause if the barrier is
  // still closed.
  QueueResumeRestores();
}

void UQD_FoliageReplacementWorldSubsystem::Deinitialize() {
  // Timer and barrier both hold callbacks into this object, so they are released before it goes
  // away.
  if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(RestoreTimer);
  UnbindBarrier();
  Super::Deinitialize();
}

bool UQD_FoliageReplacementWorldSubsystem::IsServer() const {
  const UWorld* World = GetWorld();
  // Standalone, listen and dedicated servers all count as the server; without a world the answer
  // is false.
  return World && !World->IsNetMode(NM_Client);
}

AQD_FoliagePartitionActor* UQD_FoliageReplacementWorldSubsystem::GetPartitionActor(const FIntPoint& Cell) const {
  const auto Found = FoliagePartitionActors.find(Cell);
  if (Found == FoliagePartitionActors.end()) return nullptr;
  AQD_FoliagePartitionActor* Actor = Found->second.Get();
  // A destroyed actor can still be in the map. It is reported as null, like a cell without an
  // actor, so RegisterRemovedInstance spawns a new one and overwrites the entry.
  return IsValid(Actor) ? Actor : nullptr;
}

// ---- Removal and restore (server) -------------------------------------------------------------

void UQD_FoliageReplacementWorldSubsystem::RegisterRemovedInstance(UQD_InteractableFoliageStaticMeshComponent* Component,
                                                                   int32 InstanceIndex, float RestoreDelay) {
  if (!IsServer()) {
    UE_LOG(LogKestrune, Warning, "RegisterRemovedInstance: called without authority; ignored.");
    return;
  }
  if (!IsValid(Component) || Component->IsBeingDestroyed()) return;
  FTransform WorldTransform;
  if (!Component->GetInstanceTransform(InstanceIndex, WorldTransform, true)) {
    UE_LOGFMT(LogKestrune, Warning, "RegisterRemovedInstance: invalid instance index {0}.", InstanceIndex);
    return;
  }
  // Transform and location are copied before RemoveInstance, after which the index no longer names
  // this plant. The unrounded location becomes the timetable key.
  const FVector Location = WorldTransform.GetLocation();
  const FIntPoint Cell = CellOf(Location);
  AQD_FoliagePartitionActor* Actor = GetPartitionActor(Cell);
  if (!Actor) {
    const FVector ActorLocation(Snap(Location.X, CellSize), Snap(Location.Y, CellSize), Snap(Location.Z, CellSize));
    Actor = GetWorld()->SpawnActor<AQD_FoliagePartitionActor>(ActorLocation, FRotator::ZeroRotator);
    FoliagePartitionActors[Cell] = Actor;
    // After a failed spawn the plant stays in its component and nothing is recorded; the null left
    // in the map makes the next removal in this cell try again.
    if (!IsValid(Actor)) return;
  }
  Actor->ReplacedInstances.AddInstance(WorldTransform, Component->GetStaticMesh());
  Component->RemoveInstance(InstanceIndex);
  // A delay of zero or less removes the plant without a restore time; ScheduleRestore can set one
  // later.
  if (RestoreDelay > 0.f && IsServer()) {
    RestoreRegistry.Schedule(Location, static_cast<float>(GetWorld()->GetTimeSeconds() + RestoreDelay));
    QueueResumeRestores();
  }
}

void UQD_FoliageReplacementWorldSubsystem::RegisterRestoredInstance(const FVector& Location) {
  if (!IsServer()) {
    UE_LOG(LogKestrune, Warning, "RegisterRestoredInstance: called without authority; ignored.");
    return;
  }
  AQD_FoliagePartitionActor* Actor = GetPartitionActor(CellOf(Location));
  if (!Actor) return;
  // Cancels a timed restore that is still waiting, so the plant is not handed to RestoreAt a
  // second time when that time comes. The map lookup needs exactly the location that was
  // scheduled, not just one that snaps to the same step.
  RestoreRegistry.Remove(Location);
  Actor->ReplacedInstances.RestoreAt(Location);
}

bool UQD_FoliageReplacementWorldSubsystem::RemoveFoliageInBounds(const FBox& Bounds) {
  if (!IsServer() || !Bounds.IsValid) return false;
  auto* Grid = UWorld::GetSubsystem<UQD_GridQuerySubsystem>(GetWorld());
  if (!Grid) return false;
  TArray<FQD_GridQueryItem> Results;
  Grid->QueryByTag(Bounds, Results, FoliageGridTag(), -1.f, false);
  // Hits are gathered before anything is removed, because removals change the instance indices the
  // query returned. The weak pointers let the second loop notice a component that has gone away in
  // the meantime.
  TArray<std::pair<TWeakObjectPtr<UQD_InteractableFoliageStaticMeshComponent>, TArray<int32>>> ByComponent;
  for (const FQD_GridQueryItem& Item : Results) {
    const UQD_GridQueryManager* Manager = Grid->GetManager(Item.ManagerID);
    auto* Component = Manager ? Cast<UQD_InteractableFoliageStaticMeshComponent>(Manager->GetOwner()) : nullptr;
    if (!IsValid(Component)) continue;
    auto It = std::find_if(ByComponent.begin(), ByComponent.end(), [Component](const auto& Entry) { return Entry.first.Get() == Component; });
    if (It == ByComponent.end()) It = ByComponent.insert(ByComponent.end(), {Component, {}});
    It->second.push_back(Item.InstanceIndex);
  }
  for (auto& [Weak, Indices] : ByComponent) {
    // Highest index first: removing instance 7 leaves index 3 valid, whereas removing 3 first
    // could change which plant index 7 names.
    std::sort(Indices.begin(), Indices.end(), std::greater<int32>());
    for (const int32 Index : Indices) {
      UQD_InteractableFoliageStaticMeshComponent* Component = Weak.Get();
      FVector Location;
      if (!Component || !InstanceWorldLocation(Component, Index, Location)) continue;
      // The location is tested again because the grid's answer is only a candidate list. The zero
      // delay means these plants get no restore time.
      if (Bounds.IsInsideOrOn(Location)) RegisterRemovedInstance(Component, Index, 0.f);
    }
  }
  // True means that the query ran, even if no plant was found.
  return true;
}

void UQD_FoliageReplacementWorldSubsystem::ScheduleRestore(const FVector& Location, float Delay) {
  if (!IsServer()) return;
  // A zero or negative delay gives a time that is already due, so the restore runs at the next
  // timer tick instead of inside this call.
  RestoreRegistry.Schedule(Location, static_cast<float>(GetWorld()->GetTimeSeconds() + Delay));
  QueueResumeRestores();
}

// ---- Timing -----------------------------------------------------------------------------------

void UQD_FoliageReplacementWorldSubsystem::UnbindBarrier() {
  if (auto* Barrier = UQD_RestoreBarrierSubsystem::Get(GetWorld())) {
    Barrier->OnWorldReady.RemoveDynamic(this, &UQD_FoliageReplacementWorldSubsystem::ResumeRestores);
  }
}

void UQD_FoliageReplacementWorldSubsystem::QueueResumeRestores() {
  UWorld* World = GetWorld();
  if (!World || World->IsNetMode(NM_Client)) return;
  FTimerManager& Timers = World->GetTimerManager();
  auto* Barrier = UQD_RestoreBarrierSubsystem::Get(World);
  if (Barrier && !Barrier->IsWorldReady()) {
    // Only the first call during a pause stores the start; later ones must not move it, or
    // ResumeRestores would shift the times by too little.
    if (PausedSince < 0.0) PausedSince = World->GetTimeSeconds();
    Barrier->OnWorldReady.AddUniqueDynamic(this, &UQD_FoliageReplacementWorldSubsystem::ResumeRestores);
    Timers.ClearTimer(RestoreTimer);
    return;
  }
  if (RestoreRegistry.ExpirationQueue.empty()) {
    Timers.ClearTimer(RestoreTimer);
    return;
  }
  const double Wait = std::max(static_cast<double>(RestoreRegistry.ExpirationQueue.front().ExpireTime) - World->GetTimeSeconds(), 0.0);
  // A running timer that fires no later than the head is due is kept. With the head due in 5
  // seconds, a timer with 3 left stays and simply re-arms after finding nothing due, while one
  // with 20 left is replaced by a 5-second timer.
  if (Timers.IsTimerActive(RestoreTimer)) {
    const float Remaining = Timers.GetTimerRemaining(RestoreTimer);
    if (Remaining > 0.f && Remaining <= Wait) return;
  }
  // An overdue head waits one millisecond, because the timer manager takes a rate of zero as a
  // request to clear the timer. The timer does not loop; OnRestoreTimer arms the next one.
  Timers.SetTimer(RestoreTimer, this, &UQD_FoliageReplacementWorldSubsystem::OnRestoreTimer,
                  Wait <= 0.001 ? 0.001f : static_cast<float>(Wait), false);
}

void UQD_FoliageReplacementWorldSubsystem::ResumeRestores() {
  UnbindBarrier();
  if (PausedSince >= 0.0) {
    // Adds the length of the pause to the restore times: paused at 100 and resumed at 130, an
    // entry due at 150 moves to 180 and still has 50 seconds to go.
    if (const UWorld* World = GetWorld()) RestoreRegistry.ShiftExpirations(static_cast<float>(World->GetTimeSeconds() - PausedSince));
    // Reset before queueing, so that a barrier that is closed again starts a new pause from the
    // present time.
    PausedSince = -1.0;
  }
  QueueResumeRestores();
}

void UQD_FoliageReplacementWorldSubsystem::OnRestoreTimer() {
  UWorld* World = GetWorld();
  if (!World) return;
  // The popped locations are a separate list, so restores that change the registry do not disturb
  // this loop. A location whose cell has no live actor is skipped, and its timetable entry is
  // already gone.
  for (const FVector& Location : RestoreRegistry.PopExpired(World->GetTimeSeconds())) {
    if (!IsServer()) {
      UE_LOG(LogKestrune, Warning, "RegisterRestoredInstance: called without authority; ignored.");
      continue;
    }
    if (AQD_FoliagePartitionActor* Actor = GetPartitionActor(CellOf(Location))) {
      RestoreRegistry.Remove(Location);
      Actor->ReplacedInstances.RestoreAt(Location);
    }
  }
  // Needed because the timer is one-shot; it also covers waking early or for a stale entry.
  if (!RestoreRegistry.ExpirationQueue.empty()) QueueResumeRestores();
}

void UQD_FoliageReplacementWorldSubsystem::OnSaveLoaded(float SavedWorldTime) {
  UWorld* World = GetWorld();
  if (!World) return;
  World->GetTimerManager().ClearTimer(RestoreTimer);
  // Keeps the remaining wait across the change of clock: saved at 500 with an entry due at 560 and
  // loaded at 20, the shift is -480 and the entry falls due at 80, again 60 seconds away.
  RestoreRegistry.ShiftExpirations(static_cast<float>(World->GetTimeSeconds() - SavedWorldTime));
  // A pause begun before the load is measured on the old clock and would shift the times a second
  // time. If the barrier is closed, the next call starts a fresh one.
  PausedSince = -1.0;
  QueueResumeRestores();
}

void UQD_FoliageReplacementWorldSubsystem_SaveLoadHandler::OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) {
  Super::OnLoaded(Object, Record);
  auto* Subsystem = Cast<UQD_FoliageReplacementWorldSubsystem>(Object);
  const UQD_SaveLoadObject* SaveLoad = GetSaveLoadObject();
  if (!IsValid(Subsystem) || !SaveLoad) return;
  Subsystem->OnSaveLoaded(SaveLoad->GetSavedWorldTime());
}

// ---- Applying removals to components ----------------------------------------------------------

UQD_InteractableFoliageStaticMeshComponent* UQD_FoliageReplacementWorldSubsystem::FindRegisteredComponent(
    const FComponentKey& Key) const {
  const auto Found = RegisteredComponents.find(Key);
  if (Found == RegisteredComponents.end()) return nullptr;
  for (const auto& Weak : Found->second) {
    // The first live component under the key is used; dead weak pointers are passed over until
    // their components are unregistered.
    if (UQD_InteractableFoliageStaticMeshComponent* Component = Weak.Get(); IsValid(Component)) return Component;
  }
  return nullptr;
}

void UQD_FoliageReplacementWorldSubsystem::ClearPendingRemoval(const FVector& Location, const TSoftObjectPtr<UStaticMesh>& Mesh) {
  const auto Found = PendingRemovals.find(Mesh.ToString());
  if (Found == PendingRemovals.end()) return;
  Found->second.erase(SnapKey(Location));
  // Drops the mesh's entry with its last location, so the map lists only meshes with removals
  // outstanding.
  if (Found->second.empty()) PendingRemovals.erase(Found);
}

void UQD_FoliageReplacementWorldSubsystem::RestoreInstance(const FTransform& Transform, const TSoftObjectPtr<UStaticMesh>& Mesh) {
  // Comes before the early returns: even if the mesh or component is not available now, a
  // component that arrives later must keep this plant.
  ClearPendingRemoval(Transform.GetLocation(), Mesh);
  UStaticMesh* Resolved = Mesh.Get();
  if (!Resolved) {
    UE_LOG(LogKestrune, Warning, "RestoreInstance: mesh could not be resolved.");
    return;
  }
  const FIntPoint Cell = CellOf(Transform.GetLocation());
  UQD_InteractableFoliageStaticMeshComponent* Component = FindRegisteredComponent({Cell.X, Cell.Y, MeshPath(Resolved)});
  if (!Component) {
    UE_LOG(LogKestrune, Warning, "RestoreInstance: no registered component for this cell/mesh.");
    return;
  }
  const FSnapped Snapped = SnapKey(Transform.GetLocation());
  for (int32 Index = 0; Index < Component->GetInstanceCount(); ++Index) {
    FVector Location;
    // A plant already standing in the same 10-unit step ends the call, so restoring twice does not
    // leave two copies.
    if (InstanceWorldLocation(Component, Index, Location) && SnapKey(Location) == Snapped) return;
  }
  // Code that AddInstances calls into can ask IsRestoringInstance to tell a returning plant from a
  // new one, so the flag must cover the whole call.
  bRestoringInstance = true;
  Component->AddInstances({Transform}, false, true);
  bRestoringInstance = false;
}

void UQD_FoliageReplacementWorldSubsystem::RemoveReplicatedInstance(const FVector& Location, const TSoftObjectPtr<UStaticMesh>& Mesh) {
  const FSnapped Snapped = SnapKey(Location);
  UWorld* World = GetWorld();
  // Recorded before the checks below, so the removal is remembered even when the mesh is not
  // loaded or no component holds the plant yet. A server does not need the set, as
  // IsInstanceReplaced reads the partition actor there.
  if (!World || World->IsNetMode(NM_Client)) PendingRemovals[Mesh.ToString()].insert(Snapped);
  UStaticMesh* Resolved = Mesh.Get();
  auto* Grid = UWorld::GetSubsystem<UQD_GridQuerySubsystem>(World);
  if (!Resolved || !Grid) return;
  const FVector S = SnapTo10(Location);
  TArray<FQD_GridQueryItem> Results;
  // The box covers the points that snap to S, plus its upper border. For 123.4 it runs from 115 to
  // 125, but 125 itself snaps to 130, which is why each hit's key is compared below.
  Grid->QueryByTag(FBox(S - FVector(5.0), S + FVector(5.0)), Results, FoliageGridTag(), -1.f, false);
  TArray<std::pair<UQD_InteractableFoliageStaticMeshComponent*, TArray<int32>>> ByComponent;
  for (const FQD_GridQueryItem& Item : Results) {
    const UQD_GridQueryManager* Manager = Grid->GetManager(Item.ManagerID);
    auto* Component = Manager ? Cast<UQD_InteractableFoliageStaticMeshComponent>(Manager->GetOwner()) : nullptr;
    if (!IsValid(Component) || Component->GetStaticMesh() != Resolved) continue;
    FVector InstanceLocation;
    if (!InstanceWorldLocation(Component, Item.InstanceIndex, InstanceLocation) || SnapKey(InstanceLocation) != Snapped) continue;
    auto It = std::find_if(ByComponent.begin(), ByComponent.end(), [Component](const auto& Entry) { return Entry.first == Component; });
    if (It == ByComponent.end()) It = ByComponent.insert(ByComponent.end(), {Component, {}});
    It->second.push_back(Item.InstanceIndex);
  }
  for (auto& [Component, Indices] : ByComponent) {
    std::sort(Indices.begin(), Indices.end(), std::greater<int32>());
    // An index listed twice would take out a second, unrelated plant once the first removal has
    // changed the numbering.
    Indices.erase(std::unique(Indices.begin(), Indices.end()), Indices.end());
    for (const int32 Index : Indices) Component->RemoveInstance(Index);
  }
}

bool UQD_FoliageReplacementWorldSubsystem::IsInstanceReplaced(const FVector& Location, const UStaticMesh* Mesh) const {
  if (!IsValid(Mesh)) return false;
  const FString Path = MeshPath(Mesh);
  const FSnapped Snapped = SnapKey(Location);
  // The server scans the cell's saved list and clients look in the pending set. Both compare mesh
  // paths, so the recorded mesh need not be loaded.
  if (IsServer()) {
    const AQD_FoliagePartitionActor* Actor = GetPartitionActor(CellOf(Location));
    if (!Actor) return false;
    for (const FQD_ReplacedInstance& Item : Actor->ReplacedInstances.ReplacedInstanceList) {
      if (Item.Mesh.ToString() == Path && SnapKey(Item.Location) == Snapped) return true;
    }
    return false;
  }
  const auto Found = PendingRemovals.find(Path);
  return Found != PendingRemovals.end() && Found->second.count(Snapped) > 0;
}

void UQD_FoliageReplacementWorldSubsystem::ApplyReplacementsToComponent(UQD_InteractableFoliageStaticMeshComponent* Component) {
  if (!IsValid(Component) || !Component->GetStaticMesh()) return;
  // Runs backwards so that a removal affects only indices already checked. Calling RemoveInstance
  // directly is right here, because these plants are already on record and need no new entry or
  // restore time.
  for (int32 Index = Component->GetInstanceCount() - 1; Index >= 0; --Index) {
    FVector Location;
    if (InstanceWorldLocation(Component, Index, Location) && IsInstanceReplaced(Location, Component->GetStaticMesh())) {
      Component->RemoveInstance(Index);
    }
  }
}

void UQD_FoliageReplacementWorldSubsystem::RegisterComponentForReplacement(UQD_InteractableFoliageStaticMeshComponent* Component) {
  if (!IsValid(Component)) return;
  // The key uses the component's own position, while RestoreInstance searches by the plant's; they
  // meet only when both fall in the same cell.
  const FIntPoint Cell = CellOf(Component->GetComponentLocation());
  const FComponentKey Key{Cell.X, Cell.Y, MeshPath(Component->GetStaticMesh())};
  if (const auto Found = ComponentKeys.find(Component); Found != ComponentKeys.end()) {
    if (Found->second == Key) return;
    // The component has moved to another cell or changed its mesh, so it leaves its old list
    // before joining the new one.
    UnregisterComponentForReplacement(Component);
  }
  auto& Components = RegisteredComponents[Key];
  if (std::none_of(Components.begin(), Components.end(), [Component](const auto& Weak) { return Weak.Get() == Component; })) {
    Components.push_back(Component);
  }
  ComponentKeys[Component] = Key;
}

void UQD_FoliageReplacementWorldSubsystem::UnregisterComponentForReplacement(UQD_InteractableFoliageStaticMeshComponent* Component) {
  const auto Found = ComponentKeys.find(Component);
  if (Found == ComponentKeys.end()) return;
  // Uses the key stored at registration, since position and mesh may have changed since then. It
  // is copied because the erase below destroys the original.
  const FComponentKey Key = Found->second;
  ComponentKeys.erase(Found);
  const auto Registered = RegisteredComponents.find(Key);
  if (Registered == RegisteredComponents.end()) {
    UE_LOG(LogKestrune, Warning,
           "UnregisterComponentForReplacement: trying to unregister component for cell that has no registered components.");
    return;
  }
  auto& Components = Registered->second;
  const auto It = std::find_if(Components.begin(), Components.end(), [Component](const auto& Weak) { return Weak.Get() == Component; });
  // The last entry fills the gap, so the order of the list is not kept.
  if (It != Components.end()) {
    *It = Components.back();
    Components.pop_back();
  }
  if (Components.empty()) RegisteredComponents.erase(Registered);
}

// ---- Stable transform hash --------------------------------------------------------------------

uint32 UQD_FoliageReplacementLibrary::GetStableTransformHash(const FTransform& Transform) {
  const double Step = static_cast<double>(0.1f);
  const FRotator R = Transform.Rotator();
  const FRotator Snapped(Snap(R.Pitch, Step), Snap(R.Yaw, Step), Snap(R.Roll, Step));
  // The constants are 0.1f widened to double and its reciprocal, the same step as for the
  // rotation: 12.34 becomes step 123 and 12.36 step 124. Both -0.01 and 0.01 give a plain 0, so
  // their bytes agree.
  auto Quantize = [](double C) { return std::floor(C * 9.99999985098839 + 0.5) * 0.10000000149011612; };
  const FVector T = Transform.GetTranslation();
  const FVector S = Transform.GetScale3D();
  // Plain double arrays fix the order and size of the hashed bytes, whatever the layout of the
  // vector types.
  const double Translation[3] = {Quantize(T.X), Quantize(T.Y), Quantize(T.Z)};
  const double Scale[3] = {Quantize(S.X), Quantize(S.Y), Quantize(S.Z)};
  const FQuat Q = Snapped.Quaternion();
  const double Quat[4] = {Q.X, Q.Y, Q.Z, Q.W};
  const uint32 HT = FCrc::MemCrc32(Translation, sizeof(Translation), 0);
  const uint32 HQ = FCrc::MemCrc32(Quat, sizeof(Quat), 0);
  const uint32 HS = FCrc::MemCrc32(Scale, sizeof(Scale), 0);
  constexpr uint32 K = 0x9E3779B9u;
  // The mix is not symmetric: the order translation, rotation, scale is part of the result, and
  // changing it changes the hashes.
  const uint32 H = HT ^ (HQ + K + (HT << 6) + (HT >> 2));
  return H ^ (HS + K + (H << 6) + (H >> 2));
}
