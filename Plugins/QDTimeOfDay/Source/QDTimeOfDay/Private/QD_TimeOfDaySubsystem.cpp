#include "QD_TimeOfDaySubsystem.h"

#include "Object/Reflection.h"
#include "QD_TimeOfDaySubsystemActor.h"

QD_IMPLEMENT_CLASS(UQD_TimeOfDaySubsystem, QDTimeOfDay) {}

UClass* UQD_TimeOfDaySubsystem::GetSubsystemActorClass() const { return AQD_TimeOfDaySubsystemActor::StaticClass(); }
