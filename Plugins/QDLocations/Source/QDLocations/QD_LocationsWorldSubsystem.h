#pragma once
// UQD_LocationsWorldSubsystem: the world's registry of placed locations. It creates every
// location, indexes their world bounds in a hash grid, loads every frame the locations within
// their asset's streaming distance of a generation source and unloads those no source keeps
// in range (pinned and always-loaded ones excepted), counts the locations whose generation level
// is still loading (world start-up waits for it), answers queries and checksums the placement.
// Game thread only; no lock.

#include <unordered_set>

#include "Core/CoreMinimal.h"
#include "Core/HierarchicalHashGrid2D.h"
#include "Framework/PrimaryDataAsset.h"
#include "Object/Delegates.h"
#include "Object/WeakObjectPtr.h"
#include "QD_LocationPrimaryDataAsset.h"
#include "Tags/GameplayTagContainer.h"
#include "World/WorldSubsystem.h"

class UQD_Location;
class UQD_LocationGenSource;
class UQD_LocationPrimaryDataAsset;
class UQD_LocationSettings;

struct FQD_LocationTypeData {
  QD_STRUCT(FQD_LocationTypeData)

  // The instances of one asset, in creation order.
  TArray<TObjectPtr<UQD_Location>> Locations;
};

DECLARE_MULTICAST_DELEGATE(FQD_OnAllLocationsLoaded);
DECLARE_MULTICAST_DELEGATE_OneParam(FQD_OnLocationAdded, UQD_Location*);

class UQD_LocationsWorldSubsystem : public UTickableWorldSubsystem {
  QD_CLASS(UQD_LocationsWorldSubsystem, UTickableWorldSubsystem)

  // 5 levels, ratio 4, cells of 500 to 128000 units.
  using FLocationGrid = THierarchicalHashGrid2D<5, 4, TWeakObjectPtr<UQD_Location>, 500>;

  // None for a null or dying context object, or one without a world.
  static UQD_LocationsWorldSubsystem* Get(const UObject* WorldContextObject);
  static UQD_LocationsWorldSubsystem* GetForWorld(const UWorld* World);

  void Initialize(FSubsystemCollectionBase& Collection) override;
  // Runs the streaming update every frame while "Locations.EnableStreaming" is on.
  void Tick(float DeltaTime) override;
  bool IsTickableInEditor() const override { return true; }

  // Creates, initialises and registers a location of the asset at the transform (none for a
  // null asset). Object and level-instance names that an earlier location of this subsystem
  // holds get "_2", "_3"... in creation order, so a placement names its locations (and their
  // saves) the same on every run.
  UQD_Location* CreateLocation(UQD_LocationPrimaryDataAsset* Asset, const FTransform& Transform);
  // Takes a location out of the registry and the grid (its names become free); the caller
  // releases it. Used when the placement that made it is cleaned up.
  void RemoveLocation(UQD_Location* Location);
  void UpdateStreaming();
  // Pins and loads the instances of legacy assets; the count includes ones already active.
  int32 PinLegacyLocations();
  // Clears every pin; the next streaming update unloads what no source keeps in range.
  void UnpinAllLocations();
  // The locations whose generation level is still loading, after dropping those that are gone,
  // shown or failed (a failure is logged once, as it is dropped).
  int32 GetPendingGenerationLoadCount();
  // Removes the location from the content loading list; fires OnAllLocationsLoaded when the
  // list is then empty (also when the location was not in it).
  void RemoveLoadingLocation(UQD_Location* Location);
  // Binds the delegate to every location added from now on (an unbound delegate is dropped).
  void AddOnLocationContentChanged(const FQD_OnLocationAdded::FDelegate& Delegate);
  // CRC-32 of the sorted keys "<asset path>|X|Y|Z|Yaw" of every placed location; OutCount the
  // number of keys.
  uint32 ComputeLocationsChecksum(int32& OutCount) const;

  // Queries append to OutLocations and go through the registry in asset registration order,
  // then creation order.
  void GetAllLocations(TArray<UQD_Location*>& OutLocations) const;
  void GetActiveLocations(TArray<UQD_Location*>& OutLocations) const;
  void GetLocationsByName(const FString& LocationName, TArray<UQD_Location*>& OutLocations) const;
  void GetLocationsFromAsset(const UQD_LocationPrimaryDataAsset* Asset, TArray<UQD_Location*>& OutLocations) const;
  // An asset tag matches a query tag equal to it or below it ("A.B" matches a query for "A.B.C").
  void GetLocationsWithTags(const FGameplayTagContainer& Tags, TArray<UQD_Location*>& OutLocations) const;
  void GetLocationsInBiome(const UVoxelFloatMetadata* BiomeAsset, TArray<UQD_Location*>& OutLocations) const;
  // Through the grid: locations whose bounds overlap the square of half-size Radius (Z ignored).
  void GetLocationsWithinRadius(const FVector& Location, float Radius, TArray<UQD_Location*>& OutLocations) const;
  UQD_Location* GetFirstLocationFromAsset(const UQD_LocationPrimaryDataAsset* Asset) const;
  UQD_Location* GetFirstLocationOfTypeFromPosition(const FPrimaryAssetId& AssetId, const FVector& Position) const;
  bool IsCloseToLocationType(const UQD_LocationPrimaryDataAsset* Asset, const FVector& Position, float Radius) const;
  bool IsIntersectingWithAnyLocation(const FBox& Box) const;

  float GetMaxStreamingDistance() const { return MaxStreamingDistance; }
  const FLocationGrid& GetLocationGrid() const { return LocationGrid; }

  TArray<TObjectPtr<UQD_LocationGenSource>> GenSources;
  TMap<TObjectPtr<UQD_LocationPrimaryDataAsset>, FQD_LocationTypeData> RegisteredLocations;
  TObjectPtr<UQD_LocationSettings> Settings;
  TArray<TObjectPtr<UQD_Location>> LoadingLocations;
  TArray<TObjectPtr<UQD_Location>> LoadingGenerationLocations;
  FQD_OnAllLocationsLoaded OnAllLocationsLoaded;
  FQD_OnLocationAdded OnLocationAdded;

 private:
  // Every registered location that exists, in registry order (a copy, for loops that call out).
  TArray<UQD_Location*> SnapshotLocations() const;
  FName MakeLocationObjectName(const UQD_LocationPrimaryDataAsset& Asset, const FTransform& Transform);
  FString MakeLevelInstanceBaseName(const UQD_Location& Location);

  FLocationGrid LocationGrid;
  TArray<TWeakObjectPtr<UQD_Location>> ActiveLocations;
  float MaxStreamingDistance = 0.f;
  // Names held by registered locations.
  TSet<FName> TakenObjectNames;
  std::unordered_set<FString, FStringCaseInsensitiveHash, FStringCaseInsensitiveEqual> TakenLevelInstanceNames;
  // Scratch of the streaming update, kept to avoid allocating every frame.
  TArray<UQD_Location*> Candidates;
  TArray<const UQD_Location*> InRange;
  TArray<const UQD_Location*> Active;
};
