#pragma once
// UQD_Location: one placed instance of a location asset, with its transform and the level
// instances of its levels. A split-level location streams its generation level (requested at
// creation in a game world and kept there) and its content level (streamed by distance); a legacy
// location streams its single level as its content level, which also counts as its generation
// level. Created and owned by the world's UQD_LocationsWorldSubsystem.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "Object/Object.h"
#include "Object/SoftObjectPath.h"
#include "World/LevelStreaming.h"

class AActor;
class ULevel;
class UQD_Location;
class UQD_LocationFragment;
class UQD_LocationPrimaryDataAsset;
class UQD_LocationsWorldSubsystem;
class UWorld;

DECLARE_DYNAMIC_MULTICAST_DELEGATE(FQD_OnLocationActivated);
DECLARE_MULTICAST_DELEGATE_TwoParams(FQD_OnLocationContentLoadedChanged, UQD_Location* /*Location*/, bool /*bLoaded*/);
DECLARE_MULTICAST_DELEGATE_OneParam(FQD_OnLocationContentLoadStarted, UQD_Location* /*Location*/);

class UQD_Location : public UObject {
  QD_CLASS(UQD_Location, UObject)

  // Called once by the subsystem right after creating the location: takes the asset and the
  // transform, initialises the asset's fragments and, in a game world, requests the generation
  // level at once.
  virtual void Initialize(UQD_LocationPrimaryDataAsset* Asset, const FTransform& InTransform);
  // The generation level where there is one, then the content (or single) level; fires
  // OnContentLoadStarted while the content is not visible yet and OnActivated at the end. A
  // location whose content is already requested does nothing.
  virtual void Load();
  // Stops requesting the content (or single) level, firing OnContentLoadedChanged(false) first;
  // outside game worlds also the generation level.
  virtual void Unload();
  // Drops the levels and the temporary actors for good.
  virtual void Release();
  virtual void LoadGen();
  virtual void UnloadGen();
  // Bound by name to the "level shown" events of the content (or single) and generation levels.
  virtual void OnLevelLoaded();
  virtual void OnGenLevelLoaded();

  // A level instance of Level named InstanceName (yaw-only rotation, unit scale, temporary
  // package, initially invisible, no reuse) whose shown event calls the function HandlerName;
  // none, with the error logged, when the engine refuses it.
  ULevelStreamingDynamic* CreateLevelInstance(const TSoftObjectPtr<UWorld>& Level, const FString& InstanceName,
                                              FName HandlerName);

  // The first fragment whose class is exactly FragmentClass (a subclass does not match).
  UQD_LocationFragment* GetFragment(const UClass* FragmentClass) const;
  template <class T>
  T* GetFragment() const {
    return static_cast<T*>(GetFragment(T::StaticClass()));
  }
  UQD_LocationPrimaryDataAsset* GetLocationAsset() const { return LocationAsset.Get(); }
  ULevelStreamingDynamic* GetStreamingDynamic() const { return StreamingDynamic.Get(); }
  ULevelStreamingDynamic* GetGenStreamingDynamic() const { return GenStreamingDynamic.Get(); }
  // The loaded content (or single) level; none before it has loaded.
  ULevel* GetLevel() const;
  const FTransform& GetTransform() const { return Transform; }
  FVector GetWorldPosition() const { return Transform.GetTranslation(); }
  // The asset's LevelBounds transformed by the instance's transform (an invalid LevelBounds
  // gives the all-zero invalid box).
  FBox GetLocationBounds() const;
  // "<asset>_<X>_<Y>", each taken to the nearest integer with halves going up; the base of the
  // level-instance names and of the log texts.
  FString GetLocationName() const;
  FText GetLocationDisplayName() const;
  UQD_LocationsWorldSubsystem* GetLocationsWorldSubsystem() const;
  // Not a network client.
  bool HasAuthority() const;
  bool IsAlwaysLoaded() const;
  bool IsLoaded() const;
  bool IsGenLoaded() const;
  bool IsPinned() const { return bPinned; }

  UWorld* GetWorld() const override;

  TObjectPtr<UQD_LocationPrimaryDataAsset> LocationAsset;
  TObjectPtr<ULevelStreamingDynamic> StreamingDynamic;
  TObjectPtr<ULevelStreamingDynamic> GenStreamingDynamic;
  bool bPinned = false;
  // Actors that belong to the location; destroyed when it is released.
  TArray<TObjectPtr<AActor>> TempActors;
  FQD_OnLocationActivated OnActivated;
  FQD_OnLocationContentLoadedChanged OnContentLoadedChanged;
  FQD_OnLocationContentLoadStarted OnContentLoadStarted;
  FTransform Transform;

  // The base of this location's level-instance names: GetLocationName, with "_2", "_3"... when
  // an earlier location of the subsystem already has that name (set by CreateLocation).
  FString LevelInstanceBaseName;
  FString GetLevelInstanceBaseName() const;
};
