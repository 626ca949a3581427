/*
 * Keeps the registry of a world's locations, streams them by distance from the generation sources
 * and answers queries about them. CreateLocation enters a location in RegisteredLocations by
 * asset, in LocationGrid by bounds and in the two sets of taken names; RemoveLocation takes it out
 * of all of them, and they must stay in step. UpdateStreaming finds nearby locations through the
 * grid and keeps those it loaded in ActiveLocations, a list of weak pointers. Queries skip dead
 * entries rather than remove them. Loading, unloading and broadcasting can call back into this
 * object, so loops around them work on copies or look entries up again.
 */
#include "QD_LocationsWorldSubsystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Core/Hash.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_Location.h"
#include "QD_LocationGenSource.h"
#include "QD_LocationPrimaryDataAsset.h"
#include "QD_LocationSettings.h"
#include "QD_LocationsConsoleVariables.h"
#include "QD_LocationsLog.h"
#include "World/Actor.h"
#include "World/LevelStreaming.h"
#include "World/SceneComponent.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY(LogQDLocations)

namespace QD_Locations {
TAutoConsoleVariable<bool> CVarEnableStreaming("Locations.EnableStreaming", true, "Enable streaming");
TAutoConsoleVariable<bool> CVarUseLegacyLevels(
    "Locations.UseLegacyLevels", false,
    "1 = every location asset streams its Level as before the Gen/Content split, GenLevel and ContentLevel are "
    "ignored. Baseline and comparison runs only.");
TAutoConsoleVariable<FString> CVarLegacyLevelAssets(
    "Locations.LegacyLevelAssets", FString(),
    "Semicolon-separated location asset names that stream their Level as before the Gen/Content split while every "
    "other migrated asset uses GenLevel and ContentLevel. Comparison runs and per-asset rollback.");
TAutoConsoleVariable<bool> CVarEnableStreamingInEditorWorld("Locations.EnableStreamingInEditorWorld", true,
                                                            "Enable streaming in editor world");
TAutoConsoleVariable<bool> CVarDebugLocationBounds("Locations.DebugLocationBounds", false, "Debug location bounds");
}  // namespace QD_Locations

QD_IMPLEMENT_STRUCT(FQD_LocationTypeData, QDLocations) {
  QD_PROPERTY(R, Locations);
}

QD_IMPLEMENT_CLASS(UQD_LocationsWorldSubsystem, QDLocations) {
  // Transient, like the rest: the registry is built up while the world runs and is not saved.
  QD_PROPERTY(R, GenSources, CPF_Transient);
  QD_PROPERTY(R, RegisteredLocations, CPF_Transient);
  QD_PROPERTY(R, Settings, CPF_Transient);
  QD_PROPERTY(R, LoadingLocations, CPF_Transient);
  QD_PROPERTY(R, LoadingGenerationLocations, CPF_Transient);

  // Scripts reach the registry, pinning and every query; creation, streaming and the checksum
  // stay native.
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, Get, Callable | FUNC_Static, {"WorldContextObject"});
  QD_FUNCTION(R, PinLegacyLocations, Callable);
  QD_FUNCTION(R, UnpinAllLocations, Callable);
  QD_FUNCTION(R, GetPendingGenerationLoadCount, Callable);
  QD_FUNCTION(R, GetAllLocations, Callable, {"OutLocations"});
  QD_FUNCTION(R, GetActiveLocations, Callable, {"OutLocations"});
  QD_FUNCTION(R, GetLocationsByName, Callable, {"LocationName", "OutLocations"});
  QD_FUNCTION(R, GetLocationsFromAsset, Callable, {"LocationPrimaryDataAsset", "OutLocations"});
  QD_FUNCTION(R, GetLocationsWithTags, Callable, {"Tags", "OutLocations"});
  QD_FUNCTION(R, GetLocationsInBiome, Callable, {"BiomeAsset", "OutLocations"});
  QD_FUNCTION(R, GetLocationsWithinRadius, Callable, {"Location", "Radius", "OutLocations"});
  QD_FUNCTION(R, GetFirstLocationFromAsset, Callable, {"LocationPrimaryDataAsset"});
  QD_FUNCTION(R, GetFirstLocationOfTypeFromPosition, Callable, {"AssetId", "Position"});
  QD_FUNCTION(R, IsCloseToLocationType, Callable, {"AssetId", "Position", "Radius"});
  QD_FUNCTION(R, IsIntersectingWithAnyLocation, Callable, {"Box"});
}

