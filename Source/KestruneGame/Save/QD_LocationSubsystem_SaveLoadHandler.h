#pragma once
// Saves, with every world save, each location whose content is loaded, into the world save.

#include "QD_SaveLoadHandler.h"

class UQD_LocationSubsystem_SaveLoadHandler : public UQD_SaveLoadHandler {
  QD_CLASS(UQD_LocationSubsystem_SaveLoadHandler, UQD_SaveLoadHandler)

  void OnSaved(UObject* Object, const TSharedPtr<FJsonObject>& Record) override;
};
