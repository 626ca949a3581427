// The spawning cell grid, budget scaling, spawn conditions and the spawn handler registry.

#include <gtest/gtest.h>

#include "Core/Console.h"
#include "SpawningTestFixture.h"

namespace {

// Coordinates come from flooring, not truncation: -1 / 30000 lands in cell -1, while truncation
// would give 0. The lower border belongs to the cell and the upper to the next, so 29999 is in
// cell 0 and 30000 in cell 1.
TEST(SpawningGridTest, CellsAreHalfOpenAndCountsAreStrict) {
  // This test has no fixture to reset the process-wide console variables, and its numbers need the
  // default cell size of 30000.
  IConsoleManager::Get().ResetAllVariablesToDefaults();
  using L = UQD_ActorGridBlueprintFunctionLibrary;
  const struct {
    FVector Location;
    FIntPoint Cell;
  } Cells[] = {{{29999, -1, 5}, {0, -1}}, {{30000, 0, 0}, {1, 0}}, {{-1, -30000, 0}, {-1, -1}}, {{0, 0, 0}, {0, 0}}};
  for (const auto& Case : Cells) {
    EXPECT_EQ(L::GetGridCoordinatesForLocation(Case.Location), Case.Cell) << Case.Location.X << ", " << Case.Location.Y;
  }
  EXPECT_EQ(L::GetLocationForGridCoordinates(FIntPoint(0, 0)), FVector2D(15000, 15000));
  // Negative cells keep Min below Max: X runs from -1 * 30000 to 0, Y from 2 * 30000 to 3 * 30000.
  const FBox2D Bounds = L::MakeCellBoundsForGridCoordinates(FIntPoint(-1, 2));
  EXPECT_EQ(Bounds.Min, FVector2D(-30000, 60000));
  EXPECT_EQ(Bounds.Max, FVector2D(0, 90000));
  // Only the centre counts. X = 0 maps to cell 0 in the coordinate lookup above, yet it is left
  // out here because the count excludes both borders.
  EXPECT_EQ(L::GetLocationCountInCell(FIntPoint(0, 0), {FVector(15000, 15000, 0), FVector(0, 15000, 0),
                                                       FVector(30000, 15000, 0)}),
            1)
      << "a location on a border is in neither cell's count";
}

TEST(SpawningGridTest, TypedCellSizeAndRadiusAreBounded) {
  FOutputDeviceCapture Output;
  IConsoleManager::Get().ProcessUserConsoleInput("QD.ProximitySpawnManager.CellSize 0", Output, nullptr);
  IConsoleManager::Get().ProcessUserConsoleInput("QD.ProximitySpawnManager.CellSampleRadius 2000000000", Output, nullptr);
  EXPECT_EQ(UQD_ActorGridBlueprintFunctionLibrary::GetCellSize(), 1);
  EXPECT_EQ(QD_DynamicSpawning::GetEffectiveCellSampleRadius(), 32);
  // With a cell size of 1, 1e300 is far outside int32. Converting such a double directly is
  // undefined in C++, so the value has to be clamped first.
  EXPECT_EQ(UQD_ActorGridBlueprintFunctionLibrary::GetGridCoordinatesForLocation(FVector(1e300, -1e300, 0)),
            FIntPoint(INT32_MAX, INT32_MIN))
      << "coordinates saturate";
  // Without this, the next test without the fixture would run with a cell size of 1.
  IConsoleManager::Get().ResetAllVariablesToDefaults();
}

using SpawningExtensionTest = SpawningTest;

TEST_F(SpawningExtensionTest, ScalersMultiplyAndTheScriptEventWinsOverTheNativeScale) {
  auto* Wolf = GetMutableDefault<UTestWolfArchetype>();
  // The scalers are put on the class default object, which other tests share. The expected product
  // is 0.5 * 1.0 * 3.0 = 1.5.
  Wolf->BudgetScalers = {NewObject<UTestHalfScaler>(Wolf), nullptr, NewObject<UTestScriptTripleScaler>(Wolf)};
  const float Scale = QD_DynamicSpawning::ComputeBudgetScale(Wolf, FQD_BudgetScaleContext());
  // Cleared before the checks so that no later test inherits the scalers.
  Wolf->BudgetScalers.clear();
  EXPECT_FLOAT_EQ(Scale, 1.5f) << "a null scaler counts 1.0";
  EXPECT_EQ(QD_DynamicSpawning::ComputeDesiredBudget(3, Scale), 5) << "round(4.5) rounds half up";
  // 3 * 0.1 = 0.3 rounds to 0 and is raised to 1.
  EXPECT_EQ(QD_DynamicSpawning::ComputeDesiredBudget(3, 0.1f), 1) << "a budget rounding to 0 still wants 1";
  EXPECT_TRUE(UQD_ActorArchetypeSettings::HasActorTypeTag(UTestWolfArchetype::StaticClass(), TypeTag));
  EXPECT_FALSE(UQD_ActorArchetypeSettings::HasActorTypeTag(UTestWolfArchetype::StaticClass(),
                                                           FGameplayTag::RequestGameplayTag(FName("ActorType"))))
      << "no hierarchy matching";
}

TEST_F(SpawningExtensionTest, ACollectionRunsEveryConditionAndFailsOnAnyFailure) {
  auto* Collection = NewObject<UTestConditionCollection>(GetTransientPackage());
  // The failing condition comes first, so the passing one is counted only if evaluation goes on
  // after a failure. The null entry must be skipped.
  Collection->SpawnConditions = {NewObject<UTestFailCondition>(Collection), nullptr,
                                 NewObject<UTestPassCondition>(Collection)};
  EXPECT_FALSE(Collection->EvaluateCondition(FQD_SpawnConditionEvaluationContext()));
  EXPECT_EQ(GSpawningTest.FailConditionCalls, 1);
  EXPECT_EQ(GSpawningTest.PassConditionCalls, 1) << "conditions after a failure still run";
  Collection->SpawnConditions.clear();
  // An empty collection has nothing to fail and so passes.
  EXPECT_TRUE(Collection->EvaluateCondition(FQD_SpawnConditionEvaluationContext()));
  Collection->MarkAsGarbage();
}

TEST_F(SpawningExtensionTest, ArchetypesNamingOneHandlerClassShareOneHandler) {
  auto* Handlers = Server()->GetSubsystem<UQD_SpawnActorHandlerWorldSubsystem>();
  ASSERT_NE(Handlers, nullptr);
  UQD_ActorSpawnHandler* Wolf = Handlers->GetOrCreateHandler(GetDefault<UTestWolfArchetype>());
  EXPECT_NE(Wolf, nullptr);
  EXPECT_EQ(Handlers->GetOrCreateHandler(GetDefault<UTestBearArchetype>()), Wolf);
  // A separate instance, so that changing its handler leaves the shared default object alone.
  auto* Unset = NewObject<UTestBearArchetype>(GetTransientPackage());
  Unset->SpawnHandler = nullptr;
  EXPECT_EQ(Handlers->GetOrCreateHandler(Unset), nullptr) << "an unset handler class gives none";
  Unset->SpawnHandler = UTestHalfScaler::StaticClass();
  EXPECT_EQ(Handlers->GetOrCreateHandler(Unset), nullptr) << "nor does a class that is no handler";
  Unset->MarkAsGarbage();
  // The spawning subsystems exist only on the server.
  EXPECT_EQ(Net->GetClientWorld(0)->GetSubsystem<UQD_SpatialBudgetSubsystem>(), nullptr);
  EXPECT_EQ(Net->GetClientWorld(0)->GetSubsystem<UQD_ProximitySpawningSubsystem>(), nullptr);
}

}  // namespace
