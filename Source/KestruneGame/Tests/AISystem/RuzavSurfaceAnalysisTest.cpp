// The surface analysis: its stage loop, the octree and air tiles, the slope kinds, the
// time-sliced connection stage and its step rule, islands, and what a floor turns into.

#include <gtest/gtest.h>

#include <cmath>

#include "KestruneGame/AISystem/KestruneRuzavNavigationSubsystem.h"
#include "KestruneGame/AISystem/RuzavOctreeAnalysis.h"
#include "KestruneGame/AISystem/RuzavSurfaceAnalysis.h"
#include "KestruneGame/AISystem/RuzavSurfaceTracing.h"
#include "KestruneGame/AISystem/RuzavTileConnections.h"
#include "KestruneGame/AISystem/KestruneNavigationDeveloperSettings.h"
#include "Object/DataAssetLoader.h"
#include "Object/Reflection.h"
#include "Physics/CollisionQueries.h"
#include "Physics/HeightFieldComponent.h"
#include "Physics/ShapeComponent.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {
// An actor made of a single box. Shape points at the same component as RootComponent, so SpawnBox
// can size the box once the actor is in the world.
class ASurfaceBox : public AActor {
  QD_CLASS(ASurfaceBox, AActor)
  ASurfaceBox() { RootComponent = Shape = CreateDefaultSubobject<UBoxComponent>("Box"); }
  UBoxComponent* Shape = nullptr;
};
}  // namespace
QD_IMPLEMENT_CLASS(ASurfaceBox, KestruneGameTests) {}

namespace {
// The height field starts without heights from this class; the floor test gives it a sample grid
// through Field after spawning.
class AFlatGround : public AActor {
  QD_CLASS(AFlatGround, AActor)
  AFlatGround() { RootComponent = Field = CreateDefaultSubobject<UHeightFieldComponent>("Field"); }
  UHeightFieldComponent* Field = nullptr;
};
}  // namespace
QD_IMPLEMENT_CLASS(AFlatGround, KestruneGameTests) {}

