#pragma once
// Registers a restored spawn point again, under the identity the save gave it, so that the
// registry and persistent references name the loaded component rather than its earlier self.

#include "QD_SaveLoadHandler.h"

class UQD_SpawnPointComponent_SaveLoadHandler : public UQD_SaveLoadHandler {
  QD_CLASS(UQD_SpawnPointComponent_SaveLoadHandler, UQD_SaveLoadHandler)
  void OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) override;
};
