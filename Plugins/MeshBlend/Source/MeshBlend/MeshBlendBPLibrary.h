#pragma once
// The script-callable way to choose how actors and mesh assets take part in mesh blending.

#include "MeshBlendTypes.h"
#include "Object/Object.h"

class AActor;
class UStaticMesh;

class UMeshBlendBPLibrary : public UObject {
  QD_CLASS(UMeshBlendBPLibrary, UObject)

  static void SetBlendOptionOnActor(AActor* Actor, EAutoBlendOption NewBlendOption);
  static void ClearBlendOptionFromActor(AActor* Actor);
  static void DisableBlendOnActor(AActor* Actor);
  static void RefreshBlendOnActor(AActor* Actor, bool bSoftReset = false);
  static void SetBlendUserDataOnMesh(UStaticMesh* Mesh, EAutoBlendOption NewBlendOption);
  static void ClearBlendUserDataFromMesh(UStaticMesh* Mesh);
};
