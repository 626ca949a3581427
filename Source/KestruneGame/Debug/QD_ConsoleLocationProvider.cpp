/*
 * Turns location assets into console values and describes a chosen one. Complete lists the asset
 * ids and, for definitions already in memory, swaps the id for the authored name and compares it
 * with the locations placed in the player's world. ResolveValue makes the same swap for a single
 * value, and BuildPreview uses it before looking up placed instances by name. The preview runs on
 * one budget object that is passed down to the row helpers, so the definition and all instances
 * share the same time and row limits.
 */
#include "KestruneGame/Debug/QD_ConsoleLocationProvider.h"

#include <algorithm>

#include "Core/Threading.h"
#include "Framework/AssetManager.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/ActorPopulation/QD_PopulationSettings.h"
#include "KestruneGame/Debug/QD_ConsoleWorldProviders.h"
#include "KestruneGame/PCG/QD_MicroBiomeReferences.h"
#include "Object/Property.h"
#include "Object/Reflection.h"
#include "QD_Location.h"
#include "QD_LocationPrimaryDataAsset.h"
#include "QD_LocationsWorldSubsystem.h"
#include "Voxel/VoxelLayers.h"
#include "World/LevelStreaming.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_ConsoleLocationProvider, KestruneGame) {}

namespace QD_ConsoleProviders {
FString DifficultyText(const UClass* DifficultyClass) {
  // This default stays for a null class and for a class that is not a difficulty provider.
  FString Text = "No provider; base difficulty 0";
  if (DifficultyClass && DifficultyClass->IsChildOf(UQD_DifficultyProvider::StaticClass())) {
    Text = DifficultyClass->GetName();
    const auto* Base = CastField<FNumericProperty>(DifficultyClass->FindPropertyByName("DifficultyOffsetBase"));
    const auto* Randomness = CastField<FNumericProperty>(DifficultyClass->FindPropertyByName("DifficultyOffsetRandomness"));
    const UObject* Defaults = DifficultyClass->GetDefaultObject();
    // Both offsets must exist and be floating point before they are read from the class defaults;
    // otherwise the text stays at the bare class name.
    if (Base && Randomness && Base->IsFloatingPoint() && Randomness->IsFloatingPoint() && Defaults) {
      const double From = Base->GetFloatingPointPropertyValue(Base->ContainerPtrToValuePtr<void>(Defaults));
      const double Spread = Randomness->GetFloatingPointPropertyValue(Randomness->ContainerPtrToValuePtr<void>(Defaults));
      // A negative spread puts the far end below the base, so the ends are sorted: base 2 with
      // spread -3 gives "-1 to 2".
      Text = FString::Printf("Authored offset %g to %g | %s", std::min(From, From + Spread), std::max(From, From + Spread),
                             *DifficultyClass->GetName());
    }
  }
  return Text + " | Preview does not roll difficulty.";
}
}  // namespace QD_ConsoleProviders

using namespace QD_ConsoleProviders;

