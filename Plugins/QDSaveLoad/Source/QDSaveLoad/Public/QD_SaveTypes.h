#pragma once
// Shared vocabulary of the save module: its log categories, the outcome of a save, the kinds of
// saved objects, and the paths of the save folder.

#include "Core/CoreMinimal.h"
#include "Object/Class.h"

DECLARE_LOG_CATEGORY_EXTERN(LogQD_SaveLoad, Log, All)
DECLARE_LOG_CATEGORY_EXTERN(LogQD_JsonProcessors, Log, All)

// Outcome of one save write (or of a step of it).
struct FQD_SaveResult {
  bool bSucceeded = true;
  FString Error;
  // A failure after the new files went in: they stand in the slot, but the disk did not
  // confirm them (the previous copy is kept where Error says).
  bool bInPlace = false;

  bool operator==(const FQD_SaveResult& Other) const = default;
};

// The kind of a saved object, one bit each, with masks of kinds. Stored as a 32-bit number in
// the "Type" member of object records; the values are part of the save format.
enum class EQD_ObjectFlag : int32 {
  None = 0,
  // Accept every kind. A sentinel compared by equality, not a mask of bits.
  SaveAll = 255,
  Object = 1,
  PlacedActor = 2,
  SpawnedActor = 4,
  Component = 8,
  EngineSubsystem = 16,
  GameInstanceSubsystem = 32,
  WorldSubsystem = 64,
  GameMode = 128,
  GameState = 256,
  GameSession = 512,
  GameInstance = 1024,
  PlayerState = 2048,
  PlayerController = 4096,
  PlayerCharacter = 8192,
  AIPawn = 16384,
  LocalPlayer = 32768,
  SaveLoadObject = 65536,
  Subsystem = 112,
  Actors = 6,
  Singleton = 2032,
  GameObjects = 2047,
  PlayerObjects = 14345,
};
QD_DECLARE_ENUM(EQD_ObjectFlag)

constexpr int32 ToMask(EQD_ObjectFlag Flag) { return static_cast<int32>(Flag); }

namespace QD_SaveLoad {
// {false, Error}; an empty text becomes "Save operation failed.".
FQD_SaveResult MakeFailureResult(const FString& Error);

// The project's saved directory joined with "SaveGames", normalised. The saved directory does
// not move while the game runs; tests move it between cases, so it is read on every call.
FString GetSaveGamesDirectory();
// The staging folder of installs, below the save root.
inline constexpr const char* PendingWritesFolderName = ".PendingWrites";

// Absolute, "/" separators, "." and ".." collapsed, no trailing separator. Paths compare
// ignoring ASCII case everywhere in the save system; keys of its maps are normalised first.
FString NormalizePath(const FString& Path);
// Path lies strictly below Directory (both normalised), ignoring ASCII case.
bool IsStrictlyUnder(const FString& Path, const FString& Directory);

// A name a caller gives for a slot or file (bAllowSubfolders false) or a folder below its
// parent's (true, "LocalPlayerData/<id>"): it must not be empty, absolute, or contain a "." or
// ".." part, so that no name can lead out of the save folder. OutReason says why not.
bool IsValidSaveName(const FString& Name, bool bAllowSubfolders, FString* OutReason = nullptr);

// The disk is case-sensitive while save paths are not: gives Path with every part below Root
// spelled as an existing entry that matches it ignoring ASCII case (parts that exist as given,
// and parts below the first missing one, keep their spelling). Path must lie below Root.
FString ResolveExistingCase(const FString& Root, const FString& Path);
}  // namespace QD_SaveLoad
