/*
 * Budgets actors from the authored locations inside a cell and later finds spawn points within
 * those locations. RequestBudget gathers nearby locations, keeps those strictly inside the cell
 * and draws a count for each populator of the requested actor type. The draw is seeded from cell
 * and position, so repeated requests give the same counts. Each entry carries its location weakly,
 * and ResolveSpawnPoints follows it back to the population settings and the location's bounds.
 */
#include "KestruneGame/ActorPopulation/QD_Location_ActorBudgetProvider.h"

#include <algorithm>

#include "Core/Hash.h"
#include "Core/Math/RandomStream.h"
#include "KestruneGame/ActorPopulation/QD_PopulationSettings.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "Object/Reflection.h"
#include "QD_Location.h"
#include "QD_LocationsWorldSubsystem.h"
#include "QD_SpatialPointsWorldSubsystem.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FQD_Location_BudgetSourcePayload, KestruneGame) {
  QD_PROPERTY(R, Location, CPF_BlueprintVisible);
}
QD_IMPLEMENT_CLASS(UQD_Location_ActorBudgetProvider, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_Location_SpawnPointResolver, KestruneGame) {}

namespace {
// Goes from location to fragment to settings and gives null as soon as one is missing, so callers
// need a single test. A non-null result also proves that the location is valid.
const UQD_POIActorPopulationSettings* FindPopulation(const UQD_Location* Location) {
  const auto* Fragment = IsValid(Location) ? Location->GetFragment<UQD_PopulationDensity_LocationFragment>() : nullptr;
  const UQD_POIActorPopulationSettings* Settings = Fragment ? Fragment->PopulationSettings.Get() : nullptr;
  return IsValid(Settings) ? Settings : nullptr;
}
}  // namespace

UQD_Location_ActorBudgetProvider::UQD_Location_ActorBudgetProvider() {
  ProviderTag = KestruneGameplayTags::TAG_ActorBudgetSource_Location;
}

UQD_Location_SpawnPointResolver::UQD_Location_SpawnPointResolver() {
  ProviderTag = KestruneGameplayTags::TAG_ActorBudgetSource_Location;
}

// The CRC covers the raw bytes of the three doubles, so the slightest move of a location, or even
// -0.0 in place of 0.0, changes the seed.
uint32 UQD_Location_ActorBudgetProvider::MakeCountSeed(const FIntPoint& Cell, const FVector& LocationPosition) {
  const double Position[3] = {LocationPosition.X, LocationPosition.Y, LocationPosition.Z};
  return HashCombine(GetTypeHash(Cell), FCrc::MemCrc32(Position, sizeof(Position), 0));
}

