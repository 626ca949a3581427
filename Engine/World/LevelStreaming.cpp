/*
 * Moves a streamed level between unloaded, loaded and visible to match what its owner asked for.
 * The setters just record wishes; UpdateStreamingState compares them with CurrentState and calls
 * LoadLevel, ShowLevel, HideLevel or UnloadLevel, of which the last three rely on it or
 * BeginDestroy having checked that world and level exist. LoadLevelInstance creates a streaming
 * level under a package name of its own and registers it with the world. Delegates fire after the
 * state is updated, except the one that announces a coming removal.
 */
#include "World/LevelStreaming.h"

#include "Object/CoreStructs.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "World/Actor.h"
#include "World/ActorComponent.h"
#include "World/EngineLogs.h"
#include "World/Level.h"
#include "World/MapLoader.h"
#include "World/World.h"

namespace {
ULevelStreaming::FLevelLoader& LevelLoader() {
  // A function-local static is built on first use, so a loader can be installed even during static
  // initialisation. All streaming levels share it.
  static ULevelStreaming::FLevelLoader Loader;
  return Loader;
}

// "/Game/Maps/Pocket" -> "/Game/Maps", "Pocket".
void SplitLongPackageName(const FString& LongName, FString& OutPath, FString& OutShortName) {
  const std::size_t Slash = LongName.find_last_of('/');
  if (Slash == std::string::npos) {
    // "Pocket" alone gives an empty path; so does "/Pocket", through the code below.
    OutPath.clear();
    OutShortName = LongName;
    return;
  }
  OutPath = LongName.substr(0, Slash);
  OutShortName = LongName.substr(Slash + 1);
}
}  // namespace

const char* EnumToString(ELevelStreamingState State) {
  switch (State) {
    case ELevelStreamingState::Removed: return "Removed";
    case ELevelStreamingState::Unloaded: return "Unloaded";
    case ELevelStreamingState::FailedToLoad: return "FailedToLoad";
    case ELevelStreamingState::Loading: return "Loading";
    case ELevelStreamingState::LoadedNotVisible: return "LoadedNotVisible";
    case ELevelStreamingState::MakingVisible: return "MakingVisible";
    case ELevelStreamingState::LoadedVisible: return "LoadedVisible";
    case ELevelStreamingState::MakingInvisible: return "MakingInvisible";
  }
  return "Unknown";
}

QD_IMPLEMENT_CLASS(ULevelStreaming, Engine) {
  R.ClassFlags(CLASS_Abstract);
  QD_PROPERTY(R, PackageNameToLoad);
  QD_PROPERTY(R, LevelTransform);
  QD_PROPERTY(R, bShouldBlockOnLoad);
  QD_PROPERTY(R, bShouldBlockOnUnload);
  QD_PROPERTY(R, bInitiallyLoaded);
  QD_PROPERTY(R, bInitiallyVisible);
}
QD_IMPLEMENT_CLASS(ULevelStreamingDynamic, Engine) {}
QD_IMPLEMENT_CLASS(ULevelStreamingAlwaysLoaded, Engine) {}

void ULevelStreaming::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(LoadedLevel);
}

void ULevelStreaming::SetLevelLoader(FLevelLoader Loader) { LevelLoader() = std::move(Loader); }

void ULevelStreaming::SetWorldAssetByPackageName(FName InPackageName) {
  WorldAssetPackageName = InPackageName;
  // A package name already chosen is kept, so an instance can load into another package than the
  // one its asset is named after.
  if (PackageNameToLoad.IsNone()) PackageNameToLoad = InPackageName;
}

void ULevelStreaming::SetShouldBeLoaded(bool bInShouldBeLoaded) { bShouldBeLoaded = bInShouldBeLoaded; }

void ULevelStreaming::SetShouldBeVisible(bool bInShouldBeVisible) { bShouldBeVisible = bInShouldBeVisible; }

void ULevelStreaming::SetIsRequestingUnloadAndRemoval(bool bInRequest) {
  bIsRequestingUnloadAndRemoval = bInRequest;
  if (bInRequest) {
    // Withdrawing the request later does not restore these two wishes; they must be set again.
    SetShouldBeLoaded(false);
    SetShouldBeVisible(false);
  }
}

ULevel* ULevelStreaming::GetLoadedLevel() const {
  ULevel* Level = LoadedLevel.Get();
  // A level marked as garbage counts as not loaded even while LoadedLevel still points to it.
  return IsValid(Level) ? Level : nullptr;
}

bool ULevelStreaming::IsLevelVisible() const { return CurrentState == ELevelStreamingState::LoadedVisible; }

