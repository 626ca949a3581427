#pragma once
// The world's collision scene: every registered shape component keeps one entry, with its
// Bullet shape (made once, remade when the component resizes) and its bounds in a dynamic
// tree (moved when the component moves). The collision queries take their candidates from the
// tree by the query's bounds, so a query costs in proportion to what is near it.
//
// Queries only read the scene (under a shared lock); the game thread changes it when shape
// components register, move, resize or go. Workers may query while the game thread runs, so
// long as nothing changes the shapes' collision settings meanwhile.

#include <memory>

#include "World/WorldSubsystem.h"

class UShapeComponent;
namespace QD::Physics {
class FCollisionScene;
}

class UCollisionSceneSubsystem : public UWorldSubsystem {
  QD_CLASS(UCollisionSceneSubsystem, UWorldSubsystem)

  UCollisionSceneSubsystem();
  ~UCollisionSceneSubsystem() override;
  // Every world queries, whatever its type.
  bool DoesSupportWorldType(EWorldType::Type WorldType) const override { return true; }
  void Deinitialize() override;

  QD::Physics::FCollisionScene* GetScene() const { return Scene.get(); }

 private:
  std::unique_ptr<QD::Physics::FCollisionScene> Scene;
};

namespace QD::Physics {
// The scene of the component's world (none outside a world).
FCollisionScene* FindCollisionScene(const UWorld* World);
// How many shapes a world's scene holds (for tests and debug views).
int32 GetNumSceneShapes(const UWorld* World);
}  // namespace QD::Physics
