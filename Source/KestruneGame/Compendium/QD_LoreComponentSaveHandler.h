#pragma once
// Moves the lore component's unlocked lore into its save object before a save, and back after a
// load, without announcing restored entries as newly unlocked.

#include "QD_SaveLoadHandler.h"

class UQD_LoreComponentSaveHandler : public UQD_SaveLoadHandler {
  QD_CLASS(UQD_LoreComponentSaveHandler, UQD_SaveLoadHandler)

  void PrepareSave(UObject* Object, const TSharedPtr<FJsonObject>& Record) override;
  void OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) override;
};