namespace {
// Positions far outside the world or not numbers give the nearest int64 (0 for NaN) instead of
// an undefined conversion.
int64 ToInt64(double Value) {
  // NaN is the one value not equal to itself; std::clamp would hand it on to the cast.
  if (!(Value == Value)) return 0;
  // Just below the int64 maximum of about 9.22e18, so the clamped value still fits.
  constexpr double Limit = 9.2e18;
  return static_cast<int64>(std::clamp(Value, -Limit, Limit));
}
// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2.
int64 RoundHalfUp(double Value) { return ToInt64(std::floor(Value + 0.5)); }

float SquaredDistanceSingle(const FVector& A, const FVector& B) { return static_cast<float>(FVector::DistSquared(A, B)); }

// The live locations of one asset, in creation order.
void AppendLive(const FQD_LocationTypeData& Data, TArray<UQD_Location*>& OutLocations) {
  // Appends without clearing, so callers can collect several assets into one array and keep what
  // it already held.
  for (const TObjectPtr<UQD_Location>& Location : Data.Locations) {
    if (IsValid(Location.Get())) OutLocations.push_back(Location.Get());
  }
}
}  // namespace

UQD_LocationsWorldSubsystem* UQD_LocationsWorldSubsystem::Get(const UObject* WorldContextObject) {
  if (!IsValid(WorldContextObject)) return nullptr;
  return GetForWorld(WorldContextObject->GetWorld());
}

UQD_LocationsWorldSubsystem* UQD_LocationsWorldSubsystem::GetForWorld(const UWorld* World) {
  return World ? World->GetSubsystem<UQD_LocationsWorldSubsystem>() : nullptr;
}

void UQD_LocationsWorldSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  // The settings are the class default object itself, not a copy made for this world.
  Settings = Cast<UQD_LocationSettings>(UQD_LocationSettings::StaticClass()->GetDefaultObject());
}

void UQD_LocationsWorldSubsystem::Tick(float DeltaTime) {
  // The switch is tested here and not in UpdateStreaming, so direct calls to that method do not
  // depend on it. While it is off, ticks neither load nor unload.
  if (QD_Locations::CVarEnableStreaming.GetValueOnGameThread()) UpdateStreaming();
}

// ---- Registration ---------------------------------------------------------------------------

FName UQD_LocationsWorldSubsystem::MakeLocationObjectName(const UQD_LocationPrimaryDataAsset& Asset,
                                                          const FTransform& Transform) {
  const FVector T = Transform.GetTranslation();
  // The name comes from the asset and the position cut towards zero: an asset Camp at (120.9,
  // -45.7, 10.2) gives Camp_120_-45_10. The same placement thus gets the same name again.
  const FString Base = FString::Printf("%s_%lld_%lld_%lld", *Asset.GetName(), static_cast<long long>(ToInt64(T.X)),
                                       static_cast<long long>(ToInt64(T.Y)), static_cast<long long>(ToInt64(T.Z)));
  FName Name(Base);
  // A second location at the same whole-number position gets _2, a third _3, so among these the
  // names follow the order of creation.
  for (int32 Suffix = 2; TakenObjectNames.contains(Name); ++Suffix) Name = FName(Base + FString::Printf("_%d", Suffix));
  // A released location not yet collected still holds the name: it moves aside, so that a
  // placement made again gets the names (and the saves) it had.
  if (UObject* Stale = StaticFindObjectFast(nullptr, this, Name)) {
    Stale->Rename(*MakeUniqueObjectName(this, Stale->GetClass(), FName(Name.ToString() + "_Released")).ToString());
  }
  // Not reserved yet: CreateLocation enters it in TakenObjectNames once the object exists.
  return Name;
}

FString UQD_LocationsWorldSubsystem::MakeLevelInstanceBaseName(const UQD_Location& Location) {
  const FString Base = Location.GetLocationName();
  FString Name = Base;
  // Takes the lowest free suffix: the first Camp keeps its plain name and the next becomes Camp_2.
  // RemoveLocation frees names, so a gap is filled again.
  for (int32 Suffix = 2; TakenLevelInstanceNames.contains(Name); ++Suffix) Name = Base + FString::Printf("_%d", Suffix);
  return Name;
}

