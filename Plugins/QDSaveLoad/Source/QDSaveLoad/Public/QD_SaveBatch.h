#pragma once
// FQD_SaveBatch: everything one save writes, captured on the game thread and then handed,
// unchanged, to the background writer. A save-load object that starts a save creates it; the
// children it saves during that save join it, so a whole tree is written as one unit.

#include <tsl/ordered_map.h>

#include "Core/CoreMinimal.h"
#include "Core/Json.h"
#include "Core/Threading.h"
#include "QD_SaveTypes.h"

// File contents are shared between a batch and the subsystem's queue without copying.
using FQD_SharedBytes = TSharedPtr<const TArray<uint8>>;
// Normalised file path -> content, in insertion order; paths compare ignoring ASCII case.
using FQD_FileMap = tsl::ordered_map<FString, FQD_SharedBytes, FStringCaseInsensitiveHash, FStringCaseInsensitiveEqual>;

struct FQD_SaveBatch {
  FQD_SaveBatch() : Future(Promise.GetFuture()) {}
  FQD_SaveBatch(const FQD_SaveBatch&) = delete;
  FQD_SaveBatch& operator=(const FQD_SaveBatch&) = delete;

  // A path already present keeps its place and takes the new content.
  void AddFile(const FString& NormalizedPath, FQD_SharedBytes Bytes) { Files.insert_or_assign(NormalizedPath, std::move(Bytes)); }
  // The first failure stays.
  void Fail(const FString& Error) {
    if (Result.bSucceeded) Result = QD_SaveLoad::MakeFailureResult(Error);
  }

  FString SaveRoot;    // normalised save root at creation
  FString FolderPath;  // normalised folder of the object that created the batch
  bool bSnapshot = false;   // the write replaces the whole folder
  bool bOutermost = false;  // the creator, or its parent, is the running game's save
  int64 Sequence = 0;       // stamped at submission
  FQD_FileMap Files;
  FQD_SaveResult Result;
  TPromise<FQD_SaveResult> Promise;
  TFuture<FQD_SaveResult> Future;
};

namespace QD_SaveLoad {
// Installs the batch's files on disk through the staging folder, keeping the previous files
// until the new ones stand (see the definition for the two modes and their rollback). Touches
// nothing but the batch and the disk; any thread.
FQD_SaveResult InstallSaveBatch(const FQD_SaveBatch& Batch);

// Whether installs force staged files and folders to the disk (on unless turned off, which only
// a measurement of their cost should do).
void SetFlushSaveWrites(bool bFlush);
bool ShouldFlushSaveWrites();

// The first entry from below SaveRoot down to Path that is a link (entries that do not exist end
// the walk), or empty: saves and loads never pass through a link out of the save root.
FString FindLinkInSavePath(const FString& SaveRoot, const FString& Path);

// Puts a missing save folder back from the working directory that holds its previous copy (an
// install cut short between its two moves); true when it did. Any thread, never while an
// install of that folder runs.
bool RecoverSaveFolder(const FString& SaveRoot, const FString& FolderPath);
// The same for every slot folder directly below SaveRoot that is missing while a working
// directory holds its previous copy; run at start-up, before any write.
void RecoverSaveFolders(const FString& SaveRoot);
// Removes the working directories below SaveRoot's staging folder that a process killed
// mid-write left and whose every entry is older than OlderThan: those holding only a new tree
// or an emptied previous copy. One that still holds a previous copy ("Old" or "Backup" with
// files) may be a slot's only copy and stays, with a warning. Run after the recovery, before any
// write; returns how many were removed.
int32 RemoveStaleWorkingDirectories(const FString& SaveRoot, const FDateTime& OlderThan);

// Copies the ".json" files below SourceFolder (except ExcludedFile) to the same places below
// TargetFolder; existing targets are kept unless bOverwrite. The first failure ends the copy.
FQD_SaveResult CopySupportingSaveFiles(const FString& SourceFolder, const FString& TargetFolder, bool bOverwrite,
                                       const FString& ExcludedFile);
}  // namespace QD_SaveLoad
