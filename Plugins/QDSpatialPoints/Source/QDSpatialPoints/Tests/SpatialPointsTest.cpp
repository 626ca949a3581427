// Spatial points: handles from one running counter, removal from the handle map and the grid,
// and overlap queries that see boxes larger than a grid cell.
#include <gtest/gtest.h>

#include "QD_SpatialPointsWorldSubsystem.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {

class SpatialPointsTest : public FEngineTestFixture {};

TEST_F(SpatialPointsTest, AddQueryAndRemove) {
  auto* Subsystem = UQD_SpatialPointsWorldSubsystem::Get(World);
  ASSERT_NE(Subsystem, nullptr);
  const int32 Small = Subsystem->AddSpatialPoint(FBox(FVector(0, 0, 0), FVector(10, 10, 10)), {});
  // Wider than several cells: found by a query far from its centre.
  const int32 Large = Subsystem->AddSpatialPoint(FBox(FVector(-50000, -10, 0), FVector(50000, 10, 10)), {});
  EXPECT_GT(Large, Small);
  EXPECT_EQ(Subsystem->QueryOverlapping(FBox(FVector(5, 5, 5), FVector(6, 6, 6))), (TArray<int32>{Small, Large}));
  EXPECT_EQ(Subsystem->QueryOverlapping(FBox(FVector(45000, 0, 0), FVector(45001, 1, 1))), (TArray<int32>{Large}));
  Subsystem->RemoveSpatialPoint(Small);
  Subsystem->RemoveSpatialPoint(Small);
  Subsystem->RemoveSpatialPoint(-7);
  EXPECT_EQ(Subsystem->GetNumSpatialPoints(), 1);
  EXPECT_EQ(Subsystem->FindSpatialPoint(Small), nullptr);
  EXPECT_EQ(Subsystem->QueryOverlapping(FBox(FVector(5, 5, 5), FVector(6, 6, 6))), (TArray<int32>{Large}));
  // A handle is never reused, also after removal.
  EXPECT_GT(Subsystem->AddSpatialPoint(FBox(FVector(0, 0, 0), FVector(1, 1, 1)), {}), Large);
}

}  // namespace
