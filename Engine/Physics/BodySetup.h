#pragma once
// Body setups as data: the simple collision elements of a mesh, its default body instance
// (collision mode, profile, responses) and its physical material. Nothing simulates headless;
// a body instance records whether the physics scene holds it so callers can ask.

#include "Core/Math/Box.h"
#include "Core/Math/Rotator.h"
#include "Object/Object.h"
#include "Physics/CollisionTypes.h"
#include "World/Actor.h"
#include "World/PrimitiveComponent.h"

// Collision modes as scripts see them.
QD_DECLARE_ENUM(ECollisionEnabled::Type)

struct FKSphereElem {
  QD_STRUCT(FKSphereElem)
  FVector Center = FVector::ZeroVector;
  float Radius = 1.f;
};

struct FKBoxElem {
  QD_STRUCT(FKBoxElem)
  FVector Center = FVector::ZeroVector;
  FRotator Rotation = FRotator::ZeroRotator;
  // Full sizes along the element's axes.
  float X = 1.f;
  float Y = 1.f;
  float Z = 1.f;
};

// A capsule along its Z axis: Length is the cylinder part between the hemispheres.
struct FKSphylElem {
  QD_STRUCT(FKSphylElem)
  FVector Center = FVector::ZeroVector;
  FRotator Rotation = FRotator::ZeroRotator;
  float Radius = 1.f;
  float Length = 1.f;
};

struct FKTaperedCapsuleElem {
  QD_STRUCT(FKTaperedCapsuleElem)
  FVector Center = FVector::ZeroVector;
  FRotator Rotation = FRotator::ZeroRotator;
  float Radius0 = 1.f;
  float Radius1 = 1.f;
  float Length = 1.f;
};

struct FKConvexElem {
  QD_STRUCT(FKConvexElem)
  TArray<FVector> VertexData;
  // The box around the vertices (invalid without any).
  FBox GetBounds() const;
};

struct FKAggregateGeom {
  QD_STRUCT(FKAggregateGeom)
  TArray<FKSphereElem> SphereElems;
  TArray<FKBoxElem> BoxElems;
  TArray<FKSphylElem> SphylElems;
  TArray<FKConvexElem> ConvexElems;
  TArray<FKTaperedCapsuleElem> TaperedCapsuleElems;
  int32 GetElementCount() const;
};

class UPhysicalMaterial : public UObject {
  QD_CLASS(UPhysicalMaterial, UObject)
  float Friction = 0.7f;
  float Restitution = 0.3f;
};

// Where a body stands in the physics scene.
enum class EBodyInstanceSceneState : uint8 { NotAdded, AwaitingAdd, Added, AwaitingRemove, Removed };

struct FBodyInstance {
  QD_STRUCT(FBodyInstance)

  ECollisionEnabled::Type GetCollisionEnabled() const { return CollisionEnabled; }
  // bUpdatePhysicsFilterData keeps the scene's filter in step (nothing to refresh headless).
  void SetCollisionEnabled(ECollisionEnabled::Type NewType, bool bUpdatePhysicsFilterData = true);
  FName GetCollisionProfileName() const { return CollisionProfileName; }
  void SetCollisionProfileName(FName InCollisionProfileName);
  // Copies the settings (not the scene state or the instance index) of another body.
  void CopyBodyInstancePropertiesFrom(const FBodyInstance& From);
  bool IsValidBodyInstance() const { return bHasPhysicsActor; }

  ECollisionEnabled::Type CollisionEnabled = ECollisionEnabled::QueryAndPhysics;
  FName CollisionProfileName = "BlockAllDynamic";
  ECollisionChannel ObjectType = ECC_WorldDynamic;
  FCollisionResponseContainer Responses;
  bool bSimulatePhysics = false;
  bool bNotifyRigidBodyCollision = false;
  TObjectPtr<UPhysicalMaterial> PhysMaterialOverride;

  // Scene state: set when the body is created in (or removed from) the physics scene.
  int32 InstanceBodyIndex = -1;
  bool bHasPhysicsActor = false;
  EBodyInstanceSceneState SceneState = EBodyInstanceSceneState::NotAdded;
};

class UBodySetup : public UObject {
  QD_CLASS(UBodySetup, UObject)

  FKAggregateGeom AggGeom;
  FBodyInstance DefaultInstance;
  TObjectPtr<UPhysicalMaterial> PhysMaterial;
};

// The name of the profile that stands for "responses set by hand".
FName GetCustomCollisionProfileName();

namespace QD::Physics {
// Whether every simple element has a size strictly above Threshold: sphere radii, the convex
// elements' box sizes, box extents, capsule radii (not lengths) and both tapered radii. No
// elements at all pass.
bool HasUsableCollisionBounds(const FKAggregateGeom& Geometry, float Threshold);
}  // namespace QD::Physics
