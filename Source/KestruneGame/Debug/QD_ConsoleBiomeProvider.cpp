/*
 * Lists micro-biome definitions as console values, turns a chosen one into the metadata name that
 * commands take, and builds its preview. Complete collects the metadata names found on the
 * terrain's height stamps, then compares each loaded definition against that set. ResolveValue
 * maps a primary asset id to a metadata name, and BuildPreview calls it first so that its own
 * stamp walk searches for the same name. Both walks go through FindStepTerrain and
 * InstanceHeightStamp and stop at a time or stamp budget, so their callers keep "not found" apart
 * from "not fully searched". Definitions that are not in memory are listed by id only.
 */
#include "KestruneGame/Debug/QD_ConsoleBiomeProvider.h"

#include "Core/Threading.h"
#include "Framework/AssetManager.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/Debug/QD_ConsoleLocationProvider.h"
#include "KestruneGame/Debug/QD_ConsoleWorldProviders.h"
#include "KestruneGame/PCG/QD_MicroBiomeData.h"
#include "KestruneGame/PCG/QD_MicroBiomeReferences.h"
#include "Object/Reflection.h"
#include "PCG/PCGComponent.h"
#include "Voxel/VoxelLayers.h"
#include "Voxel/VoxelStamps.h"
#include "World/ActorIterator.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_ConsoleBiomeProvider, KestruneGame) {}

using namespace QD_ConsoleProviders;

namespace {
// Used both to list the definitions and to recognise their ids in ResolveValue, so the two must
// agree on this type.
const FPrimaryAssetType BiomeType("MicroBiome");

UWorld* QueryWorld(const FQD_ConsoleValueContext& Context) {
  const APlayerController* Player = Context.Player.Get();
  return IsValid(Player) && !Player->IsActorBeingDestroyed() ? Player->GetWorld() : nullptr;
}

// ResolveObject finds only an object that is already in memory, so null here also covers a valid
// definition that has not been loaded yet.
const UPCGMicroBiomeDataCollection* LoadedBiome(const FSoftObjectPath& Path) {
  const auto* Biome = Cast<UPCGMicroBiomeDataCollection>(Path.ResolveObject());
  return IsValid(Biome) ? Biome : nullptr;
}

FString BiomeLabel(const UPCGMicroBiomeDataCollection& Biome) {
  const FString Display = Biome.DisplayName.ToString();
  return Display.IsEmpty() ? Biome.GetName() : Display;
}

// The first PCG volume tagged "StepTerrain"; false when the deadline passed first.
bool FindStepTerrain(UWorld* World, double Deadline, APCGVolume*& OutVolume) {
  // Cleared first so that true with a null volume means the world was walked to its end without a
  // match. False means the answer is unknown, and callers must not read it as "no terrain".
  OutVolume = nullptr;
  for (TActorIterator<APCGVolume> It(World); It; ++It) {
    if (FPlatformTime::Seconds() > Deadline) return false;
    APCGVolume* Volume = *It;
    if (Volume && std::find(Volume->Tags.begin(), Volume->Tags.end(), FName("StepTerrain")) != Volume->Tags.end()) {
      OutVolume = Volume;
      return true;
    }
  }
  return true;
}

// The height stamp of one instance, with its world origin; none for another kind of stamp.
const FVoxelHeightStamp* InstanceHeightStamp(const UVoxelInstancedStampComponent& Stamps, int32 Index,
                                             FInstancedStruct& Storage, FVector& OutOrigin) {
  FTransform Transform;
  // The returned pointer points into Storage, so the caller has to keep Storage alive, and not
  // refill it, while the stamp is in use. OutOrigin is written even when the stamp is of another
  // kind and null is returned.
  if (!Stamps.GetInstanceStamp(Index, Storage, Transform)) return nullptr;
  OutOrigin = Transform.GetLocation();
  return Storage.GetPtr<FVoxelHeightStamp>();
}

// The names of the objects the terrain's height stamps carry, lower-cased; false when a budget
// ran out before every stamp was seen.
bool ScanStampNames(UWorld* World, double Deadline, TSet<FString>& OutNames) {
  APCGVolume* Volume = nullptr;
  if (!FindStepTerrain(World, Deadline, Volume)) return false;
  const auto* Stamps = Volume ? Volume->FindComponentByClass<UVoxelInstancedStampComponent>() : nullptr;
  // No terrain volume or no stamp component counts as a finished scan with no names, which lets
  // Complete report a biome as missing instead of unknown.
  if (!Stamps) return true;
  const int32 Count = Num(Stamps->Instances);
  for (int32 Index = 0; Index < Count; ++Index) {
    // With 8192 stamps the loop finishes; with 8193 it returns false at Index 8192. Names gathered
    // up to then stay in OutNames, and a hit among them is still valid.
    if (Index >= UQD_ConsoleBiomeProvider::StampBudget || FPlatformTime::Seconds() > Deadline) return false;
    FInstancedStruct Storage;
    FVector Origin;
    if (const FVoxelHeightStamp* Stamp = InstanceHeightStamp(*Stamps, Index, Storage, Origin)) {
      for (const FVoxelStampMetadataValue& Value : Stamp->Metadata) {
        // Lower-cased to match the lookup in Complete, which lowers the metadata name as well.
        if (Value.Metadata) OutNames.insert(Value.Metadata->GetName().ToLower());
      }
    }
  }
  return true;
}

// A template so that main, wildcard and child placements can share it; the type needs AssetType,
// Resources, Assemblies and Meshes. An unset collection adds no row. Only the resource case loops,
// so only it asks Spent; the other cases add at most one row after the caller's own check.
template <class TAssetType>
void AddPlacementRows(UQD_ConsolePreviewProvider& P, const TAssetType& Type, const FString& Label,
                      const std::function<bool()>& Spent) {
  switch (Type.AssetType) {
    case EAssetTypeEnum::Resource:
      if (!Type.Resources) return;
      P.Add(Type.Resources->GetName(), FString::Printf("%s | %d resource choices", *Label, Num(Type.Resources->Resources)), 0);
      for (const FPCGResourceSpawnerData& Entry : Type.Resources->Resources) {
        if (Spent()) return;
        P.Add(Entry.Resource ? Entry.Resource->GetName() : FString("Unassigned resource"),
              FString::Printf("Weight %g", Entry.Weight), 0);
      }
      return;
    case EAssetTypeEnum::Assembly:
      if (!Type.Assemblies) return;
      P.Add(Type.Assemblies->GetName(),
            FString::Printf("%s | %d assembly choices", *Label, Num(Type.Assemblies->PCGAssemblies)), 0);
      return;
    case EAssetTypeEnum::Mesh:
      if (Type.Meshes) P.Add(Type.Meshes->GetName(), Label + " | Scenery mesh collection", 0);
      return;
  }
}
}  // namespace

