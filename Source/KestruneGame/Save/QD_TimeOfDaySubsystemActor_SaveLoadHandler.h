#pragma once
// Names the clock actor in its record ("Name").

#include "QD_SaveLoadHandler.h"

class UQD_TimeOfDaySubsystemActor_SaveLoadHandler : public UQD_SaveLoadHandler {
  QD_CLASS(UQD_TimeOfDaySubsystemActor_SaveLoadHandler, UQD_SaveLoadHandler)
  void PrepareSave(UObject* Object, const TSharedPtr<FJsonObject>& Record) override;
};
