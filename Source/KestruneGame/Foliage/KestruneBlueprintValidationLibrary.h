#pragma once
// Checks content can run on itself, such as meshes whose collision would be degenerate.

#include "Object/Object.h"

class UStaticMesh;

class UKestruneBlueprintValidationLibrary : public UObject {
  QD_CLASS(UKestruneBlueprintValidationLibrary, UObject)
  // False when any simple collision element of the mesh is no larger than 1e-4 (a missing
  // mesh or body setup is reported and fails too).
  static bool CheckCollisionBounds(const UStaticMesh* MeshToValidate);
};
