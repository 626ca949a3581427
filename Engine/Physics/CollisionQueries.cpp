#include "Physics/CollisionQueries.h"

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "Core/Math/Box.h"
#include "Physics/HeightFieldComponent.h"
#include "Physics/ShapeComponent.h"
#include "World/Actor.h"
#include "World/Level.h"
#include "World/World.h"

namespace QD::Physics {
namespace {

FQueryStats GStats;
FLineTraceObserver GLineTraceObserver;

btVector3 ToBt(const FVector& V) { return btVector3(btScalar(V.X), btScalar(V.Y), btScalar(V.Z)); }
FVector FromBt(const btVector3& V) { return FVector(V.x(), V.y(), V.z()); }
btQuaternion ToBt(const FQuat& Q) { return btQuaternion(btScalar(Q.X), btScalar(Q.Y), btScalar(Q.Z), btScalar(Q.W)); }

// A shape component the query may meet, with its Bullet shape.
struct FCandidate {
  UShapeComponent* Component = nullptr;
  std::unique_ptr<btCollisionShape> Shape;
  btTransform Transform;
  ECollisionResponse Response = ECR_Ignore;
};

std::unique_ptr<btCollisionShape> MakeShape(const UShapeComponent* Component) {
  if (const UBoxComponent* Box = Cast<UBoxComponent>(Component)) {
    auto Shape = std::make_unique<btBoxShape>(ToBt(Box->BoxExtent));
    Shape->setMargin(0);
    return Shape;
  }
  if (const USphereComponent* Sphere = Cast<USphereComponent>(Component)) {
    return std::make_unique<btSphereShape>(btScalar(Sphere->SphereRadius));
  }
  if (const UCapsuleComponent* Capsule = Cast<UCapsuleComponent>(Component)) {
    const float Radius = Capsule->CapsuleRadius;
    const float Cylinder = std::max(0.f, 2.f * (Capsule->CapsuleHalfHeight - Radius));
    return std::make_unique<btCapsuleShapeZ>(btScalar(Radius), btScalar(Cylinder));
  }
  if (Cast<UPlaneComponent>(Component)) {
    return std::make_unique<btStaticPlaneShape>(btVector3(0, 0, 1), btScalar(0));
  }
  if (const UHeightFieldComponent* Field = Cast<UHeightFieldComponent>(Component)) {
    if (!Field->HasHeights()) return nullptr;
    // The shape reads the component's heights in place; both live through the query.
    auto Shape = std::make_unique<btHeightfieldTerrainShape>(
        Field->GetNumX(), Field->GetNumY(), Field->GetHeights().data(), btScalar(Field->GetMinHeight()),
        btScalar(Field->GetMaxHeight()), 2, false);
    Shape->setLocalScaling(btVector3(btScalar(Field->GetSpacing()), btScalar(Field->GetSpacing()), 1));
    return Shape;
  }
  return nullptr;
}

// Bullet centres a height field on its height bounds; the component's heights are relative to it.
FVector ShapeOriginOffset(const UShapeComponent* Component) {
  if (const UHeightFieldComponent* Field = Cast<UHeightFieldComponent>(Component)) {
    return FVector(0.0, 0.0, 0.5 * (double(Field->GetMinHeight()) + Field->GetMaxHeight()));
  }
  return FVector::ZeroVector;
}

// The response of a component to the query, both ways: the weaker one wins.
ECollisionResponse CombinedResponse(const UShapeComponent* Component, ECollisionChannel Channel,
                                    const FCollisionResponseParams& ResponseParams) {
  const ECollisionResponse Theirs = Component->Responses.GetResponse(Channel);
  const ECollisionResponse Ours = ResponseParams.CollisionResponse.GetResponse(Component->ObjectType);
  return std::min(Theirs, Ours);
}

// How far a shape reaches from its component's location (planes reach everywhere).
double BoundingRadius(const UShapeComponent* Component) {
  if (const UBoxComponent* Box = Cast<UBoxComponent>(Component)) return Box->BoxExtent.Size();
  if (const USphereComponent* Sphere = Cast<USphereComponent>(Component)) return Sphere->SphereRadius;
  if (const UCapsuleComponent* Capsule = Cast<UCapsuleComponent>(Component)) {
    return std::max(Capsule->CapsuleHalfHeight, Capsule->CapsuleRadius);
  }
  return -1.0;
}

// Candidates are only the shapes that may reach into QueryBounds (all of them without).
TArray<FCandidate> GatherCandidates(const UWorld* World, ECollisionChannel Channel, const FCollisionQueryParams& Params,
                                    const FCollisionResponseParams& ResponseParams, const FBox* QueryBounds = nullptr) {
  TArray<FCandidate> Out;
  if (!World) return Out;
  for (ULevel* Level : World->GetLevels()) {
    if (!Level) continue;
    for (AActor* Actor : Level->GetLiveActors()) {
      if (!IsValid(Actor) || Params.IsIgnored(Actor)) continue;
      TArray<UShapeComponent*> Shapes;
      Actor->GetComponents(Shapes);
      for (UShapeComponent* Component : Shapes) {
        if (!IsValid(Component) || !Component->IsRegistered() || !Component->IsQueryCollisionEnabled()) continue;
        if (Params.IsIgnored(Component)) continue;
        if (Params.bTraceComplex ? !Component->bUseInComplexCollision : !Component->bUseInSimpleCollision) continue;
        const ECollisionResponse Response = CombinedResponse(Component, Channel, ResponseParams);
        if (Response == ECR_Ignore) continue;
        if (QueryBounds) {
          const double Reach = BoundingRadius(Component);
          if (Reach >= 0.0 && QueryBounds->ComputeSquaredDistanceToPoint(Component->GetComponentLocation()) > Reach * Reach) {
            continue;
          }
        }
        FCandidate C;
        C.Component = Component;
        C.Shape = MakeShape(Component);
        if (!C.Shape) continue;
        const FTransform& T = Component->GetComponentTransform();
        C.Transform = btTransform(ToBt(T.GetRotation()),
                                  ToBt(T.GetLocation() + T.GetRotation().RotateVector(ShapeOriginOffset(Component))));
        C.Response = Response;
        Out.push_back(std::move(C));
      }
    }
  }
  return Out;
}

// Whether a point lies inside a shape (a trace starting there starts penetrating).
bool IsPointInside(const UShapeComponent* Component, const FVector& Point) {
  const FTransform& T = Component->GetComponentTransform();
  const FVector Local = T.GetRotation().UnrotateVector(Point - T.GetLocation());
  if (const UBoxComponent* Box = Cast<UBoxComponent>(Component)) {
    return std::abs(Local.X) < Box->BoxExtent.X && std::abs(Local.Y) < Box->BoxExtent.Y &&
           std::abs(Local.Z) < Box->BoxExtent.Z;
  }
  if (const USphereComponent* Sphere = Cast<USphereComponent>(Component)) {
    return Local.SizeSquared() < double(Sphere->SphereRadius) * Sphere->SphereRadius;
  }
  if (const UCapsuleComponent* Capsule = Cast<UCapsuleComponent>(Component)) {
    const double Half = std::max(0.0, double(Capsule->CapsuleHalfHeight) - Capsule->CapsuleRadius);
    const FVector Axis(0, 0, std::clamp(Local.Z, -Half, Half));
    return (Local - Axis).SizeSquared() < double(Capsule->CapsuleRadius) * Capsule->CapsuleRadius;
  }
  if (Cast<UPlaneComponent>(Component)) return Local.Z < 0.0;
  if (const UHeightFieldComponent* Field = Cast<UHeightFieldComponent>(Component)) {
    float Height = 0.f;
    return Field->GetHeightAtLocal(Local.X, Local.Y, Height) && Local.Z < Height;
  }
  return false;
}

// A ray against one shape: the fraction along the ray and the surface normal.
bool RayTestOne(const FCandidate& C, const FVector& Start, const FVector& End, float& OutFraction, FVector& OutNormal) {
  if (Cast<UPlaneComponent>(C.Component)) {
    // Exact for the endless plane; Bullet's plane is bounded by a large box.
    const FTransform& T = C.Component->GetComponentTransform();
    const FVector Normal = T.GetRotation().RotateVector(FVector::UpVector);
    const double A = (Start - T.GetLocation()) | Normal;
    const double B = (End - T.GetLocation()) | Normal;
    if (A < 0.0 || B >= 0.0 || A == B) return false;
    OutFraction = static_cast<float>(A / (A - B));
    OutNormal = Normal;
    return true;
  }
  const btTransform From(btQuaternion::getIdentity(), ToBt(Start));
  const btTransform To(btQuaternion::getIdentity(), ToBt(End));
  btCollisionObject Object;
  Object.setCollisionShape(C.Shape.get());
  Object.setWorldTransform(C.Transform);
  btCollisionWorld::ClosestRayResultCallback Callback(From.getOrigin(), To.getOrigin());
  btCollisionWorld::rayTestSingle(From, To, &Object, C.Shape.get(), C.Transform, Callback);
  if (!Callback.hasHit()) return false;
  OutFraction = static_cast<float>(Callback.m_closestHitFraction);
  OutNormal = FromBt(Callback.m_hitNormalWorld).GetSafeNormal();
  return true;
}

struct FPenetrationCallback : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* Query = nullptr;
  TArray<const btCollisionObject*> Hits;
  btScalar addSingleResult(btManifoldPoint& Point, const btCollisionObjectWrapper* A, int, int,
                           const btCollisionObjectWrapper* B, int, int) override {
    // Touching is no overlap: only penetration counts.
    if (Point.getDistance() >= btScalar(0)) return 0;
    const btCollisionObject* Other = A->getCollisionObject() == Query ? B->getCollisionObject() : A->getCollisionObject();
    if (std::find(Hits.begin(), Hits.end(), Other) == Hits.end()) Hits.push_back(Other);
    return 0;
  }
};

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
  const FVector Local = Rotation.UnrotateVector(Direction);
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
    if (Point.getDistance() >= Deepest) return 0;
    Deepest = Point.getDistance();
    // The manifold normal points from B to A.
    NormalOutOfOther = A->getCollisionObject() == Query ? Point.m_normalWorldOnB : -Point.m_normalWorldOnB;
    return 0;
  }
};

