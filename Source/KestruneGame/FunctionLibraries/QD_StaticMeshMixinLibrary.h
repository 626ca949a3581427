#pragma once
// Script methods on static meshes.

#include "Object/Object.h"

class UBodySetup;
class UStaticMesh;

class UQD_StaticMeshMixinLibrary : public UObject {
  QD_CLASS(UQD_StaticMeshMixinLibrary, UObject)
  // The mesh's body setup, made first when it has none (or only a dying one).
  static UBodySetup* CreateBodySetup(UStaticMesh* Self);
};
