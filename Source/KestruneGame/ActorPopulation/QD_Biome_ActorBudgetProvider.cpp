/*
 * Turns the biome shares of a cell into actor budgets, and those budgets into spawn positions.
 * RequestBudget asks the distribution subsystem for the shares; the reply passes through
 * OnBiomeDistributionReady into ComputeBiomeCellBudgetList, which matches biome collections by
 * metadata and sizes an entry per matching populator. Each entry carries its collection as
 * payload, which ResolveSpawnPoints later reads to query spatial points by biome tags. The reply
 * may arrive after the request returns, so the objects involved are held weakly.
 */
#include "KestruneGame/ActorPopulation/QD_Biome_ActorBudgetProvider.h"

#include <cmath>

#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/PCG/QD_MicroBiomeData.h"
#include "KestruneGame/PCG/QD_WorldMapBlueprintFunctionLibrary.h"
#include "Object/Reflection.h"
#include "QD_SpatialPointsWorldSubsystem.h"
#include "World/World.h"

// A weak reference, so a stored budget entry does not keep the collection alive;
// ResolveSpawnPoints has to test it before use.
QD_IMPLEMENT_STRUCT(FQD_Biome_ActorBudgetPayload, KestruneGame) {
  QD_PROPERTY(R, MicroBiomeDataCollection, CPF_BlueprintVisible);
}
QD_IMPLEMENT_CLASS(UQD_Biome_ActorBudgetProvider, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_Biome_SpawnPointResolver, KestruneGame) {}

UQD_Biome_ActorBudgetProvider::UQD_Biome_ActorBudgetProvider() {
  ProviderTag = KestruneGameplayTags::TAG_ActorBudgetSource_Biome;
}

UQD_Biome_SpawnPointResolver::UQD_Biome_SpawnPointResolver() {
  ProviderTag = KestruneGameplayTags::TAG_ActorBudgetSource_Biome;
}

void UQD_Biome_ActorBudgetProvider::RequestBudget(FIntPoint Cell, UQD_ActorTypeSettings* TypeSettings,
                                                  FQD_OnProviderBudgetResolved OnComplete) {
  const FBox2D Bounds = UQD_ActorGridBlueprintFunctionLibrary::MakeCellBoundsForGridCoordinates(Cell);
  const FVector2D Size = Bounds.Max - Bounds.Min;
  FQD_BiomeDistributionRequest Query;
  Query.Center = (Bounds.Min + Bounds.Max) * 0.5;
  Query.HalfExtents = Size * 0.5;
  // One sample every 25th of the cell's width: a square cell gives about 26 x 26 = 676 positions
  // at any size, far below the 90000 that MaxSamplesPerRequest allows.
  Query.SampleSpacing = static_cast<float>(0.04 * Size.X);

  FQD_BiomeBudgetCallbackPayload Payload;
  Payload.Provider = this;
  // OnComplete is moved from here on, so the early exit below has to call the payload's copy.
  Payload.OnComplete = std::move(OnComplete);
  Payload.Cell = Cell;
  Payload.TypeSettings = TypeSettings;
  UQD_BiomeDistributionWorldSubsystem* Distributions = UQD_BiomeDistributionWorldSubsystem::Get(this);
  if (!Distributions) {
    // No sampling in this world: the cell has no biome budget rather than a stalled request.
    if (Payload.OnComplete) Payload.OnComplete(Cell, ProviderTag, FQD_CellBudgetList());
    return;
  }
  const TWeakObjectPtr<UQD_Biome_ActorBudgetProvider> WeakThis(this);
  // A cached cell is answered inside this call, so OnComplete may run before RequestBudget
  // returns.
  Distributions->RequestBiomeDistribution(Query, [WeakThis, Payload](const FQD_BiomeDistributionResult& Result) {
    // A provider gone meanwhile answers nothing.
    if (const UQD_Biome_ActorBudgetProvider* Self = WeakThis.Get()) Self->OnBiomeDistributionReady(Payload, Result);
  });
}

void UQD_Biome_ActorBudgetProvider::OnBiomeDistributionReady(const FQD_BiomeBudgetCallbackPayload& Payload,
                                                             const FQD_BiomeDistributionResult& Result) const {
  FQD_CellBudgetList List;
  // Type settings that went away while sampling ran still produce an answer, with an empty list,
  // so the requester is not left waiting.
  if (const UQD_ActorTypeSettings* TypeSettings = Payload.TypeSettings.Get()) {
    ComputeBiomeCellBudgetList(TypeSettings, Result, List);
  }
  if (Payload.OnComplete) Payload.OnComplete(Payload.Cell, ProviderTag, List);
}

// Example: a 10000 cm cell is about 0.01 square kilometres; with a share of 0.5 and a density of
// 300 that wants about 1.5 actors, so the budget is 2.
int32 UQD_Biome_ActorBudgetProvider::ComputeMaxBudget(int32 CellSize, float Share, float ActorsPerKilometerSquared) {
  // The square of the centimetre-to-kilometre factor, rounded to single precision as a float
  // product: 9.9999994e-11, one step below the float nearest 1e-10.
  constexpr float SquareCentimetresToSquareKilometres = 1e-5f * 1e-5f;
  // Converted before squaring, because 50000 x 50000 would already overflow int32.
  const float S = static_cast<float>(CellSize);
  const float Wanted = S * S * SquareCentimetresToSquareKilometres * Share * ActorsPerKilometerSquared;
  // Written as a negated test so that NaN also ends here instead of reaching the integer cast.
  if (!(Wanted > 0.f)) return 0;
  // The literal rounds up to 2147483648 as a float, so each value that passes this line fits in
  // int32.
  if (Wanted >= 2147483647.f) return 2147483647;
  return static_cast<int32>(std::ceil(Wanted));
}

