#pragma once
// UQD_TimeOfDayComponent: the base of everything that follows the world's clock. It never ticks
// itself; the clock actor hands it the time.

#include "World/ActorComponent.h"

struct FQD_GameTimeOfDay;

class UQD_TimeOfDayComponent : public UActorComponent {
  QD_CLASS(UQD_TimeOfDayComponent, UActorComponent)

  UQD_TimeOfDayComponent();

  // The native hook, then the script event, with the same state.
  void UpdateTimeOfDay(const FQD_GameTimeOfDay& InTimeOfDay);

 protected:
  virtual void OnTimeOfDayUpdate(const FQD_GameTimeOfDay& InTimeOfDay) {}
  virtual void ReceiveUpdate(const FQD_GameTimeOfDay& InTimeOfDay) {}
};
