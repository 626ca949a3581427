/*
 * Runs the base preparation first, then writes the object's own name into the record, provided the
 * record exists and the object is a valid clock actor.
 */
#include "KestruneGame/Save/QD_TimeOfDaySubsystemActor_SaveLoadHandler.h"

#include "Object/Reflection.h"
#include "QD_TimeOfDaySubsystemActor.h"

QD_IMPLEMENT_CLASS(UQD_TimeOfDaySubsystemActor_SaveLoadHandler, KestruneGame) {}

void UQD_TimeOfDaySubsystemActor_SaveLoadHandler::PrepareSave(UObject* Object, const TSharedPtr<FJsonObject>& Record) {
  Super::PrepareSave(Object, Record);
  if (Record && IsValid(Object) && Object->IsA<AQD_TimeOfDaySubsystemActor>()) Record->SetStringField("Name", Object->GetName());
}
