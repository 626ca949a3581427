// Line traces and capsule overlaps against boxes, spheres, capsules and planes.

#include <gtest/gtest.h>

#include <cmath>

#include "Object/Reflection.h"
#include "Physics/CollisionQueries.h"
#include "Physics/HeightFieldComponent.h"
#include "Physics/ShapeComponent.h"
#include "Testing/EngineTestFixture.h"
#include "World/Actor.h"
#include "World/World.h"

namespace {

// Spawns actors whose root is a single collision shape, then runs traces, sweeps and overlaps
// through the world and compares hits with positions worked out by hand. The queries go by the
// pawn channel or by a named profile, so whether a shape blocks, is only touched or is passed
// depends on its responses as well as on its geometry. Shapes are sized through their setters
// after spawning, and the queries that follow must see the new size.
template <class TShape>
class TShapeActor : public AActor {
 public:
  TShape* Shape = nullptr;
};

class ABoxActor : public AActor {
  QD_CLASS(ABoxActor, AActor)
  ABoxActor() { RootComponent = Shape = CreateDefaultSubobject<UBoxComponent>("Box"); }
  UBoxComponent* Shape = nullptr;
};
class ASphereActor : public AActor {
  QD_CLASS(ASphereActor, AActor)
  ASphereActor() { RootComponent = Shape = CreateDefaultSubobject<USphereComponent>("Sphere"); }
  USphereComponent* Shape = nullptr;
};
class ACapsuleActor : public AActor {
  QD_CLASS(ACapsuleActor, AActor)
  ACapsuleActor() { RootComponent = Shape = CreateDefaultSubobject<UCapsuleComponent>("Capsule"); }
  UCapsuleComponent* Shape = nullptr;
};
class AHeightFieldActor : public AActor {
  QD_CLASS(AHeightFieldActor, AActor)
  AHeightFieldActor() { RootComponent = Shape = CreateDefaultSubobject<UHeightFieldComponent>("Field"); }
  UHeightFieldComponent* Shape = nullptr;
};
class APlaneActor : public AActor {
  QD_CLASS(APlaneActor, AActor)
  APlaneActor() { RootComponent = Shape = CreateDefaultSubobject<UPlaneComponent>("Plane"); }
  UPlaneComponent* Shape = nullptr;
};

}  // namespace

QD_IMPLEMENT_CLASS(ABoxActor, QDPhysicsTests) {}
QD_IMPLEMENT_CLASS(ASphereActor, QDPhysicsTests) {}
QD_IMPLEMENT_CLASS(ACapsuleActor, QDPhysicsTests) {}
QD_IMPLEMENT_CLASS(APlaneActor, QDPhysicsTests) {}
QD_IMPLEMENT_CLASS(AHeightFieldActor, QDPhysicsTests) {}

