#pragma once
// UQD_GameSaveLoadObject: the world save, the outermost save of a running game: the level save
// of the persistent level with the server data of every player as children. Its writes replace
// the whole save folder, and every save first takes over the documents of the running save
// that it does not write itself (players who are not connected, for example), so that they
// travel into the new snapshot.
//
// A world save lives in the folder of its world: a save S of the world W is W/S/S.json under
// the save root. The game supplies the world's folder, its own readiness test and what it
// records before every world save through QD_SaveLoad::GetWorldSaveHooks, which the save
// system cannot know.

#include <functional>
#include <optional>

#include "QD_LevelSaveLoadObject.h"

class UQD_GameSaveLoadObject : public UQD_LevelSaveLoadObject {
  QD_CLASS(UQD_GameSaveLoadObject, UQD_LevelSaveLoadObject)

  // The base's names, then the folder of the world around the file name's own folder.
  void Initialize(UObject* WorldContextObject, const FString& InSaveFileName, UQD_SaveLoadObject* Parent,
                  const FString& InFolderName) override;
  bool IsSnapshotSave() const override { return true; }
  // The game's readiness test when it gives one; otherwise the world has finished its start-up
  // and every player's data can be saved.
  bool IsReadyToSave() const override;
  // The running save's other documents, what the game records first, then the level's
  // capture, then every player's data.
  void PrepareSaveData() override;
  // The level's records, then every player's data.
  void RestoreLoadedData() override;
};

namespace QD_SaveLoad {
struct FQD_WorldSaveHooks {
  // The folder of the world being played (its name); empty: saves sit directly below the root.
  std::function<FString(const UObject* WorldContextObject)> GetWorldFolder;
  // Whether the world may be saved now; unset or no answer: the save system's own test.
  std::function<std::optional<bool>(const UWorld* World)> IsWorldReadyForSave;
  // Runs before the world's objects are gathered (the game's last-moment records).
  std::function<void(UWorld* World)> BeforeWorldSave;
};
FQD_WorldSaveHooks& GetWorldSaveHooks();
}  // namespace QD_SaveLoad
