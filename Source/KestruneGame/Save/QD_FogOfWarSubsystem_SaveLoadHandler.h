#pragma once
// Carries the fog of war's revealed area in the world save ("FogOfWar"). A missing, damaged or
// refused text resets the exploration; the load goes on in every case.

#include "QD_SaveLoadHandler.h"

class UQD_FogOfWarSubsystem_SaveLoadHandler : public UQD_SaveLoadHandler {
  QD_CLASS(UQD_FogOfWarSubsystem_SaveLoadHandler, UQD_SaveLoadHandler)

  bool CanSave(UObject* Object) override;
  void OnSaved(UObject* Object, const TSharedPtr<FJsonObject>& Record) override;
  void OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) override;
};
