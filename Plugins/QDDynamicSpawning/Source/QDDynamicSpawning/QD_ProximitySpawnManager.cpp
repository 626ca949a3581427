/*
 * Keeps records of the actors of one type and turns those near players into live actors and back.
 * Cells around players get a budget, the budget leads to spawn points, and accepted points become
 * records without an actor. Streaming then spawns actors for records in range and fills a keep
 * set, from which culling decides what to save and destroy. Records torn down for respawn wait in
 * a timed queue before they give up their budget charge. RemainingBudget counts charged records
 * upwards, so a low value means room. Answers can come at once or later, so callbacks look records
 * and cells up by key.
 */
#include "QD_ProximitySpawnManager.h"

#include <algorithm>
#include <cmath>

#include "Framework/Canvas.h"
#include "Framework/DebugDrawRecorder.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_ActorSaveLoadObject.h"
#include "QD_DynamicSpawningLog.h"
#include "QD_ProximitySpawningSubsystem.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "QD_SaveLoadObject.h"
#include "QD_SaveSubsystem.h"
#include "QD_SpatialBudgetSubsystem.h"
#include "QD_SpawningSettings.h"
#include "World/Actor.h"
#include "World/ActorIterator.h"
#include "World/SceneComponent.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_ActorRecordComponent, QDDynamicSpawning) {}

// The SaveGame properties are what a save carries. RecordsByCell and RecordGrid are not registered
// here, so RestoreAfterLoad refills both from ActorRecords.
QD_IMPLEMENT_CLASS(UQD_ProximitySpawnManager, QDDynamicSpawning) {
  QD_PROPERTY(R, ActorRecords, CPF_SaveGame);
  QD_PROPERTY(R, RecycledRegistry, CPF_SaveGame);
  QD_PROPERTY(R, ActorTypeSettings, CPF_SaveGame);
  QD_PROPERTY(R, ActiveActors, CPF_Transient);
  QD_FUNCTION(R, GetActorRecord, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, QueryActorsWithinBounds, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, TeardownActorRecord, FUNC_Native | FUNC_BlueprintCallable);
  // Dynamic delegates call by function name, so this one has to be registered: ScheduleRecycling
  // binds it to OnWorldReady, and ResumeRecycling removes it by the same name given as text. A
  // rename has to reach all of these places.
  QD_FUNCTION(R, ResumeRecycling, FUNC_Native);
}

QD_IMPLEMENT_CLASS(UQD_ProximitySpawnManager_SaveLoadHandler, QDDynamicSpawning) {}
QD_IMPLEMENT_CLASS(UQD_ProximitySpawnedActor_SaveLoadHandler, QDDynamicSpawning) {}

namespace {
// Set on the save object of each record, so that loading, culling and deleting agree on where the
// files lie.
constexpr const char* SpawnedActorsFolder = "SpawnedActors";
// Fresh GUIDs practically never collide in 32 bits; the bound keeps a broken generator finite.
constexpr int32 MaxHandleDraws = 64;

FVector2D Centre2D(const FBox& Box) {
  const FVector C = Box.GetCenter();
  return FVector2D(C.X, C.Y);
}

// Height is ignored, so a record far above a player still counts as near. Edges that only touch
// overlap too: a box ending at X = 100 meets a query starting at X = 100.
bool OverlapsXY(const FBox& Bounds, const FBox& Query) {
  return Bounds.Max.X >= Query.Min.X && Query.Max.X >= Bounds.Min.X && Bounds.Max.Y >= Query.Min.Y &&
         Query.Max.Y >= Bounds.Min.Y;
}

// Adds in 64 bits and clamps, so a cell at the edge of the int32 range cannot wrap round to the
// opposite side: INT32_MAX + 1 stays INT32_MAX. The set in UpdateCells folds the repeated cells
// into one.
int32 SaturatingAdd(int32 A, int32 B) {
  const int64 Sum = static_cast<int64>(A) + B;
  return static_cast<int32>(std::clamp<int64>(Sum, INT32_MIN, INT32_MAX));
}
}  // namespace

// ---- Set-up and queries ----------------------------------------------------------------------

void UQD_ProximitySpawnManager::BeginDestroy() {
  // The recycle timer calls a method of this object, so it is cleared before destruction goes on.
  if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(RecycleTimerHandle);
  Super::BeginDestroy();
}

// Must run before records are added, as it gives the grid its cell size. RestoreAfterLoad comes
// through here again before it refills the grid.
void UQD_ProximitySpawnManager::Initialize(UQD_ActorTypeSettings* InActorTypeSettings) {
  ActorTypeSettings = InActorTypeSettings;
  RecordGrid.Initialize(static_cast<float>(QD_DynamicSpawning::GetEffectiveCellSize()));
}

// On a miss OutRecord stays as the caller passed it, so only the return value tells whether it was
// filled. On a hit the caller gets a copy whose bounds no longer follow the actor.
bool UQD_ProximitySpawnManager::GetActorRecord(FQD_ActorRecordHandle RecordKey, FQD_ActorRecord& OutRecord) const {
  auto Found = ActorRecords.find(RecordKey);
  if (Found == ActorRecords.end()) return false;
  OutRecord = Found->second;
  return true;
}

// Appends to OutActorRecords without clearing it; UpdateStreaming empties its array before each
// call. The grid only narrows the search by cell, so each handle is checked against its record's
// bounds before it counts.
void UQD_ProximitySpawnManager::QueryActorsWithinBounds(const FBox& QueryBounds,
                                                        TArray<FQD_ActorRecordHandle>& OutActorRecords) const {
  RecordGrid.ForEachInBox(QueryBounds, [&](const FQD_ActorRecordHandle& Handle) {
    auto Found = ActorRecords.find(Handle);
    if (Found != ActorRecords.end() && OverlapsXY(Found->second.LastKnownBounds, QueryBounds)) {
      OutActorRecords.push_back(Handle);
    }
  });
}

// The pointer leads into CellSpawnStates, so do not keep it across calls that can add or remove
// cells.
const FQD_CellSpawnState* UQD_ProximitySpawnManager::FindCellSpawnState(const FIntPoint& Cell) const {
  auto Found = CellSpawnStates.find(Cell);
  return Found != CellSpawnStates.end() ? &Found->second : nullptr;
}

// Goes from cell to provider list to archetype and gives null as soon as one step finds nothing,
// for instance after the cell was evicted. A state is expected to own a Budget object even before
// it is resolved.
const FQD_CellBudgetListEntry* UQD_ProximitySpawnManager::FindBudgetEntry(const FQD_BudgetEntryHandle& EntryHandle) const {
  const FQD_CellSpawnState* State = FindCellSpawnState(EntryHandle.CellCoordinates);
  const FQD_CellBudgetList* List = State ? State->Budget->FindList(EntryHandle.ProviderTag) : nullptr;
  return List ? List->FindEntry(EntryHandle.ArchetypeHandle) : nullptr;
}

