#pragma once
// UQD_TimeOfDaySubsystem: binds the world's clock actor in every game world.

#include "QD_SubsystemBackedByRepActor.h"

class UQD_TimeOfDaySubsystem : public UQD_SubsystemBackedByRepActor {
  QD_CLASS(UQD_TimeOfDaySubsystem, UQD_SubsystemBackedByRepActor)

  UClass* GetSubsystemActorClass() const override;
  // An actor of the class already placed in the world is adopted.
  bool ShouldReuseExistingActor() const override { return true; }
};