UQD_Location* UQD_LocationsWorldSubsystem::CreateLocation(UQD_LocationPrimaryDataAsset* Asset,
                                                          const FTransform& Transform) {
  if (!IsValid(Asset)) {
    UE_LOG(LogQDLocations, Warning, "CreateLocation: no location asset");
    return nullptr;
  }
  const FName Name = MakeLocationObjectName(*Asset, Transform);
  // This subsystem is the outer, the same one MakeLocationObjectName searches for a stale holder
  // of the name.
  auto* Location = NewObject<UQD_Location>(this, UQD_Location::StaticClass(), Name);
  if (!Location) return nullptr;
  // The level-instance names are needed before Initialize requests the generation level.
  Location->LocationAsset = Asset;
  Location->Transform = Transform;
  Location->LevelInstanceBaseName = MakeLevelInstanceBaseName(*Location);
  // Both names are reserved before Initialize and the broadcast, so a location created from within
  // either cannot be given the same ones.
  TakenObjectNames.insert(Name);
  TakenLevelInstanceNames.insert(Location->LevelInstanceBaseName);

  Location->Initialize(Asset, Transform);
  // The index operator adds the asset's entry with its first location.
  RegisteredLocations[Asset].Locations.push_back(Location);
  // Bounds are read after Initialize. RemoveLocation passes the location's bounds again, so they
  // must not change while it is registered.
  LocationGrid.Add(TWeakObjectPtr<UQD_Location>(Location), Location->GetLocationBounds());
  // Only ever grows: after distances of 8000 and 20000 it stays at 20000 even if the second
  // location is removed. It just has to be no smaller than the largest distance in use, as
  // UpdateStreaming tests each location against its own.
  MaxStreamingDistance = std::max(MaxStreamingDistance, static_cast<float>(Asset->StreamingDistance));
  // Comes after the registry and the grid are filled, so a listener's queries already find the new
  // location.
  OnLocationAdded.Broadcast(Location);
  // Always-loaded locations never enter ActiveLocations: nothing unloads them by distance.
  if (Asset->AlwaysLoaded && IsValid(Location)) Location->Load();
  return Location;
}

void UQD_LocationsWorldSubsystem::RemoveLocation(UQD_Location* Location) {
  if (!Location) return;
  if (UQD_LocationPrimaryDataAsset* Asset = Location->LocationAsset.Get()) {
    // Looked up with find, since the index operator would add an entry for an unknown asset.
    auto Found = RegisteredLocations.find(Asset);
    if (Found != RegisteredLocations.end()) {
      // The asset's entry stays when its list runs empty; queries then simply find no locations in
      // it.
      std::erase_if(Found.value().Locations, [Location](const TObjectPtr<UQD_Location>& L) { return L.Get() == Location; });
    }
  }
  LocationGrid.Remove(TWeakObjectPtr<UQD_Location>(Location), Location->GetLocationBounds());
  // Freed so that a placement made again can use them. ActiveLocations is not touched here: the
  // next UpdateStreaming no longer finds the location in the grid and, unless it is pinned, drops
  // it.
  TakenObjectNames.erase(Location->GetFName());
  TakenLevelInstanceNames.erase(Location->LevelInstanceBaseName);
}

void UQD_LocationsWorldSubsystem::AddOnLocationContentChanged(const FQD_OnLocationAdded::FDelegate& Delegate) {
  if (Delegate.IsBound()) OnLocationAdded.Add(Delegate);
}

// ---- Streaming ------------------------------------------------------------------------------