// Asks the map rather than the queue, because the queue can hold outdated entries for a handle.
bool UQD_ProximitySpawnManager::IsRecycled(const FQD_ActorRecordHandle& Handle) const {
  return RecycledRegistry.HandleToExpirationTime.contains(Handle);
}

// ---- Budgets, spawn points and records --------------------------------------------------------

void UQD_ProximitySpawnManager::UpdateCells(const TArray<FVector>& PlayerLocations) {
  // Radius 1 gives a block of 3 by 3 cells around each player. Gathering the cells in a set first
  // means that players standing close together do not cause a cell to be handled twice.
  const int32 Radius = QD_DynamicSpawning::GetEffectiveCellSampleRadius();
  const int32 CellSize = QD_DynamicSpawning::GetEffectiveCellSize();
  TSet<FIntPoint> Cells;
  for (const FVector& Location : PlayerLocations) {
    const FIntPoint Centre = QD_DynamicSpawning::GetCellForLocation(Location.X, Location.Y, CellSize);
    for (int32 DX = -Radius; DX <= Radius; ++DX) {
      for (int32 DY = -Radius; DY <= Radius; ++DY) {
        Cells.insert(FIntPoint(SaturatingAdd(Centre.X, DX), SaturatingAdd(Centre.Y, DY)));
      }
    }
  }
  for (const FIntPoint& Cell : Cells) {
    // The counter grows with each visit, so a higher number means a more recent use, and
    // EvictStaleCellStates drops the lowest numbers first.
    CellLastUse[Cell] = ++CellUseCounter;
    const FQD_CellSpawnState* State = FindCellSpawnState(Cell);
    // A cell without a state only asks for its budget here, and OnCellBudgetResolved goes on to
    // the spawn points. A cell still resolving is left alone, while a resolved one is checked on
    // each update for room that has opened up since.
    if (!State) {
      RequestCellBudget(Cell);
    } else if (State->ResolutionState != EQD_BudgetResolutionState::Resolving) {
      RequestSpawnPoints(Cell, PlayerLocations);
    }
  }
  if (Num(CellSpawnStates) > MaxCellSpawnStates) EvictStaleCellStates(Cells);
}

// Frees states of cells that are away from players, hold no active or recycled record and await no
// answer. A cell with an answer under way must stay, because the callback finds its state by
// coordinates.
void UQD_ProximitySpawnManager::EvictStaleCellStates(const TSet<FIntPoint>& NearCells) {
  // Cells whose records live or wait to respawn keep their state: the budget they charge is
  // read on death and on expiry.
  TSet<FIntPoint> Held;
  for (const FQD_ActorRecordHandle& Handle : ActiveActors) {
    if (auto Record = ActorRecords.find(Handle); Record != ActorRecords.end()) {
      Held.insert(Record->second.BudgetEntryHandle.CellCoordinates);
    }
  }
  for (const auto& [Handle, Expiry] : RecycledRegistry.HandleToExpirationTime) {
    if (auto Record = ActorRecords.find(Handle); Record != ActorRecords.end()) {
      Held.insert(Record->second.BudgetEntryHandle.CellCoordinates);
    }
  }
  TArray<std::pair<uint64, FIntPoint>> Candidates;
  for (const auto& [Cell, State] : CellSpawnStates) {
    if (NearCells.contains(Cell) || Held.contains(Cell)) continue;
    if (State.ResolutionState == EQD_BudgetResolutionState::Resolving || !State.PendingResolvers.empty()) continue;
    // A cell that UpdateCells never visited, such as one UpdateStreaming requested for a record
    // that wandered off, has no use number. The 0 puts it first in line.
    auto Use = CellLastUse.find(Cell);
    Candidates.emplace_back(Use != CellLastUse.end() ? Use->second : 0, Cell);
  }
  // Down to three quarters of the cap, so the scan below runs once per many new cells.
  const int32 Excess = Num(CellSpawnStates) - MaxCellSpawnStates * 3 / 4;
  // If the cap were 1000, 1001 states would give an excess of 1001 - 750 = 251. With fewer
  // candidates fewer cells go, so the map can stay above its cap while many cells are held.
  const int32 Count = std::min(Excess, Num(Candidates));
  if (Count <= 0) return;
  std::partial_sort(Candidates.begin(), Candidates.begin() + Count, Candidates.end(),
                    [](const auto& A, const auto& B) { return A.first < B.first; });
  TSet<FIntPoint> Evicted;
  for (int32 I = 0; I < Count; ++I) {
    const FIntPoint Cell = Candidates[I].second;
    CellSpawnStates.erase(Cell);
    CellLastUse.erase(Cell);
    Evicted.insert(Cell);
  }
  // Their records charge the budget again when their cell is resolved next.
  for (const FIntPoint& Cell : Evicted) RecordsByCell.erase(Cell);
  // The lists were emptied first and are refilled from all records, so no handle is listed twice;
  // a double would charge its budget entry twice.
  for (const auto& [Handle, Record] : ActorRecords) {
    const FIntPoint Cell = Record.BudgetEntryHandle.CellCoordinates;
    if (Evicted.contains(Cell)) RecordsByCell[Cell].push_back(Handle);
  }
}

// Puts a fresh state in place of any the cell had, so existing records of the cell must be waiting
// in RecordsByCell to be charged when the answer comes.
void UQD_ProximitySpawnManager::RequestCellBudget(FIntPoint Cell) {
  FQD_CellSpawnState State;
  State.ResolutionState = EQD_BudgetResolutionState::Resolving;
  // Stored as Resolving before the request goes out. A subsystem that answers at once runs
  // OnCellBudgetResolved inside the call, and writing the state afterwards would undo its result.
  CellSpawnStates[Cell] = std::move(State);
  UWorld* World = GetWorld();
  UQD_SpatialBudgetSubsystem* Budgets = World ? World->GetSubsystem<UQD_SpatialBudgetSubsystem>() : nullptr;
  if (!Budgets) return;
  // The answer may come after this manager is gone, so the callback holds only a weak pointer and
  // then does nothing.
  const TWeakObjectPtr<UQD_ProximitySpawnManager> WeakThis(this);
  Budgets->RequestCellBudget(Cell, ActorTypeSettings.Get(), [WeakThis](FIntPoint ResolvedCell, const FQD_CellBudget& Budget) {
    if (UQD_ProximitySpawnManager* Self = WeakThis.Get()) Self->OnCellBudgetResolved(ResolvedCell, Budget);
  });
}

