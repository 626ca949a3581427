/*
 * Keeps a catalogue of worlds, MetaDataFiles, built from the metadata documents under the save
 * folder. Initialize fills it by a scan; creating a world writes its document before adding the
 * entry, and deleting one removes the folder before the entry, so a failed disk step leaves the
 * catalogue as it was. Existence checks and lists read the catalogue rather than scanning again,
 * but the save files of each listed world are looked up on disk at every request. World names
 * become folder names, so they pass the checks in QD_WorldLifecycle before a path is built from
 * them.
 */
#include "KestruneGame/World/QD_WorldLifecycleSubsystem.h"

#include <algorithm>

#include "Core/FileManager.h"
#include "Core/Json.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Core/Logging.h"
#include "Core/Paths.h"
#include "Object/Reflection.h"
#include "QD_SaveBatch.h"
#include "QD_SaveSubsystem.h"
#include "QD_SaveTypes.h"
#include "World/GameInstance.h"

QD_IMPLEMENT_STRUCT(FQD_WorldInfo, KestruneGame) {
  constexpr EPropertyFlags Visible = CPF_Edit | CPF_BlueprintVisible;
  QD_PROPERTY(R, Name, Visible);
  QD_PROPERTY(R, Seed, Visible);
  QD_PROPERTY(R, CreationTime, Visible);
}

QD_IMPLEMENT_STRUCT(FQD_WorldSaveData, KestruneGame) {
  constexpr EPropertyFlags Visible = CPF_Edit | CPF_BlueprintVisible;
  QD_PROPERTY(R, WorldInfo, Visible);
  QD_PROPERTY(R, SaveFiles, Visible);
}

QD_IMPLEMENT_CLASS(UQD_WorldLifecycleSubsystem, KestruneGame) {
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  const EFunctionFlags Pure = Callable | FUNC_BlueprintPure;
  QD_FUNCTION(R, CreateNewWorldInfo, Callable,
             {"WorldName", "Seed"});
  QD_FUNCTION(R, DeleteWorld, Callable, {"WorldName"});
  QD_FUNCTION(R, DoesMetadataExistOnDisk, Pure, {"WorldName"});
  QD_FUNCTION(R, GetMetaDataFiles, Pure);
  QD_FUNCTION(R, GetAllWorldSaves, Callable,
             {"OutWorldSaveData", "bSortByDate"});
  QD_FUNCTION(R, GetMostRecentSavedWorld, Callable,
             {"OutSaveData"});
  QD_FUNCTION(R, GetWorldInfo, Pure);
  QD_FUNCTION(R, SetWorldInfo, Callable, {"NewSessionData"});
  QD_FUNCTION(R, InvalidateWorldInfo, Callable);
  QD_FUNCTION(R, HasValidWorldInfo, Pure);
}

namespace QD_WorldLifecycle {

const char* const MetadataFileName = "World_Metadata.json";

// The limit is inclusive: a document of exactly 1048576 bytes is still read.
const uint64 MaxMetadataBytes = 1024 * 1024;

const char* const StagingFolderName = "Staging";

bool IsValidWorldFolderName(const FString& WorldName, FString* OutReason) {
  if (!QD_SaveLoad::IsValidSaveName(WorldName, /*bAllowSubfolders=*/false, OutReason)) return false;
  // The staging copy of a loaded save lives there; a world of that name would be overwritten.
  if (QD::Ascii::Equals(WorldName, StagingFolderName)) {
    if (OutReason) *OutReason = "the name is the staging folder of loaded saves";
    return false;
  }
  return true;
}

// The slash is part of the prefix: "pie/Test" matches because case is ignored, but a world called
// "Pieces" does not.
bool IsPlayInEditorWorldName(const FString& WorldName) { return WorldName.StartsWith("PIE/", ESearchCase::IgnoreCase); }

FString GetWorldFolderPath(const FString& WorldName) {
  // The empty result means the world has no folder. Callers must test for it before combining it
  // with a file name, as combining would otherwise give a path outside any world folder.
  if (!IsValidWorldFolderName(WorldName)) return FString();
  return FPaths::Combine(QD_SaveLoad::GetSaveGamesDirectory(), WorldName);
}

}  // namespace QD_WorldLifecycle