void UQD_Location_ActorBudgetProvider::RequestBudget(FIntPoint Cell, UQD_ActorTypeSettings* TypeSettings,
                                                     FQD_OnProviderBudgetResolved OnComplete) {
  FQD_CellBudgetList List;
  const UWorld* World = GetWorld();
  const auto* Locations = World ? World->GetSubsystem<UQD_LocationsWorldSubsystem>() : nullptr;
  if (TypeSettings && Locations) {
    const FVector2D Centre = UQD_ActorGridBlueprintFunctionLibrary::GetLocationForGridCoordinates(Cell);
    const FBox2D Bounds = UQD_ActorGridBlueprintFunctionLibrary::MakeCellBoundsForGridCoordinates(Cell);
    TArray<UQD_Location*> Found;
    // A coarse search around the centre: the corners of a square cell lie about 0.71 cell sizes
    // away, so this radius covers them in the plane. It also reaches into neighbouring cells,
    // which the bounds test below removes.
    Locations->GetLocationsWithinRadius(FVector(Centre.X, Centre.Y, 0.0),
                                        static_cast<float>(UQD_ActorGridBlueprintFunctionLibrary::GetCellSize()), Found);
    for (UQD_Location* Location : Found) {
      if (!IsValid(Location)) continue;
      const FVector Position = Location->GetWorldPosition();
      // Strictly inside: a location on the boundary line belongs to neither cell.
      if (!(Bounds.Min.X < Position.X && Position.X < Bounds.Max.X && Bounds.Min.Y < Position.Y && Position.Y < Bounds.Max.Y)) {
        continue;
      }
      const UQD_POIActorPopulationSettings* Population = FindPopulation(Location);
      if (!Population) continue;
      // The cast only changes the type to the signed one the random stream takes; the seed's bits
      // stay the same.
      const int32 Seed = static_cast<int32>(MakeCountSeed(Cell, Position));
      for (const FQD_POIPopulatorEntry& Populator : Population->Populators) {
        if (!UQD_ActorArchetypeSettings::HasActorTypeTag(Populator.ArchetypeSettings, TypeSettings->Tag)) continue;
        const int32 Lower = Populator.CountRange.GetLowerBoundValue();
        const int32 Upper = Populator.CountRange.GetUpperBoundValue();
        int64 Count = Lower;
        if (Upper != Lower) {
          // Both bounds count, hence the + 1, and 64 bits keep a very wide range from overflowing.
          // For 2 to 5 the range is 4, and a fraction of 0.5 adds 2, giving 4. The fraction stays
          // below 1, so Upper is never exceeded. Reversed bounds give no positive range and leave
          // the count at Lower.
          const int64 Range = static_cast<int64>(Upper) - Lower + 1;
          // Every populator draws from the same seed: one location draws one fraction.
          if (Range > 0) Count += static_cast<int64>(FRandomStream(Seed).GetFraction() * static_cast<double>(Range));
        }
        FQD_Location_BudgetSourcePayload Payload;
        Payload.Location = Location;
        auto* Archetype = Cast<UQD_ActorArchetypeSettings>(Populator.ArchetypeSettings.Get()->GetDefaultObject(true));
        // The payload ties the entry to its location for the resolver. As the handle is the key, a
        // later entry with the same handle takes the place of the earlier one.
        List.Entries[Populator.ArchetypeHandle] = FQD_CellBudgetListEntry(
            Archetype, FInstancedStruct::Make(Payload), static_cast<int32>(std::clamp<int64>(Count, INT32_MIN, INT32_MAX)));
      }
    }
  }
  // Missing type settings or a missing locations subsystem also end here, with an empty list.
  if (OnComplete) OnComplete(Cell, ProviderTag, List);
}

void UQD_Location_SpawnPointResolver::ResolveSpawnPoints(const FQD_SpawnPointRequest& Request) {
  const UQD_SpatialPointsWorldSubsystem* Points = UQD_SpatialPointsWorldSubsystem::Get(this);
  const UQD_ActorTypeSettings* TypeSettings = Request.ActorTypeSettings.Get();
  TArray<FQD_ArchetypeSpawnPoints> Results;
  const FQD_CellBudgetList* List = Request.Budget ? Request.Budget->FindList(Request.ProviderTag) : nullptr;
  if (List) {
    TArray<FQD_SpatialPoint> Found;
    for (const auto& [Handle, Entry] : List->Entries) {
      // Every budget entry gets a result, even when its location has since gone and no transforms
      // can be found.
      FQD_ArchetypeSpawnPoints& Result = Results.emplace_back();
      Result.ArchetypeHandle = Handle;
      const auto* Payload = Entry.Payload.GetPtr<FQD_Location_BudgetSourcePayload>();
      const UQD_Location* Location = Payload ? Payload->Location.Get() : nullptr;
      const UQD_POIActorPopulationSettings* Population = FindPopulation(Location);
      if (!Population || !Points || !TypeSettings) continue;
      for (const FQD_POIPopulatorEntry& Populator : Population->Populators) {
        if (!UQD_ActorArchetypeSettings::HasActorTypeTag(Populator.ArchetypeSettings, TypeSettings->Tag)) continue;
        // Location needs no test of its own, since FindPopulation returned settings for it.
        Points->QuerySpatialPoints(Location->GetLocationBounds(), Found);
        for (const FQD_SpatialPoint& Point : Found) Result.SpawnTransforms.emplace_back(Point.Bounds.GetCenter());
      }
    }
  }
  // Runs before the method returns, with empty results when the budget holds no list for this tag.
  if (Request.OnResolved) Request.OnResolved(Request.Cell, Request.ProviderTag, Results);
}
