/*
 * Answers line traces, sweeps and overlap tests against the shapes of a world's collision scene,
 * and looks for a free spot for an actor. A query gathers the shapes whose bounds meet its own and
 * whose response is not Ignore, tests each one, then puts the hits in a repeatable order. Plane
 * rays and sweeps, box rays from outside and box pairs use their own maths; the rest goes to
 * Bullet. The scene's mutex is held shared from gathering until the results are built, because
 * candidates point at shapes the scene owns. The profile versions look up a channel and responses
 * and hand over to the channel versions.
 */
#include "Physics/CollisionQueries.h"

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "Core/Math/Box.h"
#include "Physics/CollisionScene.h"
#include "Physics/HeightFieldComponent.h"
#include "Physics/Private/CollisionSceneInternal.h"
#include "Physics/ShapeComponent.h"
#include "World/Actor.h"
#include "World/Level.h"
#include "World/World.h"

namespace QD::Physics {
namespace {

// Each thread counts its own queries: a query writes nothing another thread reads.
thread_local FQueryStats GStats;
// One observer serves all threads, unlike the counters, and it is read without a lock. Set it
// while no other thread is tracing.
FLineTraceObserver GLineTraceObserver;

// A shape component the query may meet: its scene entry's shape and place.
struct FCandidate {
  UShapeComponent* Component = nullptr;
  // Points into the scene entry or into the thread's LocalShapes. It is good while the scene's
  // lock is held and until the same thread gathers again.
  const btCollisionShape* Shape = nullptr;
  btTransform Transform;
  ECollisionResponse Response = ECR_Ignore;
};

// The Bullet objects a query needs for contact tests, one set per thread (their algorithm
// pools are not shared).
struct FQueryWorld {
  // A query tests one pair at a time: small pools keep each thread's share of memory small.
  static btDefaultCollisionConstructionInfo SmallPools() {
    btDefaultCollisionConstructionInfo Info;
    Info.m_defaultMaxPersistentManifoldPoolSize = 16;
    Info.m_defaultMaxCollisionAlgorithmPoolSize = 16;
    return Info;
  }
  // The order of these members matters: the dispatcher takes a pointer to the configuration, and
  // the world takes pointers to all three, so the world must be built last and destroyed first.
  btDefaultCollisionConfiguration Configuration{SmallPools()};
  btCollisionDispatcher Dispatcher{&Configuration};
  btDbvtBroadphase Broadphase;
  // Holds no objects of its own here; queries use it to run contactPairTest on two temporary
  // objects.
  btCollisionWorld World{&Dispatcher, &Broadphase, &Configuration};
  // Shapes made for a query whose component changed its sizes without its setters.
  TArray<std::unique_ptr<btCollisionShape>> LocalShapes;
};
// Built on a thread's first use and kept until that thread ends.
FQueryWorld& GetQueryWorld() {
  thread_local FQueryWorld QueryWorld;
  return QueryWorld;
}

// The response of a component to the query, both ways: the weaker one wins.
ECollisionResponse CombinedResponse(const UShapeComponent* Component, ECollisionChannel Channel,
                                    const FCollisionResponseParams& ResponseParams) {
  const ECollisionResponse Theirs = Component->Responses.GetResponse(Channel);
  const ECollisionResponse Ours = ResponseParams.CollisionResponse.GetResponse(Component->ObjectType);
  // Relies on the enum rising from Ignore through Overlap to Block. A component that blocks the
  // channel, met by a query that only overlaps its object type, gives Overlap.
  return std::min(Theirs, Ours);
}

// False for an actor without a level and for one whose level is not, or no longer, among the
// world's levels.
bool IsWorldLevel(const UWorld* World, const ULevel* Level) {
  const TArray<ULevel*>& Levels = World->GetLevels();
  return Level && std::find(Levels.begin(), Levels.end(), Level) != Levels.end();
}

// The shapes of the scene whose bounds meet QueryBounds and that the query responds to. The
// caller holds the scene's lock shared while it uses them.
void GatherCandidates(const UWorld* World, const FCollisionScene& Scene, ECollisionChannel Channel,
                      const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParams,
                      const FBox& QueryBounds, TArray<FCandidate>& Out) {
  Out.clear();
  FQueryWorld& QueryWorld = GetQueryWorld();
  // Frees the shapes made for this thread's previous query, so candidates from that query must no
  // longer be in use.
  QueryWorld.LocalShapes.clear();
  Scene.ForEachInBounds(QueryBounds, [&](const FSceneEntry& Entry) {
    UShapeComponent* Component = Entry.Component.Get();
    if (!Component || !Component->IsRegistered() || !Component->IsQueryCollisionEnabled()) return;
    const AActor* Actor = Component->GetOwner();
    if (!IsValid(Actor) || Actor->IsActorBeingDestroyed() || Params.IsIgnored(Actor)) return;
    if (Params.IsIgnored(Component)) return;
    // A complex trace meets shapes flagged for complex collision, a simple one those flagged for
    // simple collision. A shape with both flags answers both.
    if (Params.bTraceComplex ? !Component->bUseInComplexCollision : !Component->bUseInSimpleCollision) return;
    const ECollisionResponse Response = CombinedResponse(Component, Channel, ResponseParams);
    if (Response == ECR_Ignore) return;
    if (!IsWorldLevel(World, Actor->GetLevel())) return;
    FCandidate C;
    C.Component = Component;
    C.Response = Response;
    // The key tells whether the entry still matches the component's present sizes. If it does not,
    // this query builds its own shape and leaves the entry alone, because the lock is held shared
    // and other threads may be reading it.
    if (Entry.Key == MakeShapeKey(Component)) {
      C.Shape = Entry.Shape.get();
      C.Transform = Entry.Transform;
    } else {
      std::unique_ptr<btCollisionShape> Local = MakeShape(Component);
      if (!Local) return;
      C.Shape = Local.get();
      C.Transform = MakeShapeTransform(Component);
      // Moving the owner does not move the shape itself, so C.Shape stays valid, also when the
      // array grows.
      QueryWorld.LocalShapes.push_back(std::move(Local));
    }
    Out.push_back(C);
  });
}

// The order a walk over the world visits shapes in: its levels, each level's actors, each
// actor's components. Results that tie keep the one met first on that walk.
int32 ComponentIndex(const UShapeComponent* Component) {
  TArray<UShapeComponent*> Shapes;
  Component->GetOwner()->GetComponents(Shapes);
  return static_cast<int32>(std::find(Shapes.begin(), Shapes.end(), Component) - Shapes.begin());
}

// A strict order for sorting: comparing a component with itself gives false. Both levels can be
// relied on to be set, since GatherCandidates drops actors outside the world's levels.
bool ComesBefore(const UWorld* World, const UShapeComponent* A, const UShapeComponent* B) {
  const AActor* ActorA = A->GetOwner();
  const AActor* ActorB = B->GetOwner();
  if (ActorA == ActorB) return ComponentIndex(A) < ComponentIndex(B);
  const ULevel* LevelA = ActorA->GetLevel();
  const ULevel* LevelB = ActorB->GetLevel();
  if (LevelA != LevelB) {
    const TArray<ULevel*>& Levels = World->GetLevels();
    return std::find(Levels.begin(), Levels.end(), LevelA) < std::find(Levels.begin(), Levels.end(), LevelB);
  }
  // Whichever of the two actors turns up first decides, so one pass is enough and neither index is
  // needed.
  for (const TObjectPtr<AActor>& Actor : LevelA->Actors) {
    if (Actor.Get() == ActorA) return true;
    if (Actor.Get() == ActorB) return false;
  }
  return false;
}

// Taking the minimum and maximum per axis lets the segment run in any direction. From (0,0,10) to
// (0,0,-10) with Reach 5 the box spans (-5,-5,-15) to (5,5,15).
FBox SegmentBounds(const FVector& Start, const FVector& End, double Reach) {
  return FBox(Start.ComponentMin(End) - FVector(Reach), Start.ComponentMax(End) + FVector(Reach));
}

// Whether a point lies inside a shape (a trace starting there starts penetrating).
bool IsPointInside(const UShapeComponent* Component, const FVector& Point) {
  const FTransform& T = Component->GetComponentTransform();
  // Brings the point into the component's frame by location and rotation, without scale. The
  // comparisons below are strict, so a point exactly on a surface is outside.
  const FVector Local = T.GetRotation().UnrotateVector(Point - T.GetLocation());
  if (const UBoxComponent* Box = Cast<UBoxComponent>(Component)) {
    return std::abs(Local.X) < Box->BoxExtent.X && std::abs(Local.Y) < Box->BoxExtent.Y &&
           std::abs(Local.Z) < Box->BoxExtent.Z;
  }
  if (const USphereComponent* Sphere = Cast<USphereComponent>(Component)) {
    return Local.SizeSquared() < double(Sphere->SphereRadius) * Sphere->SphereRadius;
  }
  if (const UCapsuleComponent* Capsule = Cast<UCapsuleComponent>(Component)) {
    // Measures the distance to the nearest point of the capsule's axis. With half height 90 and
    // radius 30 the axis reaches 60 either way, so (0,0,80) is 20 away and inside. A half height
    // below the radius gives Half 0, a plain sphere, and keeps the clamp's limits in order.
    const double Half = std::max(0.0, double(Capsule->CapsuleHalfHeight) - Capsule->CapsuleRadius);
    const FVector Axis(0, 0, std::clamp(Local.Z, -Half, Half));
    return (Local - Axis).SizeSquared() < double(Capsule->CapsuleRadius) * Capsule->CapsuleRadius;
  }
  // A plane is solid below: everything on its negative side is inside.
  if (Cast<UPlaneComponent>(Component)) return Local.Z < 0.0;
  if (const UHeightFieldComponent* Field = Cast<UHeightFieldComponent>(Component)) {
    float Height = 0.f;
    // Where the field gives no height, the point counts as outside.
    return Field->GetHeightAtLocal(Local.X, Local.Y, Height) && Local.Z < Height;
  }
  return false;
}

// A ray from outside a box, by its slabs in the box's frame, in double precision from the
// component's own place and extent. Bullet's convex cast stops within a tolerance of the face
// (hits up to a few hundredths short) and keeps the box in single precision, so points on a box's
// face would land on either side of a nearby whole or half unit. Unset when Start lies inside the
// box: that case stays with Bullet.
std::optional<bool> RayTestBox(const UBoxComponent& Box, const FVector& Start, const FVector& End,
                               float& OutFraction, FVector& OutNormal, FVector& OutPoint) {
  // The scene places shapes by location and rotation alone.
  const FTransform& T = Box.GetComponentTransform();
  // Location and rotation leave lengths alone, so a fraction found in the box's frame also holds
  // for the ray in the world.
  const FVector S = T.InverseTransformPositionNoScale(Start);
  const FVector D = T.InverseTransformPositionNoScale(End) - S;
  const FVector& H = Box.BoxExtent;
  const double SA[3] = {S.X, S.Y, S.Z}, DA[3] = {D.X, D.Y, D.Z}, HA[3] = {H.X, H.Y, H.Z};
  // Strictly inside on all three axes. A start exactly on a face goes on below and can hit at
  // fraction 0.
  if (std::abs(SA[0]) < HA[0] && std::abs(SA[1]) < HA[1] && std::abs(SA[2]) < HA[2]) return std::nullopt;
  // Both start values lie outside the ray's range of 0 to 1, so the first slab that matters
  // replaces them. A ray that enters no slab after -1 leaves Axis unset and counts as a miss.
  double Enter = -1.0, Exit = 2.0;
  int32 Axis = -1;
  double Sign = 0.0;
  for (int32 I = 0; I < 3; ++I) {
    // Parallel to this pair of faces: dividing would fail. The ray either misses or runs between
    // them all the way, and then this axis sets no limit.
    if (DA[I] == 0.0) {
      if (SA[I] < -HA[I] || SA[I] > HA[I]) return false;
      continue;
    }
    // With start -100, movement 200 and half extent 50 on an axis, T1 is 0.25 and T2 is 0.75. The
    // ray is between the faces from 0.25 to 0.75 and comes in through the negative face.
    const double T1 = (-HA[I] - SA[I]) / DA[I];
    const double T2 = (HA[I] - SA[I]) / DA[I];
    const double Near = std::min(T1, T2);
    // The slab entered last gives the face that is hit. On an exact tie, as at an edge, the
    // earlier axis keeps it.
    if (Near > Enter) {
      Enter = Near;
      Axis = I;
      // The normal points against the movement along this axis.
      Sign = DA[I] > 0.0 ? -1.0 : 1.0;
    }
    Exit = std::min(Exit, std::max(T1, T2));
  }
  // Enter beyond Exit means the ray leaves one slab before it is inside another. Below 0 the box
  // lies behind Start, above 1 it lies past End. Equal values pass, so grazing an edge is a hit.
  if (Axis < 0 || Enter > Exit || Enter < 0.0 || Enter > 1.0) return false;
  FVector Local(0, 0, 0);
  (Axis == 0 ? Local.X : Axis == 1 ? Local.Y : Local.Z) = Sign;
  OutFraction = static_cast<float>(Enter);
  OutNormal = T.TransformVectorNoScale(Local).GetSafeNormal();
  // On the face's plane: the fraction alone leaves a rounding error of the ray's length.
  const FVector Face = T.TransformPositionNoScale(Local * HA[Axis]);
  // Uses the double Enter and not the rounded OutFraction. The correction after it moves the point
  // along the normal alone, so its position across the face is kept.
  const FVector Point = Start + (End - Start) * Enter;
  OutPoint = Point - OutNormal * ((Point - Face) | OutNormal);
  return true;
}

// A ray against one shape: the fraction along the ray and the surface normal.
bool RayTestOne(const FCandidate& C, const FVector& Start, const FVector& End, float& OutFraction, FVector& OutNormal,
                FVector& OutPoint) {
  if (Cast<UPlaneComponent>(C.Component)) {
    // Exact for the endless plane; Bullet's plane is bounded by a large box.
    const FTransform& T = C.Component->GetComponentTransform();
    const FVector Normal = T.GetRotation().RotateVector(FVector::UpVector);
    // A and B are the heights of the two ends above the plane, negative when below it.
    const double A = (Start - T.GetLocation()) | Normal;
    const double B = (End - T.GetLocation()) | Normal;
    // The plane is hit from above only: Start must be on or over it and End strictly under it. A
    // trace that stops exactly on the plane misses.
    if (A < 0.0 || B >= 0.0 || A == B) return false;
    // Heights of 30 and -10 give 30 / 40, so the hit is at 0.75 of the ray.
    OutFraction = static_cast<float>(A / (A - B));
    OutPoint = Start + (End - Start) * double(OutFraction);
    OutNormal = Normal;
    return true;
  }
  if (const UBoxComponent* Box = Cast<UBoxComponent>(C.Component)) {
    // The condition asks whether an answer exists, not what it is. A decided miss returns false
    // right here, and only a start inside the box goes on to Bullet.
    if (const std::optional<bool> Hit = RayTestBox(*Box, Start, End, OutFraction, OutNormal, OutPoint)) return *Hit;
  }
  const btTransform From(btQuaternion::getIdentity(), ToBt(Start));
  const btTransform To(btQuaternion::getIdentity(), ToBt(End));
  btCollisionObject Object;
  // Bullet takes non-const shape pointers, hence the cast. The shape stays shared with other
  // queries, so nothing here may change it.
  Object.setCollisionShape(const_cast<btCollisionShape*>(C.Shape));
  Object.setWorldTransform(C.Transform);
  btCollisionWorld::ClosestRayResultCallback Callback(From.getOrigin(), To.getOrigin());
  btCollisionWorld::rayTestSingle(From, To, &Object, const_cast<btCollisionShape*>(C.Shape), C.Transform, Callback);
  if (!Callback.hasHit()) return false;
  OutFraction = static_cast<float>(Callback.m_closestHitFraction);
  OutPoint = Start + (End - Start) * double(OutFraction);
  OutNormal = FromBt(Callback.m_hitNormalWorld).GetSafeNormal();
  return true;
}

struct FPenetrationCallback : btCollisionWorld::ContactResultCallback {
  // Must be set before the test, since it is how the callback tells the two objects apart.
  const btCollisionObject* Query = nullptr;
  TArray<const btCollisionObject*> Hits;
  btScalar addSingleResult(btManifoldPoint& Point, const btCollisionObjectWrapper* A, int, int,
                           const btCollisionObjectWrapper* B, int, int) override {
    // Touching is no overlap: only penetration counts.
    if (Point.getDistance() >= btScalar(0)) return 0;
    // The query object can arrive as either side of the pair, so the other one is picked by
    // comparison.
    const btCollisionObject* Other = A->getCollisionObject() == Query ? B->getCollisionObject() : A->getCollisionObject();
    // One pair can yield several contact points; the object is listed once.
    if (std::find(Hits.begin(), Hits.end(), Other) == Hits.end()) Hits.push_back(Other);
    return 0;
  }
};

// Extent is read by shape type: half sizes for a box, the radius in X for a sphere, the radius in
// X and the half height in Z for a capsule. A line has no volume and gives null, which callers
// must check.
std::unique_ptr<btConvexShape> MakeQueryShape(const FCollisionShape& Shape) {
  switch (Shape.ShapeType) {
    case FCollisionShape::EShape::Box: {
      auto Box = std::make_unique<btBoxShape>(ToBt(Shape.Extent));
      Box->setMargin(0);
      return Box;
    }
    case FCollisionShape::EShape::Sphere:
      return std::make_unique<btSphereShape>(btScalar(Shape.Extent.X));
    case FCollisionShape::EShape::Capsule: {
      // Our half height includes the round ends, while Bullet wants the cylinder between them.
      // Radius 30 with half height 90 gives 120; a half height below the radius gives 0, a sphere.
      const double Cylinder = std::max(0.0, 2.0 * (Shape.Extent.Z - Shape.Extent.X));
      return std::make_unique<btCapsuleShapeZ>(btScalar(Shape.Extent.X), btScalar(Cylinder));
    }
    case FCollisionShape::EShape::Line:
      break;
  }
  return nullptr;
}

// The point of the query shape (centred on the origin, rotated) furthest along Direction.
FVector SupportPoint(const FCollisionShape& Shape, const FQuat& Rotation, const FVector& Direction) {
  // The choice is made in the shape's own frame and the result is turned back at the end.
  const FVector Local = Rotation.UnrotateVector(Direction);
  // Zero for a zero component, so a direction straight at a face gives the middle of that face and
  // not one of its corners. For a box of (10,20,30) and straight down, the point is (0,0,-30).
  auto Sign = [](double V) { return V > 0.0 ? 1.0 : (V < 0.0 ? -1.0 : 0.0); };
  FVector Point = FVector::ZeroVector;
  switch (Shape.ShapeType) {
    case FCollisionShape::EShape::Box:
      Point = FVector(Sign(Local.X) * Shape.Extent.X, Sign(Local.Y) * Shape.Extent.Y, Sign(Local.Z) * Shape.Extent.Z);
      break;
    case FCollisionShape::EShape::Sphere:
      Point = Local.GetSafeNormal() * Shape.Extent.X;
      break;
    case FCollisionShape::EShape::Capsule: {
      const double Half = std::max(0.0, Shape.Extent.Z - Shape.Extent.X);
      // The furthest point of a sphere, moved to the end of the axis that lies that way. Radius 30
      // and half height 90, straight down, gives -30 - 60 = -90.
      Point = Local.GetSafeNormal() * Shape.Extent.X + FVector(0, 0, Sign(Local.Z) * Half);
      break;
    }
    case FCollisionShape::EShape::Line:
      break;
  }
  return Rotation.RotateVector(Point);
}

struct FDeepestContactCallback : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* Query = nullptr;
  btScalar Deepest = btScalar(0);
  btVector3 NormalOutOfOther{0, 0, 0};
  btScalar addSingleResult(btManifoldPoint& Point, const btCollisionObjectWrapper* A, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    // Deepest starts at zero and distances are negative when penetrating, so touching or separate
    // points are not recorded. Without penetration Deepest stays 0 and the normal stays zero.
    if (Point.getDistance() >= Deepest) return 0;
    Deepest = Point.getDistance();
    // The manifold normal points from B to A.
    NormalOutOfOther = A->getCollisionObject() == Query ? Point.m_normalWorldOnB : -Point.m_normalWorldOnB;
    return 0;
  }
};

// Penetration shallower than this counts as touching, so a shape resting on a surface moves freely.
constexpr double PenetrationTolerance = 0.05;

// Whether two boxes penetrate, by the separating axes (touching is no overlap). Bullet's box
// pair test finds no contact when one box crosses the other from face to face (a slab through
// a cube), so box pairs are decided here exactly.
bool BoxesPenetrate(const btBoxShape& BoxA, const btTransform& A, const btBoxShape& BoxB, const btTransform& B) {
  // Half sizes along each box's own axes, which are the columns of its rotation.
  const btVector3 HA = BoxA.getHalfExtentsWithMargin();
  const btVector3 HB = BoxB.getHalfExtentsWithMargin();
  const btVector3 AxesA[3] = {A.getBasis().getColumn(0), A.getBasis().getColumn(1), A.getBasis().getColumn(2)};
  const btVector3 AxesB[3] = {B.getBasis().getColumn(0), B.getBasis().getColumn(1), B.getBasis().getColumn(2)};
  const btVector3 Offset = B.getOrigin() - A.getOrigin();
  // Projects both boxes onto L and compares the distance of their centres with the sum of their
  // half widths. L need not have unit length, as both sides grow with it alike.
  auto Separates = [&](const btVector3& L) {
    // The cross product of two parallel edges is almost zero. Both sides of the comparison would
    // then be about zero, and overlapping boxes could be reported as apart.
    if (L.length2() < btScalar(1e-10)) return false;
    btScalar RA = 0, RB = 0;
    for (int I = 0; I < 3; ++I) {
      RA += HA[I] * btFabs(AxesA[I].dot(L));
      RB += HB[I] * btFabs(AxesB[I].dot(L));
    }
    // Equality counts as separate: two boxes of half size 1 with centres 2 apart only touch.
    return btFabs(Offset.dot(L)) >= RA + RB;
  };
  // The six face directions come first, then the nine products of one edge from each box. One
  // separating axis settles it.
  for (int I = 0; I < 3; ++I) {
    if (Separates(AxesA[I]) || Separates(AxesB[I])) return false;
  }
  for (int I = 0; I < 3; ++I) {
    for (int J = 0; J < 3; ++J) {
      if (Separates(AxesA[I].cross(AxesB[J]))) return false;
    }
  }
  // No axis of the fifteen separates the boxes, which for convex boxes means that they overlap.
  return true;
}

}  // namespace