void UQD_LocationsWorldSubsystem::UpdateStreaming() {
  const UWorld* World = GetWorld();
  // While the world is going away nothing may be loaded or unloaded from here.
  if (!World || World->bIsTearingDown || World->IsBeingCleanedUp()) return;

  // Membership by binary search in sorted scratch lists: no allocation once they have grown.
  Active.clear();
  // Dead weak entries are left out of this list; the loop at the end erases them from
  // ActiveLocations.
  for (const TWeakObjectPtr<UQD_Location>& Entry : ActiveLocations) {
    if (const UQD_Location* Location = Entry.Get()) Active.push_back(Location);
  }
  std::sort(Active.begin(), Active.end());
  // Valid only on a list sorted by address: Active is kept sorted throughout, and InRange is
  // searched only after its sort below.
  auto Contains = [](const TArray<const UQD_Location*>& Sorted, const UQD_Location* Location) {
    return std::binary_search(Sorted.begin(), Sorted.end(), Location);
  };
  InRange.clear();
  // A copy, because a callback from Load may add or remove sources during the loop.
  const TArray<TObjectPtr<UQD_LocationGenSource>> Sources = GenSources;
  for (const TObjectPtr<UQD_LocationGenSource>& Source : Sources) {
    if (!IsValid(Source.Get())) continue;
    const AActor* Owner = Source->GetOwner();
    const USceneComponent* Root = Owner ? Owner->GetRootComponent() : nullptr;
    const FVector Position = Root ? Root->GetComponentLocation() : FVector::ZeroVector;
    // The box reaches as far as the widest streaming distance, so it also returns locations that
    // are too far for their own. With a maximum of 20000, one with a distance of 5000 that lies
    // 7000 away is found here and dropped below.
    const FBox Query = FBox::BuildAABB(Position, FVector(MaxStreamingDistance));
    // Gathered first: loading calls out, and a listener may register locations.
    Candidates.clear();
    LocationGrid.ForEachInBox(Query, [this](const TWeakObjectPtr<UQD_Location>& Item) {
      if (UQD_Location* Location = Item.Get()) Candidates.push_back(Location);
    });
    for (UQD_Location* Location : Candidates) {
      const UQD_LocationPrimaryDataAsset* Asset = Location->LocationAsset.Get();
      // Always-loaded locations are loaded by CreateLocation and take no part in distance
      // streaming.
      if (!IsValid(Location) || !Asset || Asset->AlwaysLoaded) continue;
      const FVector Translation = Location->GetWorldPosition();
      // Horizontal distance only: a source high above a location is as near as one on the ground.
      const double Distance = std::hypot(Translation.X - Position.X, Translation.Y - Position.Y);
      if (Distance > static_cast<double>(Asset->StreamingDistance)) continue;
      if (!Contains(Active, Location)) {
        Location->Load();
        ActiveLocations.emplace_back(Location);
        // Inserted in sorted position at once, so a second source in reach of the same location
        // does not load it again.
        Active.insert(std::upper_bound(Active.begin(), Active.end(), Location), Location);
      }
      // Several sources can add the same location; duplicates do not disturb the binary search.
      InRange.push_back(Location);
    }
  }
  Candidates.clear();
  std::sort(InRange.begin(), InRange.end());

  for (int32 Index = Num(ActiveLocations) - 1; Index >= 0; --Index) {
    // Unload may have shortened the list by more than one entry. If the step at index 5 leaves
    // three entries, the next index, 4, is pulled back to 2.
    Index = std::min(Index, Num(ActiveLocations) - 1);
    if (Index < 0) break;
    // A copy, not a reference: the array can change during Unload, and the entry is needed
    // afterwards to find it again.
    const TWeakObjectPtr<UQD_Location> Entry = ActiveLocations[static_cast<std::size_t>(Index)];
    UQD_Location* Location = Entry.Get();
    // A pinned location stays loaded and listed however far the sources are.
    if (Location && (Contains(InRange, Location) || Location->bPinned)) continue;
    // Dead and always-loaded entries skip the unload but are still erased from the list.
    if (Location && !Location->IsAlwaysLoaded()) Location->Unload();
    // Unloading calls out: the entry is found again rather than trusted to its index.
    const auto It = std::find(ActiveLocations.begin(), ActiveLocations.end(), Entry);
    if (It != ActiveLocations.end()) ActiveLocations.erase(It);
  }
  // Emptied so that no raw pointer is kept beyond this call.
  InRange.clear();
  Active.clear();
}