// Fills in the budget, charges it for records that already belong to the cell, and only then asks
// for spawn points. In the other order the cell would look emptier than it is: with 5 wanted and 3
// records waiting, 5 points could be filled instead of 2.
void UQD_ProximitySpawnManager::OnCellBudgetResolved(FIntPoint Cell, const FQD_CellBudget& Budget) {
  FQD_CellSpawnState& State = CellSpawnStates[Cell];
  *State.Budget = Budget;
  State.ResolutionState = EQD_BudgetResolutionState::Resolved;
  const std::shared_ptr<FQD_CellBudget> CellBudget = State.Budget;

  if (auto Waiting = RecordsByCell.find(Cell); Waiting != RecordsByCell.end()) {
    // The list leaves the map before the loop, so nothing called from the loop can change it while
    // it is walked.
    const TArray<FQD_ActorRecordHandle> Handles = std::move(Waiting.value());
    RecordsByCell.erase(Cell);
    for (const FQD_ActorRecordHandle& Handle : Handles) {
      auto Record = ActorRecords.find(Handle);
      if (Record == ActorRecords.end()) continue;
      const FQD_BudgetEntryHandle& Entry = Record->second.BudgetEntryHandle;
      // Plus one, although the field is called remaining: it counts the records charged, and an
      // entry is full when it reaches the desired budget.
      if (CellBudget->AdjustRemainingBudget(Entry, +1)) continue;
      // A provider without a list this time (its answer was dropped as stuck) says nothing
      // about the record: it stays, with its file, until a budget names its entry again.
      // Only an entry missing from a list its provider did give ends the record.
      if (CellBudget->FindList(Entry.ProviderTag)) DestroyActorRecord(Handle);
    }
  }

  // Read afresh, because players may have moved between the request and this answer.
  TArray<FVector> PlayerLocations;
  QD_DynamicSpawning::GetPlayerPawnLocations(GetWorld(), PlayerLocations);
  RequestSpawnPoints(Cell, PlayerLocations);
}

// Leaves ArchetypeSettings to the caller, who must set it for each entry before computing a scale
// with this context.
FQD_BudgetScaleContext UQD_ProximitySpawnManager::MakeScaleContext(FIntPoint Cell,
                                                                   const TArray<FVector>& PlayerLocations) const {
  FQD_BudgetScaleContext Context;
  Context.Cell = Cell;
  Context.ActorTypeSettings = ActorTypeSettings.Get();
  Context.World = GetWorld();
  Context.PlayersInCell = UQD_ActorGridBlueprintFunctionLibrary::GetLocationCountInCell(Cell, PlayerLocations);
  Context.TotalPlayers = Num(PlayerLocations);
  return Context;
}

// Asks the resolver with the provider's tag for points when at least one entry of that provider is
// below its desired budget. This runs on each update near a player, so the pending mark is what
// keeps a slow resolver from being asked again before it has answered.
void UQD_ProximitySpawnManager::RequestSpawnPoints(FIntPoint Cell, const TArray<FVector>& PlayerLocations) {
  UWorld* World = GetWorld();
  UQD_SpatialBudgetSubsystem* Budgets = World ? World->GetSubsystem<UQD_SpatialBudgetSubsystem>() : nullptr;
  UQD_SpatialSpawnResolverSubsystem* Resolvers =
      World ? World->GetSubsystem<UQD_SpatialSpawnResolverSubsystem>() : nullptr;
  if (!Budgets || !Resolvers) return;
  FQD_BudgetScaleContext Context = MakeScaleContext(Cell, PlayerLocations);
  // A copy: a resolver answering at once may change the subsystem's list meanwhile.
  const TArray<TObjectPtr<UQD_ActorBudgetProvider>> Providers = Budgets->GetBudgetProviders();
  for (const TObjectPtr<UQD_ActorBudgetProvider>& Provider : Providers) {
    if (!IsValid(Provider.Get())) continue;
    const FGameplayTag ProviderTag = Provider->ProviderTag;
    // Looked up again for each provider: a resolver's answer may touch the cell states.
    auto StateIt = CellSpawnStates.find(Cell);
    if (StateIt == CellSpawnStates.end()) return;
    if (StateIt->second.PendingResolvers.contains(ProviderTag)) continue;
    const std::shared_ptr<FQD_CellBudget> Budget = StateIt->second.Budget;
    const FQD_CellBudgetList* List = Budget->FindList(ProviderTag);
    if (!List) continue;
    bool bWantsPoints = false;
    for (const auto& [ArchetypeHandle, Entry] : List->Entries) {
      const UQD_ActorArchetypeSettings* Archetype = Entry.ActorArchetypeSettings.Get();
      if (!Archetype) continue;  // gone settings: nothing to scale or spawn
      Context.ArchetypeSettings = const_cast<UQD_ActorArchetypeSettings*>(Archetype);
      const float Scale = QD_DynamicSpawning::ComputeBudgetScale(Archetype, Context);
      // With 2 records charged against a desired 5, points are wanted; with 5 against 5 they are
      // not. One such entry is enough, as the request covers the provider's whole list.
      if (Entry.RemainingBudget < QD_DynamicSpawning::ComputeDesiredBudget(Entry.MaxBudget, Scale)) {
        bWantsPoints = true;
        break;
      }
    }
    if (!bWantsPoints) continue;
    UQD_SpawnPointResolver* Resolver = Resolvers->FindResolver(ProviderTag);
    if (!IsValid(Resolver)) continue;  // a provider tag nobody places: skipped, not left pending
    // Marked before the call below, because a resolver may answer inside it and
    // OnSpawnPointsResolved removes the mark. Set afterwards, the mark would stay and block this
    // provider for the cell.
    StateIt.value().PendingResolvers.insert(ProviderTag);
    FQD_SpawnPointRequest Request;
    Request.Cell = Cell;
    Request.ProviderTag = ProviderTag;
    Request.Budget = Budget;
    Request.ActorTypeSettings = ActorTypeSettings.Get();
    const TWeakObjectPtr<UQD_ProximitySpawnManager> WeakThis(this);
    Request.OnResolved = [WeakThis](FIntPoint ResolvedCell, FGameplayTag Tag,
                                    const TArray<FQD_ArchetypeSpawnPoints>& SpawnPoints) {
      if (UQD_ProximitySpawnManager* Self = WeakThis.Get()) Self->OnSpawnPointsResolved(ResolvedCell, Tag, SpawnPoints);
    };
    Resolver->ResolveSpawnPoints(Request);
  }
}

