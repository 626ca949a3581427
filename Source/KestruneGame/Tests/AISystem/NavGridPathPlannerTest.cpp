// Path queries over hand-made grid-tile parts: the part search, the tile search across part
// borders, the direction thinning, and the funnel and ground snap in a world.

#include <gtest/gtest.h>

#include "KestruneGame/AISystem/KestruneNavGrid.h"
#include "KestruneGame/AISystem/KestruneNavGridPathPlanner.h"
#include "KestruneGame/AISystem/KestruneNavigationDeveloperSettings.h"
#include "Object/Reflection.h"
#include "Core/Math/RandomStream.h"
#include "Object/UObjectGlobals.h"
#include "Physics/CollisionQueries.h"
#include "Physics/ShapeComponent.h"
#include "RuzavPartFixtures.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {
// The box is the root component, so the spawn location is the centre of the box and not its
// underside.
class APlannerBox : public AActor {
  QD_CLASS(APlannerBox, AActor)
  APlannerBox() { RootComponent = Shape = CreateDefaultSubobject<UBoxComponent>("Box"); }
  UBoxComponent* Shape = nullptr;
};
}  // namespace
QD_IMPLEMENT_CLASS(APlannerBox, KestruneGameTests) {}

namespace {

using namespace NavGridPathPlanner;
using FPart = std::shared_ptr<FKestruneGridTilePart>;
constexpr int32 TileSize = 100;
// Tiles along one side of a grid tile. With tiles of 100 units a grid tile spans 400, so tiles 0
// to 3 along x belong to grid tile 0 and tiles 4 to 7 to grid tile 1.
constexpr int32 GridSize = 4;

// The middle of the tile in x and y but its bottom in z: tile (1, 1, 0) gives (150, 150, 0), while
// the tile's own centre is at z = 50.
FVector Floor(const FKestruneTile& T) { return FVector(T.X * 100.0 + 50.0, T.Y * 100.0 + 50.0, T.Z * 100.0); }

// A walkable rectangle of tiles on the floor of layer Z, each tile linked to its eight
// neighbours (also to neighbours outside the rectangle when bOpenSides).
FPart MakePart(FKestruneTile GridTile, int32 X0, int32 X1, int32 Y0, int32 Y1, int32 Z = 0, bool bOpenSides = true) {
  auto Part = std::make_shared<FKestruneGridTilePart>();
  Part->GridTile = GridTile;
  // Both ranges include their ends, so 0 to 3 makes four tiles.
  for (int32 X = X0; X <= X1; ++X) {
    for (int32 Y = Y0; Y <= Y1; ++Y) {
      FKestrunePathTileData Data;
      Data.Tile = FKestruneTile(X, Y, Z);
      Data.ImpactPointLocations = {Floor(Data.Tile)};
      Data.SurfaceTypes = {ETileSurfaceType::Walkable};
      for (int32 Dx = -1; Dx <= 1; ++Dx) {
        for (int32 Dy = -1; Dy <= 1; ++Dy) {
          const FKestruneTile N(X + Dx, Y + Dy, Z);
          // Leaves out the tile itself and, with closed sides, neighbours beyond the rectangle. A
          // corner tile of a larger rectangle thus has three links when closed and eight when
          // open. Open links may name tiles this part has no data for; they are what lets a search
          // step into the next part.
          if ((Dx == 0 && Dy == 0) || (!bOpenSides && (N.X < X0 || N.X > X1 || N.Y < Y0 || N.Y > Y1))) continue;
          FKestrunePathConnection C;
          C.ConnectingPoint = Floor(N);
          // 100 for a straight step and about 141 for a diagonal one, while the cost below is the
          // same for both.
          C.ConnectionDistance = float(FVector::Dist(Floor(N), Floor(Data.Tile)));
          C.ConnectionCost = 2.f;
          Data.Connections[N] = {C};
        }
      }
      Part->PathTileMap[Data.Tile] = Data;
    }
  }
  return Part;
}

void Link(const FPart& A, const FPart& B) { RuzavPartFixtures::LinkForWalking(A, B); }

class NavGridPathPlannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Controller = NewObject<UQD_WorldGridController>();
    // The fixture holds the controller by a raw pointer that the garbage collector does not
    // follow, so it is rooted here and released in TearDown.
    Controller->AddToRoot();
    Controller->NavGenerationData.GridSize = GridSize;
    Controller->NavGenerationData.TileSize = TileSize;
    // This is the class's shared default object, so a change to it reaches every later test in the
    // process. The sensitivity is therefore saved here and put back in TearDown.
    Settings = GetMutableDefault<UKestruneNavigationDeveloperSettings>();
    SavedSensitivity = Settings->PathDirectionDegreeSensitivity;
    Request.Goal = FVector::ZeroVector;
    // Without the funnel, the tests see the tiles just as the search and the thinning left them.
    Request.UseFunnelSmoothing = false;
  }
  void TearDown() override {
    Settings->PathDirectionDegreeSensitivity = SavedSensitivity;
    Controller->RemoveFromRoot();
    Controller->MarkAsGarbage();
  }
  // Publishes the parts as the grid task would: each under its grid tile, on its island.
  void Publish(const TArray<std::pair<FPart, int32>>& PartsAndIslands) {
    RuzavPartFixtures::Publish(*Controller, PartsAndIslands);
  }
  std::shared_ptr<FNavGridPathPlan> Plan(const FKestruneTile& From, const FKestruneTile& To,
                                         EPathPlanRequestResult* GridResult = nullptr) {
    auto P = std::make_shared<FNavGridPathPlan>();
    // Lifted 10 above the floor so that the point lies inside its tile and not on the boundary
    // with the layer below.
    Request.Goal = Floor(To) + FVector(0, 0, 10);
    const EPathPlanRequestResult R = TryFindGridTilePath(*Controller, P, Request, Floor(From) + FVector(0, 0, 10));
    if (GridResult) *GridResult = R;
    // Has to follow the part search on the same plan, because the tile search works through the
    // parts that search stored. It runs even when the part search failed, so a test can look at
    // both outcomes.
    LastTileResult = TryFindTilePath(*Controller, P, Request, Floor(From) + FVector(0, 0, 10));
    return P;
  }
  UQD_WorldGridController* Controller = nullptr;
  UKestruneNavigationDeveloperSettings* Settings = nullptr;
  float SavedSensitivity = -1.f;
  FPathPlanRequest Request;
  EPathPlanRequestResult LastTileResult = EPathPlanRequestResult::Failed_Invalid;
};