UQD_ConsoleBiomeProvider::UQD_ConsoleBiomeProvider() {
  TypeId = "Biome";
  Title = "BIOME PREVIEW";
  RefreshSeconds = 1.f;
  bUsesAsset = true;
}

TArray<FQD_ConsoleOption> UQD_ConsoleBiomeProvider::Complete(const FQD_ConsoleValueContext& Query) const {
  TArray<FQD_ConsoleOption> Options;
  TSet<FString> Names;
  bool bScanComplete = true;
  if (UWorld* World = QueryWorld(Query)) {
    // The override is used whenever it is set, even at zero, which makes a cut-short scan
    // reproducible.
    bScanComplete = ScanStampNames(World, FPlatformTime::Seconds() + ScanSecondsOverride.value_or(ScanSecondsBudget), Names);
  }
  UAssetManager* Manager = UAssetManager::GetIfInitialized();
  if (!Manager) return Options;
  TArray<FPrimaryAssetId> Ids;
  Manager->GetPrimaryAssetIdList(BiomeType, Ids);
  for (const FPrimaryAssetId& Id : Ids) {
    const FString IdText = Id.ToString();
    FQD_ConsoleOption Option = MakeOption(IdText, Id.PrimaryAssetName.ToString(), FString());
    // Identity comes from the asset id and not from Value, because Value changes from the id text
    // to the metadata name once the definition is loaded.
    Option.Identity = FName(IdText);
    Option.AssetPath = Manager->GetPrimaryAssetPath(Id);
    Option.Resolution = EQD_ConsoleValueStatus::Resolved;
    Option.Status = "Authored definition; select to inspect destination";
    if (const UPCGMicroBiomeDataCollection* Biome = LoadedBiome(Option.AssetPath)) {
      Option.Label = BiomeLabel(*Biome);
      if (Biome->MicroBiomeMetaData) {
        Option.Value = Biome->MicroBiomeMetaData->GetName();
        // A hit is tested before bScanComplete because a partial scan can prove presence but not
        // absence. With 9000 stamps the scan ends after 8192 at the latest: a name on stamp 10 is
        // found and gives Resolved, while one carried only by stamp 8500 gives Unknown.
        if (Names.count(Option.Value.ToLower())) {
          Option.Destination = EQD_ConsoleValueStatus::Resolved;
          Option.Status = "Destination in this world";
        } else if (bScanComplete) {
          Option.Destination = EQD_ConsoleValueStatus::Missing;
          Option.Status = "No destination in this world";
        } else {
          Option.Destination = EQD_ConsoleValueStatus::Unknown;
          Option.Status = "Destination unknown; terrain scan limit reached";
        }
      } else {
        // Value is still the id text here, and ResolveValue rejects that id for the same reason.
        Option.Resolution = EQD_ConsoleValueStatus::Missing;
        Option.Status = "No biome metadata assigned";
      }
    }
    Option.Detail = Option.Status;
    Options.push_back(std::move(Option));
  }
  return Options;
}

