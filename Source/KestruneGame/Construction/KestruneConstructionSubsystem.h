#pragma once
// The construction hub of a world: hands out structure ids, knows which grid actor holds the
// record of every structure id (and which records hang on a parent), relays its own world's
// level events to scripts and exposes the construction switches.
//
// Abstract: a script subclass decides whether a world gets one (ReceiveShouldCreateSubsystem).

#include "Core/Math/Box.h"
#include "KestruneGame/Construction/StructureRecord.h"
#include "Object/Delegates.h"
#include "Object/WeakObjectPtr.h"
#include "World/WorldSubsystem.h"

class AQD_PlaceableStructureActor;
class AQD_StructureGridActor;
class ULevel;

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FOnStructureTilePlaced, AQD_PlaceableStructureActor*, StructureTile);

class UKestruneConstructionSubsystem : public UTickableWorldSubsystem {
  QD_CLASS(UKestruneConstructionSubsystem, UTickableWorldSubsystem)

 public:
  struct FRecordOwner {
    TWeakObjectPtr<AQD_StructureGridActor> Grid;
    int32 ChunkSerial = 0;
    int32 ParentStructureId = -1;
  };

  bool ShouldCreateSubsystem(UObject* Outer) const override;
  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;

  // ---- Ids ---------------------------------------------------------------------------------
  // Takes a new id: the counter moves on and its new value is the id.
  int32 TakeNextStructureId() { return ++NextStructureId; }
  int32 GetNextStructureId() const { return NextStructureId; }
  void EnsureStructureIdAtLeast(FStructureId StructureId);

  // ---- Record owners -----------------------------------------------------------------------
  AQD_StructureGridActor* FindRecordGrid(FStructureId Id) const;
  bool FindGridRecord(FStructureId Id, FStructureRecord& Record) const;
  TArray<FStructureRecord> GetAttachedGridRecords(FStructureId ParentId) const;
  // Written by the grids' record bookkeeping (AppendRecord, client reconciliation, EndPlay).
  bool RegisterRecordOwner(AQD_StructureGridActor* Grid, const FStructureRecord& Record);
  void UnregisterRecordOwner(AQD_StructureGridActor* Grid, int32 StructureId);
  const FRecordOwner* FindRecordOwner(int32 StructureId) const;

  // ---- Levels and switches -----------------------------------------------------------------
  // The union of the colliding components' boxes of every live actor of the level.
  static FBox GetLevelCollisionBounds(const ULevel* Level);
  // ks.Construction.SlowOperationThresholdMs in seconds; a negative setting counts as 0.
  static double GetSlowOperationThresholdSeconds();
  static bool IsConstructionFree();
  static bool IsDebugDrawingEnabled();
  static bool IsDebugDrawingTargetSocketsEnabled();
  static bool IsDebugDrawingSnaptToOtherEnabled();
  static bool IsDebugDrawingStabilityEnabled();
  static bool IsDebugDrawingHoveredStabilityEnabled();
  static bool IsLoggingEnabled();
  static bool IsStabilityDisabled();
  static bool IsUsingBuildingDrone();
  static bool IsUsingInstancedStructures();

  FOnStructureTilePlaced OnStructureTilePlaced;
  FOnStructureTilePlaced OnStructureTileDestroyed;

  // Script event, asked on the class default object. An unimplemented one creates nothing.
  virtual bool ReceiveShouldCreateSubsystem() const { return false; }

 protected:
  // Script events.
  // A level of this world is about to be removed / has been added and shown.
  virtual void OnLevelCollisionChanging(ULevel* Level) {}
  virtual void OnLevelCollisionChanged(ULevel* Level) {}

 private:
  void HandleLevelChanging(ULevel* Level, UWorld* World);
  void HandleLevelChanged(ULevel* Level, UWorld* World);
  // The event is of this world and names a live level.
  bool IsOwnLiveLevel(const ULevel* Level, const UWorld* World) const;

  TMap<int32, FRecordOwner> RecordOwners;
  TMap<int32, TSet<int32>> AttachedIdsByParent;
  int32 NextStructureId = 0;
  FDelegateHandle ChangingHandle;
  FDelegateHandle ChangedHandle;
};

// The construction subsystem of the game's own worlds, which build wherever they play. A script
// subclass that asks to be created takes its place, so a world never holds two.
class UQD_GameConstructionSubsystem : public UKestruneConstructionSubsystem {
  QD_CLASS(UQD_GameConstructionSubsystem, UKestruneConstructionSubsystem)

 public:
  bool ReceiveShouldCreateSubsystem() const override;
};