FDateTime FQD_WorldSaveData::GetLatestTime() const {
  // Creation time counts only while there are no saves. With saves at 10:00 and 12:00 the result
  // is 12:00, whatever the creation time says.
  if (SaveFiles.empty()) return WorldInfo.CreationTime;
  FDateTime Latest = SaveFiles.front().LastModified;
  for (const FQD_SaveFileInfo& File : SaveFiles) Latest = std::max(Latest, File.LastModified);
  return Latest;
}

UQD_WorldLifecycleSubsystem* UQD_WorldLifecycleSubsystem::Get(const UGameInstance* GameInstance) {
  return UGameInstance::GetSubsystem<UQD_WorldLifecycleSubsystem>(GameInstance);
}

void UQD_WorldLifecycleSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  // The other methods rely on this scan: a document put on disk later by other means stays unknown
  // to them until the scan runs again.
  GetAllExistingMetadataFiles();
}

void UQD_WorldLifecycleSubsystem::GetAllExistingMetadataFiles() {
  TArray<FString> Paths;
  // The pattern is wider than MetadataFileName and the search covers subfolders, so a world is
  // identified by the name inside its document, not by where the file lies.
  IFileManager::Get().FindFilesRecursive(Paths, QD_SaveLoad::GetSaveGamesDirectory(), "*_Metadata.json",
                                         /*bFiles=*/true, /*bDirectories=*/false);
  // Emptied first so that a repeated scan replaces the catalogue instead of doubling it.
  MetaDataFiles.clear();
  for (const FString& Path : Paths) {
    // Log lines get the escaped copy, while file calls need the path exactly as it was found.
    const FString LoggedPath = EscapeForLog(Path);
    // A metadata document is a few hundred bytes; a link, a special file or a huge file in its
    // place is no world of ours and is never read.
    const FFileStatData Stat = IFileManager::Get().GetLinkStatData(Path);
    // Validity is tested first because the other fields mean nothing without it. The last test
    // covers links among the folders leading to the file, which the file's own data would not
    // show.
    if (!Stat.bIsValid || !Stat.bIsRegularFile || Stat.bIsSymbolicLink ||
        static_cast<uint64>(Stat.FileSize) > QD_WorldLifecycle::MaxMetadataBytes ||
        !QD_SaveLoad::FindLinkInSavePath(QD_SaveLoad::GetSaveGamesDirectory(), Path).IsEmpty()) {
      UE_LOGFMT(LogWorldLifecycle, Warning,
                "GetAllExistingMetadataFiles: Skipped metadata file at path {0}: not a regular file of at most {1} "
                "bytes inside the save folder.",
                LoggedPath, QD_WorldLifecycle::MaxMetadataBytes);
      continue;
    }
    FString Text;
    if (!FFileHelper::LoadFileToString(Text, Path)) {
      UE_LOGFMT(LogWorldLifecycle, Warning, "GetAllExistingMetadataFiles: Failed to load metadata file at path {0}",
                LoggedPath);
      continue;
    }
    TSharedPtr<FJsonObject> Object;
    if (!FJsonSerializer::Deserialize(Text, Object) || !Object) {
      UE_LOGFMT(LogWorldLifecycle, Warning,
                "GetAllExistingMetadataFiles: Failed to deserialize metadata file at path {0}", LoggedPath);
      continue;
    }
    FString TimeText;
    FQD_WorldInfo Info;
    // The creation time is mandatory, since sorting and GetLatestTime depend on it; a document
    // without a readable one is dropped.
    if (!Object->TryGetStringField("CreationTime", TimeText) || !FDateTime::Parse(TimeText, Info.CreationTime)) {
      UE_LOGFMT(LogWorldLifecycle, Warning,
                "GetAllExistingMetadataFiles: Failed to parse creation time for metadata file at path {0}",
                LoggedPath);
      continue;
    }
    // These two results are not tested: a missing seed leaves the default in Info, and a missing
    // name leaves the default name to the check below.
    Object->TryGetStringField("WorldName", Info.Name);
    Object->TryGetNumberField("WorldSeed", Info.Seed);
    // A name from a file could lead out of the save root once used as a folder. Play-in-editor
    // names stay catalogued: the lists leave them out and nothing here touches their folders.
    FString Reason;
    // The play-in-editor test comes first, so those names are kept without having to pass as a
    // folder name.
    if (!QD_WorldLifecycle::IsPlayInEditorWorldName(Info.Name) &&
        !QD_WorldLifecycle::IsValidWorldFolderName(Info.Name, &Reason)) {
      UE_LOGFMT(LogWorldLifecycle, Warning,
                "GetAllExistingMetadataFiles: Skipped metadata file at path {0}: world name '{1}' is not a folder "
                "name ({2}).",
                LoggedPath, EscapeForLog(Info.Name), Reason);
      continue;
    }
    MetaDataFiles.push_back(std::move(Info));
  }
}

