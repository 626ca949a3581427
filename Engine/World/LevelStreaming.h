#pragma once
// Streaming levels: a request that a level be loaded and shown in a world. Loading is in
// memory: the world's streaming update creates the level (filled by the level loader when one
// is set), adds it to the world when it should be visible, and takes it out and drops it again.

#include <functional>

#include "Core/Math/Rotator.h"
#include "Core/Math/Transform.h"
#include "Core/Math/Vector.h"
#include "Object/Delegates.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"

class ULevel;
class UWorld;

enum class ELevelStreamingState : uint8 {
  Removed,
  Unloaded,
  FailedToLoad,
  Loading,
  LoadedNotVisible,
  MakingVisible,
  LoadedVisible,
  MakingInvisible,
};
const char* EnumToString(ELevelStreamingState State);

// What a level instance is made with (see ULevelStreamingDynamic::LoadLevelInstance).
struct FLoadLevelInstanceParams {
  FLoadLevelInstanceParams(UWorld* InWorld, const FString& InLongPackageName, const FTransform& InLevelTransform)
      : World(InWorld), LongPackageName(InLongPackageName), LevelTransform(InLevelTransform) {}

  UWorld* World = nullptr;
  // The level asset ("/Game/Maps/Pocket").
  FString LongPackageName;
  FTransform LevelTransform;
  // The instance package's short name instead of "<asset>_LevelInstance_<N>".
  const FString* OptionalLevelNameOverride = nullptr;
  // The instance package goes under "/Temp" ("/Temp/Game/Maps/<name>").
  bool bLoadAsTempPackage = false;
  bool bInitiallyVisible = true;
  // A streaming level already in the world for that package is handed back instead of failing.
  bool bAllowReuseExistingLevelStreaming = false;
};

DECLARE_DYNAMIC_MULTICAST_DELEGATE(FLevelStreamingLoadedStatus);
DECLARE_DYNAMIC_MULTICAST_DELEGATE(FLevelStreamingVisibilityStatus);
class ULevelStreaming : public UObject {
  QD_CLASS(ULevelStreaming, UObject)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // Fills a newly created level (spawning its placed actors); false fails the load. Without a
  // loader the level gets the actors of its asset's document in the content folder (placed
  // relative to LevelTransform); a level without a document starts empty, unless it is an
  // instance of a level asset, which then fails to load.
  using FLevelLoader = std::function<bool(ULevelStreaming& Streaming, ULevel& NewLevel)>;
  static void SetLevelLoader(FLevelLoader Loader);

  // The level asset this streams ("/Game/Maps/Sub").
  void SetWorldAssetByPackageName(FName InPackageName);
  FName GetWorldAssetPackageFName() const { return WorldAssetPackageName; }
  FString GetWorldAssetPackageName() const { return WorldAssetPackageName.ToString(); }
  // The package the loaded level is created in: the asset's, or a unique instance package.
  FName PackageNameToLoad;
  FTransform LevelTransform;
  bool bShouldBlockOnLoad = false;
  bool bShouldBlockOnUnload = false;
  bool bInitiallyLoaded = false;
  bool bInitiallyVisible = false;

  virtual bool ShouldBeLoaded() const { return bShouldBeLoaded; }
  virtual void SetShouldBeLoaded(bool bInShouldBeLoaded);
  virtual bool ShouldBeVisible() const { return ShouldBeLoaded() && bShouldBeVisible; }
  void SetShouldBeVisible(bool bInShouldBeVisible);
  // Always-loaded levels belong to the map itself; dynamic ones were requested at run time.
  virtual bool ShouldBeAlwaysLoaded() const { return false; }

  // Unload, then take this streaming level out of its world.
  void SetIsRequestingUnloadAndRemoval(bool bInRequest);
  bool GetIsRequestingUnloadAndRemoval() const { return bIsRequestingUnloadAndRemoval; }

  ULevel* GetLoadedLevel() const;
  bool IsLevelLoaded() const { return GetLoadedLevel() != nullptr; }
  bool IsLevelVisible() const;
  bool HasLoadFailed() const { return CurrentState == ELevelStreamingState::FailedToLoad; }
  ELevelStreamingState GetLevelStreamingState() const { return CurrentState; }
  // The state differs from what ShouldBeLoaded / ShouldBeVisible ask for.
  bool IsStreamingStatePending() const;

  UWorld* GetWorld() const override;
  // Still in its world when it is destroyed (marked as garbage without being wound down): its
  // level is hidden and unloaded and it leaves the world's list, so nothing is left dangling.
  void BeginDestroy() override;

  FLevelStreamingLoadedStatus OnLevelLoaded;
  FLevelStreamingLoadedStatus OnLevelUnloaded;
  FLevelStreamingVisibilityStatus OnLevelShown;
  FLevelStreamingVisibilityStatus OnLevelHidden;

  // One step of the world's streaming update: load, show, hide and unload as asked.
  // Returns whether anything changed.
  bool UpdateStreamingState();

 protected:
  bool bShouldBeLoaded = false;
  bool bShouldBeVisible = false;
  // Made from a level asset, which must exist for the level to load.
  bool bRequiresLevelAsset = false;

 private:
  bool LoadLevel();
  void ShowLevel();
  void HideLevel();
  void UnloadLevel();

  FName WorldAssetPackageName;
  TObjectPtr<ULevel> LoadedLevel;
  ELevelStreamingState CurrentState = ELevelStreamingState::Unloaded;
  bool bIsRequestingUnloadAndRemoval = false;
};

class ULevelStreamingDynamic : public ULevelStreaming {
  QD_CLASS(ULevelStreamingDynamic, ULevelStreaming)

  // Streams an instance of the level asset LevelName ("/Game/Maps/Pocket") into the world,
  // in a package of its own ("<LevelName>_LevelInstance_<N>", or the override name when
  // given). The instance loads and becomes visible at the world's next streaming update.
  // None, with bOutSuccess false, without a world or a long package name, or when the
  // override names a package that already exists.
  static ULevelStreamingDynamic* LoadLevelInstance(UWorld* World, const FString& LevelName, const FVector& Location,
                                                   const FRotator& Rotation, bool& bOutSuccess,
                                                   const FString& OptionalLevelNameOverride = FString());
  // The same with the engine's options: the instance loads (and, when initially visible, is
  // shown) at the world's next streaming update. None, with bOutSuccess false, without a world or
  // a long package name, or when the instance's package is taken and reuse is not allowed. A
  // level asset that does not exist is found at load time: the instance ends "failed to load".
  static ULevelStreamingDynamic* LoadLevelInstance(const FLoadLevelInstanceParams& Params, bool& bOutSuccess);
};

// Streamed with the map: always loaded and visible.
class ULevelStreamingAlwaysLoaded : public ULevelStreaming {
  QD_CLASS(ULevelStreamingAlwaysLoaded, ULevelStreaming)

  bool ShouldBeLoaded() const override { return true; }
  bool ShouldBeVisible() const override { return true; }
  bool ShouldBeAlwaysLoaded() const override { return true; }
};
