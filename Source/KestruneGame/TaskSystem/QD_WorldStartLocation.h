#pragma once
// The world's start location, which generation stages move the camera to and the terrain probe
// samples around.

#include "Core/CoreMinimal.h"
#include "Core/Math/Vector.h"

class UWorld;

namespace QD_WorldStart {
// The average of the world's player starts ("average of N player start(s)"), else the location of
// the actor tagged "StartPOI" when it is away from the origin ("actor tagged StartPOI"); false
// (outputs untouched) when the world has neither.
bool GetWorldStartLocation(const UWorld* World, FVector& OutLocation, FString& OutSource);
}  // namespace QD_WorldStart
