#pragma once
// Audio helpers for scripts.

#include "Object/Object.h"

class UAudioComponent;

class UQD_AudioFunctionLibrary : public UObject {
  QD_CLASS(UQD_AudioFunctionLibrary, UObject)
 public:
  // Nothing for a missing component or an empty name.
  static void SetTriggerParameter(UAudioComponent* AudioComponent, FName ParameterName);
};
