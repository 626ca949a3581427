#pragma once
// Collision shapes: boxes, spheres, capsules and planes that the collision queries see. Each
// has an object type (its channel), a response to every channel, and says whether it belongs
// to the simple collision set, the complex set, or both. Sizes are taken unscaled.

#include "Core/Math/Box.h"
#include "Physics/CollisionProfile.h"
#include "Physics/CollisionTypes.h"
#include "World/PrimitiveComponent.h"

namespace QD::Physics {
class FCollisionScene;
struct FSceneEntry;
}  // namespace QD::Physics

class UShapeComponent : public UPrimitiveComponent {
  QD_CLASS(UShapeComponent, UPrimitiveComponent)

  UShapeComponent();
  ~UShapeComponent() override;

  // The world's collision scene follows the component while it is registered.
  void OnRegister() override;
  void OnUnregister() override;
  void OnUpdateTransform(EUpdateTransformFlags UpdateTransformFlags, ETeleportType Teleport) override;

  // Takes the profile's channel, responses and collision mode; false (nothing changed) for a
  // profile that does not exist.
  bool SetCollisionProfile(FName ProfileName);
  void SetCollisionObjectType(ECollisionChannel Channel) { ObjectType = Channel; }
  void SetCollisionResponseToAllChannels(ECollisionResponse Response) { Responses.SetAllChannels(Response); }
  void SetCollisionResponseToChannel(ECollisionChannel Channel, ECollisionResponse Response) {
    Responses.SetResponse(Channel, Response);
  }

  ECollisionChannel ObjectType = ECC_WorldDynamic;
  FCollisionResponseContainer Responses;
  // Traces this component makes when it moves use complex collision.
  bool bTraceComplexOnMove = false;
  bool bUseInSimpleCollision = true;
  bool bUseInComplexCollision = true;
  // Navigation treats the shape as an obstacle that moves (areas around it, not cut out).
  bool bDynamicObstacle = false;

 protected:
  // A size changed: the scene makes the shape again.
  void MarkShapeChanged();

 private:
  friend class QD::Physics::FCollisionScene;
  QD::Physics::FCollisionScene* Scene = nullptr;
  QD::Physics::FSceneEntry* SceneEntry = nullptr;
};

class UBoxComponent : public UShapeComponent {
  QD_CLASS(UBoxComponent, UShapeComponent)
  void SetBoxExtent(const FVector& InBoxExtent) {
    BoxExtent = InBoxExtent;
    MarkShapeChanged();
  }
  FVector BoxExtent = FVector(32.0, 32.0, 32.0);
};

class USphereComponent : public UShapeComponent {
  QD_CLASS(USphereComponent, UShapeComponent)
  void SetSphereRadius(float InSphereRadius) {
    SphereRadius = InSphereRadius;
    MarkShapeChanged();
  }
  float SphereRadius = 32.f;
};

class UCapsuleComponent : public UShapeComponent {
  QD_CLASS(UCapsuleComponent, UShapeComponent)
  void SetCapsuleSize(float InRadius, float InHalfHeight) {
    CapsuleRadius = InRadius;
    CapsuleHalfHeight = InHalfHeight;
    MarkShapeChanged();
  }
  void SetCapsuleHalfHeight(float InHalfHeight) { SetCapsuleSize(CapsuleRadius, InHalfHeight); }
  void SetCapsuleRadius(float InRadius) { SetCapsuleSize(InRadius, CapsuleHalfHeight); }
  float GetScaledCapsuleRadius() const { return CapsuleRadius; }
  float GetScaledCapsuleHalfHeight() const { return CapsuleHalfHeight; }
  // The half height includes the hemispheres.
  float CapsuleRadius = 22.f;
  float CapsuleHalfHeight = 44.f;
};

// An endless plane through the component's location, facing along its up vector; everything
// below it is solid.
class UPlaneComponent : public UShapeComponent {
  QD_CLASS(UPlaneComponent, UShapeComponent)
  UPlaneComponent();
};

namespace QD::Physics {
// The object type and responses of any primitive: a shape's own, otherwise its profile's.
ECollisionChannel GetCollisionObjectType(const UPrimitiveComponent* Component);
FCollisionResponseContainer GetCollisionResponseToChannels(const UPrimitiveComponent* Component);
bool GetTraceComplexOnMove(const UPrimitiveComponent* Component);
// What a component's own sweeps use: its owner ignored, its responses, simple collision.
void InitSweepCollisionParams(const UPrimitiveComponent* Component, FCollisionQueryParams& OutParams,
                              FCollisionResponseParams& OutResponseParams);
// The shape a component's own sweeps use, grown by Inflation; a line for non-shapes.
FCollisionShape GetCollisionShape(const UPrimitiveComponent* Component, float Inflation = 0.f);
// The world-space box around a shape component (rotation included); for other primitives the
// box holding only their location.
FBox CalcBounds(const UPrimitiveComponent* Component);
// Radius and half height of the actor's root shape (0, 0 without one).
void GetSimpleCollisionCylinder(const AActor* Actor, float& OutRadius, float& OutHalfHeight);
}  // namespace QD::Physics