// Turns offered points into records until the deficit of each archetype is met. The deficit is
// worked out anew here, since players may have moved and records may have expired while the
// resolver worked.
void UQD_ProximitySpawnManager::OnSpawnPointsResolved(FIntPoint Cell, FGameplayTag ProviderTag,
                                                      const TArray<FQD_ArchetypeSpawnPoints>& SpawnPoints) {
  auto StateIt = CellSpawnStates.find(Cell);
  if (StateIt == CellSpawnStates.end()) return;
  // Cleared before the list is checked, so that an answer which finds no list still lets the
  // provider be asked again.
  StateIt.value().PendingResolvers.erase(ProviderTag);
  const std::shared_ptr<FQD_CellBudget> Budget = StateIt->second.Budget;
  FQD_CellBudgetList* List = Budget->FindList(ProviderTag);
  if (!List) return;

  TArray<FVector> PlayerLocations;
  QD_DynamicSpawning::GetPlayerPawnLocations(GetWorld(), PlayerLocations);
  FQD_BudgetScaleContext Context = MakeScaleContext(Cell, PlayerLocations);
  const int32 MaxAttempts = QD_DynamicSpawning::CVarMaxSpawnAttemptsPerCell.GetValueOnGameThread();
  TArray<int32> Order;

  for (const FQD_ArchetypeSpawnPoints& Points : SpawnPoints) {
    if (Points.SpawnTransforms.empty()) continue;
    FQD_CellBudgetListEntry* Entry = List->FindEntry(Points.ArchetypeHandle);
    if (!Entry) continue;
    UQD_ActorArchetypeSettings* Archetype = Entry->ActorArchetypeSettings.Get();
    if (!Archetype) continue;
    Context.ArchetypeSettings = Archetype;
    const int32 Desired = QD_DynamicSpawning::ComputeDesiredBudget(
        Entry->MaxBudget, QD_DynamicSpawning::ComputeBudgetScale(Archetype, Context));
    // A desired 5 with 2 charged leaves 3 to place. If the scale has dropped and 7 are charged,
    // the result is 0 and existing records stay.
    int32 Deficit = std::max(0, Desired - Entry->RemainingBudget);
    if (Deficit < 1) continue;

    const int32 NumPoints = Num(Points.SpawnTransforms);
    // The limit applies to each archetype in the answer separately and counts points tried, not
    // records made. With 10 points, a limit of 4 and a deficit of 3, the loop ends after 3
    // accepted points or 4 tries.
    const int32 Attempts = MaxAttempts >= 0 ? std::min(NumPoints, MaxAttempts) : NumPoints;
    Order.resize(NumPoints);
    for (int32 I = 0; I < NumPoints; ++I) Order[I] = I;
    const FQD_BudgetEntryHandle EntryHandle{Cell, ProviderTag, Points.ArchetypeHandle};

    for (int32 I = 0; I < Attempts && Deficit >= 1; ++I) {
      // One step of a Fisher-Yates shuffle: a random index not yet used is swapped into place I,
      // so no point is tried twice. With Order 0 1 2 3, I = 0 and K = 2 give 2 1 0 3 and point 2
      // is tried; the next step draws from 1 0 3.
      const int32 Remaining = NumPoints - I;
      const int32 K = FMath::RandHelper(Remaining);
      std::swap(Order[I], Order[I + K]);
      const FVector Point = Points.SpawnTransforms[Order[I]].GetLocation();

      FQD_SpawnConditionEvaluationContext ConditionContext;
      ConditionContext.SpawnLocation = Point;
      ConditionContext.ArchetypeSettings = Archetype;
      ConditionContext.ActorController = this;
      // Each condition must pass, and an archetype without conditions accepts any point. They are
      // evaluated on the class default object, which is shared between calls, so a condition
      // should not keep state about one point.
      bool bPassed = true;
      for (const TSubclassOf<UQD_SpawnCondition>& ConditionClass : Archetype->SpawnConditions) {
        UClass* Class = ConditionClass.Get();
        // A class that is no condition rejects the point rather than passing it unchecked.
        const auto* Condition = Class && Class->IsChildOf(UQD_SpawnCondition::StaticClass())
                                    ? Cast<UQD_SpawnCondition>(Class->GetDefaultObject(true))
                                    : nullptr;
        if (!Condition || !Condition->EvaluateCondition(ConditionContext)) {
          bPassed = false;
          break;
        }
      }
      if (!bPassed) continue;
      AddActorRecord(EntryHandle, Point);
      Entry->RemainingBudget = std::max(0, Entry->RemainingBudget + 1);
      --Deficit;
    }
  }
}

// Creates only the record; the actor follows when UpdateStreaming finds a player near enough.
void UQD_ProximitySpawnManager::AddActorRecord(const FQD_BudgetEntryHandle& BudgetEntryHandle, const FVector& Point) {
  // A handle already in use is drawn again, so records never replace each other or share a file.
  FQD_ActorRecordHandle Handle = FQD_ActorRecordHandle::MakeNew();
  for (int32 Draw = 1; ActorRecords.contains(Handle); ++Draw) {
    if (Draw >= MaxHandleDraws) return;
    Handle = FQD_ActorRecordHandle::MakeNew();
  }
  FQD_ActorRecord Record;
  Record.BudgetEntryHandle = BudgetEntryHandle;
  const FString TagText = ActorTypeSettings ? ActorTypeSettings->Tag.ToString() : FString();
  Record.ActorName = fmt::format("{}_{}", TagText, Handle.Value);
  // The box is 200 units per side whatever the size of the actor. Later moves shift it but keep
  // this extent.
  const FVector Extent(100.0, 100.0, 100.0);
  Record.LastKnownBounds = FBox(Point - Extent, Point + Extent);
  Record.HomeLocation = Point;
  // Has to come before the record is moved into the map, because its bounds are not to be relied
  // on after that.
  RecordGrid.Add(Handle, Record.LastKnownBounds);
  ActorRecords.emplace(Handle, std::move(Record));
}

// ---- Streaming ---------------------------------------------------------------------------------

void UQD_ProximitySpawnManager::UpdateStreaming(const TArray<FVector>& PlayerLocations,
                                                TSet<FQD_ActorRecordHandle>& KeepSet) {
  // Two distances act here: a box of CullDistance decides what enters KeepSet, and a circle of the
  // spawn distance decides what gets an actor. If the circle is the smaller, a record between the
  // two keeps an actor it has but gets no new one, so actors do not flicker at the edge. KeepSet
  // is only added to, so the players' results join up.
  const UQD_ActorStreamingSettings* Streaming = ActorTypeSettings ? ActorTypeSettings->StreamingSettings.Get() : nullptr;
  if (!Streaming) return;
  const double Cull = Streaming->CullDistance;
  const double SpawnDistanceSquared = Streaming->GetSpawnDistanceSquared();
  TSet<FIntPoint> CellsToRequest;
  TArray<FQD_ActorRecordHandle> Found;
  for (const FVector& Location : PlayerLocations) {
    Found.clear();
    QueryActorsWithinBounds(FBox(Location - FVector(Cull, Cull, Cull), Location + FVector(Cull, Cull, Cull)), Found);
    for (const FQD_ActorRecordHandle& Handle : Found) {
      KeepSet.insert(Handle);
      // These are in KeepSet already but need no spawn: an active record has an actor or is
      // waiting for one, and a recycled one must sit out its time.
      if (ActiveActors.contains(Handle) || IsRecycled(Handle)) continue;
      auto Record = ActorRecords.find(Handle);
      if (Record == ActorRecords.end()) continue;
      const FVector2D Centre = Centre2D(Record->second.LastKnownBounds);
      const double DX = Location.X - Centre.X;
      const double DY = Location.Y - Centre.Y;
      // Squares are compared to save a square root, and a record exactly at the distance is not
      // spawned: offsets of 3000 and 4000 give 25,000,000, which equals 5000 squared and is
      // skipped.
      if (DX * DX + DY * DY >= SpawnDistanceSquared) continue;
      // This is the cell whose budget the record is charged to. It stays the same however far the
      // actor wanders, so it can differ from the cell the record now lies in.
      const FIntPoint Cell = Record->second.BudgetEntryHandle.CellCoordinates;
      const FQD_CellSpawnState* State = FindCellSpawnState(Cell);
      if (State && State->ResolutionState == EQD_BudgetResolutionState::Resolved) {
        SpawnActorForRecord(Handle);
      } else {
        CellsToRequest.insert(Cell);
      }
    }
  }
  // Collected in a set so that many waiting records cause one request. A cell already resolving is
  // passed over, because a second request would replace its state.
  for (const FIntPoint& Cell : CellsToRequest) {
    const FQD_CellSpawnState* State = FindCellSpawnState(Cell);
    if (!State || State->ResolutionState == EQD_BudgetResolutionState::Unresolved) RequestCellBudget(Cell);
  }
}

