#pragma once
// A replicated path: the server builds it from a character to a goal, and every machine fills
// its spline from the replicated points. Ability tasks and the map both walk it.

#include "World/Actor.h"

class ACharacter;
class USplineComponent;

class AQD_SplineActorProxy : public AActor {
  QD_CLASS(AQD_SplineActorProxy, AActor)

 public:
  AQD_SplineActorProxy();

  // Builds the path from the character to Goal. Only the character of the proxy's owner (its
  // controller) may be walked, and only to a finite goal.
  void Server_BuildPath(ACharacter* ForCharacter, FVector Goal);
  void Server_BuildPath_Implementation(ACharacter* ForCharacter, FVector Goal);
  void OnRep_PathPoints();

  // Every path point, in world space.
  const TArray<FVector>& GetPathPoints() const { return ReplicatedPathPoints; }

  TObjectPtr<USplineComponent> SplineComponent;
  TArray<FVector> ReplicatedPathPoints;
  int32 PathVersion = 0;

 private:
  void ApplyPathToSpline();
};
