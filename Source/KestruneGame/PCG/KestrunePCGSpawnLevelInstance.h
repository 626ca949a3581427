#pragma once
// Level-instance spawner: loads a copy of Level at every input point, named
// "<Level>_<X>_<Y>_<Z>" after the point's truncated location, and files it in the spatial
// loading grid StreamingGridName, which loads and unloads it by distance. The component's
// managed level instances remember the copies by name, so a copy is never loaded twice. The
// node writes no output.

#include "Object/SoftObjectPath.h"
#include "PCG/PCGSettings.h"

class UKestrunePCGSpawnLevelInstance : public UPCGSettings {
  QD_CLASS(UKestrunePCGSpawnLevelInstance, UPCGSettings)

  FSoftObjectPath Level;
  FName StreamingGridName;
  bool bUseRotation = false;

 protected:
  FPCGElementPtr CreateElement() const override;
};

namespace KestrunePCGSpawnLevelInstance {
// "<asset name>_<X>_<Y>_<Z>", each coordinate truncated toward zero (saturating, NaN as 0).
FString MakeCopyName(const FSoftObjectPath& Level, const FVector& Location);
}  // namespace KestrunePCGSpawnLevelInstance