TEST_F(NavGridPathPlannerTest, AStartOnTheGoalTileIsAtTheGoalWithTheStartTileAsItsPath) {
  Publish({{MakePart({0, 0, 0}, 0, 3, 0, 3), 0}});
  EPathPlanRequestResult GridResult;
  auto P = Plan({1, 1, 0}, {1, 1, 0}, &GridResult);
  EXPECT_EQ(GridResult, EPathPlanRequestResult::Success_PathFound) << "10 above the floor is 40 from the tile's centre";
  EXPECT_EQ(LastTileResult, EPathPlanRequestResult::Success_PathFound);
  EXPECT_EQ(P->TilePath.TileOrder, (TArray<FKestruneTile>{{1, 1, 0}}));
  EXPECT_TRUE(P->IsValidForFollowing());

  // Standing on the goal tile's centre: already there, and PlanPath still gives the start tile.
  Request.Goal = Floor({1, 1, 0});
  auto Q = std::make_shared<FNavGridPathPlan>();
  // This start is 50 above the floor, exactly the tile's centre, so the part search ends early
  // with its own success code instead of finding a path.
  EXPECT_EQ(TryFindGridTilePath(*Controller, Q, Request, Floor({1, 1, 0}) + FVector(0, 0, 50)),
            EPathPlanRequestResult::Success_AlreadyAtGoal);
  auto* Profile = NewObject<UNavGenerationDataAsset>();
  // PlanPath takes a profile in place of the fixture's Request, so smoothing has to be turned off
  // here as well.
  Profile->UseFunnelSmoothing = false;
  const FNavGridPathPlan Whole = PlanPath(nullptr, Floor({1, 1, 0}) + FVector(0, 0, 50), Floor({1, 1, 0}), Profile, Controller);
  EXPECT_EQ(Whole.TilePath.TileOrder, (TArray<FKestruneTile>{{1, 1, 0}}));
  EXPECT_TRUE(Whole.IsValidForFollowing()) << "a character is reachable where it stands";
  Profile->MarkAsGarbage();
}