int32 UQD_LocationsWorldSubsystem::PinLegacyLocations() {
  int32 Pinned = 0;
  // A snapshot, because Load can call out and change the registry during the loop.
  for (UQD_Location* Location : SnapshotLocations()) {
    const UQD_LocationPrimaryDataAsset* Asset = Location->LocationAsset.Get();
    // Passes over locations that use split levels, have no Level set or are always loaded.
    if (!IsValid(Location) || !IsValid(Asset) || Asset->UsesSplitLevels() ||
        !UQD_LocationPrimaryDataAsset::IsLevelSet(Asset->Level) || Asset->AlwaysLoaded) {
      continue;
    }
    // Set before Load, so a streaming update reached from there does not unload the location
    // again.
    Location->bPinned = true;
    Location->Load();
    // Listed as active, once, so that distance can unload it after it is unpinned.
    if (std::find(ActiveLocations.begin(), ActiveLocations.end(), Location) == ActiveLocations.end()) {
      ActiveLocations.emplace_back(Location);
    }
    // Counts every matching location, including those pinned before, so a second call gives the
    // same number if nothing else changed.
    ++Pinned;
  }
  return Pinned;
}

void UQD_LocationsWorldSubsystem::UnpinAllLocations() {
  // Unloads nothing itself: the next UpdateStreaming does that for the ones out of range.
  for (UQD_Location* Location : SnapshotLocations()) Location->bPinned = false;
}

int32 UQD_LocationsWorldSubsystem::GetPendingGenerationLoadCount() {
  // More than a getter: each call also removes the entries that need no more waiting. It runs
  // backwards so that an erase does not shift entries still to be visited.
  for (int32 Index = Num(LoadingGenerationLocations) - 1; Index >= 0; --Index) {
    const UQD_Location* Location = LoadingGenerationLocations[static_cast<std::size_t>(Index)].Get();
    const UQD_LocationPrimaryDataAsset* Asset = IsValid(Location) ? Location->LocationAsset.Get() : nullptr;
    const ULevelStreamingDynamic* Streaming = nullptr;
    if (IsValid(Location)) {
      // Split assets wait for their generation level, all others for their single level.
      Streaming = Asset && Asset->UsesSplitLevels() ? Location->GenStreamingDynamic.Get() : Location->StreamingDynamic.Get();
    }
    // Still pending until the level is visible; being loaded is not enough.
    if (IsValid(Streaming) && !Streaming->HasLoadFailed() && !Streaming->IsLevelVisible()) continue;
    // A failed level is reported and then removed below, so it cannot hold up generation forever
    // and its error is logged once per entry.
    if (IsValid(Streaming) && Streaming->HasLoadFailed()) {
      UE_LOG(LogQDLocations, Error,
             "Generation level %s of location %s failed to load; world generation continues without it",
             *Streaming->GetWorldAssetPackageName(), *Location->GetLocationName());
    }
    // Reached when the level is visible or has failed, or when the location or its streaming
    // object is gone.
    LoadingGenerationLocations.erase(LoadingGenerationLocations.begin() + Index);
  }
  return Num(LoadingGenerationLocations);
}

void UQD_LocationsWorldSubsystem::RemoveLoadingLocation(UQD_Location* Location) {
  if (!IsValid(Location)) return;
  std::erase_if(LoadingLocations, [Location](const TObjectPtr<UQD_Location>& L) { return L.Get() == Location; });
  // Sent after the erase, so listeners already see the empty list.
  if (LoadingLocations.empty()) OnAllLocationsLoaded.Broadcast();
}

// ---- Checksum -------------------------------------------------------------------------------

