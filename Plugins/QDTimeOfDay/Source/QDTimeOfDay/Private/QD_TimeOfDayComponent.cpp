#include "QD_TimeOfDayComponent.h"

#include "Object/Reflection.h"
#include "QD_TimeOfDaySubsystemActor.h"

QD_IMPLEMENT_CLASS(UQD_TimeOfDayComponent, QDTimeOfDay) {}

UQD_TimeOfDayComponent::UQD_TimeOfDayComponent() { PrimaryComponentTick.bCanEverTick = false; }

void UQD_TimeOfDayComponent::UpdateTimeOfDay(const FQD_GameTimeOfDay& InTimeOfDay) {
  OnTimeOfDayUpdate(InTimeOfDay);
  ReceiveUpdate(InTimeOfDay);
}