// Refers to the calling thread's counters, so a thread sees its own queries and not those of
// others.
FQueryStats& GetQueryStats() { return GStats; }
void SetLineTraceObserver(FLineTraceObserver Observer) { GLineTraceObserver = std::move(Observer); }

namespace {

// Whether the query keeps a shape that answers it with Response (the query's ignore flags).
bool KeepsResponse(const FCollisionQueryParams& Params, ECollisionResponse Response, bool bMulti) {
  if (Response == ECR_Block) return !Params.bIgnoreBlocks;
  // A single query returns just a block, so touches are dropped before they are tested.
  if (Response == ECR_Overlap) return bMulti && !Params.bIgnoreTouches;
  return false;
}

// The hits a trace keeps: for a single trace the first block; for a multi trace the touches
// before it, by time, then the block.
bool FinishHits(const UWorld* World, TArray<std::pair<FHitResult, const UShapeComponent*>>& Found, bool bMulti,
                TArray<FHitResult>& OutHits) {
  auto Before = [World](const std::pair<FHitResult, const UShapeComponent*>& A,
                        const std::pair<FHitResult, const UShapeComponent*>& B) {
    if (A.first.Time != B.first.Time) return A.first.Time < B.first.Time;
    // Equal times are settled by the walk over the world, so the result does not depend on the
    // order in which the scene handed out its shapes.
    return ComesBefore(World, A.second, B.second);
  };
  std::stable_sort(Found.begin(), Found.end(), Before);
  const auto Block = std::find_if(Found.begin(), Found.end(), [](const auto& H) { return H.first.bBlockingHit; });
  if (!bMulti) {
    if (Block == Found.end()) return false;
    OutHits.push_back(Block->first);
    return true;
  }
  // Touches at 0.2 and 0.6 with a block at 0.5 give 0.2 and then 0.5; the touch behind the block
  // is left out. With no block at all, every touch is returned and the answer is false.
  for (auto It = Found.begin(); It != Block; ++It) OutHits.push_back(It->first);
  if (Block != Found.end()) OutHits.push_back(Block->first);
  return Block != Found.end();
}

// A single query's answer: its one hit, or an empty record of the trace.
bool TakeSingleHit(bool bHit, const TArray<FHitResult>& Hits, const FVector& Start, const FVector& End,
                   FHitResult& OutHit) {
  if (bHit) {
    // FinishHits adds exactly one hit before it returns true for a single query, so the list is
    // not empty here.
    OutHit = Hits.front();
  } else {
    OutHit = FHitResult();
    OutHit.TraceStart = Start;
    OutHit.TraceEnd = End;
  }
  return bHit;
}

FHitResult MakeHit(const FCandidate& C, const FVector& Start, const FVector& End, float Fraction, const FVector& Normal,
                   const FVector& ImpactPoint, bool bPenetrating) {
  FHitResult Hit;
  Hit.TraceStart = Start;
  Hit.TraceEnd = End;
  Hit.bBlockingHit = C.Response == ECR_Block;
  Hit.bStartPenetrating = bPenetrating;
  Hit.Time = Fraction;
  // Measured along the trace from Start, for a sweep as well as for a line.
  Hit.Distance = static_cast<float>(Fraction * (End - Start).Size());
  // Where the moving shape's centre is at the time of the hit, which for a sweep differs from the
  // impact point. LineTraceImpl replaces it.
  Hit.Location = Start + (End - Start) * double(Fraction);
  Hit.ImpactPoint = ImpactPoint;
  Hit.Normal = Hit.ImpactNormal = Normal;
  Hit.Component = C.Component;
  Hit.HitObjectHandle = C.Component->GetOwner();
  return Hit;
}

bool LineTraceImpl(const UWorld* World, TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                   ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                   const FCollisionResponseParams& ResponseParams, bool bMulti) {
  // Counting and observing come before the scene is looked up, so a trace in a world without a
  // scene is included. The observer also runs before the lock is taken.
  ++GStats.LineTraces;
  if (GLineTraceObserver) GLineTraceObserver(Start, End, Params);
  const FCollisionScene* Scene = FindCollisionScene(World);
  if (!Scene) return false;
  // Stays held until the function returns, as the candidates' shapes belong to the scene.
  std::shared_lock Lock(Scene->GetMutex());
  // Kept between calls so that its memory is reused; GatherCandidates empties it.
  thread_local TArray<FCandidate> Candidates;
  GatherCandidates(World, *Scene, TraceChannel, Params, ResponseParams, SegmentBounds(Start, End, 0.0), Candidates);
  const double Length = (End - Start).Size();
  // A trace of no length has no direction. Zero avoids the division and also gives a zero normal
  // if Start is inside a shape.
  const FVector Direction = Length > 0.0 ? (End - Start) / Length : FVector::ZeroVector;
  TArray<std::pair<FHitResult, const UShapeComponent*>> Found;
  for (const FCandidate& C : Candidates) {
    if (!KeepsResponse(Params, C.Response, bMulti)) continue;
    float Fraction = 1.f;
    FVector Normal;
    FVector Point = Start;
    bool bStartInside = false;
    // Starting inside gives a hit at time 0, at Start, with the normal facing back along the
    // trace. When initial overlaps are not wanted, RayTestOne decides instead.
    if (Params.bFindInitialOverlaps && IsPointInside(C.Component, Start)) {
      Fraction = 0.f;
      Normal = -Direction;
      bStartInside = true;
    } else if (!RayTestOne(C, Start, End, Fraction, Normal, Point)) {
      continue;
    }
    FHitResult Hit = MakeHit(C, Start, End, Fraction, Normal, Point, bStartInside);
    // The tested point is more exact than the one MakeHit works out from the float fraction, above
    // all on box faces.
    Hit.Location = Point;
    Found.emplace_back(std::move(Hit), C.Component);
  }
  return FinishHits(World, Found, bMulti, OutHits);
}

}  // namespace

