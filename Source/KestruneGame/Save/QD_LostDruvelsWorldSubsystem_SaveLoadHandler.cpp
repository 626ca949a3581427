/*
 * Hands the loaded subsystem to its own ResolveOnLoad; the base hook is not called, and objects of
 * another type are ignored.
 */
#include "KestruneGame/Save/QD_LostDruvelsWorldSubsystem_SaveLoadHandler.h"

#include "KestruneGame/LostDruvels/QD_LostDruvelsWorldSubsystem.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_LostDruvelsWorldSubsystem_SaveLoadHandler, KestruneGame) {}

void UQD_LostDruvelsWorldSubsystem_SaveLoadHandler::OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) {
  if (auto* Subsystem = Cast<UQD_LostDruvelsWorldSubsystem>(Object)) Subsystem->ResolveOnLoad();
}
