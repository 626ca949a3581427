// Queries described by trace profiles: shapes from the profile, the query kind, the merge of
// a complex and a simple query, and the sweep a worker has the game thread start.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Core/Threading.h"
#include "KestruneGame/AISystem/KestruneTraceProfileQueries.h"
#include "KestruneGame/AISystem/RuzavConnectionTests.h"
#include "Object/Reflection.h"
#include "Physics/ShapeComponent.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {
// The box component is the root, so the actor's spawn location is the box's centre. The tests
// reach its extent and collision flags through Shape.
class ATraceProfileBox : public AActor {
  QD_CLASS(ATraceProfileBox, AActor)
  ATraceProfileBox() { RootComponent = Shape = CreateDefaultSubobject<UBoxComponent>("Box"); }
  UBoxComponent* Shape = nullptr;
};
}  // namespace
QD_IMPLEMENT_CLASS(ATraceProfileBox, KestruneGameTests) {}

namespace {

using namespace RuzavTrace;

class RuzavTraceProfileTest : public FEngineTestFixture {
 protected:
  // The extents are half sizes: a box at Z 0 fills Z -10 to 10. The two flags decide which queries
  // can meet it, so a box with bComplex false is found only by a simple query.
  ATraceProfileBox* SpawnBox(const FVector& Location, bool bComplex, bool bSimple) {
    auto* Box = World->SpawnActor<ATraceProfileBox>(Location, FRotator::ZeroRotator);
    Box->Shape->SetBoxExtent(FVector(50, 50, 10));
    Box->Shape->bUseInComplexCollision = bComplex;
    Box->Shape->bUseInSimpleCollision = bSimple;
    return Box;
  }
  // With bBoth the profile asks for a complex and a simple query whose results are merged;
  // otherwise one query runs. Fields not set here keep the defaults of FTraceProfile.
  FTraceProfile Profile(ETraceShape Shape, ETraceType Type, bool bBoth) {
    FTraceProfile P;
    P.ShapeType = Shape;
    P.TraceType = Type;
    P.TraceComplexAndSimple = bBoth;
    return P;
  }
};

TEST(RuzavTraceShapes, ProfilesMakeTheirShapes) {
  FTraceProfile P;
  P.ShapeType = ETraceShape::Box;
  FCollisionShape Shape = ToCollisionShape(MakeShapeArgs(P, 30.f));
  EXPECT_EQ(Shape.ShapeType, FCollisionShape::EShape::Box);
  EXPECT_EQ(Shape.Extent, FVector(30));
  P.ShapeType = ETraceShape::Capsule;
  Shape = ToCollisionShape(MakeShapeArgs(P, 20.f));
  EXPECT_EQ(Shape.GetCapsuleRadius(), 20.f);
  // Without a half height the radius stands in for it, so the capsule of 20 by 20 is a sphere.
  EXPECT_EQ(Shape.GetCapsuleHalfHeight(), 20.f);
  Shape = ToCollisionShape(MakeShapeArgs(P, 20.f, 70.f));
  EXPECT_EQ(Shape.GetCapsuleHalfHeight(), 70.f);
  P.ShapeType = ETraceShape::Line;
  EXPECT_EQ(ToCollisionShape(MakeShapeArgs(P, 20.f)).ShapeType, FCollisionShape::EShape::Line);
  P.IgnoreTouches = true;
  P.TraceComplex = false;
  const FCollisionQueryParams Params = MakeQueryParams(P);
  EXPECT_TRUE(Params.bIgnoreTouches);
  EXPECT_FALSE(Params.bTraceComplex);
  // The profile sets nothing about initial overlaps here, yet the parameters must ask for them, so
  // that a query starting inside a shape can report it.
  EXPECT_TRUE(Params.bFindInitialOverlaps);
}

TEST(RuzavTraceShapes, ASecondQueryAddsOnlyHitsTheFirstDidNotReport) {
  // Only the component's identity and the impact points matter to the merge, so the component
  // needs no actor or world.
  UBoxComponent* A = NewObject<UBoxComponent>(GetTransientPackage());
  auto HitAt = [A](const FVector& Point) {
    FHitResult Hit;
    Hit.Component = A;
    Hit.ImpactPoint = Point;
    return Hit;
  };
  const TArray<FHitResult> First = {HitAt(FVector(0, 0, 0))};
  // Both hits are on the same component as the first. The one 0.0001 away counts as already
  // reported and the one 0.0002 away as new, so the merge's tolerance lies between these two
  // distances.
  const TArray<FHitResult> Second = {HitAt(FVector(0, 0, 0.0001)), HitAt(FVector(0.0002, 0, 0))};
  TArray<FHitResult> Out = First;
  AppendNewHits(Out, First, Second);
  ASSERT_EQ(Out.size(), 2u);
  EXPECT_EQ(Out[1].ImpactPoint, FVector(0.0002, 0, 0));
  A->MarkAsGarbage();
}

TEST_F(RuzavTraceProfileTest, ComplexAndSimpleQueriesMergeByComponent) {
  ATraceProfileBox* Both = SpawnBox(FVector(0, 0, 0), true, true);
  // This box fills Z 5 to 25 and overlaps the lower one, which ends at 10. The query box below,
  // centred at Z 8 with half size 5, fills Z 3 to 13 and so reaches both.
  ATraceProfileBox* SimpleOnly = SpawnBox(FVector(0, 0, 15), false, true);
  TArray<FOverlapResult> Overlaps = {FOverlapResult()};
  const FTraceProfile Overlap = Profile(ETraceShape::Box, ETraceType::Multi, true);
  EXPECT_TRUE(OverlapWithTraceProfile(World, Overlaps, FVector(0, 0, 8), Overlap, MakeShapeArgs(Overlap, 5.f)));
  ASSERT_EQ(Overlaps.size(), 3u) << "appended after what the caller had";
  EXPECT_EQ(Overlaps[1].GetActor(), Both);
  EXPECT_EQ(Overlaps[2].GetActor(), SimpleOnly) << "found only by the simple query, listed after the first's";

  TArray<FHitResult> Hits;
  // Coming down from Z 100, the simple query stops at the upper box's top at 25, while the complex
  // one passes it and stops at 10. The complex hit is still listed first, so merged hits are not
  // ordered by distance.
  const FTraceProfile Line = Profile(ETraceShape::Line, ETraceType::Single, true);
  EXPECT_TRUE(LineTraceWithTraceProfile(World, Hits, FVector(0, 0, 100), FVector(0, 0, -100), Line));
  ASSERT_EQ(Hits.size(), 2u) << "the complex query meets the lower box, the simple one the upper";
  EXPECT_EQ(Hits[0].GetActor(), Both);
  EXPECT_EQ(Hits[1].GetActor(), SimpleOnly);
}

TEST_F(RuzavTraceProfileTest, TestKindsAnswerWithoutResults) {
  SpawnBox(FVector(0, 0, 0), true, true);
  struct FCase {
    ETraceType Type;
    bool bOverlap;
    bool bTrace;
  };
  // Any answers both calls. Blocking answers the overlap but not the line trace, and a kind of 9
  // gets false from both, even though the box is in the way each time.
  const FCase Cases[] = {
      {ETraceType::Any, true, true},
      {ETraceType::Blocking, true, false},
      {ETraceType(9), false, false},
  };
  for (const FCase& C : Cases) {
    const FTraceProfile P = Profile(ETraceShape::Sphere, C.Type, false);
    TArray<FOverlapResult> Overlaps;
    EXPECT_EQ(OverlapWithTraceProfile(World, Overlaps, FVector::ZeroVector, P, MakeShapeArgs(P, 5.f)), C.bOverlap);
    // A true answer from these kinds comes with an empty array, so a caller must not read a first
    // element on the strength of the result alone.
    EXPECT_TRUE(Overlaps.empty());
    TArray<FHitResult> Hits;
    EXPECT_EQ(LineTraceWithTraceProfile(World, Hits, FVector(0, 0, 100), FVector(0, 0, -100), P), C.bTrace);
    EXPECT_TRUE(Hits.empty());
  }
  const FTraceProfile Line = Profile(ETraceShape::Line, ETraceType::Multi, false);
  TArray<FOverlapResult> Overlaps;
  EXPECT_FALSE(OverlapWithTraceProfile(World, Overlaps, FVector::ZeroVector, Line, MakeShapeArgs(Line, 5.f)))
      << "an overlap needs a volume";
  TArray<FHitResult> Hits;
  // The ray runs straight through the box, so it is the null world that makes this false.
  EXPECT_FALSE(LineTraceWithTraceProfile(nullptr, Hits, FVector(0, 0, 100), FVector(0, 0, -100), Line));
}

// A worker's sweep through the game thread, on a clock the test holds still or moves: answered
// when the game thread runs the task; given up (no hit) once 1000 ms pass without it, or at
// once when the job is cancelled. A task that runs after the worker gave up changes nothing.
TEST_F(RuzavTraceProfileTest, ASweepFromTheGameThreadWaitsAtMostOneSecond) {
  SpawnBox(FVector(0, 0, 0), true, true);
  const FTraceProfile P = Profile(ETraceShape::Capsule, ETraceType::Single, false);
  FTraceShapeArgs Shape;
  Shape.CollisionShapeType = ETraceShape::Capsule;
  Shape.Radius = 25.f;
  Shape.Extent = 50.f;
  const FVector Start(0, 0, 200), End(0, 0, -100);
  // The same sweep made directly on this thread is the reference for the answered case. It has to
  // hit, since Direct[0] is read below.
  TArray<FHitResult> Direct;
  ASSERT_TRUE(TraceWithTraceProfile(World, Direct, Start, End, P, Shape));

  enum class EGameThread { Pumps, Stalls, StallsButCancelled };
  struct FCase {
    const char* Name;
    EGameThread GameThread;
    bool bHit;
    double MinWaited;  // seconds of the clock the worker waited at least
  };
  const FCase Cases[] = {
      {"answered", EGameThread::Pumps, true, 0.0},
      {"game thread stalls", EGameThread::Stalls, false, 1.0},
      {"cancelled", EGameThread::StallsButCancelled, false, 0.0},
  };
  struct FHeldClock {
    FHeldClock() { FPlatformTime::SetFakeTimeForTesting(100.0); }
    ~FHeldClock() { FPlatformTime::ClearFakeTimeForTesting(); }
  };
  for (const FCase& C : Cases) {
    // Empties the queue first, so that a task left from earlier cannot add to the count of 1
    // expected from the last Pump.
    FGameThreadQueue::Get().Pump();
    // The clock is held at 100 before the worker starts, so the worker never reads real time. Its
    // destructor restores the real clock even when an ASSERT leaves the test early.
    const FHeldClock Clock;
    std::atomic<bool> bKeepRunning = C.GameThread != EGameThread::StallsButCancelled;
    std::atomic<bool> bDone = false;
    // Starts as true, so the false expected of the two stalled cases has to come from the sweep.
    bool bResult = true;
    TArray<FHitResult> Hits;
    std::thread Worker([&] {
      const RuzavConnectionTests::FContext Context{World, &bKeepRunning};
      bResult = RuzavConnectionTests::SweepFromGameThread(Context, Hits, Start, End, P, Shape);
      // Set last, after bResult and Hits are written, so the loop below ends only once the sweep
      // has returned.
      bDone = true;
    });
    // This thread plays the game thread. In the cancelled case it neither pumps nor moves the
    // clock, so a worker that ignored bKeepRunning would wait for ever and the loop would not end.
    while (!bDone) {
      if (C.GameThread == EGameThread::Pumps) {
        FGameThreadQueue::Get().Pump();
      } else if (C.GameThread == EGameThread::Stalls) {
        // Twenty turns of 0.05 make up the second. The clock may run on before the worker notices,
        // which is why the time waited is checked only from below.
        FPlatformTime::AdvanceFakeTimeForTesting(0.05);
      }
      std::this_thread::yield();
    }
    Worker.join();
    const double Waited = FPlatformTime::Seconds() - 100.0;
    EXPECT_EQ(bResult, C.bHit) << C.Name;
    EXPECT_GE(Waited, C.MinWaited) << C.Name;
    if (C.bHit) {
      ASSERT_EQ(Hits.size(), Direct.size()) << C.Name;
      EXPECT_EQ(Hits[0].ImpactPoint, Direct[0].ImpactPoint) << C.Name;
    } else {
      // The abandoned task is still queued and runs here, after the worker's call has returned. It
      // must not rely on anything from that call, nor write to the caller's Hits.
      EXPECT_EQ(FGameThreadQueue::Get().Pump(), 1) << "the late task still runs, " << C.Name;
      EXPECT_TRUE(Hits.empty()) << C.Name;
    }
  }
}

}  // namespace

