/*
 * Streams the level instances of one placed location and reports their state through delegates.
 * Load and LoadGen create an instance on first use and afterwards only switch its requests on
 * again; Unload and UnloadGen withdraw the requests but keep the streaming object. The load calls
 * put the location on the subsystem's loading lists, and the shown events, arriving in
 * OnLevelLoaded and OnGenLevelLoaded, take it off. Release discards both streaming objects.
 * Initialize has to run first, because the asset and transform decide the names, the placement and
 * the levels to stream.
 */
#include "QD_Location.h"

#include <cmath>

#include "Object/Reflection.h"
#include "QD_LocationPrimaryDataAsset.h"
#include "QD_LocationsLog.h"
#include "QD_LocationsWorldSubsystem.h"
#include "World/Actor.h"
#include "World/Level.h"
#include "World/LevelStreaming.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_Location, QDLocations) {
  R.ClassFlags(CLASS_Transient);
  QD_PROPERTY(R, LocationAsset, CPF_Transient);
  QD_PROPERTY(R, StreamingDynamic, CPF_Transient);
  QD_PROPERTY(R, GenStreamingDynamic, CPF_Transient);
  QD_PROPERTY(R, TempActors, CPF_Transient);
  QD_PROPERTY(R, OnActivated, CPF_BlueprintAssignable);
  QD_FUNCTION(R, OnLevelLoaded);
  QD_FUNCTION(R, OnGenLevelLoaded);
}

namespace {
// BindUFunction finds the handlers by these names, so they must match the functions registered in
// the class block above.
const FName OnLevelLoadedName("OnLevelLoaded");
const FName OnGenLevelLoadedName("OnGenLevelLoaded");

// Halves go towards positive infinity on both sides of zero: 2.5 gives 3 and -2.5 gives -2, where
// std::round would give -3.
int64 RoundHalfUp(double Value) { return static_cast<int64>(std::floor(Value + 0.5)); }

// Load and LoadGen can run again while a level is still on its way, so the scan keeps a location
// from being listed twice.
void AddUnique(TArray<TObjectPtr<UQD_Location>>& List, UQD_Location* Location) {
  for (const TObjectPtr<UQD_Location>& Entry : List) {
    if (Entry.Get() == Location) return;
  }
  List.push_back(Location);
}

void RemoveEvery(TArray<TObjectPtr<UQD_Location>>& List, const UQD_Location* Location) {
  std::erase_if(List, [Location](const TObjectPtr<UQD_Location>& Entry) { return Entry.Get() == Location; });
}

// Stops asking for a streaming level and takes it out of the world for good.
void Discard(TObjectPtr<ULevelStreamingDynamic>& Streaming) {
  // Streaming must not be null here. It is a reference to the caller's member, so clearing it
  // below makes a later load create a new instance.
  Streaming->SetIsRequestingUnloadAndRemoval(true);
  Streaming->MarkAsGarbage();
  Streaming = nullptr;
}
}  // namespace

// The world is reached through the outer chain, so a location that has no subsystem as an outer
// has no world.
UWorld* UQD_Location::GetWorld() const {
  const UQD_LocationsWorldSubsystem* Subsystem = GetLocationsWorldSubsystem();
  return Subsystem ? Subsystem->GetWorld() : nullptr;
}

void UQD_Location::Initialize(UQD_LocationPrimaryDataAsset* Asset, const FTransform& InTransform) {
  // Asset and transform are stored before the fragments run, since each fragment receives this
  // location and may query them.
  LocationAsset = Asset;
  Transform = InTransform;
  if (Asset) {
    // A copy: a fragment may touch the asset's list.
    const TArray<TObjectPtr<UQD_LocationFragment>> Fragments = Asset->Fragments;
    for (const TObjectPtr<UQD_LocationFragment>& Fragment : Fragments) {
      if (IsValid(Fragment.Get())) Fragment->InitializeForLocation(this);
    }
  }
  // LoadGen comes last, after the fragments are initialised, and is skipped for a world that is
  // shutting down.
  const UWorld* World = GetWorld();
  if (World && !World->bIsTearingDown && !World->IsBeingCleanedUp() && World->IsGameWorld()) LoadGen();
}

