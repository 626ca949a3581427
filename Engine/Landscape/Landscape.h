#pragma once
// The engine's landscape: a landscape actor and its streaming proxies, each holding landscape
// components laid out on one vertex grid. A component covers C = N x S quads from its section
// base (in landscape vertices), split into N x N subsections of S quads. Heights are unsigned
// 16-bit, 32768 meaning 0, one unit being 1/128 of the landscape's local Z. Each component has a
// collision component whose cooked height field the collision queries see.
//
// There is no renderer here: render state is a flag and counters a test can read.

#include "Core/CoreMinimal.h"
#include "Core/Math/Box.h"
#include "Physics/HeightFieldComponent.h"
#include "World/Actor.h"
#include "World/PrimitiveComponent.h"

class ALandscape;
class ALandscapeProxy;
class ULandscapeComponent;

namespace LandscapeDataAccess {
inline constexpr int32 MidValue = 32768;
inline constexpr float LocalZScale = 1.0f / 128.0f;
// The height a stored value stands for, in the landscape's local Z units.
inline float GetLocalHeight(uint16 Height) { return (static_cast<float>(Height) - MidValue) * LocalZScale; }
}  // namespace LandscapeDataAccess

// Collision of one component: the unique vertex heights, cooked into the height field.
class ULandscapeHeightfieldCollisionComponent : public UHeightFieldComponent {
  QD_CLASS(ULandscapeHeightfieldCollisionComponent, UHeightFieldComponent)

  // Copies (SizeVerts x SizeVerts) heights, row by row, into CollisionHeightData and the height
  // field (spacing and height scale from the owner's scale). False, nothing changed, when the
  // count does not match.
  bool CookCollisionData(const TArray<uint16>& Heights, int32 SizeVerts);
  // Rebuilds the physics shape from the cooked height field.
  void RecreateCollision();
  // Takes the component's world transform (and the shape's) anew.
  void UpdateCollisionTransform() { UpdateComponentToWorld(); }
  // The engine's change notification on the component.
  void PostEditChange() { ++NumChangeNotifications; }

  TArray<uint16> CollisionHeightData;
  int32 CollisionSizeVerts = 0;
  FBox CachedLocalBox;
  TWeakObjectPtr<ULandscapeComponent> RenderComponent;
  int32 NumChangeNotifications = 0;
  int32 NumCollisionRebuilds = 0;
};

class ULandscapeComponent : public UPrimitiveComponent {
  QD_CLASS(ULandscapeComponent, UPrimitiveComponent)

  int32 SectionBaseX = 0;
  int32 SectionBaseY = 0;
  int32 ComponentSizeQuads = 63;
  int32 SubsectionSizeQuads = 63;
  int32 NumSubsections = 1;
  // Bounds of the heights in component space (X, Y in quads, Z in local height units).
  FBox CachedLocalBox;
  // Per-subsection vertex heights, N x (S + 1) per side, as the renderer would read them.
  TArray<uint16> HeightData;
  TObjectPtr<ULandscapeHeightfieldCollisionComponent> CollisionComponent;

  void PostEditChange() { ++NumChangeNotifications; }
  void MarkRenderStateDirty() { ++NumRenderStateDirty; }
  // Render state as the global recreate scope sees it.
  bool bRenderStateCreated = true;
  int32 NumRenderStateRecreations = 0;
  int32 NumRenderStateDirty = 0;
  int32 NumChangeNotifications = 0;
};

// The shared description of one landscape and its proxies.
class ULandscapeInfo : public UObject {
  QD_CLASS(ULandscapeInfo, UObject)

  int32 ComponentSizeQuads = 63;
  int32 SubsectionSizeQuads = 63;
  int32 ComponentNumSubsections = 1;
  // The landscape actor first, then its streaming proxies in the order they joined.
  TArray<TWeakObjectPtr<ALandscapeProxy>> Proxies;

  // Calls Visitor for every live proxy.
  void ForEachLandscapeProxy(const std::function<void(ALandscapeProxy*)>& Visitor) const;
};

class ALandscapeProxy : public AActor {
  QD_CLASS(ALandscapeProxy, AActor)

  // Adds a component at a section base (in landscape vertices) with its collision component,
  // both registered; heights start flat (32768).
  ULandscapeComponent* AddLandscapeComponent(int32 SectionBaseX, int32 SectionBaseY);
  virtual ULandscapeInfo* GetLandscapeInfo() const;
  virtual ALandscape* GetLandscapeActor() const { return nullptr; }

  int32 ComponentSizeQuads = 63;
  int32 SubsectionSizeQuads = 63;
  int32 NumSubsections = 1;
  TArray<TObjectPtr<ULandscapeComponent>> LandscapeComponents;
  TArray<TObjectPtr<ULandscapeHeightfieldCollisionComponent>> CollisionComponents;
};

class ALandscape : public ALandscapeProxy {
  QD_CLASS(ALandscape, ALandscapeProxy)

  ULandscapeInfo* GetLandscapeInfo() const override;
  ALandscape* GetLandscapeActor() const override { return const_cast<ALandscape*>(this); }

 private:
  friend class ALandscapeStreamingProxy;
  mutable TObjectPtr<ULandscapeInfo> Info;
};

// A part of a landscape kept in an actor of its own (a streamed level's share).
class ALandscapeStreamingProxy : public ALandscapeProxy {
  QD_CLASS(ALandscapeStreamingProxy, ALandscapeProxy)

  // Joins the landscape's info (its sizes become the landscape's).
  void SetLandscapeActor(ALandscape* InLandscape);
  ALandscape* GetLandscapeActor() const override { return LandscapeActor.Get(); }
  ULandscapeInfo* GetLandscapeInfo() const override;

  TWeakObjectPtr<ALandscape> LandscapeActor;
};

// While alive, every registered landscape component's render state is destroyed; the closing
// scope recreates them all at once.
class FGlobalComponentRecreateRenderStateContext {
 public:
  FGlobalComponentRecreateRenderStateContext();
  ~FGlobalComponentRecreateRenderStateContext();
  FGlobalComponentRecreateRenderStateContext(const FGlobalComponentRecreateRenderStateContext&) = delete;
  FGlobalComponentRecreateRenderStateContext& operator=(const FGlobalComponentRecreateRenderStateContext&) = delete;

  // Scopes closed in this process.
  static int32 GetNumCompleted();

 private:
  TArray<TWeakObjectPtr<ULandscapeComponent>> Components;
};