namespace {

class CollisionQueriesTest : public FEngineTestFixture {
 protected:
  template <class T>
  T* Spawn(const FVector& Location, const FRotator& Rotation = FRotator::ZeroRotator) {
    return World->SpawnActor<T>(Location, Rotation);
  }
  // Traces straight down on the pawn channel from From to Depth units below it. The result is true
  // only for a blocking hit, so a shape that merely overlaps pawns gives false.
  bool TraceDown(const FVector& From, double Depth, FHitResult& Hit, const FCollisionQueryParams& Params = {}) {
    return QD::Physics::LineTraceSingleByChannel(World, Hit, From, From - FVector(0, 0, Depth), ECC_Pawn, Params);
  }
};

TEST_F(CollisionQueriesTest, LineTracesHitEachShapeAtItsSurface) {
  auto* Box = Spawn<ABoxActor>(FVector(0, 0, 0));
  Box->Shape->SetBoxExtent(FVector(50, 50, 10));
  auto* Sphere = Spawn<ASphereActor>(FVector(500, 0, 0));
  Sphere->Shape->SetSphereRadius(20);
  auto* Capsule = Spawn<ACapsuleActor>(FVector(1000, 0, 0));
  Capsule->Shape->SetCapsuleSize(10, 40);
  auto* Plane = Spawn<APlaneActor>(FVector(2000, 0, -100));

  struct FCase {
    FVector From;
    double ExpectedZ;
    UPrimitiveComponent* Component;
  };
  // Each expected height is the component's Z plus the shape's reach upwards: 0 + 10 for the box,
  // 0 + 20 for the sphere, -100 for the plane. The capsule gives 40, not 50, because its half
  // height already includes the hemispheres.
  const FCase Cases[] = {{FVector(10, 10, 100), 10.0, Box->Shape},
                         {FVector(500, 0, 100), 20.0, Sphere->Shape},
                         {FVector(1000, 0, 100), 40.0, Capsule->Shape},
                         {FVector(2000, 0, 100), -100.0, Plane->Shape}};
  for (const FCase& Case : Cases) {
    FHitResult Hit;
    ASSERT_TRUE(TraceDown(Case.From, 1000, Hit)) << Case.From.X;
    EXPECT_NEAR(Hit.ImpactPoint.Z, Case.ExpectedZ, 0.05) << Case.From.X;
    EXPECT_NEAR(Hit.ImpactNormal.Z, 1.0, 1e-3);
    EXPECT_EQ(Hit.GetComponent(), Case.Component);
    EXPECT_FALSE(Hit.bStartPenetrating);
  }
  FHitResult Miss;
  // At X = 300 the ray passes between the box and the sphere. It ends at 100 - 150 = -50, above
  // the plane at -100, while a depth of 250 ends at -150 and crosses it.
  EXPECT_FALSE(TraceDown(FVector(300, 0, 100), 150, Miss)) << "the plane lies below the end";
  EXPECT_TRUE(TraceDown(FVector(300, 0, 100), 250, Miss));
  EXPECT_EQ(Miss.GetComponent(), Plane->Shape);
}

// A box's face is met exactly, not within the convex cast's tolerance: a long ray's hit lies on
// the face to the last digits, so the side of a nearby whole or half unit it falls on is sure.
TEST_F(CollisionQueriesTest, LineTracesMeetABoxExactlyOnItsFace) {
  // The top face lies at -50.52 + 50 = -0.52, a height off any whole or half unit, so a small
  // error in the hit would show.
  auto* Floor = Spawn<ABoxActor>(FVector(0, 0, -50.52));
  Floor->Shape->SetBoxExtent(FVector(2000, 2000, 50));
  auto* Turned = Spawn<ABoxActor>(FVector(5000, 0, 0), FRotator(0, 45, 0));
  Turned->Shape->SetBoxExtent(FVector(100, 100, 100));
  struct FCase {
    FVector From, To;
    bool bHit;
    FVector Point, Normal;
  };
  // Half the diagonal of the turned box, about 141.42, which puts its corner at X = 5000 - 141.42.
  // From there the face runs at 45 degrees, so a ray at Y = 50 meets it 50 further on, at about X
  // = 4908.58.
  const double R = 100.0 * std::sqrt(2.0);
  const FCase Cases[] = {
      {FVector(49.5, 49.5, 149.5), FVector(49.5, 49.5, -100.55), true, FVector(49.5, 49.5, -0.52), FVector(0, 0, 1)},
      {FVector(-1500.25, 730.75, 1000), FVector(-1500.25, 730.75, -1000), true, FVector(-1500.25, 730.75, -0.52),
       FVector(0, 0, 1)},
      // The turned box's corner points along -X; a ray along +X beside it meets the face behind.
      {FVector(4000, 50, 0), FVector(6000, 50, 0), true, FVector(5000 - R + 50, 50, 0),
       FVector(-std::sqrt(0.5), std::sqrt(0.5), 0)},
      {FVector(0, 0, 500), FVector(0, 0, 0), false, {}, {}},           // ends above the floor
      {FVector(2100, 0, -0.52), FVector(2100, 0, -100), false, {}, {}},  // beside it
  };
  for (const FCase& C : Cases) {
    FHitResult Hit;
    const bool bHit = QD::Physics::LineTraceSingleByChannel(World, Hit, C.From, C.To, ECC_Pawn, {});
    ASSERT_EQ(bHit, C.bHit) << C.From.X << " " << C.From.Y;
    // A miss has no point or normal to compare, so the remaining checks are for hits only.
    if (!bHit) continue;
    EXPECT_NEAR(Hit.ImpactPoint.X, C.Point.X, 1e-6);
    EXPECT_NEAR(Hit.ImpactPoint.Y, C.Point.Y, 1e-6);
    EXPECT_NEAR(Hit.ImpactPoint.Z, C.Point.Z, 1e-9) << C.From.X;
    // A line has no thickness, so the place where the trace stops and the point of contact must be
    // the very same value. For a swept shape the two differ.
    EXPECT_EQ(Hit.Location, Hit.ImpactPoint);
    EXPECT_NEAR((Hit.ImpactNormal - C.Normal).Size(), 0.0, 1e-6) << C.From.X << " " << C.From.Y;
  }
}

TEST_F(CollisionQueriesTest, ClosestHitWinsAndStartingInsideIsPenetrating) {
  auto* Low = Spawn<ABoxActor>(FVector(0, 0, 0));
  Low->Shape->SetBoxExtent(FVector(50, 50, 10));
  auto* High = Spawn<ABoxActor>(FVector(0, 0, 100));
  High->Shape->SetBoxExtent(FVector(50, 50, 10));
  FHitResult Hit;
  ASSERT_TRUE(TraceDown(FVector(0, 0, 300), 1000, Hit));
  EXPECT_EQ(Hit.GetActor(), High);
  // The upper box spans Z 90 to 110, so a start at 105 is inside it. The trace reports that box at
  // once and does not go on to the lower one.
  ASSERT_TRUE(TraceDown(FVector(0, 0, 105), 1000, Hit));
  EXPECT_TRUE(Hit.bStartPenetrating);
  EXPECT_EQ(Hit.GetActor(), High);

  // The last argument names an actor the query leaves out, so the same ray now passes the upper
  // box and reaches the lower.
  FCollisionQueryParams IgnoreHigh("Test", false, High);
  ASSERT_TRUE(TraceDown(FVector(0, 0, 300), 1000, Hit, IgnoreHigh));
  EXPECT_EQ(Hit.GetActor(), Low);
}

TEST_F(CollisionQueriesTest, ComplexAndSimpleSetsAndResponsesFilterShapes) {
  auto* ComplexOnly = Spawn<ABoxActor>(FVector(0, 0, 0));
  ComplexOnly->Shape->SetBoxExtent(FVector(50, 50, 10));
  // The flag is a plain field written with no call to the scene, so the queries must honour its
  // current value. The shape now belongs to the complex set only.
  ComplexOnly->Shape->bUseInSimpleCollision = false;
  FHitResult Hit;
  EXPECT_FALSE(TraceDown(FVector(0, 0, 100), 1000, Hit));
  FCollisionQueryParams Complex("Test", true);
  EXPECT_TRUE(TraceDown(FVector(0, 0, 100), 1000, Hit, Complex));

  // Changing a response writes to the component alone and does not mark the shape as changed. The
  // next query must still see it, so a response copied into the scene when the shape is made would
  // fail here.
  ComplexOnly->Shape->SetCollisionResponseToChannel(ECC_Pawn, ECR_Ignore);
  EXPECT_FALSE(TraceDown(FVector(0, 0, 100), 1000, Hit, Complex));
  ComplexOnly->Shape->SetCollisionResponseToChannel(ECC_Pawn, ECR_Overlap);
  EXPECT_FALSE(TraceDown(FVector(0, 0, 100), 1000, Hit, Complex)) << "an overlap response does not stop a trace";
}

TEST_F(CollisionQueriesTest, CapsuleOverlapsReportPenetrationNotTouching) {
  auto* Floor = Spawn<ABoxActor>(FVector(0, 0, 0));
  Floor->Shape->SetBoxExtent(FVector(200, 200, 10));
  auto* Plane = Spawn<APlaneActor>(FVector(0, 0, -500));
  auto* Ball = Spawn<ASphereActor>(FVector(0, 0, 300));
  Ball->Shape->SetSphereRadius(30);
  Ball->Shape->SetCollisionResponseToChannel(ECC_Pawn, ECR_Overlap);
  const FCollisionShape Capsule = FCollisionShape::MakeCapsule(20, 50);

  TArray<FOverlapResult> Overlaps;
  // The result tells whether anything blocks, not whether the list has entries. At Z = 65 the
  // capsule's bottom is at 65 - 50 = 15, clear of the floor's top at 10; at 55 it is at 5 and
  // sinks in by 5.
  EXPECT_FALSE(QD::Physics::OverlapMultiByChannel(World, Overlaps, FVector(0, 0, 65), FQuat::Identity, ECC_Pawn, Capsule));
  EXPECT_TRUE(Overlaps.empty());
  EXPECT_TRUE(QD::Physics::OverlapMultiByChannel(World, Overlaps, FVector(0, 0, 55), FQuat::Identity, ECC_Pawn, Capsule));
  ASSERT_EQ(Num(Overlaps), 1);
  EXPECT_EQ(Overlaps[0].GetActor(), Floor);

  // The ball only overlaps pawns, so it is listed while the call returns false. The list still has
  // one entry after two calls that found something, so each query starts it afresh.
  EXPECT_FALSE(QD::Physics::OverlapMultiByChannel(World, Overlaps, FVector(0, 0, 300), FQuat::Identity, ECC_Pawn, Capsule));
  ASSERT_EQ(Num(Overlaps), 1);
  EXPECT_FALSE(Overlaps[0].bBlockingHit);
  // The capsule spans Z -570 to -470 and so crosses the plane at -500. X = 1000 keeps it away from
  // the floor box, which ends at 200.
  EXPECT_TRUE(QD::Physics::OverlapMultiByChannel(World, Overlaps, FVector(1000, 0, -520), FQuat::Identity, ECC_Pawn, Capsule));
  EXPECT_EQ(Overlaps[0].GetActor(), Plane);

  auto* Post = Spawn<ACapsuleActor>(FVector(600, 0, 0));
  Post->Shape->SetCapsuleSize(10, 100);
  // The axes are 25 apart and the radii add up to 10 + 20 = 30, so the capsules sink 5 into each
  // other. At Z = 80 the straight parts lie side by side, and the caps play no part.
  EXPECT_TRUE(QD::Physics::OverlapMultiByChannel(World, Overlaps, FVector(625, 0, 80), FQuat::Identity, ECC_Pawn, Capsule));
  EXPECT_EQ(Overlaps[0].GetActor(), Post);
}

TEST_F(CollisionQueriesTest, BoxOverlapsFindASlabCrossingTheWholeBox) {
  auto* Slab = Spawn<ABoxActor>(FVector(0, 0, -30));
  Slab->Shape->SetBoxExtent(FVector(2000, 2000, 50));  // top at 20
  auto* Tilted = Spawn<ABoxActor>(FVector(5000, 0, 0), FRotator(0, 45, 0));
  Tilted->Shape->SetBoxExtent(FVector(100, 100, 100));
  struct FCase {
    FVector Centre;
    double HalfExtent;
    bool bOverlaps;
  };
  // In the last two cases the turned box's face lies 100 from its centre along the diagonal. The
  // probe at 110, 110 has its nearest corner at 90, 90, about 127 out, so it misses, though it
  // lies within the bounds, which reach about 141 on each axis. The probe at 60, 60 has its centre
  // about 85 out, inside the box.
  const FCase Cases[] = {
      {{0, 0, 100}, 400, true},      // the slab runs through the box from side to side
      {{0, 0, 420}, 400, false},     // resting on the slab's top: touching only
      {{0, 0, 150}, 50, false},      // above it
      {{1900, 0, 0}, 400, true},     // across the slab's edge
      {{5000 + 110, 110, 0}, 20, false},  // inside the turned box's bounds, outside the box
      {{5000 + 60, 60, 0}, 20, true},
  };
  for (const FCase& C : Cases) {
    TArray<FOverlapResult> Overlaps;
    QD::Physics::OverlapMultiByChannel(World, Overlaps, C.Centre, FQuat::Identity, ECC_Pawn,
                                       FCollisionShape::MakeBox(FVector(C.HalfExtent)));
    EXPECT_EQ(!Overlaps.empty(), C.bOverlaps) << C.Centre.X << "," << C.Centre.Y << "," << C.Centre.Z;
  }
}

TEST_F(CollisionQueriesTest, HeightFieldsAreSolidBelowTheirSurface) {
  // A 3 x 3 grid, 100 apart, centred on (1000, 0, 50): a ramp rising 100 per step along X.
  auto* Field = Spawn<AHeightFieldActor>(FVector(1000, 0, 50));
  // Input that is refused returns false and must leave the field without a shape, which the trace
  // below confirms. Sizes, heights and range are each tried with a bad value.
  EXPECT_FALSE(Field->Shape->SetHeights(3, 3, 100.f, {0, 0, 0})) << "too few heights";
  EXPECT_FALSE(Field->Shape->SetHeights(3, 3, 100.f, {0, 0, 0, 0, NAN, 0, 0, 0, 0})) << "not a number";
  EXPECT_FALSE(Field->Shape->SetHeights(1, 9, 100.f, {0, 0, 0, 0, 0, 0, 0, 0, 0})) << "a line is no field";
  EXPECT_FALSE(Field->Shape->SetHeightsInRange(3, 3, 100.f, {0, 0, 0, 0, 0, 0, 0, 0, 0}, 1.f, 0.f)) << "an inverted range";
  EXPECT_FALSE(Field->Shape->SetHeightsInRange(3, 3, 100.f, {0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.f, INFINITY)) << "an endless range";
  EXPECT_FALSE(Field->Shape->SetHeightsInRange(3, 3, 100.f, {0, 0, 0}, 0.f, 0.f)) << "too few heights";
  FHitResult Hit;
  EXPECT_FALSE(TraceDown(FVector(1000, 0, 500), 1000, Hit)) << "no heights, no shape";
  // Heights run along X first: each group of three is one row with the same Y, which makes the
  // ramp rise with X.
  ASSERT_TRUE(Field->Shape->SetHeights(3, 3, 100.f, {0, 100, 200, 0, 100, 200, 0, 100, 200}));

  struct FCase {
    FVector From;
    double ExpectedZ;
  };
  // The field covers X 900 to 1100 and its local heights are raised by the component's Z of 50. At
  // X = 920 the point is 20 into the first cell, giving a height of 20 and a world Z of 70; X =
  // 1080 gives 180 + 50 = 230.
  const FCase Cases[] = {{FVector(920, 10, 500), 70.0}, {FVector(1050, 50, 500), 200.0}, {FVector(1080, -80, 500), 230.0}};
  for (const FCase& Case : Cases) {
    ASSERT_TRUE(TraceDown(Case.From, 1000, Hit)) << Case.From.ToString();
    EXPECT_NEAR(Hit.ImpactPoint.Z, Case.ExpectedZ, 0.5) << Case.From.ToString();
    EXPECT_EQ(Hit.Component, Field->Shape);
  }
  EXPECT_FALSE(TraceDown(FVector(1300, 0, 500), 1000, Hit)) << "beside the field";
  // Above the middle of the field the surface is at 100 + 50 = 150, so a start at Z = 100 is
  // already in solid ground.
  ASSERT_TRUE(TraceDown(FVector(1000, 0, 100), 10, Hit)) << "a trace from below the surface starts inside";
  EXPECT_TRUE(Hit.bStartPenetrating);
  float Height = 0.f;
  // This height is in the component's own space: 50 along X gives 150, without the 50 that the
  // component's location adds in the world.
  ASSERT_TRUE(Field->Shape->GetHeightAtLocal(50.0, 0.0, Height));
  EXPECT_FLOAT_EQ(Height, 150.f);
}

// Multi traces list the touching shapes before the first block, then the block; queries by
// profile take the profile's channel and responses.
TEST_F(CollisionQueriesTest, MultiTracesAndProfilesKeepTouchesBeforeTheBlock) {
  auto MakeBox = [&](double Z, ECollisionResponse PawnResponse) {
    auto* Box = Spawn<ABoxActor>(FVector(0, 0, Z));
    Box->Shape->SetBoxExtent(FVector(50, 50, 5));
    Box->Shape->SetCollisionResponseToChannel(ECC_Pawn, PawnResponse);
    return Box;
  };
  ABoxActor* Floor = MakeBox(0, ECR_Block);
  ABoxActor* Low = MakeBox(100, ECR_Overlap);
  ABoxActor* High = MakeBox(200, ECR_Overlap);
  MakeBox(-100, ECR_Overlap);  // beyond the block: never listed
  const FVector Start(0, 0, 400);
  const FVector End(0, 0, -400);
  FCollisionQueryParams Params;
  TArray<FHitResult> Hits;
  ASSERT_TRUE(QD::Physics::LineTraceMultiByChannel(World, Hits, Start, End, ECC_Pawn, Params));
  ASSERT_EQ(Hits.size(), 3u);
  EXPECT_EQ(Hits[0].GetActor(), High);
  EXPECT_EQ(Hits[1].GetActor(), Low);
  EXPECT_EQ(Hits[2].GetActor(), Floor);
  EXPECT_FALSE(Hits[0].bBlockingHit);
  EXPECT_TRUE(Hits[2].bBlockingHit);

  const FCollisionShape Sphere = FCollisionShape::MakeSphere(10);
  ASSERT_TRUE(QD::Physics::SweepMultiByChannel(World, Hits, Start, End, FQuat::Identity, ECC_Pawn, Sphere, Params));
  ASSERT_EQ(Hits.size(), 3u);
  // The contact point lies on the floor's top at 5. The sphere's centre stops about 10 higher, so
  // a check against 5 tells the two apart.
  EXPECT_NEAR(Hits[2].ImpactPoint.Z, 5.0, 0.1);

  Params.bIgnoreTouches = true;
  ASSERT_TRUE(QD::Physics::LineTraceMultiByChannel(World, Hits, Start, End, ECC_Pawn, Params));
  ASSERT_EQ(Hits.size(), 1u);
  Params.bIgnoreTouches = false;
  // With blocks ignored the result is false, as nothing can block. The floor drops out of the list
  // and no longer ends the trace, so the box at -100 is reached and makes the third entry.
  Params.bIgnoreBlocks = true;
  EXPECT_FALSE(QD::Physics::LineTraceMultiByChannel(World, Hits, Start, End, ECC_Pawn, Params));
  EXPECT_EQ(Hits.size(), 3u) << "with blocks ignored every touch along the line is listed";

  // By profile: a pawn profile that ignores pawns passes a pawn-typed box, not the floor.
  High->Shape->SetCollisionObjectType(ECC_Pawn);
  High->Shape->SetCollisionResponseToChannel(ECC_Pawn, ECR_Block);
  FHitResult Hit;
  // The upper box now blocks pawns, yet the trace passes it because the profile ignores the box's
  // own type. Both sides count: the shape's response to the query's channel and the query's
  // response to the shape's type.
  ASSERT_TRUE(QD::Physics::LineTraceSingleByProfile(World, Hit, Start, End, "Nav_SmallCharacter"));
  EXPECT_EQ(Hit.GetActor(), Floor);
  ASSERT_TRUE(QD::Physics::LineTraceSingleByProfile(World, Hit, Start, End, "BlockAll"));
  EXPECT_EQ(Hit.GetActor(), High);
  // An unknown profile name gives no hit, although the same line meets blocking boxes under the
  // other profiles.
  EXPECT_FALSE(QD::Physics::LineTraceTestByProfile(World, Start, End, "NoSuchProfile"));
  EXPECT_TRUE(QD::Physics::SweepTestByProfile(World, Start, End, FQuat::Identity, "Druvel", Sphere));

  const FCollisionShape Probe = FCollisionShape::MakeBox(FVector(10));
  // The probe spans Z 90 to 110 and meets only the box at 100, which answers pawns with an
  // overlap. The "any" test counts that and the blocking test does not; at Z = 0 the probe meets
  // the floor, which blocks.
  EXPECT_TRUE(QD::Physics::OverlapAnyTestByProfile(World, FVector(0, 0, 100), FQuat::Identity, "Druvel", Probe));
  EXPECT_FALSE(QD::Physics::OverlapBlockingTestByProfile(World, FVector(0, 0, 100), FQuat::Identity, "Druvel", Probe))
      << "the box only touches pawns";
  EXPECT_TRUE(QD::Physics::OverlapBlockingTestByProfile(World, FVector(0, 0, 0), FQuat::Identity, "Druvel", Probe));
}

}  // namespace