// Penetration shallower than this counts as touching, so a shape resting on a surface moves freely.
constexpr double PenetrationTolerance = 0.05;

}  // namespace

FQueryStats& GetQueryStats() { return GStats; }
void SetLineTraceObserver(FLineTraceObserver Observer) { GLineTraceObserver = std::move(Observer); }

bool LineTraceSingleByChannel(const UWorld* World, FHitResult& OutHit, const FVector& Start, const FVector& End,
                              ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                              const FCollisionResponseParams& ResponseParams) {
  ++GStats.LineTraces;
  if (GLineTraceObserver) GLineTraceObserver(Start, End, Params);
  OutHit = FHitResult();
  OutHit.TraceStart = Start;
  OutHit.TraceEnd = End;
  const TArray<FCandidate> Candidates = GatherCandidates(World, TraceChannel, Params, ResponseParams);
  const double Length = (End - Start).Size();
  const FVector Direction = Length > 0.0 ? (End - Start) / Length : FVector::ZeroVector;
  float Best = 2.f;
  for (const FCandidate& C : Candidates) {
    if (C.Response != ECR_Block) continue;
    float Fraction = 1.f;
    FVector Normal;
    bool bStartInside = false;
    if (Params.bFindInitialOverlaps && IsPointInside(C.Component, Start)) {
      Fraction = 0.f;
      Normal = -Direction;
      bStartInside = true;
    } else if (!RayTestOne(C, Start, End, Fraction, Normal)) {
      continue;
    }
    if (Fraction >= Best) continue;
    Best = Fraction;
    OutHit.bBlockingHit = true;
    OutHit.bStartPenetrating = bStartInside;
    OutHit.Time = Fraction;
    OutHit.Distance = static_cast<float>(Fraction * Length);
    OutHit.Location = OutHit.ImpactPoint = Start + (End - Start) * double(Fraction);
    OutHit.Normal = OutHit.ImpactNormal = Normal;
    OutHit.Component = C.Component;
    OutHit.HitObjectHandle = C.Component->GetOwner();
  }
  return OutHit.bBlockingHit;
}

