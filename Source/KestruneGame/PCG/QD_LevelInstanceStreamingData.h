#pragma once
// Level copies placed in the generated world, loaded and unloaded by spatial loading: a record
// for one copy (its dynamic level streaming object), the managed resource through which a
// procedural component remembers the copies its nodes loaded, and a level-instance manager
// actor that does the same for one level placed as an actor.

#include "Object/SoftObjectPath.h"
#include "Object/WeakObjectPtr.h"
#include "PCG/PCGComponent.h"
#include "QD_StreamingData.h"
#include "World/Actor.h"
#include "World/SceneComponent.h"

class ULevelStreamingDynamic;
class UQD_SpatialStreamingComponent;

class UQD_LevelInstanceStreamingData : public UQD_StreamingData {
  QD_CLASS(UQD_LevelInstanceStreamingData, UQD_StreamingData)

  void Stream(UQD_SpatialLoadingSubsystem* Subsystem) override;
  void Unstream(UQD_SpatialLoadingSubsystem* Subsystem) override;
  // The copy exists and its level has loaded.
  bool IsStreamed() const override;
  void OnRemoved(UQD_SpatialLoadingSubsystem* Subsystem) override;

  TWeakObjectPtr<ULevelStreamingDynamic> Level;
};

// The copies a procedural component loaded, by copy name; keeps their streaming objects alive.
class UQD_PCGManagedLevelInstances : public UPCGManagedResource {
  QD_CLASS(UQD_PCGManagedLevelInstances, UPCGManagedResource)

  TMap<FName, TObjectPtr<ULevelStreamingDynamic>> Levels;
};

class AQD_LevelInstanceManager : public AActor {
  QD_CLASS(AQD_LevelInstanceManager, AActor)
  AQD_LevelInstanceManager();

  void BeginPlay() override;
  void OnStreamed();
  void OnUnloaded();

  TObjectPtr<UQD_SpatialStreamingComponent> StreamingComponent;
  TObjectPtr<USceneComponent> DefaultSceneRoot;
  FSoftObjectPath LevelInstance;
  // Set by whoever places the manager; the manager only loads and unloads it.
  TObjectPtr<ULevelStreamingDynamic> LevelStreaming;
};
