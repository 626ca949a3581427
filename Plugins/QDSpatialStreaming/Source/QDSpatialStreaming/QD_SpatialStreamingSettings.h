#pragma once
// UQD_SpatialStreamingSettings: the grids of spatial loading and which grids an asset's records
// go to, in "Game".

#include "Framework/DeveloperSettings.h"
#include "QD_SpatialStreamingTypes.h"

class UWorld;

class UQD_SpatialStreamingSettings : public UDeveloperSettings {
  QD_CLASS(UQD_SpatialStreamingSettings, UDeveloperSettings)

  // The first entry of ObjectGrids whose GridObject path is the object's path copies its names
  // into OutGridNames; false, leaving OutGridNames untouched, when none matches.
  bool GetGridNamesForObject(const UObject* Object, TArray<FName>& OutGridNames) const;

  bool StartStreamingOnBeginPlay = true;
  TArray<FQD_PartitionedGridSettings> GridSettings;
  // Grid name per level asset; kept for level instances, no run-time operation reads it.
  TMap<TSoftObjectPtr<UWorld>, FName> LevelInstanceGrids;
  // Period of the update timer in whole seconds.
  int32 UpdateRate = 2;
  // Horizontal distance a source must move before a periodic update recomputes anything.
  float UpdateDistance = 1000.f;
  TArray<FQD_ObjectGridSettings> ObjectGrids;
};