bool LineTraceSingleByChannel(const UWorld* World, FHitResult& OutHit, const FVector& Start, const FVector& End,
                              ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                              const FCollisionResponseParams& ResponseParams) {
  TArray<FHitResult> Hits;
  return TakeSingleHit(LineTraceImpl(World, Hits, Start, End, TraceChannel, Params, ResponseParams, false), Hits,
                       Start, End, OutHit);
}

bool LineTraceMultiByChannel(const UWorld* World, TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                             ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                             const FCollisionResponseParams& ResponseParams) {
  // Needed because FinishHits appends to the list.
  OutHits.clear();
  return LineTraceImpl(World, OutHits, Start, End, TraceChannel, Params, ResponseParams, true);
}

bool OverlapMultiByChannel(const UWorld* World, TArray<FOverlapResult>& OutOverlaps, const FVector& Position,
                           const FQuat& Rotation, ECollisionChannel TraceChannel, const FCollisionShape& Shape,
                           const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParams) {
  ++GStats.Overlaps;
  OutOverlaps.clear();
  std::unique_ptr<btConvexShape> QueryShape = MakeQueryShape(Shape);
  const FCollisionScene* Scene = FindCollisionScene(World);
  // A line shape has no query shape, so it overlaps nothing.
  if (!QueryShape || !Scene) return false;
  std::shared_lock Lock(Scene->GetMutex());
  thread_local TArray<FCandidate> Candidates;
  // The length of the extent reaches the furthest corner from the centre, so this box holds the
  // shape in any rotation. An extent of (3,4,12) gives 13 on each side.
  GatherCandidates(World, *Scene, TraceChannel, Params, ResponseParams,
                   FBox::BuildAABB(Position, FVector(Shape.Extent.Size())), Candidates);
  if (Candidates.empty()) return false;

  FQueryWorld& QueryWorld = GetQueryWorld();
  btCollisionObject QueryObject;
  QueryObject.setCollisionShape(QueryShape.get());
  QueryObject.setWorldTransform(btTransform(ToBt(Rotation), ToBt(Position)));
  // Points into Candidates, which must not change from here on.
  TArray<const FCandidate*> Hits;
  for (const FCandidate& C : Candidates) {
    if (C.Response == ECR_Overlap && Params.bIgnoreTouches) continue;
    if (C.Response == ECR_Block && Params.bIgnoreBlocks) continue;
    // Checking both types is what makes the casts below valid. The exact test replaces Bullet's
    // for this pair, whatever its answer.
    if (QueryShape->getShapeType() == BOX_SHAPE_PROXYTYPE && C.Shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      if (BoxesPenetrate(static_cast<const btBoxShape&>(*QueryShape), QueryObject.getWorldTransform(),
                         static_cast<const btBoxShape&>(*C.Shape), C.Transform)) {
        Hits.push_back(&C);
      }
      continue;
    }
    btCollisionObject Object;
    Object.setCollisionShape(const_cast<btCollisionShape*>(C.Shape));
    Object.setWorldTransform(C.Transform);
    FPenetrationCallback Callback;
    Callback.Query = &QueryObject;
    QueryWorld.World.contactPairTest(&QueryObject, &Object, Callback);
    if (!Callback.Hits.empty()) Hits.push_back(&C);
  }
  // Level order is kept; blocking overlaps go first.
  if (Hits.size() > 1) {
    // Candidates come in the scene's order, so they are put into the order of the world walk
    // first. The split below keeps that order within each group.
    std::stable_sort(Hits.begin(), Hits.end(), [World](const FCandidate* A, const FCandidate* B) {
      return ComesBefore(World, A->Component, B->Component);
    });
  }
  // The return value speaks of blocking overlaps alone. A call that finds nothing but touches
  // fills the list and still returns false.
  bool bBlocking = false;
  TArray<FOverlapResult> Overlapping;
  for (const FCandidate* C : Hits) {
    FOverlapResult Result;
    Result.Component = C->Component;
    Result.OverlapObjectHandle = C->Component->GetOwner();
    Result.bBlockingHit = C->Response == ECR_Block;
    bBlocking |= Result.bBlockingHit;
    (Result.bBlockingHit ? OutOverlaps : Overlapping).push_back(Result);
  }
  OutOverlaps.insert(OutOverlaps.end(), Overlapping.begin(), Overlapping.end());
  return bBlocking;
}

