/*
 * Exercises the grid query subsystem on plain boxes whose cells and distances can be worked out by
 * hand. The fixture tests mostly go through managers in a test world, while the filter tests call
 * static functions on hand-made item lists and need no world. Queries given -1 and false show the
 * raw candidates; those given 0 and true leave the boxes that touch the query.
 */
#include <gtest/gtest.h>

#include "QD_GridQuerySubsystem.h"
#include "QD_InstanceGrid.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/EngineTestFixture.h"
#include "World/Actor.h"

namespace {

class GridQueryTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Subsystem = UWorld::GetSubsystem<UQD_GridQuerySubsystem>(World);
    TagA = Tag("GridTest.A");
    TagAB = Tag("GridTest.A.B");
    TagABC = Tag("GridTest.A.B.C");
  }
  static FGameplayTag Tag(const char* Name) {
    UGameplayTagsManager::Get().AddNativeGameplayTag(Name);
    return FGameplayTag::RequestGameplayTag(Name);
  }
  static FBox Box(double X, double Y, double Width) {
    return FBox(FVector(X - Width / 2, Y - Width / 2, 0), FVector(X + Width / 2, Y + Width / 2, 10));
  }
  UQD_GridQueryManager* NewManager(FGameplayTag GridTag) {
    AActor* Owner = World->SpawnActor<AActor>();
    return Subsystem->AddNewManager(Owner, UQD_GridQueryManager::StaticClass(), GridTag);
  }

  UQD_GridQuerySubsystem* Subsystem = nullptr;
  FGameplayTag TagA, TagAB, TagABC;
};

TEST_F(GridQueryTest, BoxWidthsChooseLevelsByTheStoredReciprocals) {
  FQD_InstanceGrid Grid;
  struct FCase {
    double Width;
    int32 Level;
  };
  // A level's cell is 1000 * 4^level wide and the box must be strictly narrower: 999.9 stays on
  // level 0, 1000 moves up to level 1, 1023999.9 still fits level 5, and 1024000, the width of the
  // coarsest cell, fits none and gives -1.
  for (const FCase& Case : {FCase{0.0, 0}, FCase{999.9, 0}, FCase{1000.0, 1}, FCase{1023999.9, 5}, FCase{1024000.0, -1}}) {
    EXPECT_EQ(Grid.CalcCellLocation(Box(0, 0, Case.Width)).Level, Case.Level) << Case.Width;
  }
  // The box runs from -1 to 0. Cell indices round down, so it lands in cell -1; rounding towards
  // zero would put it in cell 0.
  EXPECT_EQ(Grid.CalcCellLocation(Box(-0.5, 0, 1)).X, -1);
}

TEST_F(GridQueryTest, ATooWideBoxIsRefusedWithTheCoarsestCellInTheMessage) {
  UQD_GridQueryManager* Manager = NewManager(TagA);
  ASSERT_NE(Manager, nullptr);
  // The message prints half sizes, so a width of 1024000 shows as 512000. The returned item keeps
  // its default values instead of the requested index 3.
  const FQD_GridQueryItem Item = Manager->AddInstance(Box(0, 0, 1024000.0), 3);
  EXPECT_TRUE(Item.IsFailed());
  EXPECT_EQ(Item.InstanceIndex, -1);
  EXPECT_FALSE(Item.BoundingBox.IsValid);
  EXPECT_TRUE(Log.Contains("Bounds X=512000.000 Y=512000.000 Z=5.000 exceed grid extents (MaxCellSize=1024000)"));
  EXPECT_TRUE(Log.Contains(FString::Printf(
      "UQD_GridQueryManager::AddInstance - Failed to add instance to grid query subsystem. ManagerID: %d, InstanceIndex: 3",
      Manager->GetManagerID())));
  EXPECT_TRUE(Manager->AddInstance(FBox(), 0).IsFailed());
  EXPECT_TRUE(Log.Contains("UQD_GridQueryManager::AddInstance - Invalid bounds provided"));
}

