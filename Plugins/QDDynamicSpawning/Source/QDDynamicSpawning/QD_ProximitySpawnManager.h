#pragma once
// UQD_ProximitySpawnManager: populates the world around the players with actors of one actor
// type. Cells near players get budgets and spawn points; points that pass the archetype's
// conditions become actor records, persistent and actor-less. Records get actors when a player
// comes within the spawn distance and are saved and culled when none is within the cull
// distance; torn-down records wait recycled for their respawn time before their budget frees.
// Past MaxCellSpawnStates, the least recently visited cells away from every player (and with no
// live or recycled record) drop their state; their records wait for the cell's budget again, as
// after a load, so memory follows the area near players, not all the area ever explored.

#include "Core/CoreMinimal.h"
#include "Core/HierarchicalHashGrid2D.h"
#include "QD_SaveLoadHandler.h"
#include "QD_SpawningExtensions.h"
#include "QD_SpawningTypes.h"
#include "World/ActorComponent.h"
#include "World/TimerManager.h"

class UCanvas;
class UQD_ActorTypeSettings;
class UQD_ProximitySpawnManager;
class USceneComponent;

// Added to every spawned actor: finds the actor's record from gameplay.
class UQD_ActorRecordComponent : public UActorComponent {
  QD_CLASS(UQD_ActorRecordComponent, UActorComponent)

  TWeakObjectPtr<UQD_ProximitySpawnManager> Manager;
  FQD_ActorRecordHandle RecordHandle;
};

class UQD_ProximitySpawnManager : public UObject {
  QD_CLASS(UQD_ProximitySpawnManager, UObject)

  using FRecordGrid = THierarchicalHashGrid2D<1, 2, FQD_ActorRecordHandle>;

  // Cells near up to eight players at the largest sample radius fit many times over.
  static constexpr int32 MaxCellSpawnStates = 512;

  void BeginDestroy() override;

  // ---- Script functions -------------------------------------------------------------------
  bool GetActorRecord(FQD_ActorRecordHandle RecordKey, FQD_ActorRecord& OutRecord) const;
  TMap<FQD_ActorRecordHandle, FQD_ActorRecord> GetAllActorRecords() const { return ActorRecords; }
  // Appends the records whose bounds overlap the box on X and Y (touching counts).
  void QueryActorsWithinBounds(const FBox& QueryBounds, TArray<FQD_ActorRecordHandle>& OutActorRecords) const;
  // Ends the record's current life: recycled when its archetype may respawn, else destroyed.
  void TeardownActorRecord(FQD_ActorRecordHandle RecordKey);

  // ---- One update, in this order ----------------------------------------------------------
  void Initialize(UQD_ActorTypeSettings* InActorTypeSettings);
  void UpdateCells(const TArray<FVector>& PlayerLocations);
  void UpdateStreaming(const TArray<FVector>& PlayerLocations, TSet<FQD_ActorRecordHandle>& KeepSet);
  void CullActors(const TSet<FQD_ActorRecordHandle>& KeepSet);

  // ---- Debug ------------------------------------------------------------------------------
  void DisplayDebug(UCanvas* Canvas) const;
  // Each record's box and its label ("Active", "Spawning", "Inactive" or the recycled text), for
  // one frame.
  void DrawDebugRecords() const;
  FString GetRecordDebugLabel(const FQD_ActorRecordHandle& Handle) const;

  // ---- Save and load ----------------------------------------------------------------------
  // After the save handler loaded the saved fields: rebuilds the grid and the records waiting
  // for their cells, and rebases expiration times onto this world's clock.
  void RestoreAfterLoad(float SavedWorldTime);

  // ---- Callbacks --------------------------------------------------------------------------
  void OnCellBudgetResolved(FIntPoint Cell, const FQD_CellBudget& Budget);
  void OnSpawnPointsResolved(FIntPoint Cell, FGameplayTag ProviderTag, const TArray<FQD_ArchetypeSpawnPoints>& SpawnPoints);
  void OnActorSpawned(AActor* Actor, FQD_ActorRecordHandle RecordHandle);
  void OnRecordActorTransformUpdated(FQD_ActorRecordHandle RecordHandle);