uint32 UQD_LocationsWorldSubsystem::ComputeLocationsChecksum(int32& OutCount) const {
  // One text key per live location, sorted and then run through a chained CRC, so two registries
  // with the same assets, rounded positions and rounded yaws give the same sum.
  TArray<FString> Keys;
  for (const auto& [Asset, Data] : RegisteredLocations) {
    if (!IsValid(Asset.Get())) continue;
    const FString AssetPath = Asset->GetPathName();
    for (const TObjectPtr<UQD_Location>& Location : Data.Locations) {
      if (!IsValid(Location.Get())) continue;
      const FVector T = Location->GetWorldPosition();
      const double Yaw = Location->GetTransform().Rotator().Yaw;
      // A location at (10.5, -3.2, 0) with a yaw of 90 gives the asset path followed by
      // |11|-3|0|90. Rounding hides tiny differences in position, except where they straddle a
      // half.
      Keys.push_back(FString::Printf("%s|%lld|%lld|%lld|%d", *AssetPath, static_cast<long long>(RoundHalfUp(T.X)),
                                     static_cast<long long>(RoundHalfUp(T.Y)), static_cast<long long>(RoundHalfUp(T.Z)),
                                     static_cast<int32>(RoundHalfUp(Yaw))));
    }
  }
  // Case-insensitive order; keys equal but for case go in byte order, so the sum never depends on
  // registration order.
  std::sort(Keys.begin(), Keys.end(), [](const FString& A, const FString& B) {
    const int Order = QD::Ascii::Compare(A, B);
    return Order != 0 ? Order < 0 : A < B;
  });
  uint32 Crc = 0;
  // Each key starts from the sum of the keys before it, so order matters; hence the sort.
  for (const FString& Key : Keys) Crc = FCrc::StrCrc32(Key, Crc);
  OutCount = Num(Keys);
  return Crc;
}

// ---- Queries --------------------------------------------------------------------------------

TArray<UQD_Location*> UQD_LocationsWorldSubsystem::SnapshotLocations() const {
  // Holds raw pointers, meant for use within one call: callers test them with IsValid where a
  // callback may have destroyed one.
  TArray<UQD_Location*> Locations;
  GetAllLocations(Locations);
  return Locations;
}

void UQD_LocationsWorldSubsystem::GetAllLocations(TArray<UQD_Location*>& OutLocations) const {
  for (const auto& [Asset, Data] : RegisteredLocations) {
    AppendLive(Data, OutLocations);
  }
}

void UQD_LocationsWorldSubsystem::GetActiveLocations(TArray<UQD_Location*>& OutLocations) const {
  for (const TWeakObjectPtr<UQD_Location>& Entry : ActiveLocations) {
    if (UQD_Location* Location = Entry.Get()) OutLocations.push_back(Location);
  }
}

void UQD_LocationsWorldSubsystem::GetLocationsByName(const FString& LocationName,
                                                     TArray<UQD_Location*>& OutLocations) const {
  for (const auto& [Asset, Data] : RegisteredLocations) {
    // Compares the asset's Name field, not its object name. Assets sharing a name all contribute.
    if (!IsValid(Asset.Get()) || !Asset->Name.Equals(LocationName, ESearchCase::IgnoreCase)) continue;
    AppendLive(Data, OutLocations);
  }
}

void UQD_LocationsWorldSubsystem::GetLocationsFromAsset(const UQD_LocationPrimaryDataAsset* InAsset,
                                                        TArray<UQD_Location*>& OutLocations) const {
  for (const auto& [Asset, Data] : RegisteredLocations) {
    if (Asset.Get() != InAsset) continue;
    AppendLive(Data, OutLocations);
  }
}

void UQD_LocationsWorldSubsystem::GetLocationsWithTags(const FGameplayTagContainer& Tags,
                                                       TArray<UQD_Location*>& OutLocations) const {
  for (const auto& [Asset, Data] : RegisteredLocations) {
    // An empty query matches every asset.
    bool bMatches = Tags.IsEmpty();
    if (!bMatches && IsValid(Asset.Get())) {
      for (const FGameplayTag& AssetTag : Asset->Tags) {
        // One matching pair is enough. The query tag must equal the asset's tag or lie below it: a
        // query for A.B finds an asset tagged A, but a query for A does not find one tagged A.B.
        for (const FGameplayTag& QueryTag : Tags) bMatches = bMatches || QueryTag.MatchesTag(AssetTag);
      }
    }
    if (!bMatches) continue;
    AppendLive(Data, OutLocations);
  }
}

void UQD_LocationsWorldSubsystem::GetLocationsInBiome(const UVoxelFloatMetadata* BiomeAsset,
                                                      TArray<UQD_Location*>& OutLocations) const {
  for (const auto& [Asset, Data] : RegisteredLocations) {
    if (!IsValid(Asset.Get())) continue;
    // Only assets that list the biome count. One with an empty list is not returned, although the
    // placer may put it in any biome.
    const bool bListed = std::any_of(Asset->Biomes.begin(), Asset->Biomes.end(),
                                     [BiomeAsset](const TObjectPtr<UVoxelFloatMetadata>& Biome) { return Biome.Get() == BiomeAsset; });
    if (!bListed) continue;
    AppendLive(Data, OutLocations);
  }
}

