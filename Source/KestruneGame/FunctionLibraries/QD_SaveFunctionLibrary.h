#pragma once
// The local player's own save object for scripts: whether the player has been set up once.

#include "Object/Object.h"

class APlayerController;
class UQD_GameLocalPlayerSaveLoadObject;

class UQD_SaveFunctionLibrary : public UObject {
  QD_CLASS(UQD_SaveFunctionLibrary, UObject)

  // The local-player save object of the controller's player state, when it is the game's class.
  static UQD_GameLocalPlayerSaveLoadObject* GetLocalPlayerData(const APlayerController* PlayerController);
  // False without such an object.
  static bool IsLocalPlayerInitialized(const APlayerController* PlayerController);
  // Marks the object initialised and returns it; none (and nothing marked) without one.
  static UQD_GameLocalPlayerSaveLoadObject* MarkLocalPlayerInitialized(const APlayerController* PlayerController);
};
