#pragma once
// World questions for scripts and game code.

#include "Core/CoreMinimal.h"
#include "Core/Math/Rotator.h"
#include "Object/Object.h"

class AActor;

class UQD_WorldFunctionLibrary : public UObject {
  QD_CLASS(UQD_WorldFunctionLibrary, UObject)

  // True when the context's world name contains "MainLevel" in any letter case.
  static bool IsInMainLevel(const UObject* WorldContextObject);
  // Moves PlaceLocation to a nearby spot where TestActor fits; false when there is none.
  static bool FindTeleportSpot(const AActor* TestActor, FVector& PlaceLocation, const FRotator& PlaceRotation,
                               const UObject* WorldContextObject);
  // The world's gravity along Z; 0 without a world.
  static float GetGravityZ(const UObject* WorldContextObject);
};