bool OverlapMultiByChannel(const UWorld* World, TArray<FOverlapResult>& OutOverlaps, const FVector& Position,
                           const FQuat& Rotation, ECollisionChannel TraceChannel, const FCollisionShape& Shape,
                           const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParams) {
  ++GStats.Overlaps;
  OutOverlaps.clear();
  TArray<FCandidate> Candidates = GatherCandidates(World, TraceChannel, Params, ResponseParams);
  if (Candidates.empty()) return false;

  std::unique_ptr<btConvexShape> QueryShape;
  switch (Shape.ShapeType) {
    case FCollisionShape::EShape::Box:
      QueryShape = std::make_unique<btBoxShape>(ToBt(Shape.Extent));
      QueryShape->setMargin(0);
      break;
    case FCollisionShape::EShape::Sphere:
      QueryShape = std::make_unique<btSphereShape>(btScalar(Shape.Extent.X));
      break;
    case FCollisionShape::EShape::Capsule: {
      const double Cylinder = std::max(0.0, 2.0 * (Shape.Extent.Z - Shape.Extent.X));
      QueryShape = std::make_unique<btCapsuleShapeZ>(btScalar(Shape.Extent.X), btScalar(Cylinder));
      break;
    }
    case FCollisionShape::EShape::Line:
      return false;
  }

  btDefaultCollisionConfiguration Configuration;
  btCollisionDispatcher Dispatcher(&Configuration);
  btDbvtBroadphase Broadphase;
  btCollisionWorld CollisionWorld(&Dispatcher, &Broadphase, &Configuration);
  TArray<std::unique_ptr<btCollisionObject>> Objects;
  for (FCandidate& C : Candidates) {
    auto Object = std::make_unique<btCollisionObject>();
    Object->setCollisionShape(C.Shape.get());
    Object->setWorldTransform(C.Transform);
    Object->setUserPointer(&C);
    CollisionWorld.addCollisionObject(Object.get());
    Objects.push_back(std::move(Object));
  }
  btCollisionObject QueryObject;
  QueryObject.setCollisionShape(QueryShape.get());
  QueryObject.setWorldTransform(btTransform(ToBt(Rotation), ToBt(Position)));
  FPenetrationCallback Callback;
  Callback.Query = &QueryObject;
  CollisionWorld.contactTest(&QueryObject, Callback);
  for (const auto& Object : Objects) CollisionWorld.removeCollisionObject(Object.get());

  // Candidate order (level order) is kept; blocking overlaps go first.
  bool bBlocking = false;
  TArray<FOverlapResult> Overlapping;
  for (const FCandidate& C : Candidates) {
    const bool bHit = std::any_of(Callback.Hits.begin(), Callback.Hits.end(), [&C](const btCollisionObject* O) {
      return O->getUserPointer() == &C;
    });
    if (!bHit) continue;
    FOverlapResult Result;
    Result.Component = C.Component;
    Result.OverlapObjectHandle = C.Component->GetOwner();
    Result.bBlockingHit = C.Response == ECR_Block;
    bBlocking |= Result.bBlockingHit;
    (Result.bBlockingHit ? OutOverlaps : Overlapping).push_back(Result);
  }
  OutOverlaps.insert(OutOverlaps.end(), Overlapping.begin(), Overlapping.end());
  return bBlocking;
}

}  // namespace QD::Physics

