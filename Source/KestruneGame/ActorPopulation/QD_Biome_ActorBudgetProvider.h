#pragma once
// The biome pair of population extensions: budgets from the share of each micro-biome in a cell
// and its density per square kilometre, and spawn points at the spatial points tagged with the
// biome's tags.

#include "KestruneGame/ActorPopulation/QD_BiomeDistributionWorldSubsystem.h"
#include "QD_SpawningExtensions.h"
#include "QD_SpawningSettings.h"

class UPCGMicroBiomeDataCollection;

struct FQD_Biome_ActorBudgetPayload {
  QD_STRUCT(FQD_Biome_ActorBudgetPayload)
  TWeakObjectPtr<UPCGMicroBiomeDataCollection> MicroBiomeDataCollection;
};

// What the provider's distribution callback carries.
struct FQD_BiomeBudgetCallbackPayload {
  TWeakObjectPtr<class UQD_Biome_ActorBudgetProvider> Provider;
  FQD_OnProviderBudgetResolved OnComplete;
  FIntPoint Cell = FIntPoint(0, 0);
  TWeakObjectPtr<UQD_ActorTypeSettings> TypeSettings;
};

class UQD_Biome_ActorBudgetProvider : public UQD_ActorBudgetProvider {
  QD_CLASS(UQD_Biome_ActorBudgetProvider, UQD_ActorBudgetProvider)
  UQD_Biome_ActorBudgetProvider();

  void ResolveCellBudget(FIntPoint Cell, UQD_ActorTypeSettings* ActorTypeSettings,
                         FQD_OnProviderBudgetResolved OnResolved) override {
    RequestBudget(Cell, ActorTypeSettings, std::move(OnResolved));
  }
  void RequestBudget(FIntPoint Cell, UQD_ActorTypeSettings* TypeSettings, FQD_OnProviderBudgetResolved OnComplete);
  void OnBiomeDistributionReady(const FQD_BiomeBudgetCallbackPayload& Payload, const FQD_BiomeDistributionResult& Result) const;

  // One entry per matching populator of every sampled biome; budgets ceil(S² K share density).
  static void ComputeBiomeCellBudgetList(const UQD_ActorTypeSettings* TypeSettings,
                                         const FQD_BiomeDistributionResult& Distribution, FQD_CellBudgetList& OutList);
  static FQD_CellBudgetList ComputeBiomeBudgets(const UQD_ActorTypeSettings* TypeSettings,
                                                const FQD_BiomeDistributionResult& Distribution);
  // ceil(CellSize² x K x Share x Density) in single precision, left to right.
  static int32 ComputeMaxBudget(int32 CellSize, float Share, float ActorsPerKilometerSquared);
};

class UQD_Biome_SpawnPointResolver : public UQD_SpawnPointResolver {
  QD_CLASS(UQD_Biome_SpawnPointResolver, UQD_SpawnPointResolver)
  UQD_Biome_SpawnPointResolver();

  void ResolveSpawnPoints(const FQD_SpawnPointRequest& Request) override;
};