namespace {

bool SweepImpl(const UWorld* World, TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End,
               const FQuat& Rotation, ECollisionChannel TraceChannel, const FCollisionShape& Shape,
               const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParams, bool bMulti) {
  if (Shape.ShapeType == FCollisionShape::EShape::Line) {
    // A line has no size to turn, so the rotation is dropped. The query counts as a line trace and
    // not as a sweep.
    return LineTraceImpl(World, OutHits, Start, End, TraceChannel, Params, ResponseParams, bMulti);
  }
  ++GStats.Sweeps;
  std::unique_ptr<btConvexShape> QueryShape = MakeQueryShape(Shape);
  const FCollisionScene* Scene = FindCollisionScene(World);
  if (!QueryShape || !Scene) return false;
  std::shared_lock Lock(Scene->GetMutex());
  thread_local TArray<FCandidate> Candidates;
  // Widened by the length of the extent, so the path's bounds hold the shape in any rotation.
  GatherCandidates(World, *Scene, TraceChannel, Params, ResponseParams,
                   SegmentBounds(Start, End, std::max(Shape.Extent.Size(), 0.0)), Candidates);
  const FVector Delta = End - Start;
  const double Length = Delta.Size();
  const btQuaternion BtRotation = ToBt(Rotation);
  // Both ends share one rotation: the shape slides without turning.
  const btTransform From(BtRotation, ToBt(Start));
  const btTransform To(BtRotation, ToBt(End));

  TArray<std::pair<FHitResult, const UShapeComponent*>> Found;
  auto Record = [&](const FCandidate& C, float Fraction, const FVector& Normal, const FVector& ImpactPoint,
                    bool bPenetrating) {
    Found.emplace_back(MakeHit(C, Start, End, Fraction, Normal, ImpactPoint, bPenetrating), C.Component);
  };

  FQueryWorld& QueryWorld = GetQueryWorld();
  for (const FCandidate& C : Candidates) {
    if (!KeepsResponse(Params, C.Response, bMulti)) continue;
    if (Cast<UPlaneComponent>(C.Component)) {
      // Exact for the endless plane: the shape's lowest point against the plane.
      const FTransform& T = C.Component->GetComponentTransform();
      const FVector Normal = T.GetRotation().RotateVector(FVector::UpVector);
      // The point of the shape that lies deepest towards the plane meets it first, so testing this
      // one point is enough.
      const FVector Support = SupportPoint(Shape, Rotation, -Normal);
      const double A = (Start + Support - T.GetLocation()) | Normal;
      const double B = (End + Support - T.GetLocation()) | Normal;
      // Already under the plane by more than the tolerance. If initial overlaps are not wanted,
      // the plane is skipped altogether, so the shape can move out of it.
      if (A < -PenetrationTolerance) {
        if (Params.bFindInitialOverlaps) Record(C, 0.f, Normal, Start + Support, true);
        continue;
      }
      // Skips a sweep that ends on or above the plane and one that moves along or away from it.
      // The second check also keeps A - B above zero for the division.
      if (B >= 0.0 || A <= B) continue;
      // A sphere of radius 10 going from 50 above to 50 below has A = 40 and B = -60, so it hits
      // at 0.4. A start within the tolerance below the plane is raised to 0, which gives a hit at
      // once and no negative fraction.
      const double Fraction = std::max(0.0, A) / (A - B);
      Record(C, static_cast<float>(Fraction), Normal, Start + Support + Delta * Fraction, false);
      continue;
    }
    btCollisionObject Object;
    Object.setCollisionShape(const_cast<btCollisionShape*>(C.Shape));
    Object.setWorldTransform(C.Transform);
    // The start position is tested on its own first, because the cast below does not report how
    // deep the shapes already are.
    if (Params.bFindInitialOverlaps) {
      btCollisionObject QueryObject;
      QueryObject.setCollisionShape(QueryShape.get());
      QueryObject.setWorldTransform(From);
      FDeepestContactCallback Contact;
      Contact.Query = &QueryObject;
      QueryWorld.World.contactPairTest(&QueryObject, &Object, Contact);
      if (Contact.Deepest < btScalar(-PenetrationTolerance)) {
        // The normal points out of the other shape, the way to push the moving one free. Start
        // stands in for the impact point.
        Record(C, 0.f, FromBt(Contact.NormalOutOfOther).GetSafeNormal(), Start, true);
        continue;
      }
    }
    // With no movement there is nothing to cast, so a sweep in place can find initial overlaps and
    // nothing else.
    if (Length <= 0.0) continue;
    btCollisionWorld::ClosestConvexResultCallback Callback(From.getOrigin(), To.getOrigin());
    btCollisionWorld::objectQuerySingle(QueryShape.get(), From, To, &Object, const_cast<btCollisionShape*>(C.Shape),
                                        C.Transform, Callback, btScalar(0));
    if (!Callback.hasHit()) continue;
    FVector Normal = FromBt(Callback.m_hitNormalWorld).GetSafeNormal();
    // The normal faces the moving shape.
    if ((Normal | Delta) > 0.0) Normal = -Normal;
    // Records the contact point on the surface; MakeHit derives the shape's own position from the
    // fraction.
    Record(C, static_cast<float>(Callback.m_closestHitFraction), Normal, FromBt(Callback.m_hitPointWorld), false);
  }
  return FinishHits(World, Found, bMulti, OutHits);
}

}  // namespace