namespace QD::Physics {

bool SweepSingleByChannel(const UWorld* World, FHitResult& OutHit, const FVector& Start, const FVector& End,
                          const FQuat& Rotation, ECollisionChannel TraceChannel, const FCollisionShape& Shape,
                          const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParams) {
  if (Shape.ShapeType == FCollisionShape::EShape::Line) {
    return LineTraceSingleByChannel(World, OutHit, Start, End, TraceChannel, Params, ResponseParams);
  }
  ++GStats.Sweeps;
  OutHit = FHitResult();
  OutHit.TraceStart = Start;
  OutHit.TraceEnd = End;
  const double ShapeReach = std::max(Shape.Extent.Size(), 0.0);
  FBox Bounds(Start.ComponentMin(End) - FVector(ShapeReach), Start.ComponentMax(End) + FVector(ShapeReach));
  const TArray<FCandidate> Candidates = GatherCandidates(World, TraceChannel, Params, ResponseParams, &Bounds);
  std::unique_ptr<btConvexShape> QueryShape = MakeQueryShape(Shape);
  if (!QueryShape) return false;
  const FVector Delta = End - Start;
  const double Length = Delta.Size();
  const btQuaternion BtRotation = ToBt(Rotation);
  const btTransform From(BtRotation, ToBt(Start));
  const btTransform To(BtRotation, ToBt(End));

  float Best = 2.f;
  auto Record = [&](const FCandidate& C, float Fraction, const FVector& Normal, const FVector& ImpactPoint,
                    bool bPenetrating) {
    if (Fraction >= Best) return;
    Best = Fraction;
    OutHit.bBlockingHit = true;
    OutHit.bStartPenetrating = bPenetrating;
    OutHit.Time = Fraction;
    OutHit.Distance = static_cast<float>(Fraction * Length);
    OutHit.Location = Start + Delta * double(Fraction);
    OutHit.ImpactPoint = ImpactPoint;
    OutHit.Normal = OutHit.ImpactNormal = Normal;
    OutHit.Component = C.Component;
    OutHit.HitObjectHandle = C.Component->GetOwner();
  };

  for (const FCandidate& C : Candidates) {
    if (C.Response != ECR_Block) continue;
    if (Cast<UPlaneComponent>(C.Component)) {
      // Exact for the endless plane: the shape's lowest point against the plane.
      const FTransform& T = C.Component->GetComponentTransform();
      const FVector Normal = T.GetRotation().RotateVector(FVector::UpVector);
      const FVector Support = SupportPoint(Shape, Rotation, -Normal);
      const double A = (Start + Support - T.GetLocation()) | Normal;
      const double B = (End + Support - T.GetLocation()) | Normal;
      if (A < -PenetrationTolerance) {
        if (Params.bFindInitialOverlaps) Record(C, 0.f, Normal, Start + Support, true);
        continue;
      }
      if (B >= 0.0 || A <= B) continue;
      const double Fraction = std::max(0.0, A) / (A - B);
      Record(C, static_cast<float>(Fraction), Normal, Start + Support + Delta * Fraction, false);
      continue;
    }
    btCollisionObject Object;
    Object.setCollisionShape(C.Shape.get());
    Object.setWorldTransform(C.Transform);
    if (Params.bFindInitialOverlaps) {
      btCollisionObject QueryObject;
      QueryObject.setCollisionShape(QueryShape.get());
      QueryObject.setWorldTransform(From);
      btDefaultCollisionConfiguration Configuration;
      btCollisionDispatcher Dispatcher(&Configuration);
      btDbvtBroadphase Broadphase;
      btCollisionWorld CollisionWorld(&Dispatcher, &Broadphase, &Configuration);
      FDeepestContactCallback Contact;
      Contact.Query = &QueryObject;
      CollisionWorld.contactPairTest(&QueryObject, &Object, Contact);
      if (Contact.Deepest < btScalar(-PenetrationTolerance)) {
        Record(C, 0.f, FromBt(Contact.NormalOutOfOther).GetSafeNormal(), Start, true);
        continue;
      }
    }
    if (Length <= 0.0) continue;
    btCollisionWorld::ClosestConvexResultCallback Callback(From.getOrigin(), To.getOrigin());
    btCollisionWorld::objectQuerySingle(QueryShape.get(), From, To, &Object, C.Shape.get(), C.Transform, Callback,
                                        btScalar(0));
    if (!Callback.hasHit()) continue;
    FVector Normal = FromBt(Callback.m_hitNormalWorld).GetSafeNormal();
    // The normal faces the moving shape.
    if ((Normal | Delta) > 0.0) Normal = -Normal;
    Record(C, static_cast<float>(Callback.m_closestHitFraction), Normal, FromBt(Callback.m_hitPointWorld), false);
  }
  return OutHit.bBlockingHit;
}

}  // namespace QD::Physics

