#pragma once
// Re-applies every mesh socket state once a save has been restored into an actor, so that the
// sockets show what the restored states say, and sends the restored states on to clients.

#include "QD_SaveLoadHandler.h"

class UQD_MeshSocketTrackerSaveLoadHandler : public UQD_SaveLoadHandler {
  QD_CLASS(UQD_MeshSocketTrackerSaveLoadHandler, UQD_SaveLoadHandler)

  void OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) override;
};