FQD_ConsoleValueResult UQD_ConsoleBiomeProvider::ResolveValue(const FQD_ConsoleValueContext&, const FString& Value) const {
  FQD_ConsoleValueResult Result;
  // Valid until shown otherwise: text that is not a MicroBiome id is taken as a metadata name and
  // returned unchanged, without checking that such a biome exists. Only an id that cannot be
  // turned into a name fails.
  Result.bValid = true;
  Result.Value = Value;
  const FPrimaryAssetId Id = FPrimaryAssetId::FromString(Value);
  if (!Id.IsValid() || Id.PrimaryAssetType != BiomeType) return Result;
  UAssetManager* Manager = UAssetManager::GetIfInitialized();
  const UPCGMicroBiomeDataCollection* Biome = Manager ? LoadedBiome(Manager->GetPrimaryAssetPath(Id)) : nullptr;
  if (Biome && Biome->MicroBiomeMetaData) {
    Result.Value = Biome->MicroBiomeMetaData->GetName();
    return Result;
  }
  Result.bValid = false;
  // Biome is null when the definition is not in memory or there is no asset manager; otherwise the
  // definition was read but has no metadata.
  Result.Error = Biome ? "This definition has no biome metadata assigned."
                       : "Select this definition and wait for its preview to load, or enter its biome metadata name.";
  return Result;
}