bool ULevelStreaming::IsStreamingStatePending() const {
  const bool bWantLoaded = ShouldBeLoaded() && !bIsRequestingUnloadAndRemoval;
  const bool bWantVisible = bWantLoaded && ShouldBeVisible();
  // A failure counts as settled, as no further attempt is made while the level is still wanted.
  // Code waiting on this would otherwise wait for ever.
  if (CurrentState == ELevelStreamingState::FailedToLoad) return false;
  if (bWantVisible) return CurrentState != ELevelStreamingState::LoadedVisible;
  if (bWantLoaded) return CurrentState != ELevelStreamingState::LoadedNotVisible;
  return CurrentState != ELevelStreamingState::Unloaded;
}

// The world is found through the chain of outers, so a streaming level must be created inside its
// world or updates do nothing.
UWorld* ULevelStreaming::GetWorld() const { return GetTypedOuter<UWorld>(); }

void ULevelStreaming::BeginDestroy() {
  UWorld* World = GetWorld();
  const bool bInWorld = World && Contains(World->GetStreamingLevels(), this);
  if (bInWorld && !World->bIsTearingDown && !World->IsCleanedUp() && GetLoadedLevel()) {
    // Hiding comes first so that the actors end play before UnloadLevel discards them. A world
    // already being torn down or cleaned up is left to deal with its levels itself.
    if (CurrentState == ELevelStreamingState::LoadedVisible) HideLevel();
    UnloadLevel();
  }
  if (bInWorld) World->RemoveStreamingLevel(this);
  Super::BeginDestroy();
}

bool ULevelStreaming::UpdateStreamingState() {
  UWorld* World = GetWorld();
  if (!World || World->bIsTearingDown || World->IsCleanedUp()) return false;
  const bool bWantLoaded = ShouldBeLoaded() && !bIsRequestingUnloadAndRemoval;
  const bool bWantVisible = bWantLoaded && ShouldBeVisible();
  bool bChanged = false;

  // A failed level leaves this state just when an update sees it unwanted. To retry, drop the wish
  // to load, let an update run, then ask again.
  if (!bWantLoaded && CurrentState == ELevelStreamingState::FailedToLoad) {
    // Asking again after a failure tries again.
    CurrentState = ELevelStreamingState::Unloaded;
    bChanged = true;
  }
  if (bWantLoaded && !GetLoadedLevel() && CurrentState != ELevelStreamingState::FailedToLoad) {
    bChanged = true;
    // The failure itself changed the state, so true is reported.
    if (!LoadLevel()) return true;
  }
  if (GetLoadedLevel()) {
    // LoadLevel ends in LoadedNotVisible, so a level wanted visible is loaded and shown in one
    // update.
    if (bWantVisible && CurrentState == ELevelStreamingState::LoadedNotVisible) {
      ShowLevel();
      bChanged = true;
    } else if (!bWantVisible && CurrentState == ELevelStreamingState::LoadedVisible) {
      HideLevel();
      bChanged = true;
    }
    // A separate test, not an else: HideLevel has just set LoadedNotVisible, so a visible level
    // that is no longer wanted is hidden and unloaded in the same update.
    if (!bWantLoaded && CurrentState == ELevelStreamingState::LoadedNotVisible) {
      UnloadLevel();
      bChanged = true;
    }
  }
  return bChanged;
}

