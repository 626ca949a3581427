#pragma once
// Script queries on the engine's navigation data: a random reachable point, a projection and a
// synchronous path test, picking the data by the agent of a controller or pathfinding context.

#include "Core/CoreMinimal.h"
#include "Object/Object.h"

class AAIController;
class AActor;
class UClass;

class UQD_NavigationFunctionLibrary : public UObject {
  QD_CLASS(UQD_NavigationFunctionLibrary, UObject)
  // On failure the out vector keeps the input position.
  static bool GetRandomReachablePointInRadius(AAIController* InController, const FVector& Origin,
                                              FVector& RandomLocation, float Radius, UClass* FilterClass);
  static bool ProjectPointToNavigation(AAIController* InController, const FVector& Point, FVector& ProjectedLocation,
                                       UClass* FilterClass, const FVector& QueryExtent);
  static bool TestPathToLocationSynchronously(UObject* WorldContextObject, const FVector& PathStart,
                                              const FVector& PathEnd, AActor* PathfindingContext,
                                              UClass* FilterClass);
};