void UQD_ConsoleBiomeProvider::BuildPreview(const FQD_ConsoleValueContext& Context, const FQD_ConsoleOption& Option,
                                            UObject* Asset) {
  if (!OpenPreview(*this, Context)) return;
  FString Name = Option.Value;
  // If the id cannot be resolved, Name stays the option's own value and the origin search below
  // runs with that text.
  if (const FQD_ConsoleValueResult Resolved = ResolveValue(Context, Name); Resolved.bValid) Name = Resolved.Value;
  const double Start = FPlatformTime::Seconds();
  // Both deadlines count from the same Start, so time spent on authored rows comes out of the
  // scan's share. If the authored part uses its full 1 ms, about 1 ms of the default 2 ms is left
  // for the stamps.
  const double AuthoredDeadline = Start + AuthoredSecondsBudget;
  const double ScanDeadline = Start + ScanSecondsOverride.value_or(ScanSecondsBudget);
  // Once a budget is hit, bLimited keeps this true, so every nested loop that asks afterwards
  // unwinds too. Rows counts all the preview's rows so far, not just those of one section.
  const std::function<bool()> Spent = [this, AuthoredDeadline] {
    if (Num(Rows) >= AuthoredRowBudget || FPlatformTime::Seconds() > AuthoredDeadline) bLimited = true;
    return bLimited;
  };

  // Authored rows.
  const auto* Biome = Cast<UPCGMicroBiomeDataCollection>(Asset);
  if (!IsValid(Biome)) {
    Add("Biome details unavailable", "The selected authored biome could not be read.", 0);
  } else {
    Add(BiomeLabel(*Biome), Biome->Description.ToString(), 0);
    Add(Biome->IsWaterBiome ? "Water biome" : "Land biome", Biome->BiomeTags.ToStringSimple(), 0);
    Add("Difficulty", DifficultyText(Biome->Difficulty.Get()), 0);
    const UQD_MicrobiomeActorPopulationSettings* Population = Biome->ActorPopulationSettings.Get();
    Add("Population",
        Population ? "Authored target density; actual spawns depend on area, scaling and conditions." : "No population settings",
        0);
    // Carries a stop in the population loop past that loop, so the placement section is skipped
    // along with its heading.
    bool bStop = false;
    if (Population) {
      for (const FQD_MicrobiomePopulatorEntry& Entry : Population->Populators) {
        if ((bStop = Spent())) break;
        const UClass* Archetype = Entry.ArchetypeSettings.Get();
        const bool bArchetype = Archetype && Archetype->IsChildOf(UQD_ActorArchetypeSettings::StaticClass());
        Add(bArchetype ? Archetype->GetName() : FString("Unassigned archetype"),
            FString::Printf("%g actors / km2 (target)", Entry.ActorsPerKilometerSquared), 0);
      }
    }
    if (!bStop) {
      Add("Resources and scenery", "Enabled placement groups and their authored choices; weights are not guaranteed yields.", 0);
      for (const FPCGMicroBiomeAssetCollectionData& Group : Biome->MicroBiomeAssets) {
        if (Spent()) break;
        if (!Group.Enabled) continue;
        AddPlacementRows(*this, Group.AssetType, "Main placement", Spent);
        for (const FPCGWildcardEntry& Wildcard : Group.WildcardEntries) {
          if (Spent()) break;
          AddPlacementRows(*this, Wildcard.AssetType, "Wildcard placement", Spent);
        }
        for (const FPCGChildEntry& Child : Group.ChildEntries) {
          if (Spent()) break;
          AddPlacementRows(*this, Child.AssetType, "Child placement", Spent);
          for (const FPCGWildcardEntry& Wildcard : Child.WildcardEntries) {
            if (Spent()) break;
            AddPlacementRows(*this, Wildcard.AssetType, "Child wildcard placement", Spent);
          }
        }
      }
    }
  }
  // The authored result is set aside and the flag cleared because the origin loop runs only while
  // bLimited is false. Without this, a biome with many authored rows would show no origins. The
  // flag is restored after the search.
  const bool bAuthoredLimited = bLimited;
  bLimited = false;

  // Stamp origins whose objects' names contain the previewed name.
  int32 Added = 0;
  APCGVolume* Volume = nullptr;
  if (!FindStepTerrain(Context.Player->GetWorld(), ScanDeadline, Volume)) bLimited = true;
  const auto* Stamps = Volume ? Volume->FindComponentByClass<UVoxelInstancedStampComponent>() : nullptr;
  const APlayerController* Player = Context.Player.Get();
  for (int32 Index = 0; Stamps && !bLimited && Index < Num(Stamps->Instances); ++Index) {
    // Reaching a budget marks the list as limited without checking whether a further match exists:
    // after the 40th origin row, the next stamp or metadata value is enough to set it.
    if (Added >= OriginRowBudget || Index >= StampBudget || FPlatformTime::Seconds() > ScanDeadline) {
      bLimited = true;
      break;
    }
    FInstancedStruct Storage;
    FVector Origin;
    const FVoxelHeightStamp* Stamp = InstanceHeightStamp(*Stamps, Index, Storage, Origin);
    if (!Stamp) continue;
    // One stamp can add several rows, one for each matching metadata object, so the row and time
    // limits are checked here again. The break leaves only this loop; the outer loop then ends on
    // bLimited.
    for (const FVoxelStampMetadataValue& Value : Stamp->Metadata) {
      if (Added >= OriginRowBudget || FPlatformTime::Seconds() > ScanDeadline) {
        bLimited = true;
        break;
      }
      // Matches part of a name, while Complete compares whole names. Previewing "Ash" therefore
      // also lists the origins of "AshWaste".
      if (!Value.Metadata || !Value.Metadata->GetName().Contains(Name, ESearchCase::IgnoreCase)) continue;
      // The number counts matches from 0 and is not the stamp's index in the component.
      Add(FString::Printf("Index %d", Added), PositionText(Origin, Player), 0);
      ++Added;
    }
  }
  if (Added == 0) {
    // bLimited holds only the scan's own outcome at this point, so the text can tell an unfinished
    // search from a world without a match. That is why the authored flag is merged back
    // afterwards.
    Add(Name, bLimited ? "No matches inspected before the scan limit." : "No matching biome origins in this local world.", 0);
  }
  if (bAuthoredLimited) bLimited = true;
  Add("Selection rule", "Biome names use substring matching. Coordinates are stamp origins; teleport adds 1 m vertically.", 0);
  ClosePreview(*this, Name);
}