TEST_F(GridQueryTest, ManagerIdsRunOnAcrossWorldsAndANullOwnerGetsNone) {
  UQD_GridQueryManager* First = NewManager(TagA);
  UWorld* Other = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, nullptr, "OtherGridWorld");
  auto* OtherSubsystem = UWorld::GetSubsystem<UQD_GridQuerySubsystem>(Other);
  AActor* Owner = World->SpawnActor<AActor>();
  UQD_GridQueryManager* Second = OtherSubsystem->AddNewManager(Owner, UQD_GridQueryManager::StaticClass(), TagA);
  // Ids come from one counter shared by the worlds, so the next manager gets the next number
  // although another subsystem made it.
  EXPECT_EQ(Second->GetManagerID(), First->GetManagerID() + 1);
  EXPECT_EQ(Subsystem->AddNewManager(nullptr, UQD_GridQueryManager::StaticClass(), TagA), nullptr);
  EXPECT_EQ(Subsystem->AddNewManager(Owner, UQD_GridQueryManager::StaticClass(), FGameplayTag()), nullptr);
  Other->DestroyWorld(false);
}

TEST_F(GridQueryTest, QueriesReturnCandidateCellsThenTheSpillList) {
  UQD_GridQueryManager* Manager = NewManager(TagA);
  Manager->AddInstance(Box(100, 100, 50), 0);
  Manager->AddInstance(Box(50000, 50000, 50), 1);
  // Move accepts a box too wide for every level: it goes to the spill list.
  const FQD_GridQueryItem Old = Manager->AddInstance(Box(300, 300, 50), 2);
  FQD_GridQueryItem Huge = Old;
  Huge.BoundingBox = Box(0, 0, 2000000);
  EXPECT_TRUE(Manager->Move(Old, Huge, Old.BoundingBox, Huge.BoundingBox));

  TArray<FQD_GridQueryItem> Results;
  // No instance lies near this place, so the single result must have come from the spill list,
  // which does not depend on the query's cells.
  Subsystem->QueryByTag(Box(-90000, -90000, 10), Results, TagA, -1.f, false);
  ASSERT_EQ(Results.size(), 1u);
  EXPECT_EQ(Results[0].InstanceIndex, 2);

  Results.clear();
  Subsystem->QueryByTag(Box(100, 100, 10), Results, TagA, 0.f, true);
  ASSERT_EQ(Results.size(), 2u);  // the near instance, and the spill box that covers it
  EXPECT_EQ(Results[0].InstanceIndex, 0);

  // Removal looks only in the cell of the given box.
  Manager->RemoveInstance(Box(50000, 90000, 50), 1);
  Results.clear();
  Subsystem->QueryByTag(Box(50000, 50000, 10), Results, TagA, -1.f, false);
  // Equality looks at manager and instance index alone, so the null class and the empty box do not
  // matter. Instance 1 is still there because the box given for removal pointed at another cell.
  EXPECT_TRUE(Contains(Results, FQD_GridQueryItem{nullptr, FBox(), Manager->GetManagerID(), 1}));

  // An unknown tag leaves the list as it was, without filtering.
  TArray<FQD_GridQueryItem> Kept = {FQD_GridQueryItem{nullptr, Box(1e6, 1e6, 1), 99, 0}};
  // The kept box lies far beyond a distance of 1, so it would have been dropped had the filter
  // run.
  Subsystem->QueryByTag(Box(0, 0, 10), Kept, TagABC, 1.f, true);
  EXPECT_EQ(Kept.size(), 1u);
}

TEST_F(GridQueryTest, QueryAllSkipsIgnoredTagsAndTheirParentsNotTheirChildren) {
  NewManager(TagA)->AddInstance(Box(0, 0, 10), 10);
  NewManager(TagAB)->AddInstance(Box(0, 0, 10), 20);
  NewManager(TagABC)->AddInstance(Box(0, 0, 10), 30);
  TArray<FQD_GridQueryItem> Results;
  // Ignoring A.B also skips its parent A, while its child A.B.C still answers.
  Subsystem->QueryAll(Box(0, 0, 100), Results, -1.f, FGameplayTagContainer(TagAB), false);
  ASSERT_EQ(Results.size(), 1u);
  EXPECT_EQ(Results[0].InstanceIndex, 30);
}

TEST_F(GridQueryTest, ActorConversionsKeepDuplicatesAndSkipGoneManagers) {
  UQD_GridQueryManager* Manager = NewManager(TagA);
  Manager->AddInstance(Box(0, 0, 10), 0);
  Manager->AddInstance(Box(10, 0, 10), 1);
  UQD_GridQueryManager* Gone = NewManager(TagA);
  Gone->AddInstance(Box(20, 0, 10), 0);
  Subsystem->RemoveManager(Gone);
  TArray<AActor*> Actors;
  Subsystem->QueryByTagGetActors(Box(0, 0, 100), Actors, TagA, -1.f, false);
  // One owner holds both instances and is listed once for each, so a caller that needs distinct
  // actors must remove the repeats.
  EXPECT_EQ(Actors, (TArray<AActor*>{Cast<AActor>(Manager->GetOwner()), Cast<AActor>(Manager->GetOwner())}));
  TArray<FQD_GridQueryItem> Items;
  Subsystem->QueryByTag(Box(0, 0, 100), Items, TagA, -1.f, false);
  EXPECT_EQ(UQD_GridQuerySubsystem::ConvertResultsToActors(World, Items).size(), 2u);
  EXPECT_TRUE(UQD_GridQuerySubsystem::ConvertResultsToActors(nullptr, Items).empty());
}

