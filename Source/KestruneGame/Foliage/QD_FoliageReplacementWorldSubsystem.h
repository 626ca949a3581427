#pragma once
// The bookkeeping of removed foliage: the server records each removed instance in the partition
// actor of its cell and keeps a timetable of restores; clients apply what the partition actors
// replicate, also to components that stream in later. Restores wait while the restore barrier
// holds world start-up and are re-timed after a pause or a load, so no waiting time is lost.

#include <map>
#include <set>
#include <tuple>

#include "Core/Math/IntPoint.h"
#include "KestruneGame/Foliage/QD_FoliagePartitionActor.h"
#include "QD_SaveLoadHandler.h"
#include "World/TimerManager.h"
#include "World/WorldSubsystem.h"

class UQD_InteractableFoliageStaticMeshComponent;

struct FQD_FoliageRestoreEntry {
  QD_STRUCT(FQD_FoliageRestoreEntry)
  float ExpireTime = 0.f;
  FVector Location = FVector::ZeroVector;
};

// Restore times by exact location; the queue is an implicit min-heap on the time that may hold
// stale entries (the map is authoritative), skipped when they come up.
struct FQD_FoliageRestoreRegistry {
  QD_STRUCT(FQD_FoliageRestoreRegistry)

  TMap<FVector, float> HandleToExpirationTime;
  TArray<FQD_FoliageRestoreEntry> ExpirationQueue;

  void Schedule(const FVector& Location, float Time);
  void Remove(const FVector& Location);
  TArray<FVector> PopExpired(double Now);
  void ShiftExpirations(float Delta);
};

class UQD_FoliageReplacementWorldSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_FoliageReplacementWorldSubsystem, UWorldSubsystem)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

 public:
  static constexpr double CellSize = 10000.0;

  static UQD_FoliageReplacementWorldSubsystem* Get(const UWorld* World);

  bool DoesSupportWorldType(EWorldType::Type WorldType) const override;
  void OnWorldBeginPlay(UWorld& InWorld) override;
  void Deinitialize() override;

  void RegisterRemovedInstance(UQD_InteractableFoliageStaticMeshComponent* Component, int32 InstanceIndex,
                               float RestoreDelay);
  void RegisterRestoredInstance(const FVector& Location);
  bool RemoveFoliageInBounds(const FBox& Bounds);
  void ScheduleRestore(const FVector& Location, float Delay);
  void ResumeRestores();
  void QueueResumeRestores();

  void RestoreInstance(const FTransform& Transform, const TSoftObjectPtr<UStaticMesh>& Mesh);
  void RemoveReplicatedInstance(const FVector& Location, const TSoftObjectPtr<UStaticMesh>& Mesh);
  // The client-side step of RestoreInstance: forget a replicated removal.
  void ClearPendingRemoval(const FVector& Location, const TSoftObjectPtr<UStaticMesh>& Mesh);
  bool IsInstanceReplaced(const FVector& Location, const UStaticMesh* Mesh) const;
  void ApplyReplacementsToComponent(UQD_InteractableFoliageStaticMeshComponent* Component);
  void RegisterComponentForReplacement(UQD_InteractableFoliageStaticMeshComponent* Component);
  void UnregisterComponentForReplacement(UQD_InteractableFoliageStaticMeshComponent* Component);

  // After a save was loaded: restore times move by the change of clock.
  void OnSaveLoaded(float SavedWorldTime);

  bool IsRestoringInstance() const { return bRestoringInstance; }
  const FQD_FoliageRestoreRegistry& GetRestoreRegistry() const { return RestoreRegistry; }
  AQD_FoliagePartitionActor* GetPartitionActor(const FIntPoint& Cell) const;
  double GetPausedSince() const { return PausedSince; }
  const FTimerHandle& GetRestoreTimer() const { return RestoreTimer; }

  static FIntPoint CellOf(const FVector& Location);
  // Each coordinate snapped to the nearest multiple of 10: two locations name the same plant
  // when their snapped values agree.
  static FVector SnapTo10(const FVector& Location);

  FQD_FoliageRestoreRegistry RestoreRegistry;
  TMap<FIntPoint, TObjectPtr<AQD_FoliagePartitionActor>> FoliagePartitionActors;

 private:
  using FSnapped = std::tuple<int64, int64, int64>;
  using FComponentKey = std::tuple<int32, int32, FString>;
  static FSnapped SnapKey(const FVector& Location);
  bool IsServer() const;
  void OnRestoreTimer();
  UQD_InteractableFoliageStaticMeshComponent* FindRegisteredComponent(const FComponentKey& Key) const;
  void UnbindBarrier();

  std::map<FString, std::set<FSnapped>> PendingRemovals;
  std::map<FComponentKey, TArray<TWeakObjectPtr<UQD_InteractableFoliageStaticMeshComponent>>> RegisteredComponents;
  std::map<const UQD_InteractableFoliageStaticMeshComponent*, FComponentKey> ComponentKeys;
  FTimerHandle RestoreTimer;
  double PausedSince = -1.0;
  bool bRestoringInstance = false;
};

class UQD_FoliageReplacementWorldSubsystem_SaveLoadHandler : public UQD_SaveLoadHandler {
  QD_CLASS(UQD_FoliageReplacementWorldSubsystem_SaveLoadHandler, UQD_SaveLoadHandler)
  void OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) override;
};

class UQD_FoliageReplacementLibrary : public UObject {
  QD_CLASS(UQD_FoliageReplacementLibrary, UObject)
 public:
  // A hash of the transform that small numeric noise does not change: rotation snapped to
  // 0.1 degree, translation and scale to 0.1 units.
  static uint32 GetStableTransformHash(const FTransform& Transform);
};
