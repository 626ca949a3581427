#pragma once
// Small rules of the creature AI that navigation shares.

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
};
