#include "KestruneGame/Save/QD_StagingCopy.h"

#include <algorithm>
#include <cstdio>

#include "Core/FileManager.h"
#include "Core/Json.h"
#include "Core/Paths.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/World/QD_WorldLifecycleSubsystem.h"
#include "QD_SaveBatch.h"
#include "QD_SaveTypes.h"

namespace QD_StagingCopy {
namespace {
// The record holds a name and a few lines a player; anything larger is not ours.
constexpr int64 MaxRecordBytes = 256 * 1024;

// The folder of a world's saves: its world folder, or the save root for no world.
FString GetWorldSavesFolder(const FString& WorldName) {
  if (WorldName.IsEmpty()) return QD_SaveLoad::GetSaveGamesDirectory();
  return QD_WorldLifecycle::GetWorldFolderPath(WorldName);
}

// A regular file's bytes, never through a link or from a special file.
bool ReadRegularFile(const FString& Path, TArray<uint8>& Out, int64 MaxBytes = -1) {
  IFileManager& FM = IFileManager::Get();
  const FFileStatData Stat = FM.GetLinkStatData(Path);
  if (!Stat.bIsValid || !Stat.bIsRegularFile || (MaxBytes >= 0 && Stat.FileSize > MaxBytes)) return false;
  return FM.LoadFile(Path, Out);
}

FString GetRecordPath() { return FPaths::Combine(QD_SaveLoad::GetSaveGamesDirectory(), WorldFileName); }

// One document of the staging copy as the disk shows it.
struct FHeldDocument {
  FString Relative;
  int64 Size = 0;
  int64 ModifiedTicks = 0;
  bool operator==(const FHeldDocument&) const = default;
};

// The record: the world's name (empty for none), then the staging copy's documents as they
// stood when a written world save held them all ("<ticks> <size> <relative path>" a line).
struct FRecord {
  FString World;
  TArray<FHeldDocument> Held;
};

FRecord ReadRecord() {
  FRecord Record;
  TArray<uint8> Bytes;
  if (!ReadRegularFile(GetRecordPath(), Bytes, MaxRecordBytes)) return Record;
  TArray<FString> Lines;
  FString(std::string(Bytes.begin(), Bytes.end())).ParseIntoArray(Lines, "\n", /*bCullEmpty=*/false);
  const FString Name = Lines.empty() ? FString() : Lines[0].TrimStartAndEnd();
  if (QD_WorldLifecycle::IsValidWorldFolderName(Name)) Record.World = Name;
  for (std::size_t Index = 1; Index < Lines.size(); ++Index) {
    long long Ticks = 0, Size = 0;
    int Consumed = 0;
    if (std::sscanf(Lines[Index].c_str(), "%lld %lld %n", &Ticks, &Size, &Consumed) != 2 || Consumed <= 0) continue;
    const FString Relative = Lines[Index].Mid(Consumed);
    if (QD_SaveLoad::IsValidSaveName(Relative, /*bAllowSubfolders=*/true)) {
      Record.Held.push_back({Relative, static_cast<int64>(Size), static_cast<int64>(Ticks)});
    }
  }
  return Record;
}

bool WriteRecord(const FRecord& Record) {
  FString Text = Record.World + "\n";
  for (const FHeldDocument& Document : Record.Held) {
    Text += FString::Printf("%lld %lld %s\n", static_cast<long long>(Document.ModifiedTicks),
                            static_cast<long long>(Document.Size), *Document.Relative);
  }
  return FFileHelper::SaveStringToFile(Text, GetRecordPath());
}

// The regular documents below the staging folder (links and special files are never taken).
bool ListDocuments(TArray<FDirectoryEntry>& Out, FString& OutError) {
  TArray<FDirectoryEntry> Entries;
  const FString Staging = GetFolderPath();
  if (!IFileManager::Get().ListDirectoryTree(Staging, Entries, OutError)) return false;
  for (FDirectoryEntry& Entry : Entries) {
    if (Entry.Type == EDirectoryEntryType::File && Entry.Path.EndsWith(".json", ESearchCase::IgnoreCase)) {
      Out.push_back(std::move(Entry));
    }
  }
  return true;
}

FHeldDocument Describe(const FDirectoryEntry& Entry) {
  const FFileStatData Stat = IFileManager::Get().GetLinkStatData(Entry.Path);
  return {Entry.Path.RightChop(GetFolderPath().Len() + 1), Stat.FileSize, Stat.ModificationTime.GetTicks()};
}

// Whether some slot folder of the world holds the same document at the same place.
bool IsHeldBySlot(const FString& WorldFolder, const FString& Relative, const TArray<uint8>& Bytes) {
  IFileManager& FM = IFileManager::Get();
  TArray<FString> Slots;
  FM.IterateDirectory(WorldFolder, [&](const char* Entry, bool bIsDirectory) {
    // Below the save root (saves of no world) the staging copy and pending writes are no slots.
    const FString Name = FPaths::GetCleanFilename(FString(Entry));
    if (bIsDirectory && !QD::Ascii::Equals(Name, QD_WorldLifecycle::StagingFolderName) &&
        !QD::Ascii::Equals(Name, QD_SaveLoad::PendingWritesFolderName)) {
      Slots.push_back(FString(Entry));
    }
    return true;
  });
  for (const FString& Slot : Slots) {
    const FString Candidate = FPaths::Combine(Slot, Relative);
    const FFileStatData Stat = FM.GetLinkStatData(Candidate);
    if (!Stat.bIsValid || !Stat.bIsRegularFile || Stat.FileSize != static_cast<int64>(Bytes.size())) continue;
    TArray<uint8> Other;
    if (ReadRegularFile(Candidate, Other) && Other == Bytes) return true;
  }
  return false;
}

// The staging copy's own document made the slot's: its own record goes under the slot's name.
bool RenameDocument(const TArray<uint8>& Bytes, const FString& Slot, TArray<uint8>& Out) {
  TSharedPtr<FJsonObject> Root;
  if (!FJsonSerializer::Deserialize(FString(std::string(Bytes.begin(), Bytes.end())), Root) || !Root) return false;
  const TSharedPtr<FJsonValue> Own = Root->TryGetField(DocumentName);
  if (Own) {
    Root->RemoveField(DocumentName);
    Root->SetField(std::string_view(Slot), Own);
  }
  FString Text;
  if (!FJsonSerializer::Serialize(Root, Text)) return false;
  Out.assign(Text.begin(), Text.end());
  return true;
}
}  // namespace

FString GetFolderPath() {
  return FPaths::Combine(QD_SaveLoad::GetSaveGamesDirectory(), QD_WorldLifecycle::StagingFolderName);
}

bool RecordWorld(const FString& WorldName) {
  if (!WorldName.IsEmpty() && !QD_WorldLifecycle::IsValidWorldFolderName(WorldName)) return false;
  return WriteRecord({WorldName, {}});
}

void RecordHeld() {
  FRecord Record = ReadRecord();
  TArray<FDirectoryEntry> Documents;
  FString Error;
  if (!ListDocuments(Documents, Error)) return;
  Record.Held.clear();
  for (const FDirectoryEntry& Entry : Documents) Record.Held.push_back(Describe(Entry));
  WriteRecord(Record);
}

FString MakeDatedSlotName(const FString& WorldName) { return MakeDatedFolderName(WorldName, "Session-"); }

FString MakeDatedFolderName(const FString& WorldName, const FString& Prefix) {
  const FString Folder = GetWorldSavesFolder(WorldName);
  const FString Stem = Prefix + FDateTime::UtcNow().ToString("%Y%m%d-%H%M%S");
  FString Name = Stem;
  for (int32 Index = 2; !Folder.IsEmpty() && IFileManager::Get().GetLinkStatData(FPaths::Combine(Folder, Name)).bIsValid;
       ++Index) {
    Name = FString::Printf("%s-%d", *Stem, Index);
  }
  return Name;
}

FRescueResult RescueBeforeEmptying(const FString& FallbackWorld) {
  FRescueResult Result;
  IFileManager& FM = IFileManager::Get();
  const FString Staging = GetFolderPath();
  const FFileStatData Stat = FM.GetLinkStatData(Staging);
  if (!Stat.bIsValid || !Stat.bIsDirectory || Stat.bIsSymbolicLink) return Result;

  const FRecord Record = ReadRecord();
  Result.World = Record.World.IsEmpty() ? FallbackWorld : Record.World;
  // A name that is no world folder keeps the copy below the save root.
  if (GetWorldSavesFolder(Result.World).IsEmpty()) Result.World.Empty();
  const FString Target = GetWorldSavesFolder(Result.World);

  TArray<FDirectoryEntry> Entries;
  FString Unreadable;
  if (!ListDocuments(Entries, Unreadable)) {
    Result.bSucceeded = false;
    Result.Error = "Could not read the staging copy: " + Unreadable;
    return Result;
  }
  // Documents only; links and special files are never followed or kept.
  TArray<std::pair<FString, TArray<uint8>>> Documents;
  bool bHoldsNew = false;
  for (const FDirectoryEntry& Entry : Entries) {
    const FString Relative = Entry.Path.RightChop(Staging.Len() + 1);
    TArray<uint8> Bytes;
    if (!QD_SaveLoad::IsValidSaveName(Relative, /*bAllowSubfolders=*/true) || !ReadRegularFile(Entry.Path, Bytes)) {
      Result.bSucceeded = false;
      Result.Error = "Could not read the staging document: " + Entry.Path;
      return Result;
    }
    // As it stood when a written world save took the staging copy's documents over, or found
    // unchanged in a slot: held. The own document has no twin in a slot.
    const bool bOwnDocument = QD::Ascii::Equals(Relative, FString(DocumentName) + ".json");
    const bool bUnchanged = Contains(Record.Held, Describe(Entry));
    bHoldsNew = bHoldsNew || (!bUnchanged && (bOwnDocument || !IsHeldBySlot(Target, Relative, Bytes)));
    Documents.emplace_back(Relative, std::move(Bytes));
  }
  if (!bHoldsNew) return Result;

  // Only a copy with a world document becomes a slot: player documents alone go to a folder
  // that says what it holds, which the next load of the world takes into its saves.
  TArray<uint8> OwnDocument;
  bool bOwnUnreadable = false;
  for (const auto& [Relative, Bytes] : Documents) {
    if (!QD::Ascii::Equals(Relative, FString(DocumentName) + ".json")) continue;
    Result.bLoadable = RenameDocument(Bytes, QD_StagingCopy::DocumentName, OwnDocument);
    bOwnUnreadable = !Result.bLoadable;
  }
  if (bOwnUnreadable) UE_LOG(LogKestrune, Warning, "The staging copy's own document could not be read; it is kept unchanged.");
  Result.Slot = Result.bLoadable ? MakeDatedSlotName(Result.World) : MakeDatedFolderName(Result.World, PlayerDocumentsPrefix);
  auto Batch = MakeShared<FQD_SaveBatch>();
  Batch->SaveRoot = QD_SaveLoad::GetSaveGamesDirectory();
  Batch->FolderPath = QD_SaveLoad::NormalizePath(FPaths::Combine(Target, Result.Slot));
  Batch->bSnapshot = true;
  for (auto& [Relative, Bytes] : Documents) {
    FString Path = FPaths::Combine(Batch->FolderPath, Relative);
    if (Result.bLoadable && QD::Ascii::Equals(Relative, FString(DocumentName) + ".json")) {
      TArray<uint8> Renamed;
      if (RenameDocument(Bytes, Result.Slot, Renamed)) {
        Bytes = std::move(Renamed);
        Path = FPaths::Combine(Batch->FolderPath, Result.Slot + ".json");
      }
    }
    Batch->AddFile(QD_SaveLoad::NormalizePath(Path), MakeShared<const TArray<uint8>>(std::move(Bytes)));
  }
  const FQD_SaveResult Installed = QD_SaveLoad::InstallSaveBatch(*Batch);
  if (!Installed.bSucceeded) {
    Result.bSucceeded = false;
    Result.Error = "Could not keep the staging copy as " + Batch->FolderPath + ": " + Installed.Error;
    return Result;
  }
  const FString SlotPath = Result.World.IsEmpty() ? Result.Slot : Result.World + "/" + Result.Slot;
  if (Result.bLoadable) {
    UE_LOG(LogKestrune, Warning,
           "The last session's staging copy held saves that no slot held; kept as %s. Load it with: "
           "SkarnvikDruvels host --load %s",
           *EscapeForLog(SlotPath), *EscapeForLog(SlotPath));
  } else {
    const FString Whose = Result.World.IsEmpty() ? FString("a save of no world")
                                                 : FString::Printf("a slot of world '%s'", *EscapeForLog(Result.World));
    UE_LOG(LogKestrune, Warning,
           "The last session's staging copy held player documents that no slot held; kept at %s. The next load of "
           "%s takes them into its saves (nothing to do); it is no slot to load.",
           *EscapeForLog(Batch->FolderPath), *Whose);
  }
  return Result;
}

int32 BringBackPlayerDocuments(const FString& WorldName, const FString& SelectedFolder, const FString& StagingFolder) {
  IFileManager& FM = IFileManager::Get();
  const FString WorldFolder = GetWorldSavesFolder(WorldName);
  if (WorldFolder.IsEmpty()) return 0;
  TArray<FString> Kept;
  FM.IterateDirectory(WorldFolder, [&](const char* Entry, bool bIsDirectory) {
    const FString Path(Entry);
    if (bIsDirectory && FPaths::GetCleanFilename(Path).StartsWith(PlayerDocumentsPrefix, ESearchCase::IgnoreCase) &&
        !FM.GetLinkStatData(Path).bIsSymbolicLink) {
      Kept.push_back(Path);
    }
    return true;
  });
  std::sort(Kept.begin(), Kept.end());
  int32 Brought = 0;
  for (const FString& Folder : Kept) {
    TArray<FDirectoryEntry> Entries;
    FString Error;
    if (!FM.ListDirectoryTree(Folder, Entries, Error)) continue;
    bool bLeft = false;
    for (const FDirectoryEntry& Entry : Entries) {
      if (Entry.Type != EDirectoryEntryType::File) {
        bLeft = bLeft || Entry.Type != EDirectoryEntryType::Directory;
        continue;
      }
      const FString Relative = Entry.Path.RightChop(Folder.Len() + 1);
      TArray<uint8> Bytes;
      // Only players' documents come back; anything else stays where it was kept.
      if (!Relative.StartsWith("ServerPlayerData/", ESearchCase::IgnoreCase) ||
          !QD_SaveLoad::IsValidSaveName(Relative, /*bAllowSubfolders=*/true) || !ReadRegularFile(Entry.Path, Bytes)) {
        bLeft = true;
        continue;
      }
      // A document the loaded slot wrote after this one was kept is the newer.
      const FFileStatData KeptStat = FM.GetLinkStatData(Entry.Path);
      const FFileStatData Loaded =
          SelectedFolder.IsEmpty() ? FFileStatData() : FM.GetLinkStatData(FPaths::Combine(SelectedFolder, Relative));
      const bool bNewer = !Loaded.bIsValid || Loaded.ModificationTime < KeptStat.ModificationTime;
      if (bNewer && !FM.SaveFile(FPaths::Combine(StagingFolder, Relative), Bytes.data(), static_cast<int64>(Bytes.size()))) {
        bLeft = true;
        continue;
      }
      // Now in the staging copy, which the next start keeps again if no save takes it over.
      Brought += bNewer ? 1 : 0;
      if (!FM.Delete(Entry.Path, false, true, true)) bLeft = true;
    }
    if (!bLeft) {
      FM.DeleteDirectory(Folder, false, /*bTree=*/true);
    } else {
      UE_LOG(LogKestrune, Warning, "%s holds files that are no player documents or could not be brought back; they stay there.",
             *EscapeForLog(Folder));
    }
  }
  if (Brought > 0) {
    UE_LOG(LogKestrune, Log, "Brought %d kept player documents back into this session's saves.", Brought);
  }
  return Brought;
}
}  // namespace QD_StagingCopy
