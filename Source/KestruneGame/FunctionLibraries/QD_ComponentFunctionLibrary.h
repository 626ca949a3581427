#pragma once
// Finding and registering components from scripts.

#include "Object/Object.h"

class AActor;
class UActorComponent;
class UClass;

class UQD_ComponentFunctionLibrary : public UObject {
  QD_CLASS(UQD_ComponentFunctionLibrary, UObject)
  // The actor's first component of the class. When there is none it says so in the log (an
  // error when bEnsureIfNotFound, a warning otherwise) and returns none.
  static UActorComponent* GetExpected(UClass* ComponentClass, AActor* Actor, bool bEnsureIfNotFound);
  // Registers a live component with its owner's world.
  static void RegisterComponent(UActorComponent* Component);
};