bool SweepSingleByChannel(const UWorld* World, FHitResult& OutHit, const FVector& Start, const FVector& End,
                          const FQuat& Rotation, ECollisionChannel TraceChannel, const FCollisionShape& Shape,
                          const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParams) {
  TArray<FHitResult> Hits;
  return TakeSingleHit(SweepImpl(World, Hits, Start, End, Rotation, TraceChannel, Shape, Params, ResponseParams, false),
                       Hits, Start, End, OutHit);
}

bool SweepMultiByChannel(const UWorld* World, TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                         const FQuat& Rotation, ECollisionChannel TraceChannel, const FCollisionShape& Shape,
                         const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParams) {
  // Cleared here because SweepImpl appends and may also return early.
  OutHits.clear();
  return SweepImpl(World, OutHits, Start, End, Rotation, TraceChannel, Shape, Params, ResponseParams, true);
}

// ---- Queries by collision profile -----------------------------------------------------------

namespace {
// The profile's object type is the query's channel and its responses the query's own.
bool ResolveProfile(FName ProfileName, ECollisionChannel& OutChannel, FCollisionResponseParams& OutResponses) {
  FCollisionProfileTemplate Profile;
  // The profile is copied out of the table, so a later change to the table does not affect a query
  // under way. An unknown name leaves both outputs untouched.
  if (!UCollisionProfile::Get()->GetProfileTemplate(ProfileName, Profile)) return false;
  OutChannel = Profile.ObjectType;
  OutResponses.CollisionResponse = Profile.Responses;
  return true;
}
}  // namespace

