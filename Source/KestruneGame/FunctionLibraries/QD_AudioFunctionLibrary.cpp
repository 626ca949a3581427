/*
 * Fires a named trigger on an audio component; IsValid turns away a component already marked for
 * destruction as well as null.
 */
#include "KestruneGame/FunctionLibraries/QD_AudioFunctionLibrary.h"

#include "Audio/AudioComponent.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_AudioFunctionLibrary, KestruneGame) {}

void UQD_AudioFunctionLibrary::SetTriggerParameter(UAudioComponent* AudioComponent, FName ParameterName) {
  if (!IsValid(AudioComponent) || ParameterName.IsNone()) return;
  AudioComponent->SetTriggerParameter(ParameterName);
}
