#pragma once
// UQD_GameSaveLoadObject: the game's world save. A save S of the world W lives in W's folder
// (W/S/S.json under the save root); a world played under the game's own game mode (the one
// carrying the autosave) is saved only when the autosave would be; and before each save every
// player's location is recorded in their identity.
//
// The save settings name this class for world saves, so the save system's MakeWorldSave builds
// it: for the game instance's selected save, Load Game's staging copy and SaveWorld, the one way
// the game writes the world (the host's saves).

#include "Core/Threading.h"
#include "QD_SaveTypes.h"
#include "QD_WorldSaveLoadObject.h"

class UWorld;

class UQD_GameSaveLoadObject : public UQD_WorldSaveLoadObject {
  QD_CLASS(UQD_GameSaveLoadObject, UQD_WorldSaveLoadObject)

  // The base's names, then the folder of the current world around the file name's own folder.
  void Initialize(UObject* WorldContextObject, const FString& InSaveFileName, UQD_SaveLoadObject* Parent,
                  const FString& InFolderName) override;
  bool IsReadyToSave() const override { return IsWorldReadyToSave(GetWorld()); }
  // Every player's location into their identity, then the base's capture.
  void PrepareSaveData() override;

  // Whether the world may be saved now (the test every world save makes first): under the
  // game's own game mode when the autosave may save, otherwise the base's test.
  static bool IsWorldReadyToSave(const UWorld* World);
  // Saves the world into Slot of the current world, or, for an empty Slot, into the running
  // game's save; a world without a running save takes the new one as its running save, so that
  // the documents of players who left travel into every later save. The future gives the
  // write's outcome (at once for a save that cannot start); OutFilePath, when given, the file.
  static TFuture<FQD_SaveResult> SaveWorld(UObject* WorldContextObject, const FString& Slot,
                                           FString* OutFilePath = nullptr);
};
