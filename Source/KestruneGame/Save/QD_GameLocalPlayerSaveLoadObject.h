#pragma once
// UQD_GameLocalPlayerSaveLoadObject: the game's save of a local player on its own machine; it
// remembers whether the player has been through the first-start steps (intro, customization).

#include "QD_LocalPlayerSaveLoadObject.h"

class UQD_GameLocalPlayerSaveLoadObject : public UQD_LocalPlayerSaveLoadObject {
  QD_CLASS(UQD_GameLocalPlayerSaveLoadObject, UQD_LocalPlayerSaveLoadObject)

  // False until a script marks the local player initialised; saved with the object.
  bool LocalPlayerInitialized = false;
};