// The archetype comes from the budget entry, not from the record, so without a matching entry
// nothing is spawned. The requested place is the centre of the last known bounds, which brings a
// culled actor back to where it was rather than to HomeLocation.
void UQD_ProximitySpawnManager::SpawnActorForRecord(const FQD_ActorRecordHandle& Handle) {
  auto Record = ActorRecords.find(Handle);
  if (Record == ActorRecords.end()) return;
  const FQD_CellBudgetListEntry* Entry = FindBudgetEntry(Record->second.BudgetEntryHandle);
  UQD_ActorArchetypeSettings* Archetype = Entry ? Entry->ActorArchetypeSettings.Get() : nullptr;
  if (!Archetype) return;

  FQD_ActorSpawnRequest Request;
  Request.ActorArchetypeSettings = Archetype;
  Request.SpawnLocation = Record->second.LastKnownBounds.GetCenter();
  Request.BudgetEntryHandle = Record->second.BudgetEntryHandle;
  Request.BudgetEntry = *Entry;
  const TWeakObjectPtr<UQD_ProximitySpawnManager> WeakThis(this);
  Request.OnSpawned = [WeakThis, Handle](AActor* Actor) {
    if (UQD_ProximitySpawnManager* Self = WeakThis.Get()) Self->OnActorSpawned(Actor, Handle);
  };
  // Marked active before the handler is called, so the next update does not ask again while a slow
  // spawn is under way. Until OnActorSpawned stores an actor, TryCullActor and the debug label
  // take the record as still spawning.
  ActiveActors.insert(Handle);

  UWorld* World = GetWorld();
  auto* Handlers = World ? World->GetSubsystem<UQD_SpawnActorHandlerWorldSubsystem>() : nullptr;
  UQD_ActorSpawnHandler* Handler = Handlers ? Handlers->GetOrCreateHandler(Archetype) : nullptr;
  if (!Handler) {
    // Nothing will answer: a handle left here would stay Spawning for ever.
    ActiveActors.erase(Handle);
    return;
  }
  Handler->HandleSpawnRequest(Request);
}

void UQD_ProximitySpawnManager::OnActorSpawned(AActor* Actor, FQD_ActorRecordHandle RecordHandle) {
  auto RecordIt = ActorRecords.find(RecordHandle);
  if (RecordIt == ActorRecords.end()) return;
  RecordIt.value().SpawnedActor = Actor;
  if (!IsValid(Actor)) {
    UE_LOGFMT(LogQD_ActorRecord, Warning, "LoadRecord: SpawnedActor is not valid for actor '{0}'.",
              RecordIt->second.ActorName);
    return;
  }
  // The load is asked for before FinishSpawning below, while a deferred actor is still being set
  // up. A record without a file skips it.
  if (UQD_ActorSaveLoadObject* Save = GetOrCreateSaveLoadObject(RecordIt.value()); Save && Save->ExistsOnDisk()) {
    Save->Load();
  }
  if (USceneComponent* Root = Actor->GetRootComponent()) {
    const TWeakObjectPtr<UQD_ProximitySpawnManager> WeakThis(this);
    // Bound to this manager so that RemoveAll(this) in UnsubscribeFromActor finds it. The handle
    // is captured rather than a pointer to the record, since records can change place in the map.
    Root->TransformUpdated.AddWeakLambda(this, [WeakThis, RecordHandle](USceneComponent*, EUpdateTransformFlags, ETeleportType) {
      if (UQD_ProximitySpawnManager* Self = WeakThis.Get()) Self->OnRecordActorTransformUpdated(RecordHandle);
    });
  }
  // An actor that already has the component keeps it, so the links below do not end up on a second
  // one.
  auto* Component = Actor->FindComponentByClass<UQD_ActorRecordComponent>();
  if (!Component) {
    Component = NewObject<UQD_ActorRecordComponent>(Actor);
    Component->RegisterComponent();
    Actor->AddInstanceComponent(Component);
  }
  // Set before FinishSpawning, so that code which runs there can already reach the manager and the
  // handle.
  Component->Manager = this;
  Component->RecordHandle = RecordHandle;
  if (!Actor->HasFinishedSpawning()) Actor->FinishSpawning(FTransform::Identity, /*bIsDefaultTransform=*/true);

  if (!LogQD_ProximitySpawnManager.IsSuppressed(ELogVerbosity::Verbose)) {
    // Looked up again, because FinishSpawning runs the actor's own start-up code, which may change
    // ActorRecords and make RecordIt invalid.
    auto Record = ActorRecords.find(RecordHandle);
    const FString Name = fmt::format("ActorRecord({})", Record != ActorRecords.end() ? Record->second.ActorName : FString());
    const USceneComponent* Root = IsValid(Actor) ? Actor->GetRootComponent() : nullptr;
    const FVector L = Root ? Root->GetComponentLocation() : FVector::ZeroVector;
    const FString Where = fmt::format("X={:.3f} Y={:.3f} Z={:.3f}", L.X, L.Y, L.Z);
    UE_LOG(LogQD_ProximitySpawnManager, Verbose, "Actor spawned: %s at %s.", *Name, *Where);
  }
}

// Creates the save object on first use and refreshes its actor and parent on each call. The actor
// may be null, as when DestroyActorRecord only wants the file. Without a save subsystem the result
// is null, so callers check it.
UQD_ActorSaveLoadObject* UQD_ProximitySpawnManager::GetOrCreateSaveLoadObject(FQD_ActorRecord& Record) {
  UQD_SaveSubsystem* Saves = UQD_SaveSubsystem::Get();
  if (!Saves) return nullptr;
  if (!IsValid(Record.SaveLoadObject.Get())) {
    auto* Save = NewObject<UQD_ActorSaveLoadObject>(Saves);
    Save->Initialize(this, Record.ActorName, nullptr, FString());
    Save->SetFolderName(SpawnedActorsFolder);
    Record.SaveLoadObject = Save;
  }
  Record.SaveLoadObject->SetAssignedActor(Record.SpawnedActor.Get());
  Record.SaveLoadObject->SetParentSaveLoadObject(Saves->GetOutermostSaveObject());
  return Record.SaveLoadObject.Get();
}

