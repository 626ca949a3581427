#pragma once
// Collision channels, responses, query parameters and results of the collision queries.

#include "Core/CoreMinimal.h"
#include "Object/Class.h"
#include "Object/WeakObjectPtr.h"
// The results resolve their handles inline.
#include "World/Actor.h"
#include "World/PrimitiveComponent.h"


enum ECollisionChannel : uint8 {
  ECC_WorldStatic = 0,
  ECC_WorldDynamic = 1,
  ECC_Pawn = 2,
  ECC_Visibility = 3,
  ECC_Camera = 4,
  ECC_PhysicsBody = 5,
  ECC_Vehicle = 6,
  ECC_Destructible = 7,
  ECC_GameTraceChannel1 = 14,
  ECC_GameTraceChannel2 = 15,
  ECC_GameTraceChannel3 = 16,
  ECC_GameTraceChannel4 = 17,
  ECC_MAX = 32,
};
QD_DECLARE_ENUM(ECollisionChannel)

enum ECollisionResponse : uint8 {
  ECR_Ignore = 0,
  ECR_Overlap = 1,
  ECR_Block = 2,
};

// A response to every channel.
struct FCollisionResponseContainer {
  QD_STRUCT(FCollisionResponseContainer)
  FCollisionResponseContainer() { SetAllChannels(ECR_Block); }
  explicit FCollisionResponseContainer(ECollisionResponse Response) { SetAllChannels(Response); }
  void SetAllChannels(ECollisionResponse Response) {
    for (ECollisionResponse& R : Responses) R = Response;
  }
  void SetResponse(ECollisionChannel Channel, ECollisionResponse Response) {
    if (Channel < ECC_MAX) Responses[Channel] = Response;
  }
  ECollisionResponse GetResponse(ECollisionChannel Channel) const {
    return Channel < ECC_MAX ? Responses[Channel] : ECR_Ignore;
  }
  ECollisionResponse Responses[ECC_MAX];
};

struct FCollisionQueryParams {
  FCollisionQueryParams() = default;
  FCollisionQueryParams(FName InTraceTag, bool bInTraceComplex = false, const AActor* InIgnoreActor = nullptr);

  FName TraceTag;
  // Complex collision shapes instead of simple ones.
  bool bTraceComplex = false;
  // A trace that starts inside a shape reports it as a start-penetrating hit.
  bool bFindInitialOverlaps = true;
  // Shapes that would block (or only touch) the query are left out of its results.
  bool bIgnoreBlocks = false;
  bool bIgnoreTouches = false;
  // Kept for callers that set them; every query here is exact and carries no materials.
  bool bSkipNarrowPhase = false;
  bool bReturnPhysicalMaterial = false;
  // 0: static and moving shapes alike.
  int32 MobilityType = 0;

  void AddIgnoredActor(const AActor* Actor);
  bool IsIgnored(const AActor* Actor) const;
  const TArray<TWeakObjectPtr<AActor>>& GetIgnoredActors() const { return IgnoredActors; }
  // Only a component whose collision answers queries is added: the others are never met.
  void AddIgnoredComponent(const UPrimitiveComponent* Component);
  bool IsIgnored(const UPrimitiveComponent* Component) const;
  const TArray<TWeakObjectPtr<UPrimitiveComponent>>& GetIgnoredComponents() const { return IgnoredComponents; }

 private:
  TArray<TWeakObjectPtr<AActor>> IgnoredActors;
  TArray<TWeakObjectPtr<UPrimitiveComponent>> IgnoredComponents;
};

// Trace type queries as scripts name them; each stands for one trace channel.
enum ETraceTypeQuery : uint8 {
  TraceTypeQuery1 = 0,
  TraceTypeQuery2 = 1,
  TraceTypeQuery3 = 2,
  TraceTypeQuery4 = 3,
  TraceTypeQuery_MAX = 32,
};
QD_DECLARE_ENUM(ETraceTypeQuery)
namespace QD::Physics {
// Visibility, Camera, then the game's trace channels in order; ECC_MAX past the last one.
ECollisionChannel ConvertToCollisionChannel(ETraceTypeQuery TraceType);
}  // namespace QD::Physics

// The query's own response to the object types it meets.
struct FCollisionResponseParams {
  FCollisionResponseParams() = default;
  explicit FCollisionResponseParams(const FCollisionResponseContainer& Responses) : CollisionResponse(Responses) {}
  FCollisionResponseContainer CollisionResponse;
};

struct FCollisionShape {
  enum class EShape : uint8 { Line, Box, Sphere, Capsule };
  EShape ShapeType = EShape::Line;
  // Box: half extents. Sphere: X is the radius. Capsule: X radius, Z half height.
  FVector Extent = FVector::ZeroVector;

  static FCollisionShape MakeBox(const FVector& HalfExtent) { return {EShape::Box, HalfExtent}; }
  static FCollisionShape MakeSphere(float Radius) { return {EShape::Sphere, FVector(Radius, Radius, Radius)}; }
  static FCollisionShape MakeCapsule(float Radius, float HalfHeight) {
    return {EShape::Capsule, FVector(Radius, Radius, HalfHeight)};
  }
  float GetCapsuleRadius() const { return static_cast<float>(Extent.X); }
  float GetCapsuleHalfHeight() const { return static_cast<float>(Extent.Z); }
};

struct FHitResult {
  QD_STRUCT(FHitResult)
  bool bBlockingHit = false;
  // The trace started inside the shape; Time and Distance are 0.
  bool bStartPenetrating = false;
  float Time = 1.f;
  float Distance = 0.f;
  FVector Location = FVector::ZeroVector;
  FVector ImpactPoint = FVector::ZeroVector;
  FVector Normal = FVector::ZeroVector;
  FVector ImpactNormal = FVector::ZeroVector;
  FVector TraceStart = FVector::ZeroVector;
  FVector TraceEnd = FVector::ZeroVector;
  TWeakObjectPtr<AActor> HitObjectHandle;
  TWeakObjectPtr<UPrimitiveComponent> Component;

  AActor* GetActor() const { return HitObjectHandle.Get(); }
  UPrimitiveComponent* GetComponent() const { return Component.Get(); }
  bool IsValidBlockingHit() const { return bBlockingHit && !bStartPenetrating; }
};

struct FOverlapResult {
  QD_STRUCT(FOverlapResult)
  TWeakObjectPtr<AActor> OverlapObjectHandle;
  TWeakObjectPtr<UPrimitiveComponent> Component;
  bool bBlockingHit = false;

  AActor* GetActor() const { return OverlapObjectHandle.Get(); }
  UPrimitiveComponent* GetComponent() const { return Component.Get(); }
};