FString UQD_Location::GetLevelInstanceBaseName() const {
  return LevelInstanceBaseName.IsEmpty() ? GetLocationName() : LevelInstanceBaseName;
}

ULevelStreamingDynamic* UQD_Location::CreateLevelInstance(const TSoftObjectPtr<UWorld>& InLevel,
                                                          const FString& InstanceName, FName HandlerName) {
  // Only yaw survives, so the level stays upright: pitch 10, yaw 90, roll 5 places it at yaw 90
  // alone.
  FRotator Yaw = Transform.Rotator();
  Yaw.Pitch = 0.0;
  Yaw.Roll = 0.0;
  const FTransform InstanceTransform(Yaw.Quaternion(), Transform.GetTranslation(), FVector::OneVector);
  const FString PackageName = InLevel.ToSoftObjectPath().GetLongPackageName();
  FLoadLevelInstanceParams Params(GetWorld(), PackageName, InstanceTransform);
  // Params holds the address of the caller's string, which must stay alive until LoadLevelInstance
  // returns.
  Params.OptionalLevelNameOverride = &InstanceName;
  Params.bLoadAsTempPackage = true;
  Params.bInitiallyVisible = false;
  Params.bAllowReuseExistingLevelStreaming = false;
  bool bSuccess = false;
  ULevelStreamingDynamic* Streaming = ULevelStreamingDynamic::LoadLevelInstance(Params, bSuccess);
  if (!bSuccess || !IsValid(Streaming)) {
    UE_LOG(LogQDLocations, Error, "Failed to load level instance %s (%s) for location %s", *InstanceName, *PackageName,
           *GetLocationName());
    return nullptr;
  }
  // Loading and unloading go on in the background, so callers can't expect a loaded level when
  // this returns.
  Streaming->bShouldBlockOnLoad = false;
  Streaming->bShouldBlockOnUnload = false;
  // Binding after creation is in time because the instance starts invisible and is shown only once
  // a caller requests it.
  FLevelStreamingVisibilityStatus::FDelegate Handler;
  Handler.BindUFunction(this, HandlerName);
  Streaming->OnLevelShown.Add(Handler);
  return Streaming;
}

void UQD_Location::LoadGen() {
  const UQD_LocationPrimaryDataAsset* Asset = LocationAsset.Get();
  if (!Asset || !Asset->UsesSplitLevels() || !UQD_LocationPrimaryDataAsset::IsLevelSet(Asset->GenLevel)) return;
  // After UnloadGen the streaming object is still valid, so the same instance is requested again
  // instead of a second one being made.
  if (!IsValid(GenStreamingDynamic.Get())) {
    GenStreamingDynamic = CreateLevelInstance(Asset->GenLevel, GetLevelInstanceBaseName() + "_Gen", OnGenLevelLoadedName);
    if (!GenStreamingDynamic) return;
  }
  GenStreamingDynamic->SetShouldBeLoaded(true);
  GenStreamingDynamic->SetShouldBeVisible(true);
  // A level that is already visible has no shown event to come, so nothing would take the entry
  // off the list again.
  if (!GenStreamingDynamic->IsLevelVisible()) {
    if (UQD_LocationsWorldSubsystem* Subsystem = GetLocationsWorldSubsystem()) {
      AddUnique(Subsystem->LoadingGenerationLocations, this);
    }
  }
}

