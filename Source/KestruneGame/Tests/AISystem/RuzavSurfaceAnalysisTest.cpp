// The surface analysis: its stage loop, and the walkable tiles, links, islands and parts it
// finds on simple geometry.

#include <gtest/gtest.h>

#include <cmath>

#include "KestruneGame/AISystem/KestruneRuzavNavigationSubsystem.h"
#include "KestruneGame/AISystem/RuzavSurfaceAnalysis.h"
#include "Object/Reflection.h"
#include "Physics/ShapeComponent.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {
class ASurfaceBox : public AActor {
  QD_CLASS(ASurfaceBox, AActor)
  ASurfaceBox() { RootComponent = Shape = CreateDefaultSubobject<UBoxComponent>("Box"); }
  UBoxComponent* Shape = nullptr;
};
}  // namespace
QD_IMPLEMENT_CLASS(ASurfaceBox, KestruneGameTests) {}

namespace {

using namespace RuzavSurfaceAnalysis;

std::shared_ptr<FRuzavWorkerCounters> Counters() { return std::make_shared<FRuzavWorkerCounters>(); }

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
    size_t Step = 0;
    FStageTable Stages;
    for (int32 S = 0; S < 5; ++S) {
      Stages[S] = [&, S](FJob&) {
        Ran.push_back(S);
        return ERuzavStageResult(Step < C.Results.size() ? C.Results[Step++] : 0);
      };
    }
    RunStages(Worker, Stages);
    EXPECT_EQ(Ran, C.Stages) << C.Name;
  }
}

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

TEST(RuzavSurfaceKinds, TheWalkableSlopeIsInclusive) {
  auto Normal = [](double Degrees) {
    const double R = Degrees * 3.14159265358979323846 / 180.0;
    return FVector(std::sin(R), 0, std::cos(R));
  };
  EXPECT_EQ(ClassifyNormal(Normal(35.0), 35.f), ETileSurfaceType::Walkable);
  EXPECT_EQ(ClassifyNormal(Normal(35.1), 35.f), ETileSurfaceType::Unknown);
  EXPECT_EQ(ClassifyNormal(FVector(0, 0, 2), 35.f), ETileSurfaceType::Walkable);
  EXPECT_EQ(ClassifyNormal(FVector(0, 0, -1), 35.f), ETileSurfaceType::Unknown);
}

class RuzavSurfaceAnalysisTest : public FEngineTestFixture {
 protected:
  ASurfaceBox* SpawnBox(const FVector& Centre, const FVector& Extent) {
    auto* Box = World->SpawnActor<ASurfaceBox>(Centre, FRotator::ZeroRotator);
    Box->Shape->SetBoxExtent(Extent);
    return Box;
  }
  std::unique_ptr<FRuzavSurfaceAnalyzerWorker> Analyse(int32 StepsPerSlice = 10) {
    auto Worker = std::make_unique<FRuzavSurfaceAnalyzerWorker>(Counters());
    Worker->bKeepRunning = true;
    Worker->NavigationWorld = World;
    Worker->GridTile = FKestruneTile(0, 0, 0);
    Worker->StepsPerSlice = StepsPerSlice;
    RuzavSurfaceAnalysis::Analyse(*Worker);
    return Worker;
  }
};

TEST_F(RuzavSurfaceAnalysisTest, AFloorSplitByAWallGivesThreeLinkedIslands) {
  SpawnBox(FVector(800, 800, -50), FVector(2000, 2000, 50));  // floor, top at 0
  SpawnBox(FVector(850, 800, 150), FVector(50, 2000, 150));   // wall on tile column x = 8, top at 300
  auto Worker = Analyse();
  ASSERT_NE(Worker->PathTileMap, nullptr);
  // 18 x 18 columns: the grid tile's 16 x 16 and the ring around it.
  EXPECT_EQ(Worker->PathTileMap->size(), 18u * 18u);
  ASSERT_EQ(Worker->GridTileParts.size(), 3u);
  EXPECT_EQ(Worker->GridTileParts[0]->PathTileMap.size(), 8u * 16u);
  EXPECT_EQ(Worker->GridTileParts[1]->PathTileMap.size(), 16u) << "the wall's top";
  EXPECT_EQ(Worker->GridTileParts[2]->PathTileMap.size(), 7u * 16u);
  for (int32 I = 0; I < 3; ++I) EXPECT_EQ(Worker->GridTileParts[I]->IslandId, I);

  const FKestrunePathTileData& Inner = Worker->PathTileMap->at(FKestruneTile(3, 3, 0));
  EXPECT_EQ(Inner.Connections.size(), 8u) << "its eight neighbours on the floor";
  EXPECT_FLOAT_EQ(Inner.CostToEnter, 2.f) << "the default surface cost";
  EXPECT_NEAR(Inner.ImpactPointLocations[0].Z, 0.0, 0.01);
  EXPECT_TRUE(Worker->PathTileMap->at(FKestruneTile(-1, 3, 0)).IsBorderTile);
  EXPECT_FALSE(Worker->PathTileMap->at(FKestruneTile(3, 3, 0)).Connections.contains(FKestruneTile(3, 3, 3)));
  EXPECT_TRUE(Worker->PathTileMap->at(FKestruneTile(7, 3, 0)).Connections.empty() == false);
  EXPECT_FALSE(Worker->PathTileMap->at(FKestruneTile(7, 3, 0)).Connections.contains(FKestruneTile(8, 3, 3)))
      << "a 300 rise is no step";
  // Both floor islands reach the grid tiles on either side; the wall top reaches along Y.
  EXPECT_EQ(Worker->OutsideGridConnections[FKestruneTile(-1, 0, 0)], (TArray<int32>{0}));
  EXPECT_EQ(Worker->OutsideGridConnections[FKestruneTile(1, 0, 0)], (TArray<int32>{2}));
  EXPECT_EQ(Worker->OutsideGridConnections[FKestruneTile(0, 1, 0)], (TArray<int32>{0, 1, 2}));
}

TEST_F(RuzavSurfaceAnalysisTest, EmptySpaceAndTinySlicesBothFinish) {
  auto Empty = Analyse();
  EXPECT_EQ(Empty->PathTileMap, nullptr) << "nothing found: nothing published";
  EXPECT_TRUE(Empty->GridTileParts.empty());
  SpawnBox(FVector(800, 800, -50), FVector(2000, 2000, 50));
  auto Sliced = Analyse(1);
  ASSERT_NE(Sliced->PathTileMap, nullptr);
  EXPECT_EQ(Sliced->GridTileParts.size(), 1u);
  EXPECT_EQ(Sliced->PathTileMap->at(FKestruneTile(15, 15, 0)).Connections.size(), 8u);
}

}  // namespace
