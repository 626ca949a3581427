#pragma once
// UQD_LocationsCheatManagerExtension: console commands that load, unload and teleport to
// locations, for testing. They run on the machine where they are typed, with its subsystem;
// locations they load are not streaming-active, so distance does not unload them.

#include "QD_CheatManagerExtension.h"

class APawn;
class UQD_Location;

class UQD_LocationsCheatManagerExtension : public UQD_CheatManagerExtension {
  QD_CLASS(UQD_LocationsCheatManagerExtension, UQD_CheatManagerExtension)

  void LoadAllLocations();
  void UnloadAllLocations();
  void LoadClosestLocation();
  void UnloadClosestLocation();
  // Above the closest location, with no rotation.
  void TeleportToClosestLocation();
  // Above the first location whose asset's Name matches (any letter case), spiralling outwards
  // over at most 20 spots until a teleport succeeds.
  void TeleportToLocation(const FString& LocationName);

 private:
  // The controller's pawn unless it is missing or being destroyed.
  APawn* GetLivePawn() const;
  // The registered location nearest the pawn; none (warning when there is no pawn) otherwise.
  UQD_Location* FindClosestLocation() const;
};