void UQD_Location::Load() {
  // Runs before the early return below, so a withdrawn generation level is requested again even
  // while the content is still requested.
  LoadGen();
  // Tests the request, not the actual visibility, so repeated calls during loading don't fire
  // OnActivated again.
  if (IsValid(StreamingDynamic.Get()) && StreamingDynamic->ShouldBeVisible()) return;
  const UQD_LocationPrimaryDataAsset* Asset = LocationAsset.Get();
  const bool bSplit = Asset && Asset->UsesSplitLevels();
  // A split asset with only GenLevel set points at an empty ContentLevel here, so the streaming
  // block is skipped and only OnActivated fires.
  const TSoftObjectPtr<UWorld>* LevelToStream = Asset ? (bSplit ? &Asset->ContentLevel : &Asset->Level) : nullptr;
  if (LevelToStream && UQD_LocationPrimaryDataAsset::IsLevelSet(*LevelToStream)) {
    if (!IsValid(StreamingDynamic.Get())) {
      const FString InstanceName = bSplit ? GetLevelInstanceBaseName() + "_Content" : GetLevelInstanceBaseName();
      StreamingDynamic = CreateLevelInstance(*LevelToStream, InstanceName, OnLevelLoadedName);
      if (!IsValid(StreamingDynamic.Get())) return;
    }
    // Soon after an Unload the level may still be visible; it is then requested again without
    // being listed or announced as loading.
    if (!StreamingDynamic->IsLevelVisible()) {
      if (UQD_LocationsWorldSubsystem* Subsystem = GetLocationsWorldSubsystem()) {
        AddUnique(Subsystem->LoadingLocations, this);
        // A legacy location's single level is its generation level too.
        if (!bSplit) AddUnique(Subsystem->LoadingGenerationLocations, this);
      }
      OnContentLoadStarted.Broadcast(this);
    }
    // Requested after the listing and OnContentLoadStarted, so the start is reported before a
    // shown event that this request leads to.
    StreamingDynamic->SetShouldBeLoaded(true);
    StreamingDynamic->SetShouldBeVisible(true);
  }
  // Marks that the request was made, not that the level is visible. A failed creation returns
  // earlier and doesn't get here.
  OnActivated.Broadcast();
}

void UQD_Location::Unload() {
  const UWorld* World = GetWorld();
  // In a game world the generation level outlives Unload; Release withdraws it through UnloadGen
  // itself.
  if (!World || !World->IsGameWorld()) UnloadGen();
  if (!IsValid(StreamingDynamic.Get())) return;
  // While the content is still loaded, so that its state can be saved.
  OnContentLoadedChanged.Broadcast(this, false);
  // A listener may have released the location during the broadcast, which clears StreamingDynamic.
  if (!IsValid(StreamingDynamic.Get())) return;
  StreamingDynamic->SetShouldBeLoaded(false);
  StreamingDynamic->SetShouldBeVisible(false);
}

void UQD_Location::UnloadGen() {
  if (!IsValid(GenStreamingDynamic.Get())) return;
  GenStreamingDynamic->SetShouldBeLoaded(false);
  GenStreamingDynamic->SetShouldBeVisible(false);
}

void UQD_Location::OnLevelLoaded() {
  UQD_LocationsWorldSubsystem* Subsystem = GetLocationsWorldSubsystem();
  // The loading lists are updated before the broadcast, so listeners don't meet this location as
  // one still loading.
  if (Subsystem) Subsystem->RemoveLoadingLocation(this);
  const UQD_LocationPrimaryDataAsset* Asset = LocationAsset.Get();
  if (Subsystem && !(Asset && Asset->UsesSplitLevels())) RemoveEvery(Subsystem->LoadingGenerationLocations, this);
  OnContentLoadedChanged.Broadcast(this, true);
}

void UQD_Location::OnGenLevelLoaded() {
  UE_LOG(LogQDLocations, Log, "Gen level shown for location %s", *GetLocationName());
  if (UQD_LocationsWorldSubsystem* Subsystem = GetLocationsWorldSubsystem()) {
    RemoveEvery(Subsystem->LoadingGenerationLocations, this);
  }
}