namespace {
// Used both to list the ids and to recognise one in ResolveValue, so the two agree on what counts
// as a location id.
const FPrimaryAssetType LocationType("LocationAsset");

UWorld* QueryWorld(const FQD_ConsoleValueContext& Context) {
  const APlayerController* Player = Context.Player.Get();
  return IsValid(Player) && !Player->IsActorBeingDestroyed() ? Player->GetWorld() : nullptr;
}

// Callers read through GetLocationAsset without a further check once this returns true.
bool IsLiveLocation(const UQD_Location* Location) {
  return IsValid(Location) && IsValid(Location->GetLocationAsset());
}

// Falls back to the authored location name, while the labels in Complete fall back to the asset's
// object name.
FString DefinitionName(const UQD_LocationPrimaryDataAsset& Definition) {
  const FString Display = Definition.DisplayName.ToString();
  return Display.IsEmpty() ? Definition.Name : Display;
}

// The preview's budget: rows and time, checked before every block and entry.
struct FBudget {
  UQD_ConsolePreviewProvider& Provider;
  double Deadline;
  bool Spent() {
    // A check at 99 rows still passes and one at 100 does not. Rows are added in groups between
    // checks, so the final count can go past 100. Setting bLimited makes ClosePreview add its
    // partial-preview row.
    if (Num(Provider.Rows) > UQD_ConsoleLocationProvider::PreviewRowBudget - 1 || FPlatformTime::Seconds() > Deadline) {
      Provider.bLimited = true;
      return true;
    }
    return false;
  }
};

// Writes the fixed settings first without a check, then the biomes and fragments, whose number
// depends on the asset, with a check before each. Running out returns at once and keeps the rows
// already added.
void AddDefinitionRows(UQD_ConsolePreviewProvider& P, FBudget& Budget, const UQD_LocationPrimaryDataAsset& D) {
  P.Add("Location tags", D.Tags.IsEmpty() ? FString("None authored") : D.Tags.ToStringSimple(), 0);
  P.Add("Level", D.Level.IsNull() ? FString("No level assigned") : D.Level.ToString(), 0);
  // Distances are stored in centimetres and shown in metres, so 50000 reads as 500 m.
  P.Add("Streaming policy",
        D.AlwaysLoaded ? FString("Always loaded") : FString::Printf("Distance-based | %g m", D.StreamingDistance * 0.01), 0);
  P.Add("World placement",
        FString::Printf("%s | Maximum %d instances | Priority %d (lower placed first)",
                        D.IsEnabled ? "Enabled" : "Disabled in authored settings", D.MaxAmount, D.Priority),
        0);
  // With a maximum of one instance there is no second one to keep apart, so the row is left out.
  if (D.MaxAmount > 1) {
    P.Add("Spacing", FString::Printf("Minimum %g m from the same location type", D.DistanceToSimilar * 0.01), 0);
  }
  if (D.UseMinZ) P.Add("Minimum altitude", FString::Printf("%g m", D.MinZ * 0.01), 0);
  if (D.UseMinDistanceFromCenter) {
    P.Add("Distance from world center", FString::Printf("Minimum %g m", D.MinDistanceFromCenter * 0.01), 0);
  }
  if (D.UseTargetDistanceFromStart) {
    P.Add("Distance from start", FString::Printf("Target %g m", D.TargetDistanceFromStart * 0.01), 0);
  }
  P.Add("Slope tolerance", FString::Printf("%g degrees", D.SlopeTolerance), 0);
  for (const TObjectPtr<UVoxelFloatMetadata>& Biome : D.Biomes) {
    if (Budget.Spent()) return;
    if (Biome) P.Add("Allowed biome", Biome->GetName(), 0);
  }
  for (const TObjectPtr<UQD_LocationFragment>& Fragment : D.Fragments) {
    if (Budget.Spent()) return;
    const auto* Population = Cast<UQD_PopulationDensity_LocationFragment>(Fragment.Get());
    // Only population fragments have rows here; other kinds are passed over, though each still
    // costs a budget check.
    if (!Population) continue;
    const UClass* Difficulty = Population->Difficulty.Get();
    P.Add("Difficulty", DifficultyText(Difficulty && Difficulty->IsChildOf(UQD_DifficultyProvider::StaticClass()) ? Difficulty : nullptr), 0);
    const UQD_POIActorPopulationSettings* Settings = Population->PopulationSettings.Get();
    if (!IsValid(Settings)) continue;
    P.Add("Population", "Authored counts per location; actual spawns depend on scaling and conditions.", 0);
    for (const FQD_POIPopulatorEntry& Entry : Settings->Populators) {
      if (Budget.Spent()) return;
      const UClass* Archetype = Entry.ArchetypeSettings.Get();
      const bool bArchetype = Archetype && Archetype->IsChildOf(UQD_ActorArchetypeSettings::StaticClass());
      // A range open at either end has no pair of numbers to print, so it gets a sentence instead.
      const FInt32Range& Range = Entry.CountRange;
      P.Add(bArchetype ? Archetype->GetName() : FString("Unassigned archetype"),
            !Range.HasLowerBound() || !Range.HasUpperBound()
                ? FString("Open count range; no finite preview available")
                : FString::Printf("%d to %d actors (authored)", Range.GetLowerBoundValue(), Range.GetUpperBoundValue()),
            0);
    }
  }
}
}  // namespace

