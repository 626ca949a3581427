#pragma once
// Helpers over actors.

#include "Object/Object.h"

class AActor;

class UQD_ActorFunctionLibrary : public UObject {
  QD_CLASS(UQD_ActorFunctionLibrary, UObject)
  // Sorts Actors in place, nearest to Actor first (root locations; no root counts as the
  // origin; without Actor every distance is 0). Equal distances keep no particular order.
  static void OrderByDistance(AActor* Actor, TArray<AActor*>& Actors);
};
