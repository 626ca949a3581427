#pragma once
// UQD_SpatialBudgetSubsystem: assembles per actor type and cell how many actors of which
// archetype the cell holds, from the answers of every budget provider; caches the result and
// calls every waiting requester back. The cache keeps the cells near players only: past
// MaxResolvedCells per actor type the least recently asked cell leaves (a cell asked again is
// resolved again by its providers). A periodic check reports (and optionally finalises)
// requests whose providers never answer.

#include "Core/CoreMinimal.h"
#include "QD_SpawningExtensions.h"
#include "QD_SpawningTypes.h"
#include "World/TimerManager.h"
#include "World/WorldSubsystem.h"

struct FQD_CellBudgetResolutionRequest {
  FQD_CellBudget Budget;
  TArray<FQD_OnCellBudgetResolved> Callbacks;
  double StartTime = 0.0;
  int32 ExpectedResponses = 0;
  TSet<FGameplayTag> RespondedProviders;
};

struct FQD_ArchetypeBudgetCache {
  TMap<FIntPoint, FQD_CellBudget> ResolvedBudgets;
  TMap<FIntPoint, FQD_CellBudgetResolutionRequest> PendingRequests;
  // Recency of each resolved cell, for evicting the least recently asked past the cap.
  TMap<FIntPoint, uint64> LastUse;
  uint64 UseCounter = 0;
};

class UQD_SpatialBudgetSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_SpatialBudgetSubsystem, UWorldSubsystem)

  // Cells near up to eight players at the largest sample radius fit many times over.
  static constexpr int32 MaxResolvedCells = 512;

  bool ShouldCreateSubsystem(UObject* Outer) const override;
  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;

  // OnResolved runs exactly once, possibly before this returns.
  void RequestCellBudget(FIntPoint Cell, UQD_ActorTypeSettings* ActorTypeSettings, FQD_OnCellBudgetResolved OnResolved);
  const TArray<TObjectPtr<UQD_ActorBudgetProvider>>& GetBudgetProviders() const { return BudgetProviders; }
  void CheckStalledRequests();

  TMap<FGameplayTag, FQD_ArchetypeBudgetCache> ActorTypeBudgetCaches;
  TArray<TObjectPtr<UQD_ActorBudgetProvider>> BudgetProviders;

 private:
  void RegisterProviders();
  void OnProviderBudgetResolved(FIntPoint Cell, FGameplayTag ProviderTag, const FQD_CellBudgetList& List,
                                FGameplayTag ActorTypeTag);
  void FinalizeCellBudgetRequest(FQD_ArchetypeBudgetCache& Cache, FIntPoint Cell);
  void StoreResolvedBudget(FQD_ArchetypeBudgetCache& Cache, FIntPoint Cell, const FQD_CellBudget& Budget);

  FTimerHandle StallCheckTimerHandle;
};