UQD_ConsoleLocationProvider::UQD_ConsoleLocationProvider() {
  TypeId = "Location";
  Title = "LOCATION PREVIEW";
  RefreshSeconds = 1.f;
  bUsesAsset = true;
}

// Builds one option per asset id. An asset that is not in memory keeps its id as the value and its
// asset name as the label; ResolveValue later turns such an id into a name once the definition can
// be found.
TArray<FQD_ConsoleOption> UQD_ConsoleLocationProvider::Complete(const FQD_ConsoleValueContext& Query) const {
  TArray<FQD_ConsoleOption> Options;
  UAssetManager* Manager = UAssetManager::GetIfInitialized();
  if (!Manager) return Options;
  TArray<FPrimaryAssetId> Ids;
  Manager->GetPrimaryAssetIdList(LocationType, Ids);
  // Unset means there is no locations subsystem to ask, which gives Unknown below. A set that is
  // present but empty means the world was searched and holds no live location, which gives
  // Missing.
  TOptional<TSet<FString>> Names;
  if (const UQD_LocationsWorldSubsystem* Locations = UQD_LocationsWorldSubsystem::GetForWorld(QueryWorld(Query))) {
    Names.emplace();
    TArray<UQD_Location*> All;
    Locations->GetAllLocations(All);
    for (const UQD_Location* Location : All) {
      // Names are lower-cased here and at the lookup, so "Old Mill" and "old mill" match.
      if (IsLiveLocation(Location)) Names->insert(Location->GetLocationAsset()->Name.ToLower());
    }
  }
  for (const FPrimaryAssetId& Id : Ids) {
    const FString IdText = Id.ToString();
    FQD_ConsoleOption Option = MakeOption(IdText, Id.PrimaryAssetName.ToString(), FString());
    Option.Identity = FName(IdText);
    Option.AssetPath = Manager->GetPrimaryAssetPath(Id);
    Option.Resolution = EQD_ConsoleValueStatus::Resolved;
    Option.Status = "Authored definition; select to inspect destination";
    if (const auto* Definition = Cast<UQD_LocationPrimaryDataAsset>(Option.AssetPath.ResolveObject())) {
      const FString Display = Definition->DisplayName.ToString();
      Option.Label = Display.IsEmpty() ? Definition->GetName() : Display;
      Option.Icon = Definition->Thumbnail;
      if (!Definition->Name.IsEmpty()) {
        // Only the value changes to the authored name. Identity keeps the asset id, so it is the
        // same before and after the definition is loaded.
        Option.Value = Definition->Name;
        if (!Names) {
          Option.Destination = EQD_ConsoleValueStatus::Unknown;
          Option.Status = "No destination visible in this world";
        } else if (Names->count(Definition->Name.ToLower())) {
          Option.Destination = EQD_ConsoleValueStatus::Resolved;
          Option.Status = "Destination in this world";
        } else {
          Option.Destination = EQD_ConsoleValueStatus::Missing;
          Option.Status = "No destination visible in this world";
        }
      } else {
        // The value stays the asset id here, and ResolveValue rejects that id for the same reason:
        // there is no name to teleport to.
        Option.Resolution = EQD_ConsoleValueStatus::Missing;
        Option.Destination = EQD_ConsoleValueStatus::Missing;
        Option.Status = "No location name assigned";
      }
    }
    Option.Detail = Option.Status;
    Options.push_back(std::move(Option));
  }
  return Options;
}