void UQD_LocationsWorldSubsystem::GetLocationsWithinRadius(const FVector& Location, float Radius,
                                                           TArray<UQD_Location*>& OutLocations) const {
  const FBox Query = FBox::BuildAABB(Location, FVector(Radius));
  // The area is a square, not a circle: with a radius of 100, bounds reaching an offset of (90,
  // 90) count although that is about 127 away. Its height is zero because IntersectXY compares
  // only X and Y.
  const FBox Square(FVector(Location.X - Radius, Location.Y - Radius, 0.0),
                    FVector(Location.X + Radius, Location.Y + Radius, 0.0));
  LocationGrid.ForEachInBox(Query, [&](const TWeakObjectPtr<UQD_Location>& Item) {
    UQD_Location* Candidate = Item.Get();
    if (IsValid(Candidate) && Candidate->GetLocationBounds().IntersectXY(Square)) OutLocations.push_back(Candidate);
  });
}

UQD_Location* UQD_LocationsWorldSubsystem::GetFirstLocationFromAsset(const UQD_LocationPrimaryDataAsset* InAsset) const {
  for (const auto& [Asset, Data] : RegisteredLocations) {
    for (const TObjectPtr<UQD_Location>& Location : Data.Locations) {
      if (IsValid(Location.Get()) && Location->LocationAsset.Get() == InAsset) return Location.Get();
    }
  }
  return nullptr;
}

UQD_Location* UQD_LocationsWorldSubsystem::GetFirstLocationOfTypeFromPosition(const FPrimaryAssetId& AssetId,
                                                                              const FVector& Position) const {
  UQD_Location* Best = nullptr;
  float BestDistance = std::numeric_limits<float>::max();
  for (const auto& [Asset, Data] : RegisteredLocations) {
    if (!IsValid(Asset.Get()) || !(Asset->GetPrimaryAssetId() == AssetId)) continue;
    for (const TObjectPtr<UQD_Location>& Location : Data.Locations) {
      if (!IsValid(Location.Get())) continue;
      const float Distance = SquaredDistanceSingle(Location->GetWorldPosition(), Position);
      // The first live location is taken whatever its distance, so one is returned even if the
      // squared distance is too large for a float. On a tie the earlier one stays.
      if (!Best || Distance < BestDistance) {
        Best = Location.Get();
        BestDistance = Distance;
      }
    }
  }
  return Best;
}

bool UQD_LocationsWorldSubsystem::IsCloseToLocationType(const UQD_LocationPrimaryDataAsset* InAsset,
                                                        const FVector& Position, float Radius) const {
  // The cast only fits the map's key type; the asset is not changed.
  const auto Found = RegisteredLocations.find(const_cast<UQD_LocationPrimaryDataAsset*>(InAsset));
  if (!InAsset || Found == RegisteredLocations.end()) return false;
  // Squares are compared, and strictly: with a radius of 500, a location 400 away is close
  // (160,000 < 250,000) and one at exactly 500 is not.
  const float RadiusSquared = Radius * Radius;
  for (const TObjectPtr<UQD_Location>& Location : Found->second.Locations) {
    if (IsValid(Location.Get()) && SquaredDistanceSingle(Location->GetWorldPosition(), Position) < RadiusSquared) {
      return true;
    }
  }
  return false;
}

bool UQD_LocationsWorldSubsystem::IsIntersectingWithAnyLocation(const FBox& Box) const {
  // Through the grid: only the locations near the box are tested, so placing many locations is
  // not a test of each against every one placed before.
  bool bIntersects = false;
  LocationGrid.ForEachInBox(Box, [&](const TWeakObjectPtr<UQD_Location>& Weak) {
    // The callback cannot end the walk, so after the first hit the remaining items return at once.
    if (bIntersects) return;
    const UQD_Location* Location = Weak.Get();
    // Height counts here, unlike in GetLocationsWithinRadius: boxes well above one another do not
    // intersect.
    bIntersects = IsValid(Location) && Location->GetLocationBounds().Intersect(Box);
  });
  return bIntersects;
}
