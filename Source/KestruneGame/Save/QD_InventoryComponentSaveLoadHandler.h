#pragma once
// After a load the inventory re-registers its item instances for replication, clears entries
// left without items, and announces every cell.

#include "QD_SaveLoadHandler.h"

class UQD_InventoryComponentSaveLoadHandler : public UQD_SaveLoadHandler {
  QD_CLASS(UQD_InventoryComponentSaveLoadHandler, UQD_SaveLoadHandler)
  void OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) override;
};