TEST_F(NavGridPathPlannerTest, NoGoalNoProfileOrAnotherIslandGiveNoParts) {
  FPart A = MakePart({0, 0, 0}, 0, 3, 0, 3);
  FPart B = MakePart({1, 0, 0}, 4, 7, 0, 3);
  // The two parts touch between x = 3 and x = 4, and their open sides link the tiles across, but
  // they are published on different islands. That alone must keep the search from joining them.
  Publish({{A, 0}, {B, 1}});
  // Left as constructed, so its goal is unset; that is a failure and not a request for the origin.
  FPathPlanRequest NoGoal;
  auto P = std::make_shared<FNavGridPathPlan>();
  EXPECT_EQ(TryFindGridTilePath(*Controller, P, NoGoal, Floor({1, 1, 0})), EPathPlanRequestResult::Failed_InvalidGridTilePart);
  EXPECT_TRUE(P->GridTileParts.empty());
  const FNavGridPathPlan Empty = PlanPath(nullptr, Floor({1, 1, 0}), Floor({2, 2, 0}), nullptr, Controller);
  EXPECT_TRUE(Empty.GridTileParts.empty()) << "without a profile the request has no goal";
  EXPECT_TRUE(Empty.TilePath.TileOrder.empty());

  EPathPlanRequestResult GridResult;
  auto Apart = Plan({3, 1, 0}, {4, 1, 0}, &GridResult);
  EXPECT_EQ(GridResult, EPathPlanRequestResult::Failed_InvalidGridTilePart) << "next to each other, other islands";
  EXPECT_TRUE(Apart->GridTileParts.empty());
  // An expired plan leaves nowhere to store a result, so the call fails instead of dereferencing
  // it.
  EXPECT_EQ(TryFindTilePath(*Controller, std::weak_ptr<FNavGridPathPlan>(), Request, FVector::ZeroVector),
            EPathPlanRequestResult::Failed_Invalid);
}

TEST_F(NavGridPathPlannerTest, DirectionSensitivityThinsStraightRuns) {
  // An L of seven tiles: along X, then along Y.
  FPart L = MakePart({0, 0, 0}, 0, 3, 0, 0, 0, false);
  // Starts at y = 1, so the corner tile (3, 0) comes from the first piece alone: 4 + 3 = 7 tiles.
  // Closed sides matter here, as open ones would allow a diagonal from (2, 0) to (3, 1) that cuts
  // the corner.
  FPart Column = MakePart({0, 0, 0}, 3, 3, 1, 3, 0, false);
  for (auto& [Tile, Data] : Column->PathTileMap) L->PathTileMap[Tile] = Data;
  // Stitch the corner: (3, 0) links up to (3, 1).
  FKestrunePathConnection Up;
  Up.ConnectingPoint = Floor({3, 1, 0});
  Up.ConnectionDistance = 100.f;
  Up.ConnectionCost = 2.f;
  // Links have a direction, so the corner needs one entry up and another back down.
  L->PathTileMap[FKestruneTile(3, 0, 0)].Connections[FKestruneTile(3, 1, 0)] = {Up};
  Up.ConnectingPoint = Floor({3, 0, 0});
  L->PathTileMap[FKestruneTile(3, 1, 0)].Connections[FKestruneTile(3, 0, 0)] = {Up};
  Publish({{L, 0}});
  struct FCase {
    float Sensitivity;
    size_t Kept;
  };
  // Values of -1 and 0 thin nothing and keep all seven tiles. With 10 degrees, a straight run
  // shrinks to its ends, which leaves the start, the corner where the path turns by 90 degrees,
  // and the goal: 3.
  for (const FCase& C : {FCase{-1.f, 7}, FCase{0.f, 7}, FCase{10.f, 3}}) {
    Settings->PathDirectionDegreeSensitivity = C.Sensitivity;
    auto P = Plan({0, 0, 0}, {3, 3, 0});
    EXPECT_EQ(P->TilePath.TileOrder.size(), C.Kept) << C.Sensitivity;
    EXPECT_EQ(P->TilePath.TileOrder.front(), FKestruneTile(0, 0, 0));
    EXPECT_EQ(P->TilePath.TileOrder.back(), FKestruneTile(3, 3, 0));
  }
}

