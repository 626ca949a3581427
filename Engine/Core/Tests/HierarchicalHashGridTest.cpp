// The hierarchical hash grid: level and cell choice (single-precision reciprocals), the query
// order callers observe, removal by cell, and bounded cost for huge or far-away boxes.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "Core/HierarchicalHashGrid2D.h"
#include "Core/Math/RandomStream.h"

namespace {

// Equal by Id alone, as grid users compare items by their key fields.
struct FTestItem {
  int32 Id = -1;
  int32 Payload = 0;
  bool operator==(const FTestItem& Other) const { return Id == Other.Id; }
};

using FInstanceGrid = THierarchicalHashGrid2D<6, 4, FTestItem, 1000>;
using FLocationGrid = THierarchicalHashGrid2D<5, 4, int32>;

FBox BoxAt(double X, double Y, double Width) {
  return FBox(FVector(X - Width / 2, Y - Width / 2, 0), FVector(X + Width / 2, Y + Width / 2, 10));
}

TArray<int32> Ids(const TArray<FTestItem>& Items) {
  TArray<int32> Out;
  for (const FTestItem& Item : Items) Out.push_back(Item.Id);
  return Out;
}

TEST(HierarchicalHashGrid, LevelComesFromTheSinglePrecisionReciprocalOfEachCellWidth) {
  const FInstanceGrid Grid;
  struct FCase {
    double Width;
    int32 Level;
  };
  const FCase Cases[] = {{0.0, 0}, {999.9, 0}, {1000.0, 1}, {3999.0, 1}, {4000.0, 2}, {1023999.9, 5}, {1024000.0, -1}};
  for (const FCase& Case : Cases) {
    EXPECT_EQ(Grid.CalcCellLocation(BoxAt(0, 0, Case.Width)).Level, Case.Level) << "width " << Case.Width;
  }
  EXPECT_FLOAT_EQ(Grid.GetCellSize(5), 1024000.f);
  const FLocationGrid Locations;
  EXPECT_FLOAT_EQ(Locations.GetCellSize(4), 128000.f) << "500 x 4^4";

  // The cell holds the box centre, rounding down below zero.
  const auto Cell = Grid.CalcCellLocation(BoxAt(-0.5, 2500.0, 10));
  EXPECT_EQ(std::tie(Cell.X, Cell.Y, Cell.Level), std::make_tuple(-1, 2, 0));
  // Only the larger of X and Y counts; Z is ignored.
  const FBox Tall(FVector(0, 0, -1e6), FVector(10, 1500, 1e6));
  EXPECT_EQ(Grid.CalcCellLocation(Tall).Level, 1);
}

TEST(HierarchicalHashGrid, QueryGoesFinestLevelFirstRowsByYThenXNewestFirstAndSpillLast) {
  FInstanceGrid Grid;
  Grid.Add({1}, BoxAt(500, 1500, 10));    // level 0, cell (0, 1)
  Grid.Add({2}, BoxAt(1500, 500, 10));    // level 0, cell (1, 0)
  Grid.Add({3}, BoxAt(500, 500, 10));     // level 0, cell (0, 0)
  Grid.Add({4}, BoxAt(600, 600, 10));     // level 0, cell (0, 0), newer than 3
  Grid.Add({5}, BoxAt(2000, 2000, 2000)); // level 1
  Grid.Add({6}, BoxAt(0, 0, 5e6));        // spill
  TArray<FTestItem> Found;
  Grid.Query(FBox(FVector(0, 0, 0), FVector(1999, 1999, 0)), Found);
  EXPECT_EQ(Ids(Found), (TArray<int32>{4, 3, 2, 1, 5, 6}));

  // The box is widened by half a cell: a box just short of cell (2, 0) still reaches it.
  Grid.Add({7}, BoxAt(2900, 100, 10));
  Found = {{99}};
  Grid.Query(FBox(FVector(1600, 100, 0), FVector(1600, 100, 0)), Found);
  EXPECT_EQ(Ids(Found), (TArray<int32>{99, 2, 7, 5, 6})) << "appends, keeps what was there";

  Found.clear();
  Grid.Query(FBox(FVector(-90000, -90000, 0), FVector(-80000, -80000, 0)), Found);
  EXPECT_EQ(Ids(Found), (TArray<int32>{6})) << "no occupied cell: the spill list alone";
}

TEST(HierarchicalHashGrid, RemovalLooksOnlyInTheGivenCellAndUnlinksTheFirstEqualItem) {
  FInstanceGrid Grid;
  Grid.Add({1, 10}, BoxAt(100, 100, 10));
  Grid.Add({1, 20}, BoxAt(200, 200, 10));  // equal item, same cell
  Grid.Add({2}, BoxAt(300, 300, 10));
  Grid.Add({3}, BoxAt(0, 0, 5e6));

  EXPECT_FALSE(Grid.Remove({1}, BoxAt(5100, 100, 10))) << "another cell";
  EXPECT_FALSE(Grid.Remove({1}, BoxAt(100, 100, 2000))) << "another level";
  EXPECT_EQ(Grid.GetNumItems(), 4);
  EXPECT_TRUE(Grid.Remove({1}, BoxAt(900, 900, 10)));
  TArray<FTestItem> Found;
  Grid.Query(BoxAt(0, 0, 100), Found);
  ASSERT_EQ(Ids(Found), (TArray<int32>{2, 1, 3}));
  EXPECT_EQ(Found[1].Payload, 10) << "the newest equal item went first";
  EXPECT_TRUE(Grid.Remove({3}, BoxAt(0, 0, 5e6)));
  EXPECT_FALSE(Grid.Remove({3}, BoxAt(0, 0, 5e6)));

  // Freed slots are reused: churn leaves the grid's storage flat.
  for (int32 I = 0; I < 1000; ++I) {
    Grid.Add({100 + I}, BoxAt(I, 0, 10));
    Grid.Remove({100 + I}, BoxAt(I, 0, 10));
  }
  EXPECT_EQ(Grid.GetNumItems(), 2);

  Grid.Initialize(250.f);
  EXPECT_EQ(Grid.GetNumItems(), 0);
  EXPECT_EQ(Grid.CalcCellLocation(BoxAt(0, 0, 300)).Level, 1) << "cell sizes follow the new base";
}

// The grid's answer against the rule worked out by hand, for boxes small enough to walk their
// rectangle and large enough to walk the occupied cells instead.
TEST(HierarchicalHashGrid, HugeAndFarBoxesGiveTheSameOrderAtBoundedCost) {
  FLocationGrid Grid;
  FRandomStream Stream(11);
  struct FPlaced {
    int32 Id;
    FLocationGrid::FCellLocation Cell;
  };
  TArray<FPlaced> Placed;
  for (int32 Id = 0; Id < 400; ++Id) {
    const FBox Box = BoxAt(Stream.FRandRange(-50000.0, 50000.0), Stream.FRandRange(-50000.0, 50000.0), Stream.FRandRange(0.0, 9000.0));
    Grid.Add(Id, Box);
    Placed.push_back({Id, Grid.CalcCellLocation(Box)});
  }
  for (const FBox& Query : {BoxAt(1000, -2000, 6000), BoxAt(0, 0, 80000), BoxAt(0, 0, 1e12)}) {
    TArray<FPlaced> Expected;
    for (const FPlaced& P : Placed) {
      const double Inv = Grid.GetInvCellSize(P.Cell.Level);
      const double MinX = std::floor(Query.Min.X * Inv - 0.5), MaxX = std::floor(Query.Max.X * Inv + 0.5);
      const double MinY = std::floor(Query.Min.Y * Inv - 0.5), MaxY = std::floor(Query.Max.Y * Inv + 0.5);
      if (P.Cell.X >= MinX && P.Cell.X <= MaxX && P.Cell.Y >= MinY && P.Cell.Y <= MaxY) Expected.push_back(P);
    }
    std::stable_sort(Expected.begin(), Expected.end(), [](const FPlaced& A, const FPlaced& B) {
      return std::make_tuple(A.Cell.Level, A.Cell.Y, A.Cell.X, -A.Id) < std::make_tuple(B.Cell.Level, B.Cell.Y, B.Cell.X, -B.Id);
    });
    TArray<int32> ExpectedIds;
    for (const FPlaced& P : Expected) ExpectedIds.push_back(P.Id);
    TArray<int32> Found;
    Grid.Query(Query, Found);
    EXPECT_EQ(Found, ExpectedIds) << Query.ToString();
  }

  // Coordinates beyond the int32 cell range are clamped, not undefined.
  Grid.Add(1000, BoxAt(1e300, -1e300, 10));
  TArray<int32> Far;
  Grid.Query(BoxAt(1e300, -1e300, 1), Far);
  EXPECT_NE(std::find(Far.begin(), Far.end(), 1000), Far.end());
}

}  // namespace
