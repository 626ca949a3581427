#pragma once
// Reachability on the Ruzav grid: a full path query for the character's agent profile, and the
// goal the plan settled on within about one capsule height of the requested end.

#include "Core/CoreMinimal.h"
#include "Object/Object.h"

class ACharacter;

class UKestruneNavigationFunctionLibrary : public UObject {
  QD_CLASS(UKestruneNavigationFunctionLibrary, UObject)
  static bool IsLocationReachable(ACharacter* FromCharacter, const FVector& InEndLocation);
  static bool IsCharacterReachable(ACharacter* FromCharacter, ACharacter* ToCharacter);
};
