#pragma once
// Regions where proximity spawning places nothing: volumes register with their world's
// subsystem while they play, and spawn conditions ask it whether a point lies in one.

#include "Render/PostProcessComponents.h"
#include "World/WorldSubsystem.h"

class AQD_SpawnBlockingVolume : public AVolume {
  QD_CLASS(AQD_SpawnBlockingVolume, AVolume)
  AQD_SpawnBlockingVolume();
  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
};

class UQD_SpawnBlockingVolumeWorldSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_SpawnBlockingVolumeWorldSubsystem, UWorldSubsystem)

  static UQD_SpawnBlockingVolumeWorldSubsystem* Get(const UObject* WorldContextObject);

  // No duplicate check: a volume registered twice is listed twice.
  void RegisterSpawnBlockingVolume(AQD_SpawnBlockingVolume* Volume);
  // Removes every entry of the volume.
  void UnregisterSpawnBlockingVolume(AQD_SpawnBlockingVolume* Volume);
  bool IsLocationBlockedForSpawning(const FVector& Location) const;

  TArray<TWeakObjectPtr<AQD_SpawnBlockingVolume>> SpawnBlockingVolumes;
};