bool ULevelStreaming::LoadLevel() {
  UWorld* World = GetWorld();
  FString PackageName = (PackageNameToLoad.IsNone() ? WorldAssetPackageName : PackageNameToLoad).ToString();
  // An unset name may come out of ToString as the text "None", so that is tested as well as the
  // empty string.
  if (PackageName.empty() || PackageName == "None") {
    UE_LOG(LogLevelStreaming, Error, "%s has no level to load", *GetName());
    CurrentState = ELevelStreamingState::FailedToLoad;
    return false;
  }
  // Each play-in-editor world streams its own copy of a level.
  if (World->GetPIEInstanceID() != INDEX_NONE && UWorld::RemovePIEPrefix(PackageName) == PackageName) {
    // For instance 1, "/Game/Maps/Main" becomes "/Game/Maps/UEDPIE_1_Main". Names from
    // LoadLevelInstance already carry the prefix, and the test above keeps them from getting it
    // twice.
    PackageName = UWorld::ConvertToPIEPackageName(PackageName, World->GetPIEInstanceID());
  }
  if (FindPackage(PackageName)) {
    UE_LOG(LogLevelStreaming, Error, "%s cannot load %s: the package is already loaded", *GetName(), *PackageName);
    CurrentState = ELevelStreamingState::FailedToLoad;
    return false;
  }
  CurrentState = ELevelStreamingState::Loading;
  UPackage* Package = CreatePackage(PackageName);
  ULevel* Level = NewObject<ULevel>(Package, FName("PersistentLevel"), RF_Transient);
  Level->OwningWorld = World;
  Level->OwningStreamingLevel = this;
  Level->bIsVisible = false;
  // Set before the loader runs, so the level is referenced, and GetLoadedLevel finds it, while its
  // actors are being made.
  LoadedLevel = Level;

  const FLevelLoader& Loader = LevelLoader();
  bool bLoaded = true;
  // An installed loader takes precedence over map documents. The document is looked up by asset
  // name, not by the instance's package name. With neither, the level loads empty unless an asset
  // is required.
  if (Loader) {
    bLoaded = Loader(*this, *Level);
  } else if (FMapLoader::HasMapDocument(GetWorldAssetPackageName())) {
    FString Error;
    bLoaded = FMapLoader::LoadLevelDocument(*World, *Level, GetWorldAssetPackageName(), LevelTransform, &Error) >= 0;
    if (!bLoaded) UE_LOG(LogLevelStreaming, Warning, "The level %s is not placed: %s", *GetWorldAssetPackageName(), *Error);
  } else if (bRequiresLevelAsset) {
    UE_LOG(LogLevelStreaming, Warning, "The level asset %s does not exist", *GetWorldAssetPackageName());
    bLoaded = false;
  }
  if (!bLoaded) {
    UE_LOG(LogLevelStreaming, Warning, "Failed to load level %s", *PackageName);
    for (const TObjectPtr<AActor>& Actor : Level->Actors) {
      if (AActor* Raw = Actor.Get()) {
        // A loader that failed halfway may have left actors behind. Their components are
        // unregistered before being abandoned, so that none stays registered with the world.
        Raw->UnregisterAllComponents();
        Raw->MarkAsGarbage();
      }
    }
    Level->MarkAsGarbage();
    Package->MarkAsGarbage();
    LoadedLevel = nullptr;
    CurrentState = ELevelStreamingState::FailedToLoad;
    return false;
  }
  CurrentState = ELevelStreamingState::LoadedNotVisible;
  UE_LOG(LogLevelStreaming, Log, "Loaded level %s", *PackageName);
  OnLevelLoaded.Broadcast();
  return true;
}

void ULevelStreaming::ShowLevel() {
  UWorld* World = GetWorld();
  ULevel* Level = GetLoadedLevel();
  CurrentState = ELevelStreamingState::MakingVisible;
  // The level joins the world before its components register and its actors initialise. BeginPlay
  // therefore runs while the state is still MakingVisible, and IsLevelVisible answers true just
  // after that.
  World->AddLevel(Level);
  Level->bIsVisible = true;
  // GetLiveActors returns a copy, so registration may add actors to the level without upsetting
  // this loop.
  for (AActor* Actor : Level->GetLiveActors()) Actor->RegisterAllComponents();
  Level->RouteActorInitialize();
  CurrentState = ELevelStreamingState::LoadedVisible;
  FWorldDelegates::LevelAddedToWorld.Broadcast(Level, World);
  OnLevelShown.Broadcast();
}

void ULevelStreaming::HideLevel() {
  UWorld* World = GetWorld();
  ULevel* Level = GetLoadedLevel();
  CurrentState = ELevelStreamingState::MakingInvisible;
  Level->bIsBeingRemoved = true;
  // Listeners are told before EndPlay, while the actors are still playing and the level is still
  // in the world.
  FWorldDelegates::PreLevelRemovedFromWorld.Broadcast(Level, World);
  // Play ends before RemoveLevel, so actors can still reach their world's level from EndPlay. They
  // stay in memory, ready to be shown again.
  World->EndPlayForLevel(Level, EEndPlayReason::RemovedFromWorld);
  World->RemoveLevel(Level);
  Level->bIsVisible = false;
  Level->bIsBeingRemoved = false;
  CurrentState = ELevelStreamingState::LoadedNotVisible;
  FWorldDelegates::LevelRemovedFromWorld.Broadcast(Level, World);
  OnLevelHidden.Broadcast();
}

void ULevelStreaming::UnloadLevel() {
  ULevel* Level = GetLoadedLevel();
  // Fetched before the level is discarded. No EndPlay is sent from here, which is why a visible
  // level must go through HideLevel first.
  UObject* Package = Level->GetOutermost();
  Level->DiscardWithContents();
  if (Package) Package->MarkAsGarbage();
  LoadedLevel = nullptr;
  CurrentState = ELevelStreamingState::Unloaded;
  OnLevelUnloaded.Broadcast();
}

ULevelStreamingDynamic* ULevelStreamingDynamic::LoadLevelInstance(UWorld* World, const FString& LevelName,
                                                                  const FVector& Location, const FRotator& Rotation,
                                                                  bool& bOutSuccess,
                                                                  const FString& OptionalLevelNameOverride) {
  FLoadLevelInstanceParams Params(World, LevelName, FTransform(Rotation, Location));
  // Params keeps a pointer to the caller's string, which outlives the call below. An empty name is
  // passed as null, meaning that a unique name is generated.
  Params.OptionalLevelNameOverride = OptionalLevelNameOverride.empty() ? nullptr : &OptionalLevelNameOverride;
  ULevelStreamingDynamic* StreamingLevel = LoadLevelInstance(Params, bOutSuccess);
  // Levels made by name may be filled at run time: no asset is needed.
  if (StreamingLevel) StreamingLevel->bRequiresLevelAsset = false;
  // LoadLevel reads bRequiresLevelAsset, so the change matters for a load that has yet to run.
  return StreamingLevel;
}

