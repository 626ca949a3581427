#include "Physics/CollisionQueries.h"

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <memory>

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

TArray<FCandidate> GatherCandidates(const UWorld* World, ECollisionChannel Channel, const FCollisionQueryParams& Params,
                                    const FCollisionResponseParams& ResponseParams) {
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
        if (Params.bTraceComplex ? !Component->bUseInComplexCollision : !Component->bUseInSimpleCollision) continue;
        const ECollisionResponse Response = CombinedResponse(Component, Channel, ResponseParams);
        if (Response == ECR_Ignore) continue;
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
