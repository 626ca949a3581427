/*
 * Exposes two config-backed class paths through the class default object, so callers of Get share
 * one settings instance and need not create any.
 */
#include "KestruneGame/AISystem/KestruneAISystem.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UKestruneAISystem, KestruneGame) {
  R.Config("KestruneAISystem");
  QD_PROPERTY(R, RuzavNavigation, CPF_Config | CPF_Edit);
  QD_PROPERTY(R, DefaultPathFollower, CPF_Config | CPF_Edit);
  QD_FUNCTION(R, Get, FUNC_BlueprintCallable);
}

const UKestruneAISystem* UKestruneAISystem::Get() { return Cast<UKestruneAISystem>(StaticClass()->GetDefaultObject()); }