void UQD_WorldLifecycleSubsystem::CreateNewWorldInfo(const FString& WorldName, int32 Seed) {
  FQD_WorldInfo Info;
  Info.Name = WorldName;
  Info.Seed = Seed;
  Info.CreationTime = FDateTime::Now();
  // The result is dropped, so a refused creation shows only in the log and in WorldInfo staying as
  // it was.
  TryCreateNewWorldMetadata(Info);
}

bool UQD_WorldLifecycleSubsystem::TryCreateNewWorldMetadata(const FQD_WorldInfo& NewWorldInfo) {
  if (!NewWorldInfo.IsValid()) {
    UE_LOG(LogWorldLifecycle, Warning, "TryCreateNewWorldMetadata: Session data is not valid. Cannot create world metadata.");
    return false;
  }
  const FString LoggedName = EscapeForLog(NewWorldInfo.Name);
  // Despite its name this asks the catalogue, not the disk, so it relies on the scan and on every
  // creation adding its entry.
  if (DoesMetadataExistOnDisk(NewWorldInfo.Name)) {
    UE_LOGFMT(LogWorldLifecycle, Warning,
              "TryCreateNewWorldMetadata: Metadata already exists for world '{0}'. Cannot create new metadata.",
              LoggedName);
    return false;
  }
  FString Reason;
  if (!QD_WorldLifecycle::IsValidWorldFolderName(NewWorldInfo.Name, &Reason)) {
    UE_LOGFMT(LogWorldLifecycle, Warning,
              "TryCreateNewWorldMetadata: World name '{0}' cannot be a world folder ({1}). Cannot create world "
              "metadata.",
              LoggedName, Reason);
    return false;
  }
  auto Object = MakeShared<FJsonObject>();
  // The three keys must match those the scan reads. Renaming "CreationTime" on one side alone
  // would make the scan drop every new world, and its text must stay readable by FDateTime::Parse.
  Object->SetStringField("WorldName", NewWorldInfo.Name);
  Object->SetIntegerField("WorldSeed", NewWorldInfo.Seed);
  Object->SetStringField("CreationTime", NewWorldInfo.CreationTime.ToString());
  FString Text;
  if (!FJsonSerializer::Serialize(Object, Text)) {
    UE_LOG(LogWorldLifecycle, Warning, "TryCreateNewWorldMetadata: Failed to serialize session data to JSON string.");
    return false;
  }
  const FString Folder = QD_WorldLifecycle::GetWorldFolderPath(NewWorldInfo.Name);
  const FString Path = FPaths::Combine(Folder, QD_WorldLifecycle::MetadataFileName);
  // A linked world folder would carry the write out of the save folder (the file itself is
  // replaced, never written through).
  if (const FString Linked = QD_SaveLoad::FindLinkInSavePath(QD_SaveLoad::GetSaveGamesDirectory(), Folder);
      !Linked.IsEmpty()) {
    UE_LOGFMT(LogWorldLifecycle, Warning, "TryCreateNewWorldMetadata: '{0}' is a link. Cannot create world metadata.",
              EscapeForLog(Linked));
    return false;
  }
  if (!FFileHelper::SaveStringToFile(Text, Path, FFileHelper::EEncodingOptions::AutoDetect)) {
    UE_LOGFMT(LogWorldLifecycle, Warning, "TryCreateNewWorldMetadata: Failed to write metadata file to path {0}",
              EscapeForLog(Path));
    return false;
  }
  // Memory changes only once the document is written, so each earlier return leaves WorldInfo and
  // the catalogue as they were.
  WorldInfo = NewWorldInfo;
  MetaDataFiles.push_back(NewWorldInfo);
  UE_LOGFMT(LogWorldLifecycle, Log, "Created new world metadata file for world '{0}' at path {1}", LoggedName,
            EscapeForLog(Path));
  return true;
}

