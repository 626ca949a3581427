// Installation of save batches. A crash or an I/O error must never leave a half-written save:
// every new file is first written into a private working directory below ".PendingWrites",
// and only then moved into place, the previous files being kept until the new ones stand.
//
//   snapshot mode (the world save): the whole folder is replaced by the new tree in one move;
//   per-file mode (every other save): each file is replaced on its own (exchanged with its
//   previous version where the file system can), with rollback of the files already installed
//   when one fails.
//
// Moves never replace an existing destination, so a previous file is always moved aside
// before its successor goes in. A snapshot over an existing folder is one atomic exchange
// where the file system has it; without it, a process killed between the two moves leaves the
// previous folder in the working directory, from where RecoverSaveFolder puts it back.
//
// Staged files and their folders reach the disk before anything is moved, and the folders
// that received entries after the moves, so that the previous copy is deleted only once the
// new one is durable.

#include <algorithm>
#include <atomic>

#include "Core/FileManager.h"
#include "Core/Logging.h"
#include "Core/Paths.h"
#include "Core/String.h"
#include "QD_SaveBatch.h"

namespace QD_SaveLoad {
namespace {
std::atomic<bool> GFlushSaveWrites{true};

bool FlushWrite(IFileManager& FM, const FString& Path) { return !GFlushSaveWrites.load() || FM.Flush(Path); }
}  // namespace

FString FindLinkInSavePath(const FString& SaveRoot, const FString& Path) {
  IFileManager& FM = IFileManager::Get();
  if (!Path.StartsWith(SaveRoot + "/", ESearchCase::IgnoreCase)) return FString();
  TArray<FString> Parts;
  Path.RightChop(SaveRoot.Len() + 1).ParseIntoArray(Parts, "/", /*bCullEmpty=*/true);
  FString Current = SaveRoot;
  for (const FString& Part : Parts) {
    Current += "/" + Part;
    const FFileStatData Stat = FM.GetLinkStatData(Current);
    if (!Stat.bIsValid) break;
    if (Stat.bIsSymbolicLink) return Current;
  }
  return FString();
}

namespace {
struct FStagedFile {
  FString SourcePath;    // the batch's path, for texts
  FString RelativePath;  // below the folder
  FQD_SharedBytes Bytes;
};

FQD_SaveResult Fail(const FString& Text) { return MakeFailureResult(Text); }

// The new copy stands but its folder did not reach the disk.
FQD_SaveResult FailInPlace(const FString& Parent, const FString& Kept) {
  FQD_SaveResult Result = MakeFailureResult(
      "The new save is in place, but the disk did not confirm it (could not flush save directory: " + Parent + ")" +
      (Kept.IsEmpty() ? FString() : "; the previous copy is kept at: " + Kept));
  Result.bInPlace = true;
  return Result;
}

FQD_SaveResult InstallSnapshot(IFileManager& FM, const FString& FolderPath, const FString& NewTree,
                               const FString& OldTree, bool& bOutKeepWorkingDirectory) {
  if (!FM.MakeDirectory(FPaths::GetPath(FolderPath), true)) {
    return Fail("Could not create save directory: " + FolderPath);
  }
  const FString Parent = FPaths::GetPath(FolderPath);
  const bool bHadPrevious = FM.DirectoryExists(FolderPath);
  if (bHadPrevious) {
    // One step: the new tree takes the folder's place, the previous one the new tree's.
    bool bUnsupported = false;
    if (FM.Exchange(FolderPath, NewTree, bUnsupported)) {
      if (FlushWrite(FM, Parent)) return FQD_SaveResult{};
      // The new copy stands; the previous one (now the new tree's) is kept until the disk
      // confirms it.
      bOutKeepWorkingDirectory = true;
      return FailInPlace(Parent, NewTree);
    }
    if (!bUnsupported) return Fail("Could not install save; previous slot retained: " + FolderPath);
    if (!FM.Move(OldTree, FolderPath)) return Fail("Could not preserve previous save: " + FolderPath);
    // The previous copy must be found in the working directory should the process die now.
    if (!FlushWrite(FM, FPaths::GetPath(OldTree)) || !FlushWrite(FM, Parent)) {
      if (!FM.Move(FolderPath, OldTree)) bOutKeepWorkingDirectory = true;
      return bOutKeepWorkingDirectory ? Fail("Could not restore previous save; retained at: " + OldTree)
                                      : Fail("Could not flush save directory: " + Parent);
    }
  }
  if (FM.Move(FolderPath, NewTree)) {
    if (!FlushWrite(FM, Parent)) {
      // The new copy stands; the previous one is kept until the disk confirms it.
      bOutKeepWorkingDirectory = bHadPrevious;
      return FailInPlace(Parent, bHadPrevious ? OldTree : FString());
    }
    return FQD_SaveResult{};
  }
  if (bHadPrevious && !FM.Move(FolderPath, OldTree)) {
    // The previous save now lives only in the working directory: keep it for recovery.
    bOutKeepWorkingDirectory = true;
    return Fail("Could not restore previous save; retained at: " + OldTree);
  }
  return Fail("Could not install save; previous slot retained: " + FolderPath);
}

FQD_SaveResult InstallPerFile(IFileManager& FM, const FString& FolderPath, const TArray<FStagedFile>& Files,
                              const FString& NewTree, const FString& OldTree, bool& bOutKeepWorkingDirectory) {
  struct FInstalled {
    FString Relative;
    FString Destination;
  };
  TArray<FInstalled> Installed;
  TArray<FInstalled> BackedUp;
  TArray<FInstalled> Exchanged;  // the previous version now stands at the staged path
  for (const FStagedFile& File : Files) {
    // The disk may hold the file under another case; replace that one rather than add a twin.
    const FString Destination = ResolveExistingCase(FolderPath, FolderPath + "/" + File.RelativePath);
    bool bFailed = !FM.MakeDirectory(FPaths::GetPath(Destination), true);
    bool bExchangeUnsupported = true;
    if (!bFailed && FM.FileExists(Destination)) {
      // One step where the file system has it: the file is never missing from the slot.
      if (FM.Exchange(Destination, NewTree + "/" + File.RelativePath, bExchangeUnsupported)) {
        Exchanged.push_back({File.RelativePath, Destination});
        continue;
      }
      bFailed = !bExchangeUnsupported;
    }
    if (!bFailed && bExchangeUnsupported && FM.FileExists(Destination)) {
      const FString Backup = OldTree + "/" + File.RelativePath;
      bFailed = !FM.MakeDirectory(FPaths::GetPath(Backup), true) || !FM.Move(Backup, Destination);
      if (!bFailed) BackedUp.push_back({File.RelativePath, Destination});
    }
    if (!bFailed) {
      bFailed = !FM.Move(Destination, NewTree + "/" + File.RelativePath);
      if (!bFailed) Installed.push_back({File.RelativePath, Destination});
    }
    if (!bFailed) continue;

    // Roll back: remove what went in, then put the previous versions back.
    bool bRollbackFailed = false;
    for (const FInstalled& Entry : Exchanged) {
      bool bUnsupported = false;
      if (!FM.Exchange(Entry.Destination, NewTree + "/" + Entry.Relative, bUnsupported)) bRollbackFailed = true;
    }
    for (const FInstalled& Entry : Installed) {
      if (!FM.Delete(Entry.Destination, false, true, true)) bRollbackFailed = true;
    }
    for (const FInstalled& Entry : BackedUp) {
      if (!FM.Move(Entry.Destination, OldTree + "/" + Entry.Relative)) bRollbackFailed = true;
    }
    if (bRollbackFailed) {
      bOutKeepWorkingDirectory = true;
      return Fail("Save replacement failed; recovery files retained at: " + OldTree);
    }
    return Fail("Save replacement failed; previous files retained: " + Destination);
  }
  // The folders that took new entries, before the previous versions go.
  TArray<FString> Folders;
  for (const TArray<FInstalled>* List : {&Installed, &Exchanged}) {
    for (const FInstalled& Entry : *List) {
      const FString Folder = FPaths::GetPath(Entry.Destination);
      if (!Contains(Folders, Folder)) Folders.push_back(Folder);
    }
  }
  for (const FString& Folder : Folders) {
    if (!FlushWrite(FM, Folder)) {
      bOutKeepWorkingDirectory = !BackedUp.empty() || !Exchanged.empty();
      return FailInPlace(Folder, bOutKeepWorkingDirectory ? FPaths::GetPath(OldTree) : FString());
    }
  }
  return FQD_SaveResult{};
}
}  // namespace

FQD_SaveResult InstallSaveBatch(const FQD_SaveBatch& Batch) {
  IFileManager& FM = IFileManager::Get();
  const FString StagingRoot = Batch.SaveRoot + "/" + PendingWritesFolderName;

  // 1. The destination lies inside the save root and outside the staging folder.
  if (!Batch.FolderPath.StartsWith(Batch.SaveRoot + "/", ESearchCase::IgnoreCase) ||
      FPaths::IsUnderDirectory(Batch.FolderPath, StagingRoot) ||
      Batch.FolderPath.Len() <= Batch.SaveRoot.Len() + 1) {
    return Fail("Invalid save destination: " + Batch.FolderPath);
  }

  // 2. Every file lies inside the folder and has content. Nothing is on disk yet.
  const FString FolderPrefix = Batch.FolderPath + "/";
  TArray<FStagedFile> Files;
  for (const auto& [Path, Bytes] : Batch.Files) {
    const FString Relative = Path.StartsWith(FolderPrefix, ESearchCase::IgnoreCase) ? Path.RightChop(FolderPrefix.Len())
                                                                                   : FString();
    if (Relative.IsEmpty() || !Bytes || !IsValidSaveName(Relative, /*bAllowSubfolders=*/true)) {
      return Fail("Save file is outside its snapshot: " + Path);
    }
    Files.push_back({Path, Relative, Bytes});
  }

  // A slot whose folder exists under another case is that slot.
  const FString FolderPath = ResolveExistingCase(Batch.SaveRoot, Batch.FolderPath);
  // A link would carry the write out of the save root.
  if (const FString Linked = FindLinkInSavePath(Batch.SaveRoot, FolderPath); !Linked.IsEmpty()) {
    return Fail("Save folder is a link: " + Linked);
  }
  if (FM.GetLinkStatData(StagingRoot).bIsSymbolicLink) return Fail("Save staging folder is a link: " + StagingRoot);
  if (Batch.bSnapshot) RecoverSaveFolder(Batch.SaveRoot, FolderPath);
  const FString WorkingDirectory = StagingRoot + "/" + FGuid::NewGuid().ToString(EGuidFormats::Digits);
  const FString NewTree = WorkingDirectory + "/New";
  // A snapshot's previous folder goes to "Old" (whole, so that it can be recovered as the slot);
  // per-file installs keep the previous versions of single files in "Backup".
  const FString OldTree = WorkingDirectory + (Batch.bSnapshot ? "/Old" : "/Backup");

  FQD_SaveResult Result;
  bool bKeepWorkingDirectory = false;
  // 3. The working directory.
  if (!FM.MakeDirectory(NewTree, true)) {
    Result = Fail("Could not create save working directory: " + NewTree);
  }
  // 4. Every file staged in the new tree.
  for (const FStagedFile& File : Files) {
    if (!Result.bSucceeded) break;
    const FString Staged = NewTree + "/" + File.RelativePath;
    if (!FM.MakeDirectory(FPaths::GetPath(Staged), true) ||
        !FM.SaveFile(Staged, File.Bytes->data(), static_cast<int64>(File.Bytes->size()))) {
      Result = Fail("Could not write save file: " + File.SourcePath);
    } else if (!FlushWrite(FM, Staged)) {
      Result = Fail("Could not flush save file: " + File.SourcePath);
    }
  }
  // Every staged folder, deepest first, then the working directory that holds the new tree.
  if (Result.bSucceeded) {
    TArray<FString> Folders{NewTree};
    for (const FStagedFile& File : Files) {
      for (FString Folder = FPaths::GetPath(NewTree + "/" + File.RelativePath); Folder.Len() > NewTree.Len();
           Folder = FPaths::GetPath(Folder)) {
        if (!Contains(Folders, Folder)) Folders.push_back(Folder);
      }
    }
    std::sort(Folders.begin(), Folders.end(), [](const FString& A, const FString& B) { return A.Len() > B.Len(); });
    Folders.push_back(WorkingDirectory);
    for (const FString& Folder : Folders) {
      if (!Result.bSucceeded) break;
      if (!FlushWrite(FM, Folder)) Result = Fail("Could not flush save working directory: " + Folder);
    }
  }
  // 4b. The staging folder and the slot's parent share one file system, so that no move of
  // the install turns into a copy.
  if (Result.bSucceeded) {
    const FString Parent = FPaths::GetPath(FolderPath);
    FM.MakeDirectory(Parent, true);
    const FFileStatData Staging = FM.GetStatData(NewTree);
    const FFileStatData Target = FM.GetStatData(Parent);
    if (!Staging.bIsValid || !Target.bIsValid) {
      Result = Fail("Could not inspect save directory: " + Parent);
    } else if (Staging.DeviceId != Target.DeviceId) {
      Result = Fail("Save staging folder is on another file system: " + StagingRoot);
    }
  }
  // 5./6. Installation.
  if (Result.bSucceeded) {
    Result = Batch.bSnapshot ? InstallSnapshot(FM, FolderPath, NewTree, OldTree, bKeepWorkingDirectory)
                             : InstallPerFile(FM, FolderPath, Files, NewTree, OldTree, bKeepWorkingDirectory);
  }
  // 8. Clean-up. The staging root itself stays; it holds only working directories kept for
  // manual recovery after a failed restoration.
  if (!bKeepWorkingDirectory) FM.DeleteDirectory(WorkingDirectory, false, true);
  return Result;
}

void SetFlushSaveWrites(bool bFlush) { GFlushSaveWrites.store(bFlush); }

bool ShouldFlushSaveWrites() { return GFlushSaveWrites.load(); }

namespace {
// A working directory the saves made: a real folder, never a link to one elsewhere, inside a
// staging root that is no link either.
bool IsRealFolder(IFileManager& FM, const FString& Path) {
  const FFileStatData Stat = FM.GetLinkStatData(Path);
  return Stat.bIsValid && Stat.bIsDirectory && !Stat.bIsSymbolicLink;
}
}  // namespace

void RecoverSaveFolders(const FString& SaveRoot) {
  IFileManager& FM = IFileManager::Get();
  TArray<FString> Missing;
  if (!IsRealFolder(FM, SaveRoot + "/" + PendingWritesFolderName)) return;
  FM.IterateDirectory(SaveRoot + "/" + PendingWritesFolderName, [&](const char* Entry, bool bIsDirectory) {
    if (!bIsDirectory || !IsRealFolder(FM, Entry) || !IsRealFolder(FM, FString(Entry) + "/Old")) return true;
    TArray<FString> Documents;
    FM.FindFiles(Documents, FString(Entry) + "/Old", ".json");
    for (const FString& Document : Documents) {
      const FString Folder = SaveRoot + "/" + FPaths::GetBaseFilename(Document);
      if (!FM.DirectoryExists(Folder) && !Contains(Missing, Folder)) Missing.push_back(Folder);
    }
    return true;
  });
  for (const FString& Folder : Missing) RecoverSaveFolder(SaveRoot, Folder);
}

int32 RemoveStaleWorkingDirectories(const FString& SaveRoot, const FDateTime& OlderThan) {
  IFileManager& FM = IFileManager::Get();
  const FString StagingRoot = SaveRoot + "/" + PendingWritesFolderName;
  if (FM.GetLinkStatData(StagingRoot).bIsSymbolicLink) return 0;
  TArray<FString> Directories;
  FM.IterateDirectory(StagingRoot, [&](const char* Entry, bool bIsDirectory) {
    if (bIsDirectory) Directories.push_back(FString(Entry));
    return true;
  });
  int32 Removed = 0;
  for (const FString& Directory : Directories) {
    TArray<FDirectoryEntry> Entries;
    FString Unreadable;
    if (FM.GetLinkStatData(Directory).bIsSymbolicLink || !FM.ListDirectoryTree(Directory, Entries, Unreadable)) continue;
    bool bStale = FM.GetLinkStatData(Directory).ModificationTime < OlderThan;
    bool bHoldsPrevious = false;
    for (const FDirectoryEntry& Entry : Entries) {
      bStale = bStale && FM.GetLinkStatData(Entry.Path).ModificationTime < OlderThan;
      const FString Relative = Entry.Path.RightChop(Directory.Len() + 1);
      const bool bPrevious = Relative.StartsWith("Old/") || Relative.StartsWith("Backup/");
      bHoldsPrevious = bHoldsPrevious || (bPrevious && Entry.Type != EDirectoryEntryType::Directory);
    }
    if (!bStale) continue;
    if (bHoldsPrevious) {
      UE_LOG(LogQD_SaveLoad, Warning, "Kept the interrupted save's working directory %s: it holds a previous copy.",
             *EscapeForLog(Directory));
      continue;
    }
    if (FM.DeleteDirectory(Directory, false, true)) ++Removed;
  }
  if (Removed > 0) {
    UE_LOG(LogQD_SaveLoad, Log, "Removed %d working directories that interrupted saves left in %s", Removed,
           *EscapeForLog(StagingRoot));
  }
  return Removed;
}

bool RecoverSaveFolder(const FString& SaveRoot, const FString& FolderPath) {
  IFileManager& FM = IFileManager::Get();
  if (FM.DirectoryExists(FolderPath)) return false;
  const FString StagingRoot = SaveRoot + "/" + PendingWritesFolderName;
  const FString Document = "/" + FPaths::GetCleanFilename(FolderPath) + ".json";
  FString Best;
  int64 BestTicks = 0;
  if (!IsRealFolder(FM, StagingRoot)) return false;
  FM.IterateDirectory(StagingRoot, [&](const char* Entry, bool bIsDirectory) {
    if (!bIsDirectory || !IsRealFolder(FM, Entry)) return true;
    const FString Old = FString(Entry) + "/Old";
    const FFileStatData Stat = FM.GetLinkStatData(Old + Document);
    if (Stat.bIsValid && Stat.bIsRegularFile && IsRealFolder(FM, Old) &&
        Stat.ModificationTime.GetTicks() >= BestTicks) {
      Best = Old;
      BestTicks = Stat.ModificationTime.GetTicks();
    }
    return true;
  });
  if (Best.IsEmpty() || !FM.Move(FolderPath, Best)) return false;
  FlushWrite(FM, FPaths::GetPath(FolderPath));
  UE_LOG(LogQD_SaveLoad, Warning, "Recovered save folder %s from %s", *EscapeForLog(FolderPath), *EscapeForLog(Best));
  FM.DeleteDirectory(FPaths::GetPath(Best), false, true);
  return true;
}

FQD_SaveResult CopySupportingSaveFiles(const FString& SourceFolder, const FString& TargetFolder, bool bOverwrite,
                                       const FString& ExcludedFile) {
  IFileManager& FM = IFileManager::Get();
  const FString Source = NormalizePath(SourceFolder);
  const FString Target = NormalizePath(TargetFolder);
  const FString Excluded = ExcludedFile.IsEmpty() ? FString() : NormalizePath(ExcludedFile);
  // Documents only, listed without following links: a link placed in a slot never brings a
  // file from outside the save root along.
  TArray<FDirectoryEntry> Found;
  FString Unreadable;
  if (FM.GetLinkStatData(Source).bIsSymbolicLink) return Fail("Save folder is a link: " + Source);
  if (!FM.ListDirectoryTree(Source, Found, Unreadable)) return Fail("Could not read save folder: " + Unreadable);
  for (const FDirectoryEntry& Entry : Found) {
    const FString& File = Entry.Path;
    if (Entry.Type == EDirectoryEntryType::Directory || !File.EndsWith(".json", ESearchCase::IgnoreCase)) continue;
    if (Entry.Type != EDirectoryEntryType::File) {
      UE_LOG(LogQD_SaveLoad, Warning, "Skipping link or special file in save folder: %s", *EscapeForLog(File));
      continue;
    }
    const FString Normalized = NormalizePath(File);
    if (!Excluded.IsEmpty() && QD::Ascii::Equals(Normalized, Excluded)) continue;
    FString Relative = Normalized;
    if (!FPaths::MakePathRelativeTo(Relative, Source + "/") || Relative.StartsWith("../") ||
        !FPaths::IsRelative(Relative)) {
      return Fail("Could not resolve supporting save file path: " + File);
    }
    const FString Destination = FPaths::Combine(Target, Relative);
    if (!bOverwrite && FM.FileExists(Destination)) continue;
    const FString Directory = FPaths::GetPath(Destination);
    if (!FM.DirectoryExists(Directory) && !FM.MakeDirectory(Directory, true)) {
      return Fail("Could not create supporting save directory: " + Directory);
    }
    if (FM.Copy(Destination, File, bOverwrite) != COPY_OK) {
      return Fail("Could not copy supporting save file: " + File + " -> " + Destination);
    }
  }
  return FQD_SaveResult{};
}

}  // namespace QD_SaveLoad
