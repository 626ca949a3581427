// Cell budgets: one provider round per actor type and cell, callbacks in request order, answers
// that arrive inside the request, and stalled requests reported and optionally dropped.

#include "Core/Threading.h"
#include "SpawningTestFixture.h"

namespace {

using BudgetSubsystemTest = SpawningTest;

TEST_F(BudgetSubsystemTest, APendingCellSharesOneProviderRoundAndCallsBackInOrder) {
  EXPECT_EQ(Budgets()->GetBudgetProviders().size(), 2u);
  EXPECT_TRUE(Log.Contains("Budget subsystem registered 2 providers."));
  GSpawningTest.bDeferMainProvider = true;
  GSpawningTest.Entries = {{UTestWolfArchetype::StaticClass(), 3}};
  TArray<int32> Order;
  Budgets()->RequestCellBudget(FIntPoint(4, 4), Type, [&](FIntPoint, const FQD_CellBudget&) { Order.push_back(1); });
  Budgets()->RequestCellBudget(FIntPoint(4, 4), Type, [&](FIntPoint, const FQD_CellBudget& Budget) {
    Order.push_back(2);
    EXPECT_EQ(Budget.GetMaxBudget(), 3);
  });
  EXPECT_EQ(GSpawningTest.MainProviderCalls, 1) << "the second request asks no provider again";
  ASSERT_EQ(GSpawningTest.DeferredAnswers.size(), 1u);
  EXPECT_TRUE(Order.empty());
  GSpawningTest.DeferredAnswers[0]();
  EXPECT_EQ(Order, (TArray<int32>{1, 2}));

  // Resolved budgets are served from the cache, at once.
  bool bCached = false;
  Budgets()->RequestCellBudget(FIntPoint(4, 4), Type, [&](FIntPoint, const FQD_CellBudget&) { bCached = true; });
  EXPECT_TRUE(bCached);
  EXPECT_EQ(GSpawningTest.MainProviderCalls, 1);
}

TEST_F(BudgetSubsystemTest, ASynchronousLastProviderResolvesBeforeTheRequestReturns) {
  bool bResolved = false;
  Budgets()->RequestCellBudget(FIntPoint(-2, 7), Type, [&](FIntPoint Cell, const FQD_CellBudget&) {
    EXPECT_EQ(Cell, FIntPoint(-2, 7));
    bResolved = true;
  });
  EXPECT_TRUE(bResolved);
}

TEST_F(BudgetSubsystemTest, AStalledRequestIsReportedAtTheThresholdAndThenEveryCheck) {
  GSpawningTest.bSilentSecondProvider = true;
  bool bResolved = false;
  Budgets()->RequestCellBudget(FIntPoint(0, 0), Type, [&](FIntPoint, const FQD_CellBudget&) { bResolved = true; });
  const FString Stalled = "Cell budget request for cell X=0 Y=0 and actor type ActorType.Creature stalled (1/2 "
                          "providers responded).";
  // The stall check runs every 2 s of world time; the request's age is read on the platform clock.
  auto Advance = [this](double Seconds) {
    FPlatformTime::AdvanceFakeTimeForTesting(Seconds);
    Net->Tick(static_cast<int32>(Seconds * 60.0 + 0.5));
  };
  Advance(8.0);
  EXPECT_EQ(Log.Count(Stalled), 0);
  Advance(2.0);
  EXPECT_EQ(Log.Count(Stalled), 1) << "first reported at the check at or after 10 s";
  Advance(2.0);
  EXPECT_EQ(Log.Count(Stalled), 2);
  EXPECT_FALSE(bResolved);

  // Dropping finalises with the lists received: the silent provider has none.
  FOutputDeviceCapture Output;
  IConsoleManager::Get().ProcessUserConsoleInput("QD.ProximitySpawning.Budget.DropStuckRequests 1", Output, nullptr);
  GSpawningTest.Entries = {};
  Advance(2.0);
  EXPECT_TRUE(bResolved);
  Budgets()->RequestCellBudget(FIntPoint(0, 0), Type, [](FIntPoint, const FQD_CellBudget& Budget) {
    EXPECT_NE(Budget.FindList(FGameplayTag::RequestGameplayTag(FName("ActorBudgetSource.Test"))), nullptr);
    EXPECT_EQ(Budget.FindList(FGameplayTag::RequestGameplayTag(FName("ActorBudgetSource.Other"))), nullptr);
  });
}

}  // namespace