TEST_F(NavGridPathPlannerTest, TheSearchCrossesPartBordersIntoThePartWhereATileIsInner) {
  FPart A = MakePart({0, 0, 0}, 0, 3, 0, 3);
  FPart B = MakePart({1, 0, 0}, 4, 7, 0, 3);
  // Column x = 4 is also in A, as border tiles that lead nowhere further.
  for (int32 Y = 0; Y <= 3; ++Y) {
    // A copy of B's tile under the same coordinates. Cleared of links, it is a dead end in A, so
    // the search gets further only by taking up the same tile in B, where its links are intact.
    FKestrunePathTileData Border = B->PathTileMap.at(FKestruneTile(4, Y, 0));
    Border.IsBorderTile = true;
    Border.Connections.clear();
    A->PathTileMap[Border.Tile] = Border;
  }
  Link(A, B);
  Publish({{A, 0}, {B, 0}});
  // Thinning is off so that the steps can be counted: the straight way from x = 0 to x = 7 has 8
  // tiles, and the shared tile at x = 4 must appear once although both parts hold it.
  Settings->PathDirectionDegreeSensitivity = -1.f;
  auto P = Plan({0, 1, 0}, {7, 1, 0});
  ASSERT_EQ(P->GridTileParts.size(), 2u);
  // The parts are listed from the start's part to the goal's.
  EXPECT_EQ(P->GridTileParts[0], A);
  EXPECT_EQ(P->GridTileParts[1], B);
  EXPECT_EQ(P->GoalTile, FKestruneTile(7, 1, 0));
  ASSERT_FALSE(P->TilePath.TileOrder.empty());
  EXPECT_EQ(P->TilePath.TileOrder.back(), FKestruneTile(7, 1, 0)) << "the border tile was expanded in B";
  EXPECT_EQ(P->TilePath.TileOrder.size(), 8u);
  EXPECT_FALSE(P->bTilePathPending);

  // Re-planning from a part keeps the parts and replaces the tiles.
  EXPECT_EQ(TryFindTilePathFromPart(*Controller, P, Request, B, FKestruneTile(5, 2, 0)),
            EPathPlanRequestResult::Success_PathFound);
  // The new start replaces the old one at the front of the path, while the list of parts stays at
  // two.
  EXPECT_EQ(P->TilePath.TileOrder.front(), FKestruneTile(5, 2, 0));
  EXPECT_EQ(P->GridTileParts.size(), 2u);
  // This new part has the same grid tile as A but is a different object. Membership in the plan
  // goes by the part itself, not by its coordinates.
  EXPECT_EQ(TryFindTilePathFromPart(*Controller, P, Request, MakePart({0, 0, 0}, 0, 0, 0, 0), FKestruneTile()),
            EPathPlanRequestResult::Failed_InvalidGridTilePart)
      << "a part outside the plan";
}

TEST_F(NavGridPathPlannerTest, AnUnreachedGoalAimsAtTheResolvedGoalTileAndEndsNearest) {
  // Same island, but no part link: the part search never reaches the goal's part.
  FPart A = MakePart({0, 0, 0}, 0, 3, 0, 3, 0, false);
  // Closed sides leave no tile link between the parts either, so column x = 3 is as far as the
  // walk can get.
  FPart B = MakePart({1, 0, 0}, 4, 7, 0, 3, 0, false);
  Publish({{A, 0}, {B, 0}});
  auto P = Plan({0, 0, 0}, {6, 1, 0});
  ASSERT_EQ(P->GridTileParts.size(), 1u);
  // The goal tile is resolved even though its part was not reached. Without it the search would
  // have nothing right to measure nearness against and could drift towards tile (0, 0, 0).
  EXPECT_EQ(P->GoalTile, FKestruneTile(6, 1, 0)) << "not the origin";
  ASSERT_FALSE(P->TilePath.TileOrder.empty());
  EXPECT_EQ(P->TilePath.TileOrder.back().X, 3) << "the tile nearest the goal";

  // A goal behind the start with nothing nearer: no tile beats the start, the path is empty.
  auto Q = std::make_shared<FNavGridPathPlan>();
  // The plan is filled in by hand, which skips the part search. Tile (9, 9, 0) is not in A's map,
  // so the search has no links to follow from it.
  Q->GridTileParts = {A};
  Q->GoalTile = FKestruneTile(0, 0, 0);
  EXPECT_EQ(FindPath(Q, Request, FKestruneTile(9, 9, 0), A, GridSize, TileSize, true, nullptr),
            EPathPlanRequestResult::Failed_NoValidPath)
      << "a start without tile data reaches nothing";
  EXPECT_TRUE(Q->TilePath.TileOrder.empty());
}

