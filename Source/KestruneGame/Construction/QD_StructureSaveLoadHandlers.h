#pragma once
// Save handlers of construction. The instance subsystem brings its saved state up to date from
// the grids before it is written and rebuilds the world's structures after it is read; inline
// grids gather the records they handed to chunks for the save and hand them over again after a
// load. Runtime chunks are never saved: what they hold is rebuilt from the instance subsystem's
// snapshots and player records, and from inline grids.

#include "QD_SaveLoadHandler.h"

class UQD_StructureInstanceSubsystem_SaveLoadHandler : public UQD_SaveLoadHandler {
  QD_CLASS(UQD_StructureInstanceSubsystem_SaveLoadHandler, UQD_SaveLoadHandler)

 public:
  void PrepareSave(UObject* Object, const TSharedPtr<FJsonObject>& Record) override;
  void OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) override;
};

class UQD_StructureGridActor_SaveLoadHandler : public UQD_SaveLoadHandler {
  QD_CLASS(UQD_StructureGridActor_SaveLoadHandler, UQD_SaveLoadHandler)

 public:
  bool CanSave(UObject* Object) override;
  void PrepareSave(UObject* Object, const TSharedPtr<FJsonObject>& Record) override;
  void OnSaved(UObject* Object, const TSharedPtr<FJsonObject>& Record) override;
  void OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) override;
};
