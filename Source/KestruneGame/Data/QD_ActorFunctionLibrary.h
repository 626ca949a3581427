#pragma once
// Helpers over actors.

#include "Object/Object.h"

class AActor;

class UQD_ActorFunctionLibrary : public UObject {
  QD_CLASS(UQD_ActorFunctionLibrary, UObject)
  // Sorts Actors in place, nearest to Actor first (root locations; no root counts as the
  // origin; without Actor every distance is 0). Equal distances end in the introspective
  // sort's fixed order, the same everywhere.
  static void OrderByDistance(AActor* Actor, TArray<AActor*>& Actors);
};
