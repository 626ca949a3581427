/*
 * Finds the dialogue subsystem of the world a context object belongs to. The result is null
 * without an engine, a context object or a world, so callers have to check it.
 */
#include "QD_DialogueSubsystem.h"

#include "Object/Reflection.h"
#include "World/Engine.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_DialogueSubsystem, QDDialogue) {
  QD_PROPERTY(R, SubtitleCharactersPerSecond, CPF_BlueprintVisible);
}

UQD_DialogueSubsystem* UQD_DialogueSubsystem::Get(const UObject* WorldContextObject) {
  UWorld* World = GEngine && WorldContextObject
                      ? GEngine->GetWorldFromContextObject(WorldContextObject, EGetWorldErrorMode::ReturnNull)
                      : nullptr;
  return World ? World->GetSubsystem<UQD_DialogueSubsystem>() : nullptr;
}
