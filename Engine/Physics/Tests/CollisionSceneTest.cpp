// The world's collision scene: shapes follow their components as they move, resize and go;
// ties keep level order; queries from several threads at once agree.

#include <gtest/gtest.h>

#include <thread>

#include "Object/Reflection.h"
#include "Physics/CollisionQueries.h"
#include "Physics/CollisionScene.h"
#include "Physics/ShapeComponent.h"
#include "Testing/EngineTestFixture.h"
#include "World/Actor.h"
#include "World/World.h"

namespace {

// Checks that the world's collision scene stays in step with its components while boxes are
// spawned, moved, resized, unregistered and destroyed. SpawnBox places a box and sizes it,
// TraceDownAt tells which actor lies below a point, and the scene's shape count shows whether
// entries are left behind. The last two tests cover what callers rely on in the results: an order
// that does not depend on how the scene stores its shapes, and equal answers when threads query at
// the same time.
class ASceneBoxActor : public AActor {
  QD_CLASS(ASceneBoxActor, AActor)
  ASceneBoxActor() { RootComponent = Shape = CreateDefaultSubobject<UBoxComponent>("Box"); }
  UBoxComponent* Shape = nullptr;
};

}  // namespace

QD_IMPLEMENT_CLASS(ASceneBoxActor, QDPhysicsTests) {}