#include "Object/DataAssetLoader.h"

namespace {

TEST(RuzavDefaultProfile, TheDefaultProfileAndItsTraceProfilesLoad) {
  auto* Profile = Cast<UNavGenerationDataAsset>(
      FDataAssetLoader::LoadAsset("/Game/AISystem/Navigation/DA_NavGeneration_Default.DA_NavGeneration_Default"));
  ASSERT_NE(Profile, nullptr);
  const FNavGenerationData& Data = Profile->NavGenerationData;
  EXPECT_EQ(Data.GridSize, 16);
  EXPECT_EQ(Data.CharacterGridCoverage, FIntVector(1, 1, 1));
  EXPECT_EQ(Data.CollisionProfile, FName("Nav_SmallCharacter"));
  const UNavGenerationDataTraceProfiles* Traces = Data.TraceProfiles.Get();
  ASSERT_NE(Traces, nullptr);
  // An overlap profile needs a shape with volume, because a Line profile makes
  // OverlapWithTraceProfile return false.
  EXPECT_EQ(Traces->OctreeOverlapProfile.ShapeType, ETraceShape::Box);
  // Multi fills the result array, whereas Any and Blocking would leave the overlapped components
  // unknown.
  EXPECT_EQ(Traces->CharacterCapsuleOverlapProfile.TraceType, ETraceType::Multi);
  EXPECT_EQ(Traces->NeighborTraceProfile.ShapeType, ETraceShape::Sphere);
  EXPECT_EQ(Traces->GridConnectionProfile.ShapeType, ETraceShape::Capsule);
  // Each analysis takes its own copy with the profile's collision profile; the asset stays.
  const FNavTraceProfilesCopy Copy = Traces->MakeAnalysisCopy("Druvel");
  EXPECT_EQ(Copy.SurfaceTraceProfile.CollisionProfile, FName("Druvel"));
  EXPECT_EQ(Traces->SurfaceTraceProfile.CollisionProfile, FName("Nav_SmallCharacter"));
}

}  // namespace