void UQD_Biome_ActorBudgetProvider::ComputeBiomeCellBudgetList(const UQD_ActorTypeSettings* TypeSettings,
                                                               const FQD_BiomeDistributionResult& Distribution,
                                                               FQD_CellBudgetList& OutList) {
  if (!TypeSettings) return;
  const TArray<UPCGMicroBiomeDataCollection*> Collections = UQD_WorldMapBlueprintFunctionLibrary::GetMicroBiomeCollections();
  // Indexes the collections by metadata for one lookup per share; if two collections name the same
  // metadata, the later one wins.
  TMap<const UVoxelMetadata*, UPCGMicroBiomeDataCollection*> ByMetadata;
  ByMetadata.reserve(Collections.size());
  for (UPCGMicroBiomeDataCollection* Collection : Collections) {
    if (IsValid(Collection)) ByMetadata[Collection->MicroBiomeMetaData.Get()] = Collection;
  }
  const int32 CellSize = UQD_ActorGridBlueprintFunctionLibrary::GetCellSize();
  for (const auto& [Metadata, Share] : Distribution.BiomeDistribution) {
    const auto Found = ByMetadata.find(Metadata.Get());
    // A collection without metadata is indexed under null, so a null share could match it; the
    // second test rules that out.
    if (Found == ByMetadata.end() || !Metadata) continue;
    UPCGMicroBiomeDataCollection* Collection = Found->second;
    const UQD_MicrobiomeActorPopulationSettings* Settings = Collection->ActorPopulationSettings.Get();
    if (!IsValid(Settings)) continue;
    for (const FQD_MicrobiomePopulatorEntry& Populator : Settings->Populators) {
      if (!UQD_ActorArchetypeSettings::HasActorTypeTag(Populator.ArchetypeSettings, TypeSettings->Tag)) continue;
      FQD_Biome_ActorBudgetPayload Payload;
      Payload.MicroBiomeDataCollection = Collection;
      // The archetype is the class default object, not a new instance, so its settings are shared
      // by every user of the class.
      auto* Archetype = Cast<UQD_ActorArchetypeSettings>(Populator.ArchetypeSettings.Get()->GetDefaultObject(true));
      // The handle is the key: an entry already in OutList under the same handle is replaced, not
      // added to. Other entries stay, as the list is not cleared here.
      OutList.Entries[Populator.ArchetypeHandle] =
          FQD_CellBudgetListEntry(Archetype, FInstancedStruct::Make(Payload),
                                  ComputeMaxBudget(CellSize, Share, Populator.ActorsPerKilometerSquared));
    }
  }
}

FQD_CellBudgetList UQD_Biome_ActorBudgetProvider::ComputeBiomeBudgets(const UQD_ActorTypeSettings* TypeSettings,
                                                                      const FQD_BiomeDistributionResult& Distribution) {
  FQD_CellBudgetList List;
  ComputeBiomeCellBudgetList(TypeSettings, Distribution, List);
  return List;
}

void UQD_Biome_SpawnPointResolver::ResolveSpawnPoints(const FQD_SpawnPointRequest& Request) {
  const FBox2D Cell = UQD_ActorGridBlueprintFunctionLibrary::MakeCellBoundsForGridCoordinates(Request.Cell);
  const double S = UQD_ActorGridBlueprintFunctionLibrary::GetCellSize();
  // The cell is flat, so the box is given a height of one cell size above and below zero.
  const FBox Box(FVector(Cell.Min.X, Cell.Min.Y, -S), FVector(Cell.Max.X, Cell.Max.Y, S));
  const UQD_SpatialPointsWorldSubsystem* Points = UQD_SpatialPointsWorldSubsystem::Get(this);
  TArray<FQD_ArchetypeSpawnPoints> Results;
  const FQD_CellBudgetList* List = Request.Budget ? Request.Budget->FindList(Request.ProviderTag) : nullptr;
  if (List) {
    // Shared by all the queries and read whole after each one.
    TArray<FQD_SpatialPoint> Found;
    for (const auto& [Handle, Entry] : List->Entries) {
      // Added before the checks, so a handle whose collection is gone still gets a result, with no
      // transforms.
      FQD_ArchetypeSpawnPoints& Result = Results.emplace_back();
      Result.ArchetypeHandle = Handle;
      const auto* Payload = Entry.Payload.GetPtr<FQD_Biome_ActorBudgetPayload>();
      const UPCGMicroBiomeDataCollection* Collection = Payload ? Payload->MicroBiomeDataCollection.Get() : nullptr;
      if (!Collection || !Points) continue;
      Points->QuerySpatialPointWithTags(Box, Collection->BiomeTags, Found);
      Result.SpawnTransforms.reserve(Found.size());
      for (const FQD_SpatialPoint& Point : Found) Result.SpawnTransforms.emplace_back(Point.Bounds.GetCenter());
    }
  }
  // Reached on every path, so a request without a budget list is answered with empty results.
  if (Request.OnResolved) Request.OnResolved(Request.Cell, Request.ProviderTag, Results);
}
