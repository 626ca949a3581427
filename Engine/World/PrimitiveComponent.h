#pragma once
// UPrimitiveComponent: a scene component that can collide and simulate. Here it carries the
// collision and physics settings as plain data; the collision scene reads them.

#include "World/SceneComponent.h"

namespace ECollisionEnabled {
enum Type : uint8 {
  NoCollision,
  QueryOnly,
  PhysicsOnly,
  QueryAndPhysics,
  ProbeOnly,
  QueryAndProbe,
};
}  // namespace ECollisionEnabled

inline bool CollisionEnabledHasQuery(ECollisionEnabled::Type Value) {
  return Value == ECollisionEnabled::QueryOnly || Value == ECollisionEnabled::QueryAndPhysics ||
         Value == ECollisionEnabled::QueryAndProbe;
}
inline bool CollisionEnabledHasPhysics(ECollisionEnabled::Type Value) {
  return Value == ECollisionEnabled::PhysicsOnly || Value == ECollisionEnabled::QueryAndPhysics;
}
inline bool CollisionEnabledHasProbe(ECollisionEnabled::Type Value) {
  return Value == ECollisionEnabled::ProbeOnly || Value == ECollisionEnabled::QueryAndProbe;
}

class UPrimitiveComponent : public USceneComponent {
  QD_CLASS(UPrimitiveComponent, USceneComponent)

  UPrimitiveComponent();

  // Set by a renderer (or a test) when the primitive was last drawn, in world seconds.
  double LastRenderTime = -1000.0;

  // ---- Collision --------------------------------------------------------------------------
  void SetCollisionEnabled(ECollisionEnabled::Type NewType);
  // NoCollision while the owning actor has collision disabled.
  ECollisionEnabled::Type GetCollisionEnabled() const;
  // The component's own setting, whatever its actor says.
  ECollisionEnabled::Type GetBodyCollisionEnabled() const { return CollisionEnabled; }
  bool IsCollisionEnabled() const { return GetCollisionEnabled() != ECollisionEnabled::NoCollision; }
  bool IsQueryCollisionEnabled() const { return CollisionEnabledHasQuery(GetCollisionEnabled()); }
  bool IsPhysicsCollisionEnabled() const { return CollisionEnabledHasPhysics(GetCollisionEnabled()); }
  void SetCollisionProfileName(FName InCollisionProfileName, bool bUpdateOverlaps = true);
  FName GetCollisionProfileName() const { return CollisionProfileName; }
  void SetGenerateOverlapEvents(bool bInGenerateOverlapEvents) { bGenerateOverlapEvents = bInGenerateOverlapEvents; }
  bool GetGenerateOverlapEvents() const { return bGenerateOverlapEvents; }

  bool bGenerateOverlapEvents = true;
  // Whether the component may ever change the navigation built around it.
  void SetCanEverAffectNavigation(bool bRelevant) { bCanEverAffectNavigation = bRelevant; }
  bool CanEverAffectNavigation() const { return bCanEverAffectNavigation; }
  bool bCanEverAffectNavigation = true;

  // ---- Physics ----------------------------------------------------------------------------
  void SetSimulatePhysics(bool bSimulate);
  bool IsSimulatingPhysics(FName BoneName = NAME_None) const { return bSimulatePhysics; }
  void SetPhysicsLinearVelocity(const FVector& NewVel, bool bAddToCurrent = false, FName BoneName = NAME_None);
  FVector GetPhysicsLinearVelocity(FName BoneName = NAME_None) const { return LinearVelocity; }
  void SetPhysicsAngularVelocityInDegrees(const FVector& NewAngVel, bool bAddToCurrent = false,
                                          FName BoneName = NAME_None);
  FVector GetPhysicsAngularVelocityInDegrees(FName BoneName = NAME_None) const { return AngularVelocityInDegrees; }
  void SetEnableGravity(bool bGravityEnabled) { bEnableGravity = bGravityEnabled; }
  bool IsGravityEnabled() const { return bEnableGravity; }

  // ---- Rendering flags --------------------------------------------------------------------
  void SetOnlyOwnerSee(bool bNewOnlyOwnerSee) { bOnlyOwnerSee = bNewOnlyOwnerSee; }
  void SetOwnerNoSee(bool bNewOwnerNoSee) { bOwnerNoSee = bNewOwnerNoSee; }
  void SetCastShadow(bool bNewCastShadow) { CastShadow = bNewCastShadow; }
  bool bOnlyOwnerSee = false;
  bool bOwnerNoSee = false;
  bool CastShadow = true;

 protected:
  ECollisionEnabled::Type CollisionEnabled = ECollisionEnabled::QueryAndPhysics;
  FName CollisionProfileName = "BlockAllDynamic";
  bool bSimulatePhysics = false;
  bool bEnableGravity = true;
  FVector LinearVelocity = FVector::ZeroVector;
  FVector AngularVelocityInDegrees = FVector::ZeroVector;
};
