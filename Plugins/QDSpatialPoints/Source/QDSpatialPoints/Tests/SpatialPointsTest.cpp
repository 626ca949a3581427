// Spatial points: handles from a process-wide counter starting at 0, box queries that include
// edges and ignore height, tag queries that count parent tags, radius queries that measure in
// three dimensions, and level actors whose point lives exactly as long as they play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <tuple>

#include "Physics/ShapeComponent.h"
#include "QD_SpatialPointActor.h"
#include "QD_SpatialPointsWorldSubsystem.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {

class SpatialPointsTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Subsystem = UQD_SpatialPointsWorldSubsystem::Get(World);
    ASSERT_NE(Subsystem, nullptr);
    Parent = UGameplayTagsManager::Get().AddNativeGameplayTag("Test.Spot");
    Child = UGameplayTagsManager::Get().AddNativeGameplayTag("Test.Spot.Nest");
  }
  static FGameplayTagContainer Tags(const FGameplayTag& Tag) {
    FGameplayTagContainer Container;
    Container.AddTag(Tag);
    return Container;
  }
  // The boxes found, ordered by place (the grid's own order is by cell and age).
  static TArray<FBox> BoxesOf(const TArray<FQD_SpatialPoint>& Points) {
    TArray<FBox> Boxes;
    for (const FQD_SpatialPoint& Point : Points) Boxes.push_back(Point.Bounds);
    std::sort(Boxes.begin(), Boxes.end(), [](const FBox& A, const FBox& B) {
      return std::tie(A.Min.X, A.Min.Y, A.Min.Z) < std::tie(B.Min.X, B.Min.Y, B.Min.Z);
    });
    return Boxes;
  }
  TArray<FBox> Query(const FBox& Box) const {
    TArray<FQD_SpatialPoint> Out;
    Subsystem->QuerySpatialPoints(Box, Out);
    return BoxesOf(Out);
  }

  UQD_SpatialPointsWorldSubsystem* Subsystem = nullptr;
  FGameplayTag Parent;
  FGameplayTag Child;
};

