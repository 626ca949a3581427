#pragma once
// The lost-Druvel searches travel in the subsystem's own saved maps; after a load the handler
// opens the active requests' areas again and retries the pending found markers.

#include "QD_SaveLoadHandler.h"

class UQD_LostDruvelsWorldSubsystem_SaveLoadHandler : public UQD_SaveLoadHandler {
  QD_CLASS(UQD_LostDruvelsWorldSubsystem_SaveLoadHandler, UQD_SaveLoadHandler)

  void OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) override;
};
