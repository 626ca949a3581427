#pragma once
// After a load, puts the map's saved persistent markers back on the map under their old handles.

#include "QD_SaveLoadHandler.h"

class UQD_MapManager_SaveLoadHandler : public UQD_SaveLoadHandler {
  QD_CLASS(UQD_MapManager_SaveLoadHandler, UQD_SaveLoadHandler)

  void OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) override;
};
