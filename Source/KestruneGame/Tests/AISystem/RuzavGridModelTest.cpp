// Tile and grid-tile conversions, the direction and anchor tables, and the map-key hashes.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "KestruneGame/AISystem/RuzavGridTypes.h"

namespace {

// Pins down the grid arithmetic that needs no world: positions to tiles, tiles to positions,
// offsets to directions, and hashing of octree tiles. Conversions to a tile round to a whole unit
// first and then divide rounding down, so negative coordinates do not fold into tile 0. Sizes of
// zero, NaN and positions beyond the integer range all have defined results, which the first two
// tests fix.
TEST(RuzavGridModel, WorldPositionsRoundToTheirTile) {
  struct FCase {
    double X;
    int32 Tile;
  };
  // Rounding comes first, with halves going up: 99.5 becomes 100 and lands in tile 1, and -0.5
  // becomes 0 and stays in tile 0. -0.6 becomes -1, which the floor division puts in tile -1;
  // -100.6 becomes -101 and so tile -2.
  const FCase Cases[] = {{49.4, 0}, {49.5, 0}, {99.5, 1}, {-0.5, 0}, {-0.6, -1}, {-100.0, -1}, {-100.6, -2}};
  for (const FCase& C : Cases) {
    EXPECT_EQ(UTileFunctionLibrary::GetTileByWorld(FVector(C.X, 0, 0), 100).X, C.Tile) << C.X;
  }
  EXPECT_EQ(UTileFunctionLibrary::GetGridTileByTile({15, 16, -1}, 16, 100), FKestruneTile(0, 1, -1));
  // A grid size or tile size of zero gives the default tile instead of a division by zero.
  EXPECT_EQ(UTileFunctionLibrary::GetGridTileByWorld(FVector(1e6, -5, 3), 0, 100), FKestruneTile());
  EXPECT_EQ(UTileFunctionLibrary::GetGridTileByWorld(FVector(1e6, -5, 3), 16, 0), FKestruneTile());
  EXPECT_TRUE(UTileFunctionLibrary::IsTileInsideGridTile({500, 7, 0}, FVector(-9e5, 0, 0), 0, 100));
}

TEST(RuzavGridModel, OutOfRangeAndNaNPositionsSaturate) {
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  // Casting NaN or an out-of-range double to an integer is undefined in C++, so such values have
  // to be caught before the cast.
  EXPECT_EQ(RuzavGrid::RoundToInt(NaN), 0);
  EXPECT_EQ(RuzavGrid::RoundToInt(1e30), std::numeric_limits<int32>::max());
  EXPECT_EQ(RuzavGrid::RoundToInt(-1e30), std::numeric_limits<int32>::min());
  EXPECT_EQ(RuzavGrid::RoundToInt(std::numeric_limits<double>::infinity()), std::numeric_limits<int32>::max());
  const FKestruneTile Far = UTileFunctionLibrary::GetTileByWorld(FVector(NaN, -1e30, 1e30), 100);
  // Integer division in C++ cuts towards zero: the minimum over 100 gives -21474836, and the floor
  // is one lower. The maximum is positive and needs no such step.
  EXPECT_EQ(Far, FKestruneTile(0, std::numeric_limits<int32>::min() / 100 - 1, std::numeric_limits<int32>::max() / 100));
  // The lowest coordinate does not overflow the floor division.
  EXPECT_EQ(RuzavGrid::FloorDiv(std::numeric_limits<int32>::min(), 1600), -1342178);
}

TEST(RuzavGridModel, GridTilesGiveTheirCentreOrFarCorner) {
  // A grid tile spans 16 x 100 = 1600. For X the centre is 1600 + 800 = 2400 and the far corner is
  // 2 x 1600 = 3200; for Z at -1 they are -800 and 0.
  EXPECT_EQ(UTileFunctionLibrary::GetWorldByGridTile({1, 0, -1}, 16, 100, true), FVector(2400, 800, -800));
  EXPECT_EQ(UTileFunctionLibrary::GetWorldByGridTile({1, 0, -1}, 16, 100, false), FVector(3200, 1600, 0));
  EXPECT_EQ(UTileFunctionLibrary::GetWorldByTile({-2, 0, 3}, 100, true), FVector(-150, 50, 350));
  EXPECT_EQ(UTileFunctionLibrary::GetGridTileExtent(16, 100), FVector(800));
  EXPECT_EQ(UTileFunctionLibrary::GetTileExtent(100), FVector(50));
  const FVector Somewhere(2000, 100, -300);
  // (2000, 100, -300) lies in grid tile (1, 0, -1), so the centre matches the one above.
  // TopFrontLeft takes the high X, the low Y and the high Z side.
  EXPECT_EQ(UTileFunctionLibrary::GetWorldByTileAnchor(Somewhere, ETileAnchor::Center, 100, 16), FVector(2400, 800, -800));
  EXPECT_EQ(UTileFunctionLibrary::GetWorldByTileAnchor(Somewhere, ETileAnchor::TopFrontLeft, 100, 16),
            FVector(3200, 0, 0));
  // A value outside the enumeration falls back to the centre.
  EXPECT_EQ(UTileFunctionLibrary::GetWorldByTileAnchor(Somewhere, ETileAnchor(200), 100, 16), FVector(2400, 800, -800));
}

TEST(RuzavGridModel, OffsetsReduceToTheirDirection) {
  struct FCase {
    FKestruneTile Offset;
    ETileDirection Direction;
  };
  // The results match dividing by the largest component and dropping fractions: (0, -3, 3) becomes
  // (0, -1, 1), and (2, 1, 0) becomes (1, 0, 0) because a half is lost. A zero offset has no
  // direction and gives Forward.
  const FCase Cases[] = {
      {{2, 0, 0}, ETileDirection::Forward},         {{1, 0, 0}, ETileDirection::Forward},
      {{0, -3, 3}, ETileDirection::UpLeft},         {{2, 1, 0}, ETileDirection::Forward},
      {{0, 0, 0}, ETileDirection::Forward},         {{-4, 4, -4}, ETileDirection::BackwardDownRight},
      {{0, -1, 0}, ETileDirection::Left},           {{1, 1, -1}, ETileDirection::ForwardDownRight},
  };
  for (const FCase& C : Cases) {
    EXPECT_EQ(UTileFunctionLibrary::GetTileDirection(C.Offset), C.Direction) << C.Offset.X << C.Offset.Y << C.Offset.Z;
  }
  // Every direction's own offset leads back to it.
  for (int32 D = 0; D < NumTileDirections; ++D) {
    EXPECT_EQ(int32(UTileFunctionLibrary::GetTileDirection(RuzavGrid::GetDirectionOffset(ETileDirection(D)))), D);
  }
}

TEST(RuzavGridModel, OctreeTilesHashByCentreSizeAndTile) {
  const FKestruneOctreeTile A{{1, 2, 3}, 100, 2};
  const FKestruneOctreeTile B{{1, 2, 3}, 100, 4};
  EXPECT_NE(GetTypeHash(A), GetTypeHash(B));
  EXPECT_EQ(GetTypeHash(A), GetTypeHash(FKestruneOctreeTile{{1, 2, 3}, 100, 2}));
  // A is listed twice and is kept once; B differs from it only in size and stays a separate key.
  TSet<FKestruneOctreeTile> Set{A, B, A};
  EXPECT_EQ(Set.size(), 2u);
}

}  // namespace
