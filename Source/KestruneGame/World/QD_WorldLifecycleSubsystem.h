#pragma once
// UQD_WorldLifecycleSubsystem: the worlds saved on this machine and the one being played. Each
// world has a folder of its own below the save root, named after the world, holding its
// metadata document ("World_Metadata.json": name, seed, creation time) and its save slots.
// The catalogue is read from disk once, when the game instance starts, and afterwards changes
// only through creating and deleting worlds here.
//
// World names reach disk paths, and they come from players, scripts and metadata files alike:
// only a plain folder name (IsValidWorldFolderName) ever becomes a folder, so no name can lead
// out of the save root or into the save system's own folders.

#include "Core/CoreMinimal.h"
#include "Core/DateTime.h"
#include "Object/Class.h"
#include "QD_SaveBlueprintFunctionLibrary.h"
#include "World/GameInstanceSubsystem.h"

class UGameInstance;

struct FQD_WorldInfo {
  QD_STRUCT(FQD_WorldInfo)
  // The world's name; also the name of its folder.
  FString Name;
  // 0: not chosen yet (the server draws one).
  int32 Seed = 0;
  // Local time of creation; 0 ticks means no world.
  FDateTime CreationTime;

  // A name and a creation time.
  bool IsValid() const { return !Name.IsEmpty() && CreationTime.GetTicks() != 0; }
};

struct FQD_WorldSaveData {
  QD_STRUCT(FQD_WorldSaveData)
  FQD_WorldInfo WorldInfo;
  TArray<FQD_SaveFileInfo> SaveFiles;

  // The newest save file's time, or the world's creation time without any.
  FDateTime GetLatestTime() const;
};

class UQD_WorldLifecycleSubsystem : public UGameInstanceSubsystem {
  QD_CLASS(UQD_WorldLifecycleSubsystem, UGameInstanceSubsystem)

  static UQD_WorldLifecycleSubsystem* Get(const UGameInstance* GameInstance);

  void Initialize(FSubsystemCollectionBase& Collection) override;

  // Rebuilds the catalogue from every "*_Metadata.json" below the save root.
  void GetAllExistingMetadataFiles();
  // A world info of the name, the seed and the local time now, written to disk and made current.
  void CreateNewWorldInfo(const FString& WorldName, int32 Seed);
  // Writes the world's metadata; on success the info becomes current and joins the catalogue.
  bool TryCreateNewWorldMetadata(const FQD_WorldInfo& NewWorldInfo);
  // Deletes the catalogued world's folder with everything in it, then its catalogue entry.
  void DeleteWorld(const FString& WorldName);
  // Asks the catalogue, not the disk.
  bool DoesMetadataExistOnDisk(const FString& WorldName) const;
  TArray<FQD_WorldInfo> GetMetaDataFiles() const { return MetaDataFiles; }
  // Every catalogued world but play-in-editor ones, with its save slots; newest first with
  // bSortByDate.
  void GetAllWorldSaves(TArray<FQD_WorldSaveData>& OutWorldSaveData, bool bSortByDate) const;
  // Keeps in OutSaveData the world whose latest time beats what it holds; true when that world
  // has at least one save file.
  bool GetMostRecentSavedWorld(FQD_WorldSaveData& OutSaveData) const;

  FQD_WorldInfo GetWorldInfo() const { return WorldInfo; }
  void SetWorldInfo(const FQD_WorldInfo& NewSessionData) { WorldInfo = NewSessionData; }
  void InvalidateWorldInfo() { WorldInfo = FQD_WorldInfo(); }
  bool HasValidWorldInfo() const { return WorldInfo.IsValid(); }

 private:
  FQD_WorldInfo WorldInfo;
  TArray<FQD_WorldInfo> MetaDataFiles;
};

namespace QD_WorldLifecycle {
// "World_Metadata.json".
extern const char* const MetadataFileName;
// The largest metadata document read; a larger one is skipped with a warning.
extern const uint64 MaxMetadataBytes;
// "Staging": the folder below the save root that holds the staging copy of the save being loaded.
extern const char* const StagingFolderName;
// A name usable as one folder directly below the save root: the save system's rule for slot
// names (not empty, no path separator, not "." or "..", not its pending writes) and not the
// staging folder. OutReason says why not.
bool IsValidWorldFolderName(const FString& WorldName, FString* OutReason = nullptr);
// Names of play-in-editor worlds, left out of world lists.
bool IsPlayInEditorWorldName(const FString& WorldName);
// The world's folder below the save root; empty for a name that is not a plain folder name.
FString GetWorldFolderPath(const FString& WorldName);
}  // namespace QD_WorldLifecycle