namespace {

using namespace RuzavSurfaceAnalysis;

// Each call makes a fresh set of counters, so the counts a test reads come from its own worker and
// not from one made by another test.
std::shared_ptr<FRuzavWorkerCounters> Counters() { return std::make_shared<FRuzavWorkerCounters>(); }

// Takes the trace profiles from the default navigation asset and copies them together with the
// collision profile of the same asset. Every test that builds its worker through MakeWorker
// therefore depends on what that asset contains.
FNavTraceProfilesCopy DefaultTraceProfiles() {
  auto* Profile = Cast<UNavGenerationDataAsset>(
      FDataAssetLoader::LoadAsset("/Game/AISystem/Navigation/DA_NavGeneration_Default.DA_NavGeneration_Default"));
  return Profile->NavGenerationData.TraceProfiles->MakeAnalysisCopy(Profile->NavGenerationData.CollisionProfile);
}

// Drives RunStages with scripted results instead of real stages. The numbers are cast to
// ERuzavStageResult: 0 moves on, 1 finishes, 2 repeats, 3 aborts, and 7 is no known result. In the
// "again repeats" case stage 0 answers 0, stage 1 answers 2, 2 and then 0, so stage 1 runs three
// times before stages 2, 3 and 4 run once each.
TEST(RuzavStageLoop, ResultsMoveOnRepeatOrEndTheJob) {
  struct FCase {
    const char* Name;
    TArray<int32> Results;  // results of successive steps, in order
    TArray<int32> Stages;   // the stage each step ran
  };
  const FCase Cases[] = {
      {"all next", {0, 0, 0, 0, 0}, {0, 1, 2, 3, 4}},
      {"again repeats", {0, 2, 2, 0, 0, 0, 0}, {0, 1, 1, 1, 2, 3, 4}},
      {"unknown result repeats", {7, 0, 0, 0, 0, 0}, {0, 0, 1, 2, 3, 4}},
      {"finished ends", {0, 1}, {0, 1}},
      {"abort ends", {3}, {0}},
  };
  for (const FCase& C : Cases) {
    FRuzavSurfaceAnalyzerWorker Worker(Counters());
    Worker.bKeepRunning = true;
    TArray<int32> Ran;
    // Counts steps over all stages, not per stage, because a repeated stage has to read the next
    // scripted result. The stages capture it by reference, while each captures its own number S by
    // value.
    size_t Step = 0;
    FStageTable Stages;
    for (int32 S = 0; S < 5; ++S) {
      Stages[S] = [&, S](FJob&) {
        Ran.push_back(S);
        // Once the script is used up the answer is 0. A loop that runs on after "finished" or
        // "abort" then walks through the remaining stages and shows up as extra entries in Ran,
        // instead of reading past the array.
        return ERuzavStageResult(Step < C.Results.size() ? C.Results[Step++] : 0);
      };
    }
    RunStages(Worker, Stages);
    EXPECT_EQ(Ran, C.Stages) << C.Name;
  }
}

// Each stage answers Again, so nothing but the cancel can end this loop. The third step cancels
// and still returns Again; a count of exactly 3 shows that the worker's state is looked at before
// a fourth step starts.
TEST(RuzavStageLoop, CancellingEndsTheJobBetweenSteps) {
  FRuzavSurfaceAnalyzerWorker Worker(Counters());
  Worker.bKeepRunning = true;
  int32 Steps = 0;
  FStageTable Stages;
  for (auto& Stage : Stages) {
    Stage = [&](FJob&) {
      if (++Steps == 3) Worker.Cancel();
      return ERuzavStageResult::Again;
    };
  }
  RunStages(Worker, Stages);
  EXPECT_EQ(Steps, 3);
}

// The worker is put by hand into the state of one that is already marked as working when its grid
// goes away. Execute has to skip the analysis and still clear both flags, or the worker would go
// on looking busy. The alive count stays at 1 because the worker object still exists at that
// point.
TEST(RuzavStageLoop, AWorkerWhoseGridIsGoneEndsWithoutRunning) {
  auto Counts = Counters();
  FRuzavSurfaceAnalyzerWorker Worker(Counts);
  Worker.bKeepRunning = true;
  Worker.bWorking = true;
  Worker.GridState = std::make_shared<FNavGridSharedState>();
  Worker.GridState->bGone = true;
  bool bRan = false;
  Worker.Analysis = [&bRan](FRuzavSurfaceAnalyzerWorker&) { bRan = true; };
  Worker.Execute();
  EXPECT_FALSE(bRan);
  EXPECT_FALSE(Worker.ShouldKeepRunning());
  EXPECT_FALSE(Worker.IsWorking());
  EXPECT_EQ(Counts->GetWorking(), 0);
  EXPECT_EQ(Counts->GetAlive(), 1);
}

// Pins the edges of the two limits, 35 and 91. Exactly 35 is still walkable and 35.01 is
// climbable; exactly 91 belongs to neither neighbour and is Unknown, and 91.01 is hangable. NaN
// compares false with every number, so a walkable check written as "slope <= 35" would not give
// the result expected here.
TEST(RuzavSurfaceKinds, SlopesAreWalkableClimbableOrHangable) {
  struct FCase {
    double Slope;
    ETileSurfaceType Expected;
  };
  const FCase Cases[] = {
      {0.0, ETileSurfaceType::Walkable},   {35.0, ETileSurfaceType::Walkable},  {35.01, ETileSurfaceType::Climbable},
      {90.0, ETileSurfaceType::Climbable}, {91.0, ETileSurfaceType::Unknown},   {91.01, ETileSurfaceType::Hangable},
      {std::nan(""), ETileSurfaceType::Walkable},
  };
  for (const FCase& C : Cases) EXPECT_EQ(ClassifySlope(C.Slope, 35.f, 91.f), C.Expected) << C.Slope;
  // A normal tilted by exactly the walkable slope is walkable.
  const float R = 35.f * 3.14159265f / 180.f;
  // The angle goes through float sine and cosine and back to degrees. This fails if rounding on
  // the way brings the slope out even slightly above 35, which would turn floors at the limit into
  // climbable ones.
  EXPECT_EQ(ClassifySlope(SlopeDegrees(FVector(std::sin(R), 0, std::cos(R))), 35.f, 91.f), ETileSurfaceType::Walkable);
}

class RuzavSurfaceAnalysisTest : public FEngineTestFixture {
 protected:
  // Extent is the half size along each axis: a box centred at 350 with extent 10 reaches from 340
  // to 360.
  ASurfaceBox* SpawnBox(const FVector& Centre, const FVector& Extent) {
    auto* Box = World->SpawnActor<ASurfaceBox>(Centre, FRotator::ZeroRotator);
    Box->Shape->SetBoxExtent(Extent);
    return Box;
  }
  // Fills in by hand what the analysis reads from a worker, for a grid tile of 16 tiles of 100
  // units, so 1600 units a side. StepsPerSlice is the budget of the connection stage; GridTile
  // lets a test analyse a neighbouring grid tile on its own.
  std::unique_ptr<FRuzavSurfaceAnalyzerWorker> MakeWorker(int32 StepsPerSlice = 10,
                                                          const FKestruneTile& GridTile = {0, 0, 0}) {
    auto Worker = std::make_unique<FRuzavSurfaceAnalyzerWorker>(Counters());
    Worker->bKeepRunning = true;
    Worker->NavigationWorld = World;
    Worker->GridTile = GridTile;
    Worker->GridCenter = UTileFunctionLibrary::GetWorldByGridTile(GridTile, 16, 100, true);
    Worker->StepsPerSlice = StepsPerSlice;
    Worker->bHasTraceProfiles = true;
    Worker->TraceProfiles = DefaultTraceProfiles();
    return Worker;
  }
  std::unique_ptr<FRuzavSurfaceAnalyzerWorker> Analyse(int32 StepsPerSlice = 10) {
    auto Worker = MakeWorker(StepsPerSlice);
    // The namespace has to be spelled out: inside the fixture the plain name finds the member
    // function, which hides the free one.
    RuzavSurfaceAnalysis::Analyse(*Worker);
    return Worker;
  }
  // A walkable point of a surface record.
  static void AddPoint(FKestruneTileData& Record, const FVector& Point, EImpactPointComplexityType Complexity) {
    // The upward normal and the walkable type make the record that of a level floor. Tests vary
    // just the position and the complexity, the two things the connection rules are tried on.
    RuzavSurfaceAnalysis::AddTraceRecord(Record, {}, {}, {}, Point, FVector(0, 0, 1),
                                         EImpactPointType::FoundImpactPoint, ETileSurfaceType::Walkable, Point,
                                         Complexity);
  }
};

TEST_F(RuzavSurfaceAnalysisTest, AnEmptyGridTileIsOneAirTileInOneAirPart) {
  auto Worker = MakeWorker();
  FJob Job(*Worker);
  // With no geometry there is no surface to trace or connect, so the first stage ends the whole
  // job. That is also why PathTileMap is expected to stay null below.
  EXPECT_EQ(RunOctreeAnalysis(Job), ERuzavStageResult::Finished);
  ASSERT_EQ(Job.OctreeLevels.size(), 2u) << "the root and one level";
  // Index 0 holds the first split, eight cubes of size 8, and not the root. None of them overlaps
  // anything, so none is split further, and they come out as one air tile of size 16 rather than
  // eight of size 8.
  EXPECT_EQ(Job.OctreeLevels[0].size(), 8u);
  for (const FKestruneOctreeGrid& Node : Job.OctreeLevels[0]) {
    EXPECT_EQ(Node.OctreeTile.Size, 8);
    EXPECT_EQ(Node.Overlaps, 0);
  }
  ASSERT_EQ(Worker->AirOctreeTiles.size(), 1u);
  EXPECT_EQ(Worker->AirOctreeTiles[0].Size, 16) << "the whole grid tile";
  EXPECT_EQ(Worker->PathTileMap, nullptr);
  ASSERT_NE(Worker->AirTileMap, nullptr);
  EXPECT_EQ(Worker->AirTileMap->size(), 1u);
  ASSERT_EQ(Worker->GridTileParts.size(), 1u);
  const FKestruneGridTilePart& Part = *Worker->GridTileParts[0];
  EXPECT_EQ(Part.IslandId, -417);
  EXPECT_TRUE(Part.PathTileMap.empty());
  EXPECT_EQ(Part.AirTileMap.size(), 1u);
  EXPECT_EQ(Part.RepresentativeTile, FKestruneTile(0, 0, 0));
  // shared_from_this works just for an object owned by a shared_ptr, so this checks that the part
  // was created as one and that both handles are the same object.
  EXPECT_EQ(Worker->GridTileParts[0]->shared_from_this(), Worker->GridTileParts[0]);
  // The whole grid tile touches every face: it borders all 26 neighbouring grid tiles.
  EXPECT_EQ(Part.BorderAirTiles.size(), 26u);
}

// One occupied tile forces a split at every level: of the eight cubes of size 8, one overlaps and
// is split into eight of size 4, and so on down to 1. Seven cubes stay free at each size, which
// covers 7 * (512 + 64 + 8 + 1) = 4095 tiles, all of the 16 * 16 * 16 = 4096 except tile (3, 3,
// 3).
TEST_F(RuzavSurfaceAnalysisTest, GeometryInOneTileIsSplitDownToSingleTiles) {
  SpawnBox(FVector(350, 350, 350), FVector(10, 10, 10));  // inside tile (3, 3, 3)
  auto Worker = MakeWorker();
  FJob Job(*Worker);
  RunOctreeAnalysis(Job);
  ASSERT_EQ(Job.OctreeLevels.size(), 5u) << "sizes 8, 4, 2, 1 below the root";
  const TArray<FKestruneOctreeGrid>& Deepest = Job.OctreeLevels[3];
  EXPECT_EQ(Deepest.size(), 8u) << "the eight single tiles of the one overlapping two-tile cube";
  int32 Occupied = 0;
  for (const FKestruneOctreeGrid& Node : Deepest) {
    EXPECT_EQ(Node.OctreeTile.Size, 1);
    if (Node.Overlaps > 0) {
      ++Occupied;
      EXPECT_EQ(Node.OctreeTile.Tile, FKestruneTile(3, 3, 3));
    }
  }
  EXPECT_EQ(Occupied, 1);
  // Free cubes of every level are air tiles; 7 + 7 + 7 + 7 of them.
  EXPECT_EQ(Worker->AirOctreeTiles.size(), 28u);
  // The six faces of the occupied tile are traced towards from its free neighbours.
  EXPECT_FALSE(Job.NeighborTraceMap.empty());
  const FKestruneAirTileData& Big = Job.AirTileMap.at(Worker->AirOctreeTiles[0]);
  EXPECT_EQ(Big.OctreeTile, Worker->AirOctreeTiles[0]);
  EXPECT_FALSE(Big.AirConnections.empty());
}

TEST_F(RuzavSurfaceAnalysisTest, AFloorBecomesOnePartOfLinkedWalkableTiles) {
  // Ground at height 20, in tile layer 0, well past the grid tile on every side.
  auto* Ground = World->SpawnActor<AFlatGround>(FVector(800, 800, 0), FRotator::ZeroRotator);
  // 41 samples 100 apart span 4000 units against the grid tile's 1600. The tiles just outside the
  // grid tile need ground too, since the links over its edge and the border tiles checked below
  // come from them.
  Ground->Field->SetHeights(41, 41, 100.f, TArray<float>(41 * 41, 20.f));
  auto Worker = Analyse();
  ASSERT_NE(Worker->PathTileMap, nullptr);
  const FPathTileMap& Map = *Worker->PathTileMap;
  ASSERT_TRUE(Map.contains(FKestruneTile(3, 3, 0)));
  const FKestrunePathTileData& Inner = Map.at(FKestruneTile(3, 3, 0));
  EXPECT_EQ(Inner.Connections.size(), 8u) << "its eight neighbours on the floor";
  ASSERT_EQ(Inner.ImpactPointLocations.size(), 1u);
  EXPECT_NEAR(Inner.ImpactPointLocations[0].Z, 20.0, 0.01);
  EXPECT_FALSE(Inner.IsBorderTile);
  EXPECT_FLOAT_EQ(Inner.CostToEnter, 32.f) << "the default surface cost plus 30 with no direction costs";
  for (const auto& [Next, Links] : Inner.Connections) {
    ASSERT_FALSE(Links.empty());
    EXPECT_EQ(Links[0].PathConnection, EPathConnectionType::Walkable);
    // ConnectWalkableTiles leaves a link at a cost of 999. After the full analysis it has to carry
    // the entry cost of the tile it leads to, which can be filled in once that tile's own cost is
    // known.
    EXPECT_FLOAT_EQ(Links[0].ConnectionCost, Map.at(Next).CostToEnter);
  }
  EXPECT_FALSE(Inner.ConnectedAirTiles.empty()) << "the air over the floor";
  // Tile -1 lies in the neighbouring grid tile. The map also holds such tiles from just outside,
  // flagged as border tiles, so code that walks it can't assume each entry is inside the grid
  // tile.
  ASSERT_TRUE(Map.contains(FKestruneTile(-1, 3, 0)));
  EXPECT_TRUE(Map.at(FKestruneTile(-1, 3, 0)).IsBorderTile);
  ASSERT_EQ(Worker->GridTileParts.size(), 1u);
  const FKestruneGridTilePart& Part = *Worker->GridTileParts[0];
  EXPECT_EQ(Part.IslandId, 0);
  EXPECT_TRUE(Part.BorderFaceTiles.contains(FKestruneTile(-1, 0, 0)));
  // The key is the direction of the neighbouring grid tile. The floor fills one tile layer, so it
  // meets the -X face in Y 0 to 15 at Z 0, which makes 16 tiles.
  EXPECT_EQ(Part.BorderFaceTiles.at(FKestruneTile(-1, 0, 0)).size(), 16u) << "the floor's row on that face";
  EXPECT_FALSE(Part.AirTileMap.empty());
  EXPECT_TRUE(Worker->OutsideGridConnections.contains(FKestruneTile(1, 0, 0)));
}

// A surface belongs to the tile its points round into, and so to exactly one grid tile: one up to
// half a unit below a grid tile's lower face rounds into that grid tile, one further down into
// the grid tile below. Each grid tile of the pair is analysed alone; the one the surface rounds
// into finds its whole layer usable, linked and published, the other finds none of it.
TEST_F(RuzavSurfaceAnalysisTest, AFloorOnAGridTileFaceIsWalkableInTheGridTileItRoundsInto) {
  struct FCase {
    const char* Name;
    int32 Axis;       // 2: a floor whose top is at Face; 0: a wall whose face, towards +X, is at Face
    double Face;
    int32 OwnerGrid;  // along Axis: the grid tile the surface rounds into, and the other one
    int32 OtherGrid;
  };
  // Worked through: -0.45 and -0.5 round to 0, tile 0, grid tile 0, while -0.52 rounds to -1, tile
  // -1, grid tile -1. At the top, 1599.7 rounds to 1600, tile 16, grid tile 1, and 1599.4 to 1599,
  // tile 15, grid tile 0. The exact half has to go up; std::round would take -0.5 to -1.
  const FCase Cases[] = {
      {"floor flush with the lower face", 2, 0.0, 0, -1},
      {"floor just below the lower face", 2, -0.01, 0, -1},
      {"floor a third of a unit below", 2, -0.3, 0, -1},
      {"floor just within half a unit below", 2, -0.45, 0, -1},
      {"floor exactly half a unit below", 2, -0.5, 0, -1},
      {"floor just beyond half a unit below", 2, -0.52, -1, 0},
      {"floor well beyond half a unit below", 2, -0.6, -1, 0},
      {"floor a third of a unit below the top face", 2, 1599.7, 1, 0},
      {"floor beyond half a unit below the top face", 2, 1599.4, 0, 1},
      {"wall a third of a unit before the side face", 0, -0.3, 0, -1},
  };
  auto On = [](const FVector& V, int32 Axis) { return Axis == 0 ? V.X : Axis == 1 ? V.Y : V.Z; };
  auto Layer = [](const FKestruneTile& T, int32 Axis) { return Axis == 0 ? T.X : Axis == 1 ? T.Y : T.Z; };
  for (const FCase& C : Cases) {
    // 100 thick, well past the grid tile across the other two axes.
    FVector Centre(800, 800, 800), Extent(2000, 2000, 2000);
    (C.Axis == 0 ? Centre.X : Centre.Z) = C.Face - 50.0;
    (C.Axis == 0 ? Extent.X : Extent.Z) = 50.0;
    ASurfaceBox* Surface = SpawnBox(Centre, Extent);
    // A wall facing +X has a slope of 90 degrees, which lies between the walkable and the hangable
    // limit.
    const ETileSurfaceType Kind = C.Axis == 2 ? ETileSurfaceType::Walkable : ETileSurfaceType::Climbable;
    for (const int32 Grid : {C.OwnerGrid, C.OtherGrid}) {
      FKestruneTile GridTile(0, 0, 0);
      (C.Axis == 0 ? GridTile.X : GridTile.Z) = Grid;
      auto Worker = MakeWorker(10, GridTile);
      RuzavSurfaceAnalysis::Analyse(*Worker);
      int32 Found = 0;
      int32 LinkedAllRound = 0;  // tiles away from the grid tile's edges, linked to all eight neighbours
      if (Worker->PathTileMap) {
        for (const auto& [Tile, Entry] : *Worker->PathTileMap) {
          // The map holds border tiles from outside the grid tile as well. Counting them would let
          // the wrong grid tile seem to own the surface.
          if (!UTileFunctionLibrary::IsTileInsideGridTile(Tile, Worker->GridCenter, 16, 100)) continue;
          // Only this surface: the box's far side is a surface of its own.
          if (Entry.ImpactPointLocations.empty() || std::abs(On(Entry.ImpactPointLocations[0], C.Axis) - C.Face) > 0.05)
            continue;
          // A tile without connections is of no use for a path, so it doesn't count as found even
          // when its impact point is right.
          if (Entry.Connections.empty()) continue;
          ++Found;
          // The surface lies in the owner's layer next to the other grid tile: the lowest layer
          // when the owner is the upper one of the pair, otherwise the highest. Owner 0 with other
          // -1 gives layer 0, owner -1 with other 0 gives -16 + 15 = -1, and owner 1 with other 0
          // gives 16.
          EXPECT_EQ(Layer(Tile, C.Axis), C.OwnerGrid * 16 + (C.OwnerGrid > C.OtherGrid ? 0 : 15)) << C.Name;
          EXPECT_EQ(Entry.SurfaceTypes[0], Kind) << C.Name;
          // A and B are the two axes that lie in the surface: Y and Z for the wall, X and Y for a
          // floor. The grid tile is 0 on both, so their tiles run from 0 to 15, and 1 to 14 leaves
          // out the edge rows, hence 14 * 14 below.
          const int32 A = C.Axis == 0 ? Tile.Y : Tile.X;
          const int32 B = C.Axis == 0 ? Tile.Z : Tile.Y;
          if (A > 0 && B > 0 && A < 15 && B < 15 && Entry.Connections.size() == 8) ++LinkedAllRound;
        }
      }
      int32 PartTiles = 0;
      for (const auto& Part : Worker->GridTileParts) PartTiles += int32(Part->PathTileMap.size());
      if (Grid == C.OwnerGrid) {
        EXPECT_EQ(Found, 16 * 16) << "the whole layer: " << C.Name;
        EXPECT_EQ(LinkedAllRound, 14 * 14) << C.Name;
        EXPECT_GE(PartTiles, 16 * 16) << "published as parts: " << C.Name;
      } else {
        EXPECT_EQ(Found, 0) << "grid tile " << Grid << ": " << C.Name;
      }
    }
    // The next case puts its box in nearly the same place, so this one has to go first or both
    // surfaces would be traced.
    Surface->Destroy();
  }
}

// Runs the connection stage alone on a row of seven tiles with different budgets and compares the
// maps. With a budget of 3 a slice starts again at the tile the last one ended on, so later slices
// gain two tiles: 3 + 2 + 2 = 7 in three steps. A budget of 1 would gain nothing by that rule, yet
// has to finish as well.
TEST_F(RuzavSurfaceAnalysisTest, TheConnectionStageSlicesItsTilesAndEndsAsOnePassDoes) {
  SpawnBox(FVector(800, 800, -30), FVector(2000, 2000, 50));
  auto Run = [this](int32 Budget, TArray<ERuzavStageResult>& Results) {
    auto Worker = MakeWorker(Budget);
    auto Job = std::make_unique<FJob>(*Worker);
    for (int32 X = 0; X < 7; ++X) {
      AddPoint(Job->InnerSurfaceMap[FKestruneTile(X, 2, 0)], FVector(X * 100 + 50, 250, 20),
               EImpactPointComplexityType::NoOverlap);
    }
    // No earlier stage has run here, so the tile to start from is set by hand, to the first one of
    // the row.
    Job->InnerResumeTile = FKestruneTile(0, 2, 0);
    // The cap of 20 steps keeps a stage that makes no progress from hanging the test; its last
    // result would then be Again and fail the check for Next.
    for (int32 Step = 0; Step < 20; ++Step) {
      Results.push_back(RunTileConnections(*Job));
      if (Results.back() != ERuzavStageResult::Again) break;
    }
    // The job ends with this call, so its map is copied out for the comparison.
    FPathTileMap Map = Job->PathTileMap;
    return std::make_pair(std::move(Worker), Map);
  };
  TArray<ERuzavStageResult> Sliced, Single, Tiny;
  const auto [W1, SlicedMap] = Run(3, Sliced);
  const auto [W2, SingleMap] = Run(100, Single);
  const auto [W3, TinyMap] = Run(1, Tiny);
  EXPECT_EQ(Sliced, (TArray<ERuzavStageResult>{ERuzavStageResult::Again, ERuzavStageResult::Again,
                                               ERuzavStageResult::Next}))
      << "tiles 1-3, 3-5, 5-7";
  EXPECT_EQ(Single, TArray<ERuzavStageResult>{ERuzavStageResult::Next});
  ASSERT_FALSE(Tiny.empty());
  EXPECT_EQ(Tiny.back(), ERuzavStageResult::Next) << "a budget of one still finishes";
  // Equal sizes are required first, because the loop walks just the entries of SingleMap and would
  // miss extra tiles in SlicedMap.
  ASSERT_EQ(SlicedMap.size(), SingleMap.size());
  for (const auto& [Tile, Entry] : SingleMap) {
    const FKestrunePathTileData& Other = SlicedMap.at(Tile);
    ASSERT_EQ(Other.Connections.size(), Entry.Connections.size());
    for (const auto& [Next, Links] : Entry.Connections) EXPECT_EQ(Other.Connections.at(Next).size(), Links.size());
    EXPECT_EQ(Other.CostToEnter, Entry.CostToEnter);
    EXPECT_EQ(TinyMap.at(Tile).Connections.size(), Entry.Connections.size());
  }
  EXPECT_EQ(SingleMap.at(FKestruneTile(3, 2, 0)).Connections.size(), 2u) << "its two neighbours in the row";
}

// The tile's own point is at height 60. Near, at 40, is a drop of 20 and connects; Far, at 20, is
// a drop of 40 and does not. Both points are marked NoOverlap, which is what lets the link be made
// from the records alone.
TEST_F(RuzavSurfaceAnalysisTest, AClearPointJustBelowConnectsWithoutAQueryAndTooFarBelowNever) {
  SpawnBox(FVector(800, 800, -30), FVector(2000, 2000, 50));
  auto Worker = MakeWorker();
  FJob Job(*Worker);
  const FKestruneTile A(1, 1, 0), B(2, 1, 0);
  FKestruneTileData RA, Near, Far;
  AddPoint(RA, FVector(150, 150, 60), EImpactPointComplexityType::NoOverlap);
  AddPoint(Near, FVector(250, 150, 40), EImpactPointComplexityType::NoOverlap);
  AddPoint(Far, FVector(250, 150, 20), EImpactPointComplexityType::NoOverlap);
  Job.PathTileMap[A].Tile = A;
  const QD::Physics::FQueryStats Before = QD::Physics::GetQueryStats();
  // The neighbour's record is passed before the tile's own, although the tiles themselves go in as
  // A, then B. Swapping the two would turn the drop of 20 into a climb of 20.
  ConnectWalkableTiles(Job, A, B, Near, RA);
  const QD::Physics::FQueryStats After = QD::Physics::GetQueryStats();
  EXPECT_EQ(After.Sweeps + After.LineTraces + After.Overlaps, Before.Sweeps + Before.LineTraces + Before.Overlaps);
  ASSERT_TRUE(Job.PathTileMap[A].Connections.contains(B));
  const FKestrunePathConnection& Link = Job.PathTileMap[A].Connections[B][0];
  EXPECT_FLOAT_EQ(Link.ConnectionCost, 999.f);
  EXPECT_NEAR(Link.ConnectionDistance, std::sqrt(100.0 * 100.0 + 20.0 * 20.0), 1e-3);

  // Removes the first link, so that the check after the second call speaks for that call alone.
  Job.PathTileMap[A].Connections.clear();
  ConnectWalkableTiles(Job, A, B, Far, RA);
  EXPECT_FALSE(Job.PathTileMap[A].Connections.contains(B)) << "40 below is past the step height";
}

// A links to B but B has no link back, so the result depends on which tile the fill meets first.
// From A it takes in both as island 0, and Lone becomes 1. From B it stops at once: B is 0, A
// finds B already taken and becomes 1, and Lone becomes 2.
TEST(RuzavIslands, FloodFillFollowsEachTilesOwnConnections) {
  const FKestruneTile A(0, 0, 0), B(1, 0, 0), Lone(5, 5, 0);
  auto Islands = [&](bool bAFirst) {
    FPathTileMap Map;
    FKestrunePathTileData EA, EB, EL;
    EA.Tile = A;
    EA.Connections[B].push_back(FKestrunePathConnection());
    EB.Tile = B;
    EL.Tile = Lone;
    if (bAFirst) {
      Map[A] = EA;
      Map[B] = EB;
    } else {
      Map[B] = EB;
      Map[A] = EA;
    }
    Map[Lone] = EL;
    FBorderTileMap Border;
    Border[A] = FKestruneBorderTile();
    TMap<int32, TArray<FKestruneTile>> IslandBorder;
    TMap<int32, FPathTileMap> IslandTiles;
    FloodFillIslands(Map, Border, IslandBorder, IslandTiles);
    // The border tile has to receive the same island id as its path tile, as the two are kept in
    // separate maps.
    EXPECT_EQ(Border[A].IslandId, Map[A].IslandId);
    return std::make_tuple(Map[A].IslandId, Map[B].IslandId, Map[Lone].IslandId, IslandTiles.size());
  };
  EXPECT_EQ(Islands(true), std::make_tuple(0, 0, 1, size_t(2))) << "A reaches B: one island";
  EXPECT_EQ(Islands(false), std::make_tuple(1, 0, 2, size_t(3))) << "B does not reach A";
}

// Tile 15 is the last of grid tile 0 along X and tile 16 the first of grid tile 1, so the outer
// tiles are recorded under (1, 0, 0).
TEST(RuzavIslands, OuterTilesRecordTheIslandsThatReachTheirGridTile) {
  FPathTileMap Map;
  FTileDataMap Outer;
  const FKestruneTile InnerTile(15, 3, 0), OuterA(16, 3, 0), OuterB(16, 4, 0), OuterOnly(16, 9, 0);
  for (const FKestruneTile& T : {OuterA, OuterB, OuterOnly}) Outer[T];
  // Entries are made for the tile a link starts from, so InnerTile gets none, and island 4 can be
  // read just from the outer tiles.
  auto Link = [&](const FKestruneTile& From, const FKestruneTile& To) {
    Map[From].Tile = From;
    Map[From].IslandId = 4;
    Map[From].Connections[To].push_back(FKestrunePathConnection());
  };
  Link(OuterA, InnerTile);
  Link(OuterB, InnerTile);
  Link(OuterOnly, OuterA);  // only to another outer tile
  TMap<FKestruneTile, TArray<int32>> Outside;
  TMap<int32, TArray<FKestruneTile>> IslandOutside;
  DetermineOutsideGridConnections(Outside, IslandOutside, Map, Outer, FNavGenerationData());
  ASSERT_EQ(Outside.size(), 1u);
  EXPECT_EQ(Outside[FKestruneTile(1, 0, 0)], TArray<int32>{4}) << "listed once";
  // Both linked tiles are listed, although their island appears once above. OuterOnly is left out,
  // since its link doesn't lead into the grid tile.
  EXPECT_EQ(IslandOutside[4], (TArray<FKestruneTile>{OuterA, OuterB}));
}

TEST(RuzavTileCosts, CostsComeFromSurfaceBorderClimbingAndDirections) {
  FNavCostConfig Costs;
  FKestrunePathTileData Entry;
  Entry.Tile = {0, 0, 0};
  // Indexing creates the entry with an empty list of links; the direction count goes by the
  // neighbouring tiles, not by how many links each has.
  Entry.Connections[FKestruneTile(0, 0, 1)];   // straight up: no direction
  Entry.Connections[FKestruneTile(1, 0, 1)];   // ForwardUp counts as Forward
  Entry.Connections[FKestruneTile(1, 0, 0)];   // Forward again
  Entry.Connections[FKestruneTile(0, -1, -1)]; // DownLeft counts as Left
  EXPECT_EQ(CountConnectionDirections(Entry), 2);
  EXPECT_FLOAT_EQ(GetTileCost(Entry, Costs), 2.f + 30.f);
  Entry.IsBorderTile = true;
  Entry.IsClimbable = true;
  // The index is the number of distinct directions, here 2 for Forward and Left. An entry for that
  // number replaces the 30 used without one, so the cost is 2 + 5 for the border + 10 for climbing
  // + 1 = 18.
  Costs.DirectionCosts[2] = 1.f;
  EXPECT_FLOAT_EQ(GetTileCost(Entry, Costs), 2.f + 5.f + 10.f + 1.f);
  Entry.SurfaceTypes = {ETileSurfaceType::Climbable, ETileSurfaceType::Walkable, ETileSurfaceType::Walkable,
                        ETileSurfaceType::Climbable};
  EXPECT_EQ(GetDominantSurfaceType(Entry), ETileSurfaceType::Climbable) << "equal counts: the first wins";
}

}  // namespace
