#pragma once
// UQD_StaticMeshComponent: a static mesh component that applies the game's per-mesh actor
// settings (with the mesh's collision profile) whenever it begins play or its mesh is set.

#include "Framework/StaticMeshComponent.h"

class UQD_StaticMeshComponent : public UStaticMeshComponent {
  QD_CLASS(UQD_StaticMeshComponent, UStaticMeshComponent)

  void BeginPlay() override;
  // The engine's answer is returned unchanged; the settings follow either way.
  bool SetStaticMesh(UStaticMesh* NewMesh) override;

 private:
  void ApplyCurrentMeshSettings();
};

namespace QD_MeshSockets {
// The settings a static mesh carries as asset user data, applied to the component; with
// bApplyCollisionProfile the mesh's collision profile first. Warns and does nothing when either
// is missing or dying.
void ApplyStaticMeshActorSettings(UStaticMesh* StaticMesh, UStaticMeshComponent* StaticMeshComponent,
                                  bool bApplyCollisionProfile);
}  // namespace QD_MeshSockets