bool LineTraceSingleByProfile(const UWorld* World, FHitResult& OutHit, const FVector& Start, const FVector& End,
                              FName ProfileName, const FCollisionQueryParams& Params) {
  ECollisionChannel Channel;
  FCollisionResponseParams Responses;
  if (!ResolveProfile(ProfileName, Channel, Responses)) {
    // No trace runs for an unknown profile, so the record is a default one, without the start and
    // end that an ordinary miss carries.
    OutHit = FHitResult();
    return false;
  }
  return LineTraceSingleByChannel(World, OutHit, Start, End, Channel, Params, Responses);
}

bool LineTraceMultiByProfile(const UWorld* World, TArray<FHitResult>& OutHits, const FVector& Start,
                             const FVector& End, FName ProfileName, const FCollisionQueryParams& Params) {
  // Done before the profile is looked up, so an unknown name does not leave hits from an earlier
  // call in the list.
  OutHits.clear();
  ECollisionChannel Channel;
  FCollisionResponseParams Responses;
  if (!ResolveProfile(ProfileName, Channel, Responses)) return false;
  return LineTraceMultiByChannel(World, OutHits, Start, End, Channel, Params, Responses);
}

bool LineTraceTestByProfile(const UWorld* World, const FVector& Start, const FVector& End, FName ProfileName,
                            const FCollisionQueryParams& Params) {
  FHitResult Hit;
  // True when something blocks the line; touches do not count.
  return LineTraceSingleByProfile(World, Hit, Start, End, ProfileName, Params);
}