// For the steps that query collision and so need a real world; the searches above run on tile data
// alone.
class NavGridPlannerWorldTest : public FEngineTestFixture {
 protected:
  // Extent is half the size, measured from the centre to each side.
  void SpawnBox(const FVector& Centre, const FVector& Extent) {
    World->SpawnActor<APlannerBox>(Centre, FRotator::ZeroRotator)->Shape->SetBoxExtent(Extent);
  }
};

TEST_F(NavGridPlannerWorldTest, AStartInTheAirSnapsToTheGroundTileBelow) {
  SpawnBox(FVector(200, 200, -50), FVector(1000, 1000, 50));
  auto* Profiles = NewObject<UNavGenerationDataTraceProfiles>();
  Profiles->SurfaceTraceProfile.TraceType = ETraceType::Single;
  Profiles->SurfaceTraceProfile.CollisionProfile = "BlockAll";
  FNavGenerationData Data;
  Data.GridSize = GridSize;
  Data.TileSize = TileSize;
  Data.TraceProfiles = Profiles;
  FGridTilePartMap Map;
  // Holds tiles of layer 0 alone, so the query for a tile in layer 1 finds no direct match and has
  // to look down for the ground.
  Map[FKestruneTile(0, 0, 0)] = {MakePart({0, 0, 0}, 0, 3, 0, 3)};
  // The tile one metre up (its centre 150 above the floor) lies within 4 x 50.05 of it.
  const auto Found = FindClosestGridTilePartAndTile(FKestruneTile(2, 2, 1), &Map, Data, World);
  ASSERT_TRUE(Found.has_value());
  EXPECT_EQ(Found->second, FKestruneTile(2, 2, 0));
  // With no trace settings there is no ground to snap to, and layer 9 puts the tile's centre 950
  // above the floor, far beyond the reach of about 200 for a near part.
  Data.TraceProfiles = nullptr;
  EXPECT_FALSE(FindClosestGridTilePartAndTile(FKestruneTile(2, 2, 9), &Map, Data, World).has_value())
      << "no trace settings, no part near";
  Profiles->MarkAsGarbage();
}

TEST_F(NavGridPlannerWorldTest, TheFunnelKeepsOnlyTheCornersAnObstacleForces) {
  SpawnBox(FVector(0, 0, -50), FVector(2000, 2000, 50));
  // Builds a result in the form the funnel takes: the order of the tiles plus a world point for
  // each of them.
  auto MakeResult = [](const TArray<FKestruneTile>& Tiles) {
    FQD_TilePathResult R;
    R.Path.TileSize = TileSize;
    for (const FKestruneTile& T : Tiles) {
      R.Path.TileOrder.push_back(T);
      R.Path.TilesToVectorMap[T] = Floor(T);
    }
    return R;
  };
  // The middle tiles zigzag with nothing in the way, so every one of them can be dropped and the
  // two ends remain.
  const TArray<FKestruneTile> Bent{{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 2, 0}, {4, 0, 0}};
  FQD_TilePathResult Open = MakeResult(Bent);
  FunnelTrace(Open, 50.f, ECC_WorldStatic, World);
  EXPECT_EQ(Open.Path.TileOrder, (TArray<FKestruneTile>{{0, 0, 0}, {4, 0, 0}})) << "an open field";

  // Two points have no middle point to drop, so the path must come back as it was.
  FQD_TilePathResult Short = MakeResult({{0, 0, 0}, {3, 3, 0}});
  FunnelTrace(Short, 50.f, ECC_WorldStatic, World);
  EXPECT_EQ(Short.Path.TileOrder.size(), 2u);

  // A wall across x = 2 between y = -5 and y = 0 (outside the floor's top it stands on).
  SpawnBox(FVector(250, -250, 100), FVector(20, 300, 100));
  // The wall covers x from 230 to 270 and y from -550 to 50. The straight line between the ends
  // runs along y = -50 and hits it, so the middle point at (250, 250) has to stay.
  FQD_TilePathResult Walled = MakeResult({{0, -1, 0}, {2, 2, 0}, {4, -1, 0}});
  FunnelTrace(Walled, 50.f, ECC_WorldStatic, World);
  EXPECT_EQ(Walled.Path.TileOrder.size(), 3u) << "the corner round the wall stays";
}