ULevelStreamingDynamic* ULevelStreamingDynamic::LoadLevelInstance(const FLoadLevelInstanceParams& Params,
                                                                  bool& bOutSuccess) {
  bOutSuccess = false;
  UWorld* World = Params.World;
  const FString& LevelName = Params.LongPackageName;
  if (!World || World->bIsTearingDown) return nullptr;
  // A lone "/" is refused too, as it names no level.
  if (!LevelName.StartsWith("/") || LevelName.size() < 2) {
    UE_LOG(LogLevelStreaming, Warning, "LoadLevelInstance: '%s' is not a long package name", *LevelName);
    return nullptr;
  }
  // One counter for all worlds, raised just for generated names, so two instances of the same
  // level never share a suffix.
  static int32 UniqueLevelInstanceId = 0;
  FString PackagePath;
  FString ShortName;
  SplitLongPackageName(LevelName, PackagePath, ShortName);
  const bool bOverride = Params.OptionalLevelNameOverride && !Params.OptionalLevelNameOverride->empty();
  if (bOverride) ShortName = *Params.OptionalLevelNameOverride;
  // "/Game/Maps" becomes "/Temp/Game/Maps"; the asset name in LevelName is unaffected.
  if (Params.bLoadAsTempPackage) PackagePath = "/Temp" + PackagePath;
  const FString Prefix =
      World->GetPIEInstanceID() != INDEX_NONE ? FString::Printf("UEDPIE_%d_", World->GetPIEInstanceID()) : FString();
  FString InstancePackage = PackagePath + "/" + Prefix + ShortName;
  if (!bOverride) {
    // In play-in-editor instance 1, the first instance of "/Game/Maps/Pocket" becomes
    // "/Game/Maps/UEDPIE_1_Pocket_LevelInstance_1".
    InstancePackage += FString::Printf("_LevelInstance_%d", ++UniqueLevelInstanceId);
  } else {
    // An explicit name is used as it is, so it must be free (or its streaming level reused). A
    // streaming level on its way out frees the package at the next streaming update, before
    // this one loads.
    const FName InstanceName(InstancePackage);
    bool bLeaving = false;
    for (ULevelStreaming* Existing : World->GetStreamingLevels()) {
      if (!Existing || Existing->PackageNameToLoad != InstanceName) continue;
      if (!IsValid(Existing) || Existing->GetIsRequestingUnloadAndRemoval()) {
        // The search goes on, because a live streaming level may hold the same name beside the
        // leaving one.
        bLeaving = true;
        continue;
      }
      auto* Dynamic = Cast<ULevelStreamingDynamic>(Existing);
      // A reused streaming level is returned as it is: the transform and visibility in Params are
      // not applied to it.
      if (Params.bAllowReuseExistingLevelStreaming && Dynamic) {
        bOutSuccess = true;
        return Dynamic;
      }
      UE_LOG(LogLevelStreaming, Warning, "LoadLevelInstance: a level named %s already exists", *InstancePackage);
      return nullptr;
    }
    // Catches packages that no streaming level of this world owns. With one leaving, the package
    // is expected to exist still, so the test is skipped.
    if (!bLeaving && FindPackage(InstancePackage)) {
      UE_LOG(LogLevelStreaming, Warning, "LoadLevelInstance: a level named %s already exists", *InstancePackage);
      return nullptr;
    }
  }
  ULevelStreamingDynamic* StreamingLevel = NewObject<ULevelStreamingDynamic>(World);
  StreamingLevel->SetWorldAssetByPackageName(FName(LevelName));
  // Replaces the asset name that the call above copied here. The level is read from LevelName but
  // lives in InstancePackage.
  StreamingLevel->PackageNameToLoad = FName(InstancePackage);
  StreamingLevel->LevelTransform = Params.LevelTransform;
  StreamingLevel->bRequiresLevelAsset = true;
  StreamingLevel->bInitiallyLoaded = true;
  StreamingLevel->bInitiallyVisible = Params.bInitiallyVisible;
  StreamingLevel->SetShouldBeLoaded(true);
  StreamingLevel->SetShouldBeVisible(Params.bInitiallyVisible);
  World->AddStreamingLevel(StreamingLevel);
  // Success means that the streaming level was created and registered, not that its level has
  // loaded; a later failure shows in its state.
  bOutSuccess = true;
  return StreamingLevel;
}