TEST_F(SpatialPointsTest, FirstHandleOfAProcessIsZero) {
  // A fresh process of this test: the counter has not been used there yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(Subsystem->AddSpatialPoint(FBox(FVector(0, 0, 0), FVector(1, 1, 1)), {}).Id == 0 ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

TEST_F(SpatialPointsTest, BoxQueriesIncludeEdgesIgnoreHeightAndFindWideBoxes) {
  const FBox Edge(FVector(0, 0, 0), FVector(100, 100, 100));
  const FBox High(FVector(10, 10, 50000), FVector(20, 20, 50100));
  const FBox Wide(FVector(1000, 0, 0), FVector(1600, 50, 50));  // wider than a grid cell
  const int32 First = Subsystem->AddSpatialPoint(Edge, {});
  const int32 Second = Subsystem->AddSpatialPoint(High, {});
  Subsystem->AddSpatialPoint(Wide, {});
  EXPECT_EQ(Second, First + 1);

  EXPECT_EQ(Query(FBox(FVector(100, 100, 0), FVector(200, 200, 0))), (TArray<FBox>{Edge}));
  EXPECT_EQ(Query(FBox(FVector(12, 12, 0), FVector(13, 13, 0))), (TArray<FBox>{Edge, High}));
  EXPECT_EQ(Query(FBox(FVector(1550, 10, 0), FVector(1551, 11, 0))), (TArray<FBox>{Wide}));
  EXPECT_TRUE(Query(FBox(FVector(100.5, 0, 0), FVector(900, 10, 0))).empty());

  // Queries empty the output first.
  TArray<FQD_SpatialPoint> Out(3);
  Subsystem->QuerySpatialPoints(FBox(FVector(5000, 5000, 0), FVector(5001, 5001, 0)), Out);
  EXPECT_TRUE(Out.empty());

  Subsystem->RemoveSpatialPoint(First);
  Subsystem->RemoveSpatialPoint(First);
  Subsystem->RemoveSpatialPoint(FQD_SpatialPointHandle(-5));
  EXPECT_EQ(Subsystem->GetNumSpatialPoints(), 2);
  EXPECT_EQ(Query(FBox(FVector(12, 12, 0), FVector(13, 13, 0))), (TArray<FBox>{High}));
  // A handle is never reused, also after removal.
  EXPECT_GT(Subsystem->AddSpatialPoint(Edge, {}).Id, Second);
}

TEST_F(SpatialPointsTest, TagQueriesCountParentsOfThePointsTags) {
  const FBox ChildBox(FVector(0, 0, 0), FVector(10, 10, 10));
  const FBox ParentBox(FVector(20, 0, 0), FVector(30, 10, 10));
  const FBox Untagged(FVector(40, 0, 0), FVector(50, 10, 10));
  Subsystem->AddSpatialPoint(ChildBox, Tags(Child));
  Subsystem->AddSpatialPoint(ParentBox, Tags(Parent));
  Subsystem->AddSpatialPoint(Untagged, {});
  const FBox All(FVector(-100, -100, 0), FVector(100, 100, 0));
  struct FCase {
    FGameplayTagContainer Required;
    TArray<FBox> Expected;
  };
  const FCase Cases[] = {
      {Tags(Parent), {ChildBox, ParentBox}},
      {Tags(Child), {ChildBox}},
      {{}, {ChildBox, ParentBox, Untagged}},
  };
  for (const FCase& Case : Cases) {
    TArray<FQD_SpatialPoint> Out;
    Subsystem->QuerySpatialPointWithTags(All, Case.Required, Out);
    EXPECT_EQ(BoxesOf(Out), Case.Expected) << Case.Required.ToStringSimple();
  }
}

TEST_F(SpatialPointsTest, RadiusQueriesMeasureToTheBoxInThreeDimensions) {
  const FBox AtRadius(FVector(300, 0, 0), FVector(310, 10, 10));
  const FBox Inside(FVector(-5, -5, -5), FVector(5, 5, 5));
  const FBox Above(FVector(0, 0, 301), FVector(10, 10, 310));
  Subsystem->AddSpatialPoint(AtRadius, {});
  Subsystem->AddSpatialPoint(Inside, {});
  Subsystem->AddSpatialPoint(Above, {});
  const FBox Wide(FVector(-700, -10, -10), FVector(0, 10, 10));  // in the spill list
  Subsystem->AddSpatialPoint(Wide, {});
  TArray<FQD_SpatialPoint> Out;
  Subsystem->QuerySpatialPointsInRadius(FVector::ZeroVector, 300.f, Out);
  EXPECT_EQ(BoxesOf(Out), (TArray<FBox>{Wide, Inside, AtRadius}));
  // A negative radius reaches nothing, the spill list included.
  for (float Radius : {-300.f, std::numeric_limits<float>::quiet_NaN()}) {
    Subsystem->QuerySpatialPointsInRadius(FVector::ZeroVector, Radius, Out);
    EXPECT_TRUE(Out.empty()) << Radius;
  }
}

TEST_F(SpatialPointsTest, PointActorsPointLivesWhileTheActorPlays) {
  auto Spawn = [&](const FVector& At) {
    const FTransform Transform(At);
    auto* Actor = Cast<AQD_SpatialPointActor>(World->SpawnActorDeferred<AQD_SpatialPointActor>(
        AQD_SpatialPointActor::StaticClass(), Transform));
    Actor->PointTags = Tags(Child);
    Actor->BoxComponent->SetBoxExtent(FVector(50, 50, 50));
    Actor->FinishSpawning(Transform);
    return Actor;
  };
  AQD_SpatialPointActor* Actor = Spawn({1000, 0, 0});
  TArray<FQD_SpatialPoint> Out;
  Subsystem->QuerySpatialPointWithTags(FBox(FVector(960, -10, 0), FVector(970, 10, 0)), Tags(Parent), Out);
  ASSERT_EQ(Out.size(), 1u);
  EXPECT_EQ(Out[0].Bounds, FBox(FVector(950, -50, -50), FVector(1050, 50, 50)));
  Actor->Destroy();
  EXPECT_EQ(Subsystem->GetNumSpatialPoints(), 0);

  // Actors of a level that streams in again add their points once each.
  Spawn({0, 0, 0})->Destroy();
  Spawn({0, 0, 0});
  EXPECT_EQ(Subsystem->GetNumSpatialPoints(), 1);
}

}  // namespace
