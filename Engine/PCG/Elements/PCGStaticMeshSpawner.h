#pragma once
// The static mesh spawner: each input point becomes an instance of the mesh its "Mesh"
// attribute names (a soft object path or a string; MeshAttribute chooses another attribute),
// gathered per mesh into managed instanced-mesh resources of the executing component. Points
// without a mesh are skipped. The points pass through unchanged.

#include "PCG/PCGSettings.h"

class UPCGStaticMeshSpawnerSettings : public UPCGSettings {
  QD_CLASS(UPCGStaticMeshSpawnerSettings, UPCGSettings)

  FName MeshAttribute = "Mesh";

 protected:
  FPCGElementPtr CreateElement() const override;
};
