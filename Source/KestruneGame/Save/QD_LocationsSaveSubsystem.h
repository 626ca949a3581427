#pragma once
// UQD_LocationsSaveSubsystem: keeps one save per streamed location ("Locations/<name>.json"
// inside the running game's save folder) and restores it when the location's content loads and
// saves it when the content unloads. The server's only: clients receive the restored state.

#include "Core/CoreMinimal.h"
#include "World/WorldSubsystem.h"

class UQD_LevelSaveLoadObject;
class UQD_Location;
class UQD_LocationsWorldSubsystem;
class UQD_SaveLoadObject;

class UQD_LocationsSaveSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_LocationsSaveSubsystem, UWorldSubsystem)

  // Game worlds that are not network clients.
  bool ShouldCreateSubsystem(UObject* Outer) const override;
  void Initialize(FSubsystemCollectionBase& Collection) override;

  // Saves (bRestore false) or restores one location into or from its save below Parent.
  void PersistLocation(UQD_Location* Location, bool bRestore, UQD_SaveLoadObject* Parent);
  // Restores, from the running game's save, every location whose content is loaded.
  void RestoreGeneratedLocations();

  TObjectPtr<UQD_LocationsWorldSubsystem> LocationsWorldSubsystem;
  TMap<FName, TObjectPtr<UQD_LevelSaveLoadObject>> LocationSaveObjects;

 private:
  void BindLocation(UQD_Location* Location);
  void OnLocationLevelLoadStarted(UQD_Location* Location);
  void OnLocationContentChanged(UQD_Location* Location, bool bLoaded);
};