bool SweepSingleByProfile(const UWorld* World, FHitResult& OutHit, const FVector& Start, const FVector& End,
                          const FQuat& Rotation, FName ProfileName, const FCollisionShape& Shape,
                          const FCollisionQueryParams& Params) {
  ECollisionChannel Channel;
  FCollisionResponseParams Responses;
  if (!ResolveProfile(ProfileName, Channel, Responses)) {
    OutHit = FHitResult();
    return false;
  }
  return SweepSingleByChannel(World, OutHit, Start, End, Rotation, Channel, Shape, Params, Responses);
}

bool SweepMultiByProfile(const UWorld* World, TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                         const FQuat& Rotation, FName ProfileName, const FCollisionShape& Shape,
                         const FCollisionQueryParams& Params) {
  OutHits.clear();
  ECollisionChannel Channel;
  FCollisionResponseParams Responses;
  if (!ResolveProfile(ProfileName, Channel, Responses)) return false;
  return SweepMultiByChannel(World, OutHits, Start, End, Rotation, Channel, Shape, Params, Responses);
}

bool SweepTestByProfile(const UWorld* World, const FVector& Start, const FVector& End, const FQuat& Rotation,
                        FName ProfileName, const FCollisionShape& Shape, const FCollisionQueryParams& Params) {
  FHitResult Hit;
  return SweepSingleByProfile(World, Hit, Start, End, Rotation, ProfileName, Shape, Params);
}

