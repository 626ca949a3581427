#pragma once
// Tells the widgets, after a load, which UI tags the restored player wants visible.

#include "QD_SaveLoadHandler.h"

class UQD_UIVisibilityComponentSaveHandler : public UQD_SaveLoadHandler {
  QD_CLASS(UQD_UIVisibilityComponentSaveHandler, UQD_SaveLoadHandler)
  void OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) override;
};