void UQD_Location::Release() {
  if (UQD_LocationsWorldSubsystem* Subsystem = GetLocationsWorldSubsystem()) {
    Subsystem->RemoveLoadingLocation(this);
    RemoveEvery(Subsystem->LoadingGenerationLocations, this);
  }
  if (IsValid(StreamingDynamic.Get())) {
    // Unload broadcasts the change while the level is still there, and a listener may clear the
    // member, hence the second check before Discard.
    Unload();
    if (IsValid(StreamingDynamic.Get())) Discard(StreamingDynamic);
  }
  if (IsValid(GenStreamingDynamic.Get())) {
    UnloadGen();
    Discard(GenStreamingDynamic);
  }
  // Iterates over a copy, since destroying an actor can run code that changes TempActors.
  const TArray<TObjectPtr<AActor>> Actors = TempActors;
  for (const TObjectPtr<AActor>& Actor : Actors) {
    if (IsValid(Actor.Get())) Actor->Destroy();
  }
}

UQD_LocationFragment* UQD_Location::GetFragment(const UClass* FragmentClass) const {
  const UQD_LocationPrimaryDataAsset* Asset = LocationAsset.Get();
  // Rejecting classes outside the fragment hierarchy and matching the class exactly is what makes
  // the static_cast in the GetFragment template valid.
  if (!Asset || !FragmentClass || !FragmentClass->IsChildOf(UQD_LocationFragment::StaticClass())) return nullptr;
  for (const TObjectPtr<UQD_LocationFragment>& Fragment : Asset->Fragments) {
    if (Fragment && Fragment->GetClass() == FragmentClass) return Fragment.Get();
  }
  return nullptr;
}

ULevel* UQD_Location::GetLevel() const {
  const ULevelStreamingDynamic* Streaming = StreamingDynamic.Get();
  return Streaming ? Streaming->GetLoadedLevel() : nullptr;
}

FBox UQD_Location::GetLocationBounds() const {
  const UQD_LocationPrimaryDataAsset* Asset = LocationAsset.Get();
  if (!Asset || !Asset->LevelBounds.IsValid) return FBox();
  return Asset->LevelBounds.TransformBy(Transform);
}

// An asset Camp at X 120.5, Y -30.5 gives "Camp_121_-30"; without an asset the first part is
// "None". Height is left out, so stacked locations of one asset share a name.
FString UQD_Location::GetLocationName() const {
  const UQD_LocationPrimaryDataAsset* Asset = LocationAsset.Get();
  const FVector Position = Transform.GetTranslation();
  return FString::Printf("%s_%lld_%lld", Asset ? *Asset->GetName() : "None",
                         static_cast<long long>(RoundHalfUp(Position.X)), static_cast<long long>(RoundHalfUp(Position.Y)));
}

FText UQD_Location::GetLocationDisplayName() const {
  const UQD_LocationPrimaryDataAsset* Asset = LocationAsset.Get();
  return Asset ? Asset->DisplayName : FText();
}

UQD_LocationsWorldSubsystem* UQD_Location::GetLocationsWorldSubsystem() const {
  return GetTypedOuter<UQD_LocationsWorldSubsystem>();
}

// A location without a world counts as having authority.
bool UQD_Location::HasAuthority() const {
  const UWorld* World = GetWorld();
  return !World || World->GetNetMode() != NM_Client;
}

bool UQD_Location::IsAlwaysLoaded() const {
  const UQD_LocationPrimaryDataAsset* Asset = LocationAsset.Get();
  return Asset && Asset->AlwaysLoaded;
}

// True once the level is in memory, which can be before it is visible.
bool UQD_Location::IsLoaded() const { return IsValid(StreamingDynamic.Get()) && StreamingDynamic->GetLoadedLevel(); }

bool UQD_Location::IsGenLoaded() const {
  return IsValid(GenStreamingDynamic.Get()) && GenStreamingDynamic->GetLoadedLevel();
}