bool OverlapMultiByProfile(const UWorld* World, TArray<FOverlapResult>& OutOverlaps, const FVector& Position,
                           const FQuat& Rotation, FName ProfileName, const FCollisionShape& Shape,
                           const FCollisionQueryParams& Params) {
  OutOverlaps.clear();
  ECollisionChannel Channel;
  FCollisionResponseParams Responses;
  if (!ResolveProfile(ProfileName, Channel, Responses)) return false;
  return OverlapMultiByChannel(World, OutOverlaps, Position, Rotation, Channel, Shape, Params, Responses);
}

bool OverlapAnyTestByProfile(const UWorld* World, const FVector& Position, const FQuat& Rotation, FName ProfileName,
                             const FCollisionShape& Shape, const FCollisionQueryParams& Params) {
  TArray<FOverlapResult> Overlaps;
  // The returned flag is ignored on purpose: it tells of blocking overlaps, while here a touch is
  // enough.
  OverlapMultiByProfile(World, Overlaps, Position, Rotation, ProfileName, Shape, Params);
  return !Overlaps.empty();
}

bool OverlapBlockingTestByProfile(const UWorld* World, const FVector& Position, const FQuat& Rotation,
                                  FName ProfileName, const FCollisionShape& Shape,
                                  const FCollisionQueryParams& Params) {
  TArray<FOverlapResult> Overlaps;
  // The counterpart of the test above: the flag alone is used, so touches in the list do not
  // matter.
  return OverlapMultiByProfile(World, Overlaps, Position, Rotation, ProfileName, Shape, Params);
}

}  // namespace QD::Physics

namespace QD::Physics {

bool FindTeleportSpot(const UWorld* World, const AActor* TestActor, FVector& TestLocation,
                      const FRotator& TestRotation) {
  const auto* Root = TestActor ? Cast<UShapeComponent>(TestActor->GetRootComponent()) : nullptr;
  // Without a world, a shape as root or query collision there is nothing to test against, so the
  // wanted location is accepted unchanged.
  if (!World || !Root || !Root->IsQueryCollisionEnabled()) return true;
  const FCollisionShape Shape = GetCollisionShape(Root);
  FCollisionQueryParams Params;
  // Without this the actor would collide with itself at spots close to where it stands.
  Params.AddIgnoredActor(TestActor);
  const FCollisionResponseParams Responses(Root->Responses);
  const FQuat Rotation = TestRotation.Quaternion();
  auto IsFree = [&](const FVector& Location) {
    TArray<FOverlapResult> Overlaps;
    // Free means that nothing blocks. Touches are allowed, and the root's own object type and
    // responses decide which is which.
    return !OverlapMultiByChannel(World, Overlaps, Location, Rotation, Root->ObjectType, Shape, Params, Responses);
  };
  // Steps of the shape's own size: up first (spots are usually wanted on top of things), then
  // around, up to a few sizes away.
  const double Step = std::max({Shape.Extent.X, Shape.Extent.Y, Shape.Extent.Z, 1.0});
  const FVector Directions[] = {FVector(0, 0, 0),  FVector(0, 0, 1),  FVector(1, 0, 0), FVector(-1, 0, 0),
                                FVector(0, 1, 0),  FVector(0, -1, 0), FVector(0, 0, -1)};
  for (int32 Distance = 0; Distance <= 4; ++Distance) {
    for (const FVector& Direction : Directions) {
      // Pairs the zero direction with distance 0 and the other six with distances 1 to 4, which
      // makes at most 25 tests. With a largest half size of 90 the first moves are 90 long and the
      // last 360.
      if ((Distance == 0) != Direction.IsZero()) continue;
      const FVector Candidate = TestLocation + Direction * (Step * Distance);
      if (IsFree(Candidate)) {
        // Nearer distances are tried first, so the first free spot found is also among the closest
        // ones tested.
        TestLocation = Candidate;
        return true;
      }
    }
  }
  // All spots are blocked, and TestLocation still holds the caller's value.
  return false;
}

}  // namespace QD::Physics