TEST(GridQueryFilterTest, DistanceAndClassFilters) {
  auto Item = [](double X, UClass* Class = nullptr) {
    return FQD_GridQueryItem{Class, FBox(FVector(X - 5, -5, -5), FVector(X + 5, 5, 5)), 1, static_cast<int32>(X)};
  };
  const FBox Query(FVector(-10, -10, -10), FVector(10, 10, 10));
  TArray<FQD_GridQueryItem> Items = {Item(0), Item(15), Item(16), Item(30)};
  // The gaps to the query box are 0, 0, 1 and 15 for the items at 0, 15, 16 and 30, so a distance
  // of 10 drops the last one. With 0 the item at 15 stays, as its face at 10 meets the query's.
  UQD_GridQuerySubsystem::FilterByAABBDistance(Items, Query, -10.f);  // as 10
  ASSERT_EQ(Items.size(), 3u);
  EXPECT_EQ(Items.back().InstanceIndex, 16);
  UQD_GridQuerySubsystem::FilterByAABBDistance(Items, Query, 0.f);  // touching counts
  EXPECT_EQ(Items.size(), 2u);
  // Zero switches this filter off, unlike the box distance above. A distance of 10 then drops the
  // item at 15.
  UQD_GridQuerySubsystem::FilterByDistance(nullptr, Items, FVector::ZeroVector, 0.f);
  EXPECT_EQ(Items.size(), 2u);
  UQD_GridQuerySubsystem::FilterByDistance(nullptr, Items, FVector::ZeroVector, 10.f);
  EXPECT_EQ(Items.size(), 1u);

  TArray<FQD_GridQueryItem> Typed = {Item(0, AActor::StaticClass()), Item(1, UObject::StaticClass()), Item(2)};
  // The item of the parent class UObject and the one without a class both go; a null filter class
  // matches nothing and empties the list.
  UQD_GridQuerySubsystem::FilterByClassType(Typed, AActor::StaticClass());
  ASSERT_EQ(Typed.size(), 1u);
  UQD_GridQuerySubsystem::FilterByClassType(Typed, nullptr);
  EXPECT_TRUE(Typed.empty());
}

TEST(GridQueryFilterTest, AnisotropicConeKeepsWhatReachesIntoIt) {
  auto Point = [](double X, double Y, double Z) { return FQD_GridQueryItem{nullptr, FBox(FVector(X, Y, Z), FVector(X, Y, Z)), 1, 0}; };
  struct FCase {
    float Pitch, Yaw;
    FQD_GridQueryItem Item;
    bool bKept;
  };
  // The direction to (1000, 600) is atan(0.6), about 30.96 degrees off the axis, so a yaw of 31
  // keeps the point and 30 drops it. A pitch of 0 or 90 rejects even a point on the axis.
  const FCase Cases[] = {
      {10.f, 31.f, Point(1000, 600, 0), true},
      {10.f, 30.f, Point(1000, 600, 0), false},
      {0.f, 30.f, Point(1000, 0, 0), false},
      {90.f, 30.f, Point(1000, 0, 0), false},
      {1.f, 1.f, Point(5000, 0, 0), true},  // on the axis
      {10.f, 10.f, Point(-10, 0, 0), false},  // behind
      // Centre behind the camera, far side ahead: tested normally, and reaches the axis.
      {10.f, 10.f, FQD_GridQueryItem{nullptr, FBox(FVector(-100, -10, -10), FVector(50, 10, 10)), 1, 0}, true},
  };
  for (const FCase& Case : Cases) {
    TArray<FQD_GridQueryItem> Items = {Case.Item};
    UQD_GridQuerySubsystem::FilterByAnisotropicAngle(Items, FVector::ZeroVector, FRotator::ZeroRotator, Case.Pitch, Case.Yaw);
    EXPECT_EQ(Items.size(), Case.bKept ? 1u : 0u) << Case.Pitch << " " << Case.Yaw << " " << Case.Item.BoundingBox.Min.X;
  }
}

}  // namespace