// Moves the record's bounds with the actor and keeps the grid in step. DestroyActorRecord works
// out the grid cell from LastKnownBounds, so changing the bounds without moving the grid entry
// would leave the handle behind in its old cell.
void UQD_ProximitySpawnManager::OnRecordActorTransformUpdated(FQD_ActorRecordHandle RecordHandle) {
  auto RecordIt = ActorRecords.find(RecordHandle);
  if (RecordIt == ActorRecords.end()) return;
  FQD_ActorRecord& Record = RecordIt.value();
  const AActor* Actor = Record.SpawnedActor.Get();
  const USceneComponent* Root = IsValid(Actor) ? Actor->GetRootComponent() : nullptr;
  if (!Root) return;
  // Kept to find the grid cell being left. Only the centre changes: an actor moved to X = 500 with
  // an extent of 100 spans 400 to 600.
  const FBox OldBounds = Record.LastKnownBounds;
  const FVector Extent = OldBounds.GetExtent();
  const FVector Centre = Root->GetComponentLocation();
  Record.LastKnownBounds = FBox(Centre - Extent, Centre + Extent);
  const FRecordGrid::FCellLocation OldCell = RecordGrid.CalcCellLocation(OldBounds);
  const FRecordGrid::FCellLocation NewCell = RecordGrid.CalcCellLocation(Record.LastKnownBounds);
  if (OldCell == NewCell) return;
  RecordGrid.Remove(RecordHandle, OldCell);
  RecordGrid.Add(RecordHandle, NewCell);
}

// ---- Culling, teardown and recycling ------------------------------------------------------------

void UQD_ProximitySpawnManager::CullActors(const TSet<FQD_ActorRecordHandle>& KeepSet) {
  // Collected first, because TryCullActor removes handles from ActiveActors, the set being walked
  // here.
  TArray<FQD_ActorRecordHandle> Candidates;
  for (const FQD_ActorRecordHandle& Handle : ActiveActors) {
    if (KeepSet.contains(Handle)) {
      // A player came back: a save made for culling no longer stands for the actor's state.
      PendingCullSaves.erase(Handle);
    } else {
      Candidates.push_back(Handle);
    }
  }
  for (const FQD_ActorRecordHandle& Handle : Candidates) TryCullActor(Handle);
}

// Returns true once the handle is no longer active. The actor is destroyed only after its save was
// written, which can take several passes: one starts the save, later ones wait while it is
// pending, and the one that finds it done releases the actor.
bool UQD_ProximitySpawnManager::TryCullActor(const FQD_ActorRecordHandle& Handle) {
  auto RecordIt = ActorRecords.find(Handle);
  // DestroyActorRecord does not touch ActiveActors, so a handle can outlast its record. It is
  // dropped here.
  if (RecordIt == ActorRecords.end()) {
    ActiveActors.erase(Handle);
    PendingCullSaves.erase(Handle);
    return true;
  }
  FQD_ActorRecord& Record = RecordIt.value();
  if (!IsValid(Record.SpawnedActor.Get())) return false;  // still spawning
  UQD_ActorSaveLoadObject* Save = GetOrCreateSaveLoadObject(Record);
  if (!Save) return false;

  // Only a save started for culling counts. Without this mark, an older successful save could pass
  // for the actor's present state.
  if (PendingCullSaves.contains(Handle)) {
    if (Save->IsSavePending()) return false;
    if (Save->DidSaveSucceed()) {
      ReleaseActor(Record, Handle);
      return true;
    }
    // The write failed: save again below.
  }
  Save->Save();
  if (Save->IsSavePending()) {
    PendingCullSaves.insert(Handle);
    return false;
  }
  if (Save->DidSaveSucceed()) {
    ReleaseActor(Record, Handle);
    return true;
  }
  // Destroying now would lose the actor's state: it stays active and is culled later.
  PendingCullSaves.erase(Handle);
  UE_LOGFMT(LogQD_ActorRecord, Warning, "CullActors: Save of actor '{0}' was not written ({1}); the actor stays.",
            Record.ActorName, Save->GetOperationError());
  return false;
}

// Drops the actor but keeps the record, its budget charge and its place in the grid, so
// UpdateStreaming can spawn it again. The links are cut before Destroy, so code run by the
// destruction finds the record already inactive.
void UQD_ProximitySpawnManager::ReleaseActor(FQD_ActorRecord& Record, const FQD_ActorRecordHandle& Handle) {
  AActor* Actor = Record.SpawnedActor.Get();
  UnsubscribeFromActor(Actor);
  Record.SpawnedActor.Reset();
  if (Record.SaveLoadObject) Record.SaveLoadObject->SetAssignedActor(nullptr);
  ActiveActors.erase(Handle);
  PendingCullSaves.erase(Handle);
  if (IsValid(Actor)) Actor->Destroy();
}

void UQD_ProximitySpawnManager::UnsubscribeFromActor(AActor* Actor) {
  if (!IsValid(Actor)) return;
  if (USceneComponent* Root = Actor->GetRootComponent()) Root->TransformUpdated.RemoveAll(this);
}

// With CanRespawn the record stays, still charged, so its place is not refilled early: a teardown
// at 100 s with a RespawnTime of 30 expires at 130 s. Otherwise, or when its budget entry cannot
// be found, the record is destroyed at once and the charge is not lowered here.
void UQD_ProximitySpawnManager::TeardownActorRecord(FQD_ActorRecordHandle RecordKey) {
  ActiveActors.erase(RecordKey);
  PendingCullSaves.erase(RecordKey);
  auto RecordIt = ActorRecords.find(RecordKey);
  if (RecordIt == ActorRecords.end()) return;
  UnsubscribeFromActor(RecordIt->second.SpawnedActor.Get());
  const FQD_CellBudgetListEntry* Entry = FindBudgetEntry(RecordIt->second.BudgetEntryHandle);
  const UQD_ActorArchetypeSettings* Archetype = Entry ? Entry->ActorArchetypeSettings.Get() : nullptr;
  if (Archetype && Archetype->CanRespawn) {
    const UWorld* World = GetWorld();
    const float Now = World ? static_cast<float>(World->GetTimeSeconds()) : 0.f;
    RecycledRegistry.Push(RecordKey, Now + static_cast<float>(Archetype->RespawnTime));
    ScheduleRecycling();
    return;
  }
  DestroyActorRecord(RecordKey);
}