void UQD_WorldLifecycleSubsystem::DeleteWorld(const FString& WorldName) {
  const auto Entry = std::find_if(MetaDataFiles.begin(), MetaDataFiles.end(), [&](const FQD_WorldInfo& Info) {
    return QD::Ascii::Equals(Info.Name, WorldName);
  });
  // An unknown name ends here without a log line; only catalogued worlds can be deleted.
  if (Entry == MetaDataFiles.end()) return;
  const FString LoggedName = EscapeForLog(Entry->Name);
  // The catalogued spelling names the folder on disk.
  const FString Folder = QD_WorldLifecycle::GetWorldFolderPath(Entry->Name);
  // Reached when the catalogued name is no valid folder name, which the scan admits only for
  // play-in-editor worlds.
  if (Folder.IsEmpty()) {
    UE_LOGFMT(LogWorldLifecycle, Warning, "DeleteWorld: World '{0}' has no folder of its own; nothing deleted.",
              LoggedName);
    return;
  }
  IFileManager& FM = IFileManager::Get();
  const FFileStatData Stat = FM.GetLinkStatData(Folder);
  // A folder that no longer exists gives an invalid stat, which passes here and skips the deletion
  // below, so only the stale entry is removed.
  if (Stat.bIsSymbolicLink || (Stat.bIsValid && !Stat.bIsDirectory)) {
    // What a link points to is not the world's to delete.
    UE_LOGFMT(LogWorldLifecycle, Warning, "DeleteWorld: '{0}' is not a world folder; nothing deleted.",
              EscapeForLog(Folder));
    return;
  }
  // DeleteSaveFolder is given the metadata file's path inside the folder, not the folder itself.
  // On failure the entry stays, so the world remains listed and can be deleted again.
  if (Stat.bIsValid &&
      !QD_SaveLoad::DeleteSaveFolder(FPaths::Combine(Folder, QD_WorldLifecycle::MetadataFileName))) {
    UE_LOGFMT(LogWorldLifecycle, Warning, "DeleteWorld: Failed to delete the folder of world '{0}'.", LoggedName);
    return;
  }
  // Entry is still valid because nothing since the search has changed MetaDataFiles; LoggedName is
  // a copy and outlives it.
  MetaDataFiles.erase(Entry);
  UE_LOGFMT(LogWorldLifecycle, Log, "Deleted world '{0}'.", LoggedName);
}

bool UQD_WorldLifecycleSubsystem::DoesMetadataExistOnDisk(const FString& WorldName) const {
  return std::any_of(MetaDataFiles.begin(), MetaDataFiles.end(),
                     [&](const FQD_WorldInfo& Info) { return QD::Ascii::Equals(Info.Name, WorldName); });
}

void UQD_WorldLifecycleSubsystem::GetAllWorldSaves(TArray<FQD_WorldSaveData>& OutWorldSaveData,
                                                   bool bSortByDate) const {
  OutWorldSaveData.clear();
  for (const FQD_WorldInfo& Info : MetaDataFiles) {
    if (QD_WorldLifecycle::IsPlayInEditorWorldName(Info.Name)) continue;
    // The reference holds for the rest of this pass only, since the next emplace_back may move the
    // array.
    FQD_WorldSaveData& Data = OutWorldSaveData.emplace_back();
    Data.WorldInfo = Info;
    const FString Folder = QD_WorldLifecycle::GetWorldFolderPath(Info.Name);
    // A world without a folder stays in the list with no save files and is then dated by its
    // creation time.
    if (!Folder.IsEmpty() && IFileManager::Get().DirectoryExists(Folder)) {
      UQD_SaveBlueprintFunctionLibrary::GetSaveSlots(Folder, Data.SaveFiles, /*SortByDate=*/true);
    }
  }
  if (bSortByDate) {
    std::sort(OutWorldSaveData.begin(), OutWorldSaveData.end(),
              [](const FQD_WorldSaveData& A, const FQD_WorldSaveData& B) {
                // Newest first. Worlds with equal times may come out in either order, as std::sort
                // does not keep the original one.
                return A.GetLatestTime() > B.GetLatestTime();
              });
  }
}

bool UQD_WorldLifecycleSubsystem::GetMostRecentSavedWorld(FQD_WorldSaveData& OutSaveData) const {
  TArray<FQD_WorldSaveData> Worlds;
  GetAllWorldSaves(Worlds, /*bSortByDate=*/true);
  for (const FQD_WorldSaveData& World : Worlds) {
    // OutSaveData is input as well as output: a world replaces it only when strictly later. If it
    // arrives dated 10:00 and the worlds are at 12:00 and 09:00, the 12:00 one is taken; if it
    // arrives dated 13:00, it stays unchanged.
    if (World.GetLatestTime() > OutSaveData.GetLatestTime()) OutSaveData = World;
  }
  return !OutSaveData.SaveFiles.empty();
}