namespace {

class CollisionSceneTest : public FEngineTestFixture {
 protected:
  ASceneBoxActor* SpawnBox(const FVector& Location, const FVector& Extent = FVector(50, 50, 10)) {
    auto* Box = World->SpawnActor<ASceneBoxActor>(Location, FRotator::ZeroRotator);
    Box->Shape->SetBoxExtent(Extent);
    return Box;
  }
  // The trace's result is not needed: the hit starts out empty, so a miss gives a null actor.
  const AActor* TraceDownAt(const FVector& From) {
    FHitResult Hit;
    QD::Physics::LineTraceSingleByChannel(World, Hit, From, From - FVector(0, 0, 1000), ECC_Pawn);
    return Hit.GetActor();
  }
};

TEST_F(CollisionSceneTest, ShapesFollowMovesResizesAndRemovals) {
  ASceneBoxActor* Box = SpawnBox(FVector(0, 0, 0));
  EXPECT_EQ(QD::Physics::GetNumSceneShapes(World), 1);
  EXPECT_EQ(TraceDownAt(FVector(0, 0, 100)), Box);

  Box->SetActorLocation(FVector(5000, 0, 0));
  EXPECT_EQ(TraceDownAt(FVector(0, 0, 100)), nullptr) << "the old place is empty";
  EXPECT_EQ(TraceDownAt(FVector(5000, 0, 100)), Box);

  // The box is centred at X = 5000 and reaches 5050, so 5300 lies beside it. Once its half extent
  // is 400 it reaches 5400 and the same ray meets it.
  EXPECT_EQ(TraceDownAt(FVector(5300, 0, 100)), nullptr);
  Box->Shape->SetBoxExtent(FVector(400, 50, 10));
  EXPECT_EQ(TraceDownAt(FVector(5300, 0, 100)), Box) << "a grown shape is met where it now reaches";

  const FCollisionShape Probe = FCollisionShape::MakeCapsule(20, 50);
  FHitResult Hit;
  EXPECT_TRUE(QD::Physics::SweepSingleByChannel(World, Hit, FVector(5300, 0, 200), FVector(5300, 0, -200),
                                                FQuat::Identity, ECC_Pawn, Probe));
  // Location is the capsule's centre when it stops: the box's top at 10 plus the half height of
  // 50.
  EXPECT_NEAR(Hit.Location.Z, 60.0, 0.5);

  // Unregistering removes the shape from the scene though the component lives on, and registering
  // it again brings it back at its present place and size.
  Box->Shape->UnregisterComponent();
  EXPECT_EQ(QD::Physics::GetNumSceneShapes(World), 0);
  EXPECT_EQ(TraceDownAt(FVector(5000, 0, 100)), nullptr);
  Box->Shape->RegisterComponent();
  EXPECT_EQ(TraceDownAt(FVector(5000, 0, 100)), Box);
  Box->Destroy();
  EXPECT_EQ(QD::Physics::GetNumSceneShapes(World), 0);
}

TEST_F(CollisionSceneTest, SpawningAndDestroyingKeepsTheSceneFlat) {
  for (int32 Round = 0; Round < 5; ++Round) {
    TArray<ASceneBoxActor*> Boxes;
    for (int32 I = 0; I < 50; ++I) Boxes.push_back(SpawnBox(FVector(I * 200.0, Round * 200.0, 0)));
    // Exactly 50 in each round shows that no shape from the round before is still counted.
    EXPECT_EQ(QD::Physics::GetNumSceneShapes(World), 50);
    for (ASceneBoxActor* Box : Boxes) Box->Destroy();
    TickFrames(1);
  }
  EXPECT_EQ(QD::Physics::GetNumSceneShapes(World), 0);
}

TEST_F(CollisionSceneTest, TiesAndOverlapListsKeepLevelOrder) {
  // Spawned first, so first in level order, though the scene meets them in any order.
  ASceneBoxActor* First = SpawnBox(FVector(0, 0, 0));
  ASceneBoxActor* Second = SpawnBox(FVector(0, 0, 0));
  ASceneBoxActor* Third = SpawnBox(FVector(0, 0, 0));
  // The second box now only overlaps pawns, so the trace has two equal blocking hits, the first
  // and the third, to choose between.
  Second->Shape->SetCollisionResponseToChannel(ECC_Pawn, ECR_Overlap);
  EXPECT_EQ(TraceDownAt(FVector(0, 0, 100)), First) << "equal hits keep the first in level order";
  // Moving away and back leaves the position as it was but updates the scene twice. An order based
  // on the latest update would now put this box last.
  First->SetActorLocation(FVector(0, 0, -1));
  First->SetActorLocation(FVector(0, 0, 0));
  EXPECT_EQ(TraceDownAt(FVector(0, 0, 100)), First) << "moving does not change the order";

  TArray<FOverlapResult> Overlaps;
  EXPECT_TRUE(QD::Physics::OverlapMultiByChannel(World, Overlaps, FVector(0, 0, 0), FQuat::Identity, ECC_Pawn,
                                                 FCollisionShape::MakeSphere(20)));
  ASSERT_EQ(Num(Overlaps), 3);
  EXPECT_EQ(Overlaps[0].GetActor(), First);
  // Blocking entries come before overlapping ones, with level order kept inside each group, so the
  // third box stands ahead of the second.
  EXPECT_EQ(Overlaps[1].GetActor(), Third);
  EXPECT_EQ(Overlaps[2].GetActor(), Second) << "overlapping, not blocking: last";
}

TEST_F(CollisionSceneTest, QueriesFromSeveralThreadsAgree) {
  // The boxes form an 8 by 8 grid, 300 apart and 200 wide, so no two touch, and each has its own
  // height. Box 10 stands in column 2, row 1 with its top at 20, so the capsule above it stops at
  // 20 + 50 = 70.
  for (int32 I = 0; I < 64; ++I) SpawnBox(FVector((I % 8) * 300.0, (I / 8) * 300.0, 0), FVector(100, 100, 10 + I));
  const FCollisionShape Probe = FCollisionShape::MakeCapsule(20, 50);
  auto SweepAll = [this, &Probe](TArray<double>& Out) {
    for (int32 I = 0; I < 64; ++I) {
      const FVector At((I % 8) * 300.0 + 40.0, (I / 8) * 300.0, 500.0);
      FHitResult Hit;
      QD::Physics::SweepSingleByChannel(World, Hit, At, At - FVector(0, 0, 1000), FQuat::Identity, ECC_Pawn, Probe);
      // A miss is stored as -1, which no expected height equals, so it cannot pass for a hit.
      Out.push_back(Hit.bBlockingHit ? Hit.Location.Z : -1.0);
    }
  };
  TArray<double> Expected;
  SweepAll(Expected);
  for (int32 I = 0; I < 64; ++I) EXPECT_NEAR(Expected[I], 60.0 + I, 0.5);

  // All four lists exist before a thread starts and the outer array does not grow afterwards. Each
  // thread holds a reference to its own list, so none writes where another does.
  TArray<TArray<double>> Results(4);
  TArray<std::thread> Threads;
  for (TArray<double>& Result : Results) Threads.emplace_back([&SweepAll, &Result] { SweepAll(Result); });
  // Joining comes before the results are read, as a list is complete only when its thread has
  // ended.
  for (std::thread& Thread : Threads) Thread.join();
  // The comparison is exact, without tolerance: the same sweep must give the same number whichever
  // thread runs it.
  for (const TArray<double>& Result : Results) EXPECT_EQ(Result, Expected);
}

}  // namespace
