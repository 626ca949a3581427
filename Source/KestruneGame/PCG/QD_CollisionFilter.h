#pragma once
// Collision filter: keeps the points whose "Mesh" blocks at least one of CollisionChannels. The
// distinct meshes are gathered anywhere, loaded and inspected once on the game thread, and the
// points are filtered anywhere.

#include "Object/SubclassOf.h"
#include "Physics/CollisionTypes.h"
#include "PCG/PCGSettings.h"

class UQD_CollisionFilter : public UPCGSettings {
  QD_CLASS(UQD_CollisionFilter, UPCGSettings)

  TArray<FPCGPinProperties> InputPinProperties() const override;

  TArray<TEnumAsByte<ECollisionChannel>> CollisionChannels;

 protected:
  FPCGElementPtr CreateElement() const override;
};

struct FQD_CollisionFilterContext : FPCGContext {
  TArray<FSoftObjectPath> MeshPaths;
  TArray<TArray<int32>> PointMeshIndices;
  TArray<int32> Channels;
  TArray<bool> MeshBlocks;
  bool bPathsGathered = false;
};

namespace QD_CollisionFilter {
// Whether the mesh's default body has query or physics collision and blocks any channel.
bool MeshBlocksAny(const UObject* Mesh, const TArray<int32>& Channels);
}
