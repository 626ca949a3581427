#pragma once
// Small rules of the creature AI that navigation shares.

#include "Core/CoreMinimal.h"
#include "Object/Object.h"

class AAIController;
class UAITask;
class UClass;

class UKestruneAIFunctionLibrary : public UObject {
  QD_CLASS(UKestruneAIFunctionLibrary, UObject)
  // A tile reachable from more than four directions counts as open area.
  static bool IsConsideredOpenArea(int32 NumberOfDirections) { return NumberOfDirections > 4; }
  // A new AI task of the class (the base AI task when unset) for the controller as owner and
  // task owner, at high priority; none without a valid controller.
  static UAITask* CreateAITask(UClass* TaskType, AAIController* InController, FName NewInstanceName);
  static FRotator FindLookAtRotation(const FVector& InLocationA, const FVector& InLocationB);
  // The last point of the controller's current path; false without controller, path-following
  // component or path. A path without points gives the navigation system's invalid location.
  static bool GetAIPathEndPoint(AAIController* InController, FVector& OutEndPoint);
  // The value of Target, else of the key nearest to it (the first such key in map order); 0 for
  // an empty map.
  static float GetClosestValueFromMap(const TMap<int32, float>& Map, int32 Target);
  // Uniform in the box of half size InRadius around the point.
  static FVector GetRandomPointInRange(const FVector& InSearchPoint, float InRadius);
};

class UQD_StateTreeFunctionLibrary : public UObject {
  QD_CLASS(UQD_StateTreeFunctionLibrary, UObject)
  // The name of the transition's target state in its source tree; none without either.
  static FName GetStateName(const struct FStateTreeTransitionResult& TransitionResult);
};
