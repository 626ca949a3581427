/*
 * Resolves a script's context object to its world and puts the question to that world, its
 * settings or its physics queries. Without a context or world the answer is false or 0.
 */
#include "KestruneGame/Core/QD_WorldFunctionLibrary.h"

#include "Object/Reflection.h"
#include "Physics/CollisionQueries.h"
#include "World/World.h"
#include "World/WorldSettings.h"

QD_IMPLEMENT_CLASS(UQD_WorldFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_FUNCTION(R, IsInMainLevel,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure, {"WorldContextObject"});
  // Not flagged pure, unlike the two functions beside it, since the call can change PlaceLocation.
  QD_FUNCTION(R, FindTeleportSpot, FUNC_Native | FUNC_BlueprintCallable,
             {"TestActor", "PlaceLocation", "PlaceRotation", "WorldContextObject"});
  QD_FUNCTION(R, GetGravityZ,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure, {"WorldContextObject"});
}

bool UQD_WorldFunctionLibrary::IsInMainLevel(const UObject* WorldContextObject) {
  const UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
  // A match anywhere in the name counts, so "Test_mainlevel_2" is a main level too.
  return World && World->GetName().Contains("MainLevel", ESearchCase::IgnoreCase);
}

float UQD_WorldFunctionLibrary::GetGravityZ(const UObject* WorldContextObject) {
  const UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
  // Each step can give null, and each null leads on to the 0 below.
  const AWorldSettings* Settings = World ? World->GetWorldSettings() : nullptr;
  return Settings ? Settings->GetGravityZ() : 0.f;
}

bool UQD_WorldFunctionLibrary::FindTeleportSpot(const AActor* TestActor, FVector& PlaceLocation,
                                                const FRotator& PlaceRotation, const UObject* WorldContextObject) {
  const UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
  // PlaceLocation is both the wanted place and the result; without a world it keeps the caller's
  // value.
  return World && QD::Physics::FindTeleportSpot(World, TestActor, PlaceLocation, PlaceRotation);
}
