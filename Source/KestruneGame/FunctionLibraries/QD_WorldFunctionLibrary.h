#pragma once
// World questions for scripts and game code.

#include "Core/CoreMinimal.h"
#include "Object/Object.h"

class UQD_WorldFunctionLibrary : public UObject {
  QD_CLASS(UQD_WorldFunctionLibrary, UObject)

  // True when the context's world name contains "MainLevel" in any letter case.
  static bool IsInMainLevel(const UObject* WorldContextObject);
  // The world's gravity along Z; 0 without a world.
  static float GetGravityZ(const UObject* WorldContextObject);
};