  // ---- Reads for tests and the debug text -------------------------------------------------
  UQD_ActorTypeSettings* GetActorTypeSettings() const { return ActorTypeSettings.Get(); }
  const FQD_CellSpawnState* FindCellSpawnState(const FIntPoint& Cell) const;
  const TSet<FQD_ActorRecordHandle>& GetActiveActors() const { return ActiveActors; }
  const FQD_RecycledActorRegistry& GetRecycledRegistry() const { return RecycledRegistry; }
  int32 GetNumActorRecords() const { return Num(ActorRecords); }
  int32 GetNumCellSpawnStates() const { return Num(CellSpawnStates); }
  bool IsRecyclingPaused() const { return RecyclingPausedAt >= 0.f; }

 private:
  void RequestCellBudget(FIntPoint Cell);
  void EvictStaleCellStates(const TSet<FIntPoint>& NearCells);
  void RequestSpawnPoints(FIntPoint Cell, const TArray<FVector>& PlayerLocations);
  FQD_BudgetScaleContext MakeScaleContext(FIntPoint Cell, const TArray<FVector>& PlayerLocations) const;
  void AddActorRecord(const FQD_BudgetEntryHandle& BudgetEntryHandle, const FVector& Point);
  void SpawnActorForRecord(const FQD_ActorRecordHandle& Handle);
  UQD_ActorSaveLoadObject* GetOrCreateSaveLoadObject(FQD_ActorRecord& Record);
  // Saves the actor and destroys it once the save was written; false while it stays.
  bool TryCullActor(const FQD_ActorRecordHandle& Handle);
  void ReleaseActor(FQD_ActorRecord& Record, const FQD_ActorRecordHandle& Handle);
  void UnsubscribeFromActor(AActor* Actor);
  void DestroyActorRecord(const FQD_ActorRecordHandle& Handle);
  void ScheduleRecycling();
  void ResumeRecycling();
  void ProcessExpiredRecords();
  bool IsRecycled(const FQD_ActorRecordHandle& Handle) const;
  // The entry a record is charged to, in its cell's budget; null when the cell state, the list
  // or the entry is missing.
  const FQD_CellBudgetListEntry* FindBudgetEntry(const FQD_BudgetEntryHandle& EntryHandle) const;

  TMap<FQD_ActorRecordHandle, FQD_ActorRecord> ActorRecords;
  FQD_RecycledActorRegistry RecycledRegistry;
  TObjectPtr<UQD_ActorTypeSettings> ActorTypeSettings;
  TMap<FIntPoint, FQD_CellSpawnState> CellSpawnStates;
  TMap<FIntPoint, uint64> CellLastUse;
  uint64 CellUseCounter = 0;
  TSet<FQD_ActorRecordHandle> ActiveActors;
  FRecordGrid RecordGrid;
  FTimerHandle RecycleTimerHandle;
  float RecyclingPausedAt = -1.f;
  TMap<FIntPoint, TArray<FQD_ActorRecordHandle>> RecordsByCell;
  // Culled actors whose save is still being written: they are destroyed once it is on disk.
  TSet<FQD_ActorRecordHandle> PendingCullSaves;
};

// For the classes proximity spawning may spawn: an actor that belongs to a record is saved only
// by its record's own save, never with the world, whose load would bring it back a second time
// beside the actor its record spawns.
class UQD_ProximitySpawnedActor_SaveLoadHandler : public UQD_SaveLoadHandler {
  QD_CLASS(UQD_ProximitySpawnedActor_SaveLoadHandler, UQD_SaveLoadHandler)

  bool CanSave(UObject* Object) override;
};

class UQD_ProximitySpawnManager_SaveLoadHandler : public UQD_SaveLoadHandler {
  QD_CLASS(UQD_ProximitySpawnManager_SaveLoadHandler, UQD_SaveLoadHandler)

  void OnSaved(UObject* Object, const TSharedPtr<FJsonObject>& Record) override {}
  void OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) override;
};
