#pragma once
// The location pair of population extensions: budgets from the population fragments of the
// authored locations inside a cell, and spawn points at the spatial points within each location.

#include "QD_SpawningExtensions.h"
#include "QD_SpawningSettings.h"

class UQD_Location;

struct FQD_Location_BudgetSourcePayload {
  QD_STRUCT(FQD_Location_BudgetSourcePayload)
  TWeakObjectPtr<UQD_Location> Location;
};

class UQD_Location_ActorBudgetProvider : public UQD_ActorBudgetProvider {
  QD_CLASS(UQD_Location_ActorBudgetProvider, UQD_ActorBudgetProvider)
  UQD_Location_ActorBudgetProvider();

  void ResolveCellBudget(FIntPoint Cell, UQD_ActorTypeSettings* ActorTypeSettings,
                         FQD_OnProviderBudgetResolved OnResolved) override {
    RequestBudget(Cell, ActorTypeSettings, std::move(OnResolved));
  }
  // Answers before returning.
  void RequestBudget(FIntPoint Cell, UQD_ActorTypeSettings* TypeSettings, FQD_OnProviderBudgetResolved OnComplete);
  // The seed of a location's counts: the cell's hash combined with the CRC of its position.
  static uint32 MakeCountSeed(const FIntPoint& Cell, const FVector& LocationPosition);
};

class UQD_Location_SpawnPointResolver : public UQD_SpawnPointResolver {
  QD_CLASS(UQD_Location_SpawnPointResolver, UQD_SpawnPointResolver)
  UQD_Location_SpawnPointResolver();

  void ResolveSpawnPoints(const FQD_SpawnPointRequest& Request) override;
};
