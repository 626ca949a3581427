// The indexed search and the corridor funnel against the plain reference (node maps and a sweep
// for every funnel step), on generated terrains with placed boxes, analysed and published over
// two grid tiles so that paths cross part borders.
//
// Stated tolerances: the searches end on the same tiles with the same results; the unsmoothed
// tile paths are the same in at least nine queries of ten (equal costs may be broken the other
// way) and never differ in length by more than a tenth; the funnelled paths keep both ends, are
// at most a tenth plus one tile longer (the reference's sweeps may cut over tiles off the
// corridor) and at most a quarter plus one tile shorter (on slopes the reference's resting
// sphere starts in the ground and keeps every point). Where the tile path clears the boxes with a sphere nine
// tenths of the funnel's, so does the funnelled path.

#include <gtest/gtest.h>

#include <cmath>

#include "KestruneGame/AISystem/KestruneNavGrid.h"
#include "KestruneGame/AISystem/KestruneNavGridPathIndex.h"
#include "KestruneGame/AISystem/KestruneNavGridPathPlanner.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigationSubsystem.h"
#include "KestruneGame/AISystem/RuzavSurfaceAnalysis.h"
#include "KestruneGame/AISystem/RuzavTerrainField.h"
#include "Object/DataAssetLoader.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Physics/CollisionQueries.h"
#include "Physics/HeightFieldComponent.h"
#include "Physics/ShapeComponent.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {
class APathDiffGround : public AActor {
  QD_CLASS(APathDiffGround, AActor)
  APathDiffGround() { RootComponent = Field = CreateDefaultSubobject<UHeightFieldComponent>("Field"); }
  UHeightFieldComponent* Field = nullptr;
};
class APathDiffBox : public AActor {
  QD_CLASS(APathDiffBox, AActor)
  APathDiffBox() { RootComponent = Shape = CreateDefaultSubobject<UBoxComponent>("Box"); }
  UBoxComponent* Shape = nullptr;
};
}  // namespace
QD_IMPLEMENT_CLASS(APathDiffGround, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(APathDiffBox, KestruneGameTests) {}

namespace {

struct FRandom {
  uint64 State;
  explicit FRandom(uint64 Seed) : State(Seed * 6364136223846793005ull + 1442695040888963407ull) {}
  double Next() {
    State = State * 6364136223846793005ull + 1442695040888963407ull;
    return double(State >> 11) / double(1ull << 53);
  }
  double Range(double Lo, double Hi) { return Lo + (Hi - Lo) * Next(); }
};

double PathLength(const FNavGridPathPlan& Plan) {
  double Length = 0.0;
  const TArray<FKestruneTile>& Order = Plan.TilePath.TileOrder;
  for (size_t I = 1; I < Order.size(); ++I) {
    Length += FVector::Dist(Plan.TilePath.TilesToVectorMap.at(Order[I - 1]), Plan.TilePath.TilesToVectorMap.at(Order[I]));
  }
  return Length;
}

class NavPathDifferentialTest : public FEngineTestFixture {
 protected:
  static constexpr int32 SamplesX = 45;  // 44 m of terrain around two 16 m grid tiles
  static constexpr int32 SamplesY = 29;
  static constexpr double Spacing = 100.0;

  void SetUp() override {
    FEngineTestFixture::SetUp();
    Profile = Cast<UNavGenerationDataAsset>(
        FDataAssetLoader::LoadAsset("/Game/AISystem/Navigation/DA_NavGeneration_Default.DA_NavGeneration_Default"));
    ASSERT_NE(Profile, nullptr);
  }
  void TearDown() override {
    Clear();
    RuzavTerrain::SetPhysicsReference(false);
    FEngineTestFixture::TearDown();
  }
  void Clear() {
    for (AActor* Actor : Spawned) Actor->Destroy();
    Spawned.clear();
    if (Controller) {
      Controller->RemoveFromRoot();
      Controller->MarkAsGarbage();
      Controller = nullptr;
    }
  }

  // Rolling ground with, on some terrains, a cliff or a low ledge across it and sharp bumps,
  // and boxes resting on it.
  void MakeTerrain(uint64 Seed) {
    FRandom R(Seed);
    TArray<float> Heights(size_t(SamplesX) * SamplesY);
    const double A1 = R.Range(0.0, 40.0), A2 = R.Range(0.0, 25.0);
    const double W1 = R.Range(900.0, 1600.0), W2 = R.Range(600.0, 1100.0);
    const double P1 = R.Range(0.0, 6.28), P2 = R.Range(0.0, 6.28);
    const int32 Feature = int32(R.Next() * 3.0);
    const double Cut = R.Range(600.0, 3800.0);
    const double Rise = Feature == 1 ? R.Range(150.0, 300.0) : R.Range(10.0, 30.0);
    for (int32 Y = 0; Y < SamplesY; ++Y) {
      for (int32 X = 0; X < SamplesX; ++X) {
        const double WX = X * Spacing, WY = Y * Spacing;
        double H = 300.0 + A1 * std::sin(WX / W1 * 6.28 + P1) + A2 * std::cos(WY / W2 * 6.28 + P2);
        if (Feature != 0 && WX + 0.3 * WY > Cut) H += Rise;
        Heights[size_t(Y) * SamplesX + X] = float(H);
      }
    }
    const int32 Bumps = int32(R.Next() * 6.0);
    for (int32 B = 0; B < Bumps; ++B) {
      const int32 X = 4 + int32(R.Next() * (SamplesX - 8)), Y = 4 + int32(R.Next() * (SamplesY - 8));
      Heights[size_t(Y) * SamplesX + X] += float(R.Range(50.0, 120.0));
    }
    // The field's first sample sits at (-600, -600): the two grid tiles span x 0..3200, y 0..1600.
    Ground = World->SpawnActor<APathDiffGround>(FVector(1600, 800, 0), FRotator::ZeroRotator);
    Spawned.push_back(Ground);
    ASSERT_TRUE(Ground->Field->SetHeights(SamplesX, SamplesY, float(Spacing), Heights));
    const int32 Boxes = 2 + int32(R.Next() * 4.0);
    for (int32 B = 0; B < Boxes; ++B) {
      const FVector Extent(R.Range(30.0, 150.0), R.Range(30.0, 150.0), R.Range(40.0, 120.0));
      const double X = R.Range(100.0, 3100.0), Y = R.Range(100.0, 1500.0);
      float Ground0 = 0.f;
      Ground->Field->GetHeightAtLocal(X - 1600.0, Y - 800.0, Ground0);
      auto* Box = World->SpawnActor<APathDiffBox>(FVector(X, Y, Ground0 + Extent.Z - 10.0), FRotator::ZeroRotator);
      Box->Shape->SetBoxExtent(Extent);
      Spawned.push_back(Box);
    }
  }

  // Both grid tiles analysed, linked by the grid task and published as the game thread does.
  void AnalyseAndPublish() {
    const FNavGenerationData& Data = Profile->NavGenerationData;
    Controller = NewObject<UQD_WorldGridController>(World);
    Controller->AddToRoot();
    Controller->InitializeController(Data);
    const TArray<FKestruneTile> GridTiles{{0, 0, 0}, {1, 0, 0}};
    TArray<std::unique_ptr<FRuzavSurfaceAnalyzerWorker>> Workers;
    for (const FKestruneTile& GridTile : GridTiles) {
      auto Worker = std::make_unique<FRuzavSurfaceAnalyzerWorker>(std::make_shared<FRuzavWorkerCounters>());
      Worker->bKeepRunning = true;
      Worker->NavigationWorld = World;
      Worker->GenerationData = Data;
      Worker->GridTile = GridTile;
      Worker->GridCenter = UTileFunctionLibrary::GetWorldByGridTile(GridTile, Data.GridSize, Data.TileSize, true);
      Worker->StepsPerSlice = Data.TileIterationsPerGameFrame;
      Worker->bHasTraceProfiles = true;
      Worker->TraceProfiles = Data.TraceProfiles->MakeAnalysisCopy(Data.CollisionProfile);
      RuzavSurfaceAnalysis::Analyse(*Worker);
      Workers.push_back(std::move(Worker));
    }
    auto Flow = std::make_shared<FWorldFlowFieldData>();
    for (size_t I = 0; I < Workers.size(); ++I) {
      FWorldGridTaskWorker Task(std::make_shared<FRuzavWorkerCounters>());
      Task.bKeepRunning = true;
      Task.FlowFieldData = Flow;
      Task.GridTile = GridTiles[I];
      Task.GridSize = Data.GridSize;
      Task.TileSize = Data.TileSize;
      Task.NewParts = Workers[I]->GridTileParts;
      Task.NeighbourParts.push_back(Workers[1 - I]->GridTileParts);
      RuzavSurfaceAnalysis::RunGridTask(Task);
      for (const auto& Part : Task.TouchedParts) {
        std::lock_guard Guard(Part->Lock);
        Part->PublishedWalkLinks = Part->WalkLinks;
        Part->PublishedAirLinks = Part->AirLinks;
      }
    }
    Controller->PartsByGridTile = Flow->ResultPartsByGridTile;
    Controller->PartIslands = Flow->ResultPartIslands;
    Controller->IslandParts = Flow->ResultIslandParts;
    Walkable.clear();
    for (const auto& [GridTile, Parts] : *Controller->PartsByGridTile) {
      for (const auto& Part : Parts) {
        for (const auto& [Tile, Entry] : Part->PathTileMap) {
          if (!Entry.IsBorderTile && !Entry.ImpactPointLocations.empty()) {
            Walkable.push_back(Entry.ImpactPointLocations[0] + FVector(0, 0, 10));
          }
        }
      }
    }
  }

  FNavGridPathPlan Plan(const FVector& From, const FVector& To, bool bReference, bool bFunnel) {
    RuzavTerrain::SetPhysicsReference(bReference);
    const bool bSaved = Profile->UseFunnelSmoothing;
    Profile->UseFunnelSmoothing = bFunnel;
    FNavGridPathPlan Result = NavGridPathPlanner::PlanPath(nullptr, From, To, Profile, Controller);
    Profile->UseFunnelSmoothing = bSaved;
    RuzavTerrain::SetPhysicsReference(false);
    return Result;
  }

  // True when a sphere of nine tenths of the funnel's, resting as the funnel's does, goes along
  // every segment of the path without meeting anything but the terrain.
  bool ClearsTheBoxes(const FNavGridPathPlan& Path) const {
    const float Radius = 0.9f * Profile->LOSCheckRadius;
    const FVector Lift(0, 0, double(Profile->LOSCheckRadius) + 1.0);
    FCollisionQueryParams Params(FName("FunnelTrace"), true);
    Params.AddIgnoredComponent(Ground->Field);
    const TArray<FKestruneTile>& Order = Path.TilePath.TileOrder;
    for (size_t I = 1; I < Order.size(); ++I) {
      FHitResult Hit;
      if (QD::Physics::SweepSingleByChannel(World, Hit, Path.TilePath.TilesToVectorMap.at(Order[I - 1]) + Lift,
                                            Path.TilePath.TilesToVectorMap.at(Order[I]) + Lift, FQuat::Identity,
                                            ECollisionChannel(Profile->LOSCollisionChannel),
                                            FCollisionShape::MakeSphere(Radius), Params)) {
        return false;
      }
    }
    return true;
  }

  // True when the line between every two points of the path, resting as the funnel's sphere
  // rests, nowhere sinks under the ground by more than half the funnel's radius.
  bool StaysAboveTheGround(const FNavGridPathPlan& Path) const {
    const double Rest = double(Profile->LOSCheckRadius) + 1.0, Sink = 0.5 * Profile->LOSCheckRadius;
    const TArray<FKestruneTile>& Order = Path.TilePath.TileOrder;
    for (size_t I = 1; I < Order.size(); ++I) {
      const FVector A = Path.TilePath.TilesToVectorMap.at(Order[I - 1]), B = Path.TilePath.TilesToVectorMap.at(Order[I]);
      const int32 Steps = std::max(1, int32(FVector::Dist2D(A, B) / 25.0));
      for (int32 K = 0; K <= Steps; ++K) {
        const FVector P = A + (B - A) * (double(K) / Steps);
        float Height = 0.f;
        if (Ground->Field->GetHeightAtLocal(P.X - 1600.0, P.Y - 800.0, Height) && P.Z + Rest - Height < Rest - Sink) {
          return false;
        }
      }
    }
    return true;
  }

  UNavGenerationDataAsset* Profile = nullptr;
  UQD_WorldGridController* Controller = nullptr;
  APathDiffGround* Ground = nullptr;
  TArray<AActor*> Spawned;
  TArray<FVector> Walkable;
};

TEST_F(NavPathDifferentialTest, GeneratedTerrainsGiveTheReferencesPaths) {
  int32 Queries = 0, SameTiles = 0, Found = 0, CrossedParts = 0, Straightened = 0;
  for (uint64 Seed = 1; Seed <= 50; ++Seed) {
    Clear();
    MakeTerrain(Seed);
    AnalyseAndPublish();
    ASSERT_GT(Walkable.size(), 100u) << "terrain " << Seed;
    FRandom R(Seed + 500);
    for (int32 Q = 0; Q < 8; ++Q) {
      const FVector From = Walkable[size_t(R.Next() * double(Walkable.size()))];
      const FVector To = Walkable[size_t(R.Next() * double(Walkable.size()))];
      const std::string Where = "terrain " + std::to_string(Seed) + " query " + std::to_string(Q);
      ++Queries;
      // The searches alone.
      const FNavGridPathPlan Ref = Plan(From, To, true, false);
      const FNavGridPathPlan Fast = Plan(From, To, false, false);
      ASSERT_EQ(Ref.GridTileParts, Fast.GridTileParts) << Where;
      EXPECT_EQ(Ref.GoalTile, Fast.GoalTile) << Where;
      ASSERT_EQ(Ref.IsValidForFollowing(), Fast.IsValidForFollowing()) << Where;
      if (!Ref.IsValidForFollowing()) continue;
      ++Found;
      CrossedParts += Ref.GridTileParts.size() > 1 ? 1 : 0;
      EXPECT_EQ(Ref.TilePath.TileOrder.front(), Fast.TilePath.TileOrder.front()) << Where;
      EXPECT_EQ(Ref.TilePath.TileOrder.back(), Fast.TilePath.TileOrder.back()) << Where;
      SameTiles += Ref.TilePath.TileOrder == Fast.TilePath.TileOrder ? 1 : 0;
      const double RefLength = PathLength(Ref), FastLength = PathLength(Fast);
      EXPECT_NEAR(FastLength, RefLength, 0.1 * RefLength + 1.0) << Where;

      // With the funnel.
      const FNavGridPathPlan RefSmooth = Plan(From, To, true, true);
      const FNavGridPathPlan FastSmooth = Plan(From, To, false, true);
      ASSERT_FALSE(FastSmooth.TilePath.TileOrder.empty()) << Where;
      EXPECT_EQ(RefSmooth.TilePath.TileOrder.front(), FastSmooth.TilePath.TileOrder.front()) << Where;
      EXPECT_EQ(RefSmooth.TilePath.TileOrder.back(), FastSmooth.TilePath.TileOrder.back()) << Where;
      const double RefSmoothLength = PathLength(RefSmooth), FastSmoothLength = PathLength(FastSmooth);
      EXPECT_LE(FastSmoothLength, 1.1 * RefSmoothLength + 100.0) << Where;
      EXPECT_GE(FastSmoothLength, 0.75 * RefSmoothLength - 100.0) << Where;
      EXPECT_LE(FastSmoothLength, FastLength + 1.0) << Where << ": the funnel never lengthens the walk";
      Straightened += FastSmooth.TilePath.TileOrder.size() < Fast.TilePath.TileOrder.size() ? 1 : 0;
      if (ClearsTheBoxes(Fast)) EXPECT_TRUE(ClearsTheBoxes(FastSmooth)) << Where << ": the funnel cut a box's corner";
      if (StaysAboveTheGround(Fast)) EXPECT_TRUE(StaysAboveTheGround(FastSmooth)) << Where << ": the funnel cut into a rise";
    }
  }
  EXPECT_GE(SameTiles * 10, Found * 9) << SameTiles << " of " << Found;
  EXPECT_GT(Found, Queries / 2);
  EXPECT_GT(CrossedParts, Found / 5) << "paths cross the grid-tile border";
  EXPECT_GT(Straightened, Found / 2);
}

// A part whose tile map loses a tile is searched afresh, not through its old index, and the
// indexes of released parts leave the table as it grows.
TEST(NavPathIndexTest, AChangedPartIsIndexedAfreshAndReleasedPartsLeave) {
  auto Part = std::make_shared<FKestruneGridTilePart>();
  for (int32 X = 0; X < 3; ++X) {
    FKestrunePathTileData Data;
    Data.Tile = FKestruneTile(X, 0, 0);
    if (X > 0) Data.Connections[FKestruneTile(X - 1, 0, 0)] = {FKestrunePathConnection()};
    if (X < 2) Data.Connections[FKestruneTile(X + 1, 0, 0)] = {FKestrunePathConnection()};
    Part->PathTileMap[Data.Tile] = Data;
  }
  const auto Before = NavGridPathIndex::Get(Part, 100);
  ASSERT_EQ(Before->Num(), 3);
  EXPECT_EQ(Before->Links[Before->FirstLink[size_t(Before->Find({1, 0, 0}))]].ToIndex, Before->Find({0, 0, 0}));
  EXPECT_EQ(NavGridPathIndex::Get(Part, 100), Before) << "kept while the part is unchanged";
  Part->RemoveTileFromPart(FKestruneTile(2, 0, 0));
  const auto After = NavGridPathIndex::Get(Part, 100);
  EXPECT_EQ(After->Num(), 2);
  EXPECT_EQ(After->Find({2, 0, 0}), -1);
  const int32 Middle = After->Find({1, 0, 0});
  EXPECT_EQ(After->FirstLink[size_t(Middle) + 1] - After->FirstLink[size_t(Middle)], 1u) << "the link to the gone tile";

  for (int32 I = 0; I < 2000; ++I) NavGridPathIndex::Get(std::make_shared<FKestruneGridTilePart>(), 100);
  EXPECT_LT(NavGridPathIndex::NumCached(), 600u) << "released parts do not pile up";
}

}  // namespace

namespace {

class NavCorridorFunnelTest : public FEngineTestFixture {
 protected:
  static FVector Floor(const FKestruneTile& T) { return FVector(T.X * 100.0 + 50.0, T.Y * 100.0 + 50.0, 0.0); }
  // One part holding the corridor's tiles on a floor, each linked to its neighbours in the list.
  std::shared_ptr<FKestruneGridTilePart> MakeCorridor(const TArray<FKestruneTile>& Tiles) {
    auto Part = std::make_shared<FKestruneGridTilePart>();
    for (size_t I = 0; I < Tiles.size(); ++I) {
      FKestrunePathTileData Data;
      Data.Tile = Tiles[I];
      Data.ImpactPointLocations = {Floor(Tiles[I])};
      for (const size_t J : {I - 1, I + 1}) {
        if (J >= Tiles.size()) continue;
        FKestrunePathConnection C;
        C.ConnectingPoint = Floor(Tiles[J]);
        C.ConnectionDistance = float(FVector::Dist(Floor(Tiles[J]), Floor(Tiles[I])));
        C.ConnectionCost = 2.f;
        Data.Connections[Tiles[J]] = {C};
      }
      Part->PathTileMap[Data.Tile] = Data;
    }
    return Part;
  }
  TArray<FVector> Funnel(const TArray<FKestruneTile>& Tiles) {
    auto Plan = std::make_shared<FNavGridPathPlan>();
    auto Part = MakeCorridor(Tiles);
    Plan->GridTileParts = {Part};
    Plan->GoalTile = Tiles.back();
    FPathPlanRequest Request;
    Request.UseFunnelSmoothing = true;
    EXPECT_EQ(NavGridPathPlanner::FindPath(Plan, Request, Tiles.front(), Part, 4, 100, true, World),
              EPathPlanRequestResult::Success_PathFound);
    TArray<FVector> Points;
    for (const FKestruneTile& T : Plan->TilePath.TileOrder) Points.push_back(Plan->TilePath.TilesToVectorMap.at(T));
    return Points;
  }
  void SpawnBox(const FVector& Centre, const FVector& Extent) {
    World->SpawnActor<APathDiffBox>(Centre, FRotator::ZeroRotator)->Shape->SetBoxExtent(Extent);
  }
};

// A slanting corridor of straight and diagonal steps on an open floor pulls straight to its
// ends; a corridor bent round a wall keeps a corner clear of the wall.
TEST_F(NavCorridorFunnelTest, TheCorridorPullsStraightAndRoundAWall) {
  SpawnBox(FVector(0, 0, -50), FVector(3000, 3000, 50));
  const TArray<FKestruneTile> Slant{{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}, {4, 2, 0}, {5, 2, 0}, {6, 3, 0}, {7, 3, 0}};
  const TArray<FVector> Straight = Funnel(Slant);
  ASSERT_EQ(Straight.size(), 2u);
  EXPECT_EQ(Straight.front(), Floor(Slant.front()));
  EXPECT_EQ(Straight.back(), Floor(Slant.back()));

  // Along x, round the end of a wall standing at x = 3 from y = -5 up to y = 1, and back.
  const TArray<FKestruneTile> Round{{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {2, 2, 0}, {3, 2, 0}, {4, 2, 0}, {4, 1, 0}, {5, 0, 0}, {6, 0, 0}};
  SpawnBox(FVector(350, -200, 100), FVector(20, 400, 100));
  const TArray<FVector> Bent = Funnel(Round);
  ASSERT_GE(Bent.size(), 3u);
  FCollisionQueryParams Params;
  for (size_t I = 1; I < Bent.size(); ++I) {
    FHitResult Hit;
    EXPECT_FALSE(QD::Physics::SweepSingleByChannel(World, Hit, Bent[I - 1] + FVector(0, 0, 51), Bent[I] + FVector(0, 0, 51),
                                                   FQuat::Identity, ECC_Visibility, FCollisionShape::MakeSphere(45.f),
                                                   Params))
        << "segment " << I;
  }
  for (const FVector& P : Bent) EXPECT_GE(P.Y, -1.0) << "every corner stays on the corridor's side of the wall";
}

}  // namespace
