#pragma once
// The scene's entries and tree, for the query code of this module only (it names Bullet).

#include <btBulletCollisionCommon.h>
#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <memory>
#include <shared_mutex>

#include "Core/Math/Box.h"
#include "Object/WeakObjectPtr.h"
#include "Physics/CollisionScene.h"

class UShapeComponent;

namespace QD::Physics {

inline btVector3 ToBt(const FVector& V) { return btVector3(btScalar(V.X), btScalar(V.Y), btScalar(V.Z)); }
inline FVector FromBt(const btVector3& V) { return FVector(V.x(), V.y(), V.z()); }
inline btQuaternion ToBt(const FQuat& Q) {
  return btQuaternion(btScalar(Q.X), btScalar(Q.Y), btScalar(Q.Z), btScalar(Q.W));
}

// What a shape was made from; a component whose sizes differ from these (written without its
// setters) is queried with a shape made for the query.
struct FShapeKey {
  FVector Size = FVector::ZeroVector;
  const float* Heights = nullptr;
  int32 NumX = 0;
  int32 NumY = 0;
  bool operator==(const FShapeKey&) const = default;
};
FShapeKey MakeShapeKey(const UShapeComponent* Component);
std::unique_ptr<btCollisionShape> MakeShape(const UShapeComponent* Component);
// Where the Bullet shape sits: the component's transform, and for a height field its centre
// (Bullet centres a height field on its height bounds).
btTransform MakeShapeTransform(const UShapeComponent* Component);

struct FSceneEntry {
  TWeakObjectPtr<UShapeComponent> Component;
  std::unique_ptr<btCollisionShape> Shape;
  FShapeKey Key;
  btTransform Transform;
  btDbvtNode* Leaf = nullptr;
  int32 Index = INDEX_NONE;
};

class FCollisionScene {
 public:
  FCollisionScene() = default;
  ~FCollisionScene();
  FCollisionScene(const FCollisionScene&) = delete;
  FCollisionScene& operator=(const FCollisionScene&) = delete;

  void Add(UShapeComponent* Component);
  void Remove(UShapeComponent* Component);
  // The component moved: its transform and bounds follow.
  void UpdateTransform(UShapeComponent* Component);
  // The component resized or changed its heights: its shape is made again.
  void UpdateShape(UShapeComponent* Component);
  // Lets go of every component (the world is going).
  void Clear();
  int32 NumShapes() const;

  // Calls Visit(const FSceneEntry&) for each entry whose bounds meet Bounds. The caller holds
  // GetMutex() shared for as long as it uses the entries.
  template <class TVisit>
  void ForEachInBounds(const FBox& Bounds, TVisit&& Visit) const {
    struct FPolicy : btDbvt::ICollide {
      TVisit* Visitor;
      void Process(const btDbvtNode* Leaf) override { (*Visitor)(*static_cast<const FSceneEntry*>(Leaf->data)); }
    } Policy;
    Policy.Visitor = &Visit;
    const btDbvtVolume Volume = btDbvtVolume::FromMM(ToBt(Bounds.Min), ToBt(Bounds.Max));
    Tree.collideTV(Tree.m_root, Volume, Policy);
  }
  std::shared_mutex& GetMutex() const { return Mutex; }

 private:
  void Refresh(FSceneEntry& Entry, UShapeComponent* Component, bool bNewShape);
  void RemoveAt(int32 Index);
  // Drops one entry whose component is gone without unregistering, so memory stays flat.
  void SweepOneStale();

  mutable std::shared_mutex Mutex;
  btDbvt Tree;
  TArray<std::unique_ptr<FSceneEntry>> Entries;
  int32 SweepCursor = 0;
};

}  // namespace QD::Physics