namespace QD::Physics {

bool FindTeleportSpot(const UWorld* World, const AActor* TestActor, FVector& TestLocation,
                      const FRotator& TestRotation) {
  const auto* Root = TestActor ? Cast<UShapeComponent>(TestActor->GetRootComponent()) : nullptr;
  if (!World || !Root || !Root->IsQueryCollisionEnabled()) return true;
  const FCollisionShape Shape = GetCollisionShape(Root);
  FCollisionQueryParams Params;
  Params.AddIgnoredActor(TestActor);
  const FCollisionResponseParams Responses(Root->Responses);
  const FQuat Rotation = TestRotation.Quaternion();
  auto IsFree = [&](const FVector& Location) {
    TArray<FOverlapResult> Overlaps;
    return !OverlapMultiByChannel(World, Overlaps, Location, Rotation, Root->ObjectType, Shape, Params, Responses);
  };
  // Steps of the shape's own size: up first (spots are usually wanted on top of things), then
  // around, up to a few sizes away.
  const double Step = std::max({Shape.Extent.X, Shape.Extent.Y, Shape.Extent.Z, 1.0});
  const FVector Directions[] = {FVector(0, 0, 0),  FVector(0, 0, 1),  FVector(1, 0, 0), FVector(-1, 0, 0),
                                FVector(0, 1, 0),  FVector(0, -1, 0), FVector(0, 0, -1)};
  for (int32 Distance = 0; Distance <= 4; ++Distance) {
    for (const FVector& Direction : Directions) {
      if ((Distance == 0) != Direction.IsZero()) continue;
      const FVector Candidate = TestLocation + Direction * (Step * Distance);
      if (IsFree(Candidate)) {
        TestLocation = Candidate;
        return true;
      }
    }
  }
  return false;
}

}  // namespace QD::Physics