// Removes the record for good, with its grid entry, actor and save file. The budget is left to the
// caller: ProcessExpiredRecords lowers it before calling.
void UQD_ProximitySpawnManager::DestroyActorRecord(const FQD_ActorRecordHandle& Handle) {
  auto RecordIt = ActorRecords.find(Handle);
  if (RecordIt == ActorRecords.end()) return;
  // Moved out before the erase, which can put another record in this slot. The steps below use the
  // local record, and a call that comes back into the manager during Destroy finds it gone from
  // the map.
  FQD_ActorRecord Record = std::move(RecordIt.value());
  // Swap-remove keeps removal cheap however many records there are.
  ActorRecords.unordered_erase(RecordIt);
  RecordGrid.Remove(Handle, RecordGrid.CalcCellLocation(Record.LastKnownBounds));
  if (AActor* Actor = Record.SpawnedActor.Get(); IsValid(Actor)) {
    UnsubscribeFromActor(Actor);
    Actor->Destroy();
  }
  // A record restored from a save has a file but no save object yet: its file goes as well.
  Record.SpawnedActor.Reset();
  if (UQD_ActorSaveLoadObject* Save = GetOrCreateSaveLoadObject(Record); Save && Save->ExistsOnDisk()) {
    Save->DeleteSaveFileFromDisk();
  }
}

void UQD_ProximitySpawnManager::ScheduleRecycling() {
  UWorld* World = GetWorld();
  if (!World) return;
  UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(World);
  if (Barrier && !Barrier->IsWorldReady()) {
    // Only the first call in a pause notes the time, so later calls do not shorten it. A negative
    // value means that recycling is not paused.
    if (RecyclingPausedAt < 0.f) RecyclingPausedAt = static_cast<float>(World->GetTimeSeconds());
    Barrier->OnWorldReady.AddUniqueDynamic(this, &UQD_ProximitySpawnManager::ResumeRecycling);
    return;
  }
  FTimerManager& Timers = World->GetTimerManager();
  const FExpirationEntry* Top = RecycledRegistry.Top();
  if (!Top) {
    Timers.ClearTimer(RecycleTimerHandle);
    return;
  }
  const float Delay = std::max(0.f, Top->ExpireTime - static_cast<float>(World->GetTimeSeconds()));
  // A timer that fires soon enough is kept, since ProcessExpiredRecords schedules the next one
  // itself. With 5 s left on it, an entry due in 30 s changes nothing, while one due in 2 s sets
  // it again.
  if (Timers.TimerExists(RecycleTimerHandle) && !Timers.IsTimerPaused(RecycleTimerHandle)) {
    const float Remaining = Timers.GetTimerRemaining(RecycleTimerHandle);
    if (Remaining > 0.f && Remaining <= Delay) return;
  }
  // A rate of 0 would clear the timer rather than fire it, so an overdue entry waits 0.001 s.
  Timers.SetTimer(RecycleTimerHandle, this, &UQD_ProximitySpawnManager::ProcessExpiredRecords,
                  Delay <= 0.001f ? 0.001f : Delay, false);
}

void UQD_ProximitySpawnManager::ResumeRecycling() {
  UWorld* World = GetWorld();
  if (UQD_RestoreBarrierSubsystem* Barrier = World ? UQD_RestoreBarrierSubsystem::Get(World) : nullptr) {
    Barrier->OnWorldReady.Remove(this, FName("ResumeRecycling"));
  }
  // Time spent paused does not count towards expiry. Paused at 50 s and resumed at 80 s, the shift
  // is 30, so an entry due at 60 falls due at 90 and still has its 10 s. This must precede
  // ScheduleRecycling, which reads the top entry.
  if (RecyclingPausedAt >= 0.f && World) {
    RecycledRegistry.Shift(static_cast<float>(World->GetTimeSeconds()) - RecyclingPausedAt);
    RecyclingPausedAt = -1.f;
  }
  ScheduleRecycling();
}

void UQD_ProximitySpawnManager::ProcessExpiredRecords() {
  const UWorld* World = GetWorld();
  if (!World) return;
  const float Now = static_cast<float>(World->GetTimeSeconds());
  TArray<FQD_ActorRecordHandle> Expired;
  FExpirationEntry Entry;
  // The earliest entry is on top, so the loop ends at the first one still in the future. Handles
  // are only gathered here, because destroying actors can run code that changes the registry.
  while (RecycledRegistry.Top() && RecycledRegistry.Top()->ExpireTime <= Now) {
    RecycledRegistry.Pop(Entry);
    // The map holds the time that counts for a handle. An entry popped with 130 while the map says
    // 160 is skipped. For times of a second or more the tolerance is below the spacing of floats,
    // so the two must be equal.
    auto Current = RecycledRegistry.HandleToExpirationTime.find(Entry.Handle);
    if (Current == RecycledRegistry.HandleToExpirationTime.end() ||
        std::abs(Current->second - Entry.ExpireTime) > 1e-8f) {
      continue;  // stale
    }
    RecycledRegistry.HandleToExpirationTime.erase(Current);
    Expired.push_back(Entry.Handle);
  }
  for (const FQD_ActorRecordHandle& Handle : Expired) {
    auto Record = ActorRecords.find(Handle);
    if (Record == ActorRecords.end()) continue;
    const FQD_BudgetEntryHandle EntryHandle = Record->second.BudgetEntryHandle;
    // Lowering the charge makes room, so a later update can place a new record instead of reviving
    // this one. If the cell has no state there is no charge to lower, and OnCellBudgetResolved
    // passes over a handle whose record is gone.
    if (const FQD_CellSpawnState* State = FindCellSpawnState(EntryHandle.CellCoordinates)) {
      State->Budget->AdjustRemainingBudget(EntryHandle, -1);
    }
    DestroyActorRecord(Handle);
  }
  if (RecycledRegistry.Top()) ScheduleRecycling();
}

void UQD_ProximitySpawnManager::RestoreAfterLoad(float SavedWorldTime) {
  UWorld* World = GetWorld();
  if (World) World->GetTimerManager().ClearTimer(RecycleTimerHandle);
  const float Now = World ? static_cast<float>(World->GetTimeSeconds()) : 0.f;
  // Expiry times are in the world time of the saved session. Saved at 500 s and loaded at 20 s,
  // the shift is -480, so an entry due at 530 becomes 50 and keeps its 30 s.
  RecycledRegistry.Shift(Now - SavedWorldTime);
  // A saved queue is outside data: put it back in heap order before popping from it.
  RecycledRegistry.Heapify();
  // Reset so that ResumeRecycling does not shift by a pause from before the load.
  // ScheduleRecycling below notes a new one if the world is not ready.
  RecyclingPausedAt = -1.f;
  RecordsByCell.clear();
  Initialize(ActorTypeSettings.Get());
  // The two indexes use different keys: RecordsByCell the cell that is charged, for
  // OnCellBudgetResolved, and the grid the last known position, for streaming.
  for (const auto& [Handle, Record] : ActorRecords) {
    RecordsByCell[Record.BudgetEntryHandle.CellCoordinates].push_back(Handle);
    RecordGrid.Add(Handle, Record.LastKnownBounds);
  }
  if (RecycledRegistry.Top()) ScheduleRecycling();
}