TEST_F(NavGridPlannerWorldTest, TheFunnelResumingAfterARemovalMatchesAFullRescan) {
  // Pillars on a floor, and seeded wandering paths among them: the funnel must keep exactly the
  // points that a scan restarted from the first point after every removal keeps.
  SpawnBox(FVector(0, 0, -50), FVector(3000, 3000, 50));
  for (const FVector& At : {FVector(300, 200, 100), FVector(700, -300, 100), FVector(1100, 400, 100),
                            FVector(500, 800, 100), FVector(-200, 500, 100)}) {
    SpawnBox(At, FVector(60, 60, 100));
  }
  // A plain reference version: the middle of three neighbouring points goes when a sphere can be
  // swept freely between the outer two. Each removal gives earlier points a new neighbour to test,
  // so it starts again from the front. The funnel resumes instead, and must still keep the same
  // points.
  auto Rescan = [&](TArray<FVector> Points) {
    // One unit more than the sphere's radius of 50, so a sweep over flat ground clears the floor
    // and does not count it as an obstacle.
    const FVector Lift(0, 0, 51.0);
    FCollisionQueryParams Params(FName("FunnelTrace"), true);
    size_t I = 0;
    while (Points.size() >= 3) {
      FHitResult Hit;
      if (!QD::Physics::SweepSingleByChannel(World, Hit, Points[I] + Lift, Points[I + 2] + Lift, FQuat::Identity,
                                             ECC_WorldStatic, FCollisionShape::MakeSphere(50.f), Params)) {
        Points.erase(Points.begin() + std::ptrdiff_t(I + 1));
        I = 0;
        continue;
      }
      if (++I + 2 > Points.size() - 1) break;
    }
    TArray<FKestruneTile> Tiles;
    for (const FVector& P : Points) Tiles.push_back(UTileFunctionLibrary::GetTileByWorld(P, TileSize));
    return Tiles;
  };
  // The fixed seed gives the same paths on every run, so a failing case can be repeated.
  FRandomStream Stream(99);
  int32 Kept = 0;
  for (int32 Case = 0; Case < 12; ++Case) {
    FQD_TilePathResult R;
    R.Path.TileSize = TileSize;
    TArray<FVector> Points;
    FKestruneTile T(Stream.RandRange(-3, 0), Stream.RandRange(-3, 3), 0);
    for (int32 Step = 0; Step < 14; ++Step) {
      // x grows by one in each step, so no tile comes up twice, and Points stays parallel to
      // TileOrder.
      T = T + FKestruneTile(1, Stream.RandRange(-1, 1), 0);
      if (Contains(R.Path.TileOrder, T)) continue;
      R.Path.TileOrder.push_back(T);
      R.Path.TilesToVectorMap[T] = Floor(T);
      Points.push_back(Floor(T));
    }
    const TArray<FKestruneTile> Expected = Rescan(Points);
    FunnelTrace(R, 50.f, ECC_WorldStatic, World);
    EXPECT_EQ(R.Path.TileOrder, Expected) << "case " << Case;
    Kept += int32(Expected.size());
  }
  // A path keeps at least its two ends, so 12 paths keep 24 points with no obstacle in play. A
  // higher total proves that some corner was kept; otherwise the comparison would have covered
  // open ground alone.
  EXPECT_GT(Kept, 12 * 2) << "the pillars force corners in some cases";
}

}  // namespace
