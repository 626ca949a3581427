#pragma once
// UQD_WorldSaveLoadObject: the world save, the outermost save of a running game: the level save
// of the persistent level with the server data of every player as children. Its writes replace
// the whole save folder, and every save first takes over the documents of the running save
// that it does not write itself (players who are not connected, for example), so that they
// travel into the new snapshot.
//
// A game derives its own world save from it (where its worlds keep their saves, when a world
// may be saved, what it records first) by overriding these methods, and names it in the save
// settings; MakeWorldSave then builds that class.

#include "QD_LevelSaveLoadObject.h"

class UQD_WorldSaveLoadObject : public UQD_LevelSaveLoadObject {
  QD_CLASS(UQD_WorldSaveLoadObject, UQD_LevelSaveLoadObject)

  bool IsSnapshotSave() const override { return true; }
  // The world has finished its start-up and every player's data can be saved.
  bool IsReadyToSave() const override { return IsWorldReadyToSave(GetWorld()); }
  static bool IsWorldReadyToSave(const UWorld* World);
  // The running save's other documents, then the level's capture, then every player's data.
  void PrepareSaveData() override;
  // The level's records, then every player's data.
  void RestoreLoadedData() override;

  // A world save of Slot, not yet saved or loaded, of the class the save settings name for world
  // saves (AutoSaveObjectClass, which a game sets to its own world save) when it is one, else of
  // this class.
  static UQD_WorldSaveLoadObject* MakeWorldSave(UObject* WorldContextObject, const FString& Slot);
};