bool UQD_ProximitySpawnedActor_SaveLoadHandler::CanSave(UObject* Object) {
  const auto* Actor = Cast<AActor>(Object);
  const auto* Component = Actor ? Actor->FindComponentByClass<UQD_ActorRecordComponent>() : nullptr;
  // An actor tied to a live manager is saved only through the save object type that
  // GetOrCreateSaveLoadObject makes, so other save objects do not write it a second time.
  if (Component && Component->Manager.IsValid() && !Cast<UQD_ActorSaveLoadObject>(GetSaveLoadObject())) return false;
  return Super::CanSave(Object);
}

void UQD_ProximitySpawnManager_SaveLoadHandler::OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) {
  auto* Manager = Cast<UQD_ProximitySpawnManager>(Object);
  if (!Manager) return;
  const UQD_SaveLoadObject* Save = GetSaveLoadObject();
  Manager->RestoreAfterLoad(Save ? Save->GetSavedWorldTime() : 0.f);
}

// ---- Debug ---------------------------------------------------------------------------------------

FString UQD_ProximitySpawnManager::GetRecordDebugLabel(const FQD_ActorRecordHandle& Handle) const {
  auto Record = ActorRecords.find(Handle);
  if (Record == ActorRecords.end()) return FString();
  if (ActiveActors.contains(Handle)) return IsValid(Record->second.SpawnedActor.Get()) ? "Active" : "Spawning";
  auto Recycled = RecycledRegistry.HandleToExpirationTime.find(Handle);
  if (Recycled == RecycledRegistry.HandleToExpirationTime.end()) return "Inactive";
  const UWorld* World = GetWorld();
  const float Now = World ? static_cast<float>(World->GetTimeSeconds()) : 0.f;
  // Clamped to 0, because a record can be past its time and still queued until the timer runs.
  return fmt::format("{}\nRecycled: {:.1f}s remaining", Record->second.ActorName, std::max(0.f, Recycled->second - Now));
}

void UQD_ProximitySpawnManager::DrawDebugRecords() const {
  const UWorld* World = GetWorld();
  if (!World) return;
  for (const auto& [Handle, Record] : ActorRecords) {
    const bool bActive = ActiveActors.contains(Handle);
    const FColor Colour = bActive ? (IsValid(Record.SpawnedActor.Get()) ? FColor::Green : FColor::Yellow)
                                  : (IsRecycled(Handle) ? FColor::Red : FColor::White);
    const FVector Centre = Record.LastKnownBounds.GetCenter();
    DrawDebugBox(World, Centre, Record.LastKnownBounds.GetExtent(), Colour);
    DrawDebugString(World, Centre + FVector(0, 0, Record.LastKnownBounds.GetExtent().Z), GetRecordDebugLabel(Handle),
                    Colour);
  }
}

void UQD_ProximitySpawnManager::DisplayDebug(UCanvas* Canvas) const {
  if (!Canvas) return;
  FDisplayDebugManager& Display = Canvas->DisplayDebugManager;
  const UWorld* World = GetWorld();

  const FQD_CellSpawnState* Current = nullptr;
  if (World) {
    // Only the first controller is looked at, as the break ends the loop even when it has no pawn.
    // The figures for the current cell are then 0.
    for (APlayerController* Controller : TActorRange<APlayerController>(World)) {
      if (const APawn* Pawn = Controller->GetPawn()) {
        const USceneComponent* Root = Pawn->GetRootComponent();
        const FVector L = Root ? Root->GetComponentLocation() : FVector::ZeroVector;
        Current = FindCellSpawnState(UQD_ActorGridBlueprintFunctionLibrary::GetGridCoordinatesForLocation(L));
      }
      break;
    }
  }
  int32 Counts[3] = {0, 0, 0};
  int32 TotalRemaining = 0, TotalMax = 0;
  for (const auto& [Cell, State] : CellSpawnStates) {
    // The enum value is the index, so the text below relies on Unresolved being 0, Resolving 1 and
    // Resolved 2.
    ++Counts[static_cast<int32>(State.ResolutionState)];
    TotalRemaining += State.Budget->GetRemainingBudget();
    TotalMax += State.Budget->GetMaxBudget();
  }
  auto IsCurrent = [Current](EQD_BudgetResolutionState S) { return Current && Current->ResolutionState == S ? 1 : 0; };
  const FString TagText = ActorTypeSettings ? ActorTypeSettings->Tag.ToString() : FString();

  Display.SetDrawColor(FLinearColor(1.f, 1.f, 0.f, 1.f));
  Display.DrawString(fmt::format("---- Proximity Spawner : {} ----", TagText), 0.f);
  Display.SetDrawColor(FLinearColor(0.f, 1.f, 1.f, 1.f));
  Display.DrawString(fmt::format("  Cells  Resolved: {} ({})   Resolving: {} ({})   Unresolved: {} ({})", Counts[2],
                                 IsCurrent(EQD_BudgetResolutionState::Resolved), Counts[1],
                                 IsCurrent(EQD_BudgetResolutionState::Resolving), Counts[0],
                                 IsCurrent(EQD_BudgetResolutionState::Unresolved)),
                     0.f);
  Display.SetDrawColor(FLinearColor(1.f, 1.f, 0.f, 1.f));
  Display.DrawString(fmt::format("  Total Budget: Remaining Budget / Max Budget : {} / {} ", TotalRemaining, TotalMax), 0.f);
  Display.SetDrawColor(FLinearColor(0.f, 1.f, 0.f, 1.f));
  Display.DrawString(fmt::format("  Current Cell Budget: Remaining Budget / Max Budget : {} / {} ",
                                 Current ? Current->Budget->GetRemainingBudget() : 0,
                                 Current ? Current->Budget->GetMaxBudget() : 0),
                     0.f);
  Display.SetDrawColor(FLinearColor(0.f, 1.f, 1.f, 1.f));
  Display.DrawString(fmt::format("  Registered Actors: {}", Num(ActorRecords)), 0.f);
  Display.DrawString(fmt::format("  Active Actors: {}", Num(ActiveActors)), 0.f);
  Display.SetDrawColor(FLinearColor(0.f, 1.f, 0.f, 1.f));
  // Counts queue entries, outdated ones included, so it can exceed the number of records waiting.
  Display.DrawString(fmt::format("  Pending Recycled Records: {}", Num(RecycledRegistry.ExpirationQueue)), 0.f);
  float NextCheck = 0.f;
  // Stays -1 when the queue is empty, which tells that case apart from an overdue entry, shown as
  // 0.
  float NextExpiration = -1.f;
  if (World) {
    NextCheck = World->GetTimerManager().GetTimerRemaining(RecycleTimerHandle);
    if (const FExpirationEntry* Top = RecycledRegistry.Top()) {
      NextExpiration = std::max(0.f, Top->ExpireTime - static_cast<float>(World->GetTimeSeconds()));
    }
  }
  Display.DrawString(fmt::format("  Next Recycle Check / Next Expiration: {:.1f}s / {:.1f}s", NextCheck, NextExpiration), 0.f);
}