// Text that is not a location asset id passes through unchanged as valid, without a check that
// such a place exists. An id such as "LocationAsset:Mill" becomes the definition's authored name,
// or fails with one of two errors depending on whether the definition is in memory.
FQD_ConsoleValueResult UQD_ConsoleLocationProvider::ResolveValue(const FQD_ConsoleValueContext&,
                                                                 const FString& Value) const {
  FQD_ConsoleValueResult Result;
  Result.bValid = true;
  Result.Value = Value;
  const FPrimaryAssetId Id = FPrimaryAssetId::FromString(Value);
  if (!Id.IsValid() || Id.PrimaryAssetType != LocationType) return Result;
  UAssetManager* Manager = UAssetManager::GetIfInitialized();
  // ResolveObject finds only an object already in memory, so an unloaded definition ends in the
  // error below rather than a load.
  UObject* Loaded = Manager ? Manager->GetPrimaryAssetPath(Id).ResolveObject() : nullptr;
  const auto* Definition = Cast<UQD_LocationPrimaryDataAsset>(Loaded);
  if (Definition && !Definition->Name.IsEmpty()) {
    Result.Value = Definition->Name;
    return Result;
  }
  Result.bValid = false;
  Result.Error = Definition ? "This definition has no location name assigned."
                            : "Select this definition and wait for its preview to load, or enter its authored location name.";
  return Result;
}

void UQD_ConsoleLocationProvider::BuildPreview(const FQD_ConsoleValueContext& Context, const FQD_ConsoleOption& Option,
                                               UObject* Asset) {
  // On failure OpenPreview has already added its own row, so ClosePreview is skipped.
  if (!OpenPreview(*this, Context)) return;
  FString Name = Option.Value;
  // If the id cannot be resolved, the raw option value is kept and used for the lookup and the row
  // titles.
  if (const FQD_ConsoleValueResult Resolved = ResolveValue(Context, Name); Resolved.bValid) Name = Resolved.Value;
  // The clock starts here and covers everything below, including the lookup of placed instances.
  FBudget Budget{*this, FPlatformTime::Seconds() + PreviewSecondsBudget};
  const APlayerController* Player = Context.Player.Get();
  if (const UQD_LocationsWorldSubsystem* Locations = UQD_LocationsWorldSubsystem::GetForWorld(QueryWorld(Context))) {
    TArray<UQD_Location*> Placed;
    Locations->GetLocationsByName(Name, Placed);
    Add(Name, FString::Printf("%d named instances; teleport uses the first", Num(Placed)), 0);
    // Definitions whose settings are already listed. Several instances usually share one, and its
    // rows should appear once.
    TSet<const UQD_LocationPrimaryDataAsset*> Described;
    if (const auto* Definition = Cast<UQD_LocationPrimaryDataAsset>(Asset); Definition && !Budget.Spent()) {
      Add(DefinitionName(*Definition), "Authored definition", 0);
      if (!Rows.empty()) Rows.back().Icon = Definition->Thumbnail;
      AddDefinitionRows(*this, Budget, *Definition);
      Described.insert(Definition);
    }
    for (int32 Index = 0; Index < Num(Placed); ++Index) {
      if (Budget.Spent()) break;
      const UQD_Location* Location = Placed[Index];
      if (!IsLiveLocation(Location)) continue;
      const UQD_LocationPrimaryDataAsset* Definition = Location->GetLocationAsset();
      // Index 0 is the teleport target and index 1 reads "Instance 2". If the first entry is not
      // live it is skipped, and the label does not move to the next one.
      const FString Suffix = Index == 0 ? FString(" | Teleport target") : FString::Printf(" | Instance %d", Index + 1);
      Add(DefinitionName(*Definition) + Suffix, PositionText(Location->GetWorldPosition(), Player), 0);
      Rows.back().Icon = Definition->Thumbnail;
      const ULevelStreamingDynamic* Streaming = Location->GetStreamingDynamic();
      Add("Streaming", Streaming && Streaming->IsLevelLoaded() ? "Loaded locally" : "Not loaded locally", 0);
      if (Index == 0) {
        // 10000 cm is the 100 m named in the closing row; change the two together.
        Add("Arrival position", PositionText(Location->GetWorldPosition() + FVector(0.0, 0.0, 10000.0), Player), 0);
      }
      // The insert succeeds only for a definition not described yet, including the one passed in
      // as Asset.
      if (Described.insert(Definition).second) AddDefinitionRows(*this, Budget, *Definition);
    }
  }
  Add("Teleport offset", "Named-location teleport places you 100 m above the first instance.", 0);
  ClosePreview(*this, Name);
}
