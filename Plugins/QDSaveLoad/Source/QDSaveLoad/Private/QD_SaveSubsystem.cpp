/*
 * Keeps the GUIDs of live objects and brings captured save batches to disk one at a time.
 * ObjectToGuid, indexed by object index, and GuidToObject are two views of the same identities,
 * and the creation and deletion listeners keep them up to date. A submitted batch joins
 * PendingSaves and its bytes go into PendingFiles, from which loads can read them before they are
 * on disk. A background task installs the front batch, then FinishSaveBatch runs on the game
 * thread, drops the written content and starts the next. The helpers at the end delete and copy
 * slot folders with regard to this queue.
 */
#include "QD_SaveSubsystem.h"

#include "Core/FileManager.h"
#include "Core/Logging.h"
#include "Core/Paths.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_SaveBatch.h"
#include "QD_SaveLoadObject.h"
#include "QD_SaveSettings.h"
#include "World/Engine.h"

QD_IMPLEMENT_CLASS(UQD_SaveSubsystem, QDSaveLoad) {
  QD_PROPERTY(R, OutermostSaveObject, CPF_Transient);
  QD_PROPERTY(R, OnSaveFilesChanged, CPF_BlueprintAssignable);

  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, K2_CreateSaveLoadObject, Callable,
             {"WorldContextObject", "SlotName", "SaveObjectClass", "FolderName"});
  QD_FUNCTION(R, SetOutermostSaveObject, Callable, {"SaveObject"});
  QD_FUNCTION(R, GetOutermostSaveObject, Callable | FUNC_BlueprintPure);
  QD_FUNCTION(R, IsASaveGameActive, Callable | FUNC_BlueprintPure);
  QD_FUNCTION(R, FindOrAddGuidByObject, Callable, {"Object"});
  QD_FUNCTION(R, GetObjectByGuid, Callable, {"Guid"});
}

namespace {
// Null counts as being destroyed, so callers need no separate null test.
bool IsBeingDestroyed(const UObject* Object) { return !IsValid(Object) || Object->HasAnyFlags(RF_BeginDestroyed); }
}  // namespace

UQD_SaveSubsystem* UQD_SaveSubsystem::Get() { return GEngine ? GEngine->GetEngineSubsystem<UQD_SaveSubsystem>() : nullptr; }

void UQD_SaveSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  // A slot that an install cut short (the process died between its two moves) comes back now.
  QD_SaveLoad::RecoverSaveFolders(QD_SaveLoad::GetSaveGamesDirectory());
  // What interrupted writes of earlier processes left, once the recovery had its chance.
  QD_SaveLoad::RemoveStaleWorkingDirectories(QD_SaveLoad::GetSaveGamesDirectory(), FDateTime::UtcNow());
  FUObjectArray& Objects = FUObjectArray::Get();
  // The listeners capture a plain pointer to this subsystem, so Deinitialize has to remove them
  // before it goes away.
  CreationListenerHandle = Objects.AddCreationListener([this](UObject* Object, int32 Index) { OnObjectCreated(Object, Index); });
  DeletionListenerHandle = Objects.AddDeletionListener([this](UObject* Object, int32 Index) { OnObjectDeleted(Object, Index); });
}

void UQD_SaveSubsystem::Deinitialize() {
  // Set first, so that new submissions fail at once and the StartNextWrite call inside
  // FinishSaveBatch does not launch another background task during the loop.
  bIsShuttingDown = true;
  // Every queued write is finished here, synchronously: the one in flight is waited for, the
  // rest are installed on this thread.
  while (!PendingSaves.empty()) {
    const TSharedPtr<FQD_SaveBatch> Batch = PendingSaves.front();
    FQD_SaveResult Result;
    // The batch in flight is the front one. Get blocks this thread until the background task
    // delivers, which works because that future does not depend on the game-thread callback, which
    // cannot run while this loop waits.
    if (bIsWriting && InFlightFuture.IsValid()) {
      Result = InFlightFuture.Get();
    } else {
      Result = QD_SaveLoad::InstallSaveBatch(*Batch);
    }
    // Completing the promise here makes the callback that may still be queued on the game thread
    // return early, so the batch is not finished twice.
    Batch->Promise.SetValue(Result);
    // This also removes the batch from PendingSaves, which is what lets the loop end.
    FinishSaveBatch(Batch, Result);
  }
  // Content kept after a failed write of the outermost save can still be here.
  PendingFiles.clear();
  FUObjectArray& Objects = FUObjectArray::Get();
  Objects.RemoveCreationListener(CreationListenerHandle);
  Objects.RemoveDeletionListener(DeletionListenerHandle);
  CreationListenerHandle = DeletionListenerHandle = 0;
  Super::Deinitialize();
}

// ---- Save-load objects ------------------------------------------------------------------------

UQD_SaveLoadObject* UQD_SaveSubsystem::K2_CreateSaveLoadObject(UObject* WorldContextObject, const FString& SlotName,
                                                               TSubclassOf<UQD_SaveLoadObject> SaveObjectClass,
                                                               const FString& FolderName) {
  UClass* Class = SaveObjectClass.Get();
  if (!Class || Class->HasAnyClassFlags(CLASS_Abstract)) {
    UE_LOG(LogQD_SaveLoad, Warning, "K2_CreateSaveLoadObject: '%s' is not a save-load object class.",
           *GetNameSafe(Class));
    return nullptr;
  }
  FString Reason;
  // Initialize applies the same rules, but there a refused name leaves an object without a path.
  // Checking first lets the caller get null instead.
  if (!QD_SaveLoad::IsValidSaveName(SlotName, /*bAllowSubfolders=*/false, &Reason) ||
      (!FolderName.IsEmpty() && !QD_SaveLoad::IsValidSaveName(FolderName, /*bAllowSubfolders=*/true, &Reason))) {
    UE_LOG(LogQD_SaveLoad, Warning, "K2_CreateSaveLoadObject: Refused slot '%s' in folder '%s': %s.", *EscapeForLog(SlotName),
           *EscapeForLog(FolderName), *Reason);
    return nullptr;
  }
  UQD_SaveLoadObject* Object = NewObject<UQD_SaveLoadObject>(this, Class);
  // Objects made here have no parent, so their folder lies directly under the save root unless a
  // parent is set later.
  if (Object) Object->Initialize(WorldContextObject, SlotName, nullptr, FolderName);
  return Object;
}

void UQD_SaveSubsystem::SetOutermostSaveObject(UQD_SaveLoadObject* SaveObject) { OutermostSaveObject = SaveObject; }

UQD_SaveLoadObject* UQD_SaveSubsystem::GetOutermostSaveObject() const { return OutermostSaveObject.Get(); }

bool UQD_SaveSubsystem::IsASaveGameActive() const { return !IsBeingDestroyed(OutermostSaveObject.Get()); }

// ---- Object identities ------------------------------------------------------------------------

FGuid UQD_SaveSubsystem::FindOrAddGuidByObject(UObject* Object) {
  if (IsBeingDestroyed(Object)) {
    UE_LOGFMT(LogQD_SaveLoad, Error, "FindOrAddGuidByObject: Object is not valid! Name: '{0}'",
              Object ? Object->GetName() : FString("None"));
    return FGuid();
  }
  // An object keeps the identity it has, so repeated calls give the same GUID.
  if (const FGuid* Held = FindObjectGuid(Object->GetInternalIndex())) return *Held;
  while (true) {
    const FGuid Candidate = FGuid::NewGuid();
    // A new identity never takes one that a live object holds.
    if (const auto Held = GuidToObject.find(Candidate); Held != GuidToObject.end() && Held->second.Get(true)) continue;
    // AssignGuid returns the GUID the object ends up with, so equality confirms that the candidate
    // was really taken.
    if (AssignGuid(Object, Candidate) == Candidate) return Candidate;
  }
}

// Only looks the identity up and creates none; a zero GUID means the object has none.
FGuid UQD_SaveSubsystem::FindGuidByObject(const UObject* Object) const {
  if (!Object) return FGuid();
  const FGuid* Held = FindObjectGuid(Object->GetInternalIndex());
  return Held ? *Held : FGuid();
}

UObject* UQD_SaveSubsystem::GetObjectByGuid(const FGuid& Guid) {
  if (!Guid.IsValid()) return nullptr;
  const auto It = GuidToObject.find(Guid);
  if (It == GuidToObject.end()) return nullptr;
  UObject* Object = It->second.Get();
  if (IsBeingDestroyed(Object)) return nullptr;
  // An object whose outer is going away is about to go too. Giving up its registration lets
  // ResolveObjectByGuid restore a new object from the saved record under the same GUID.
  if (IsBeingDestroyed(Object->GetOuter())) {
    Unregister(Object, Guid);
    return nullptr;
  }
  return Object;
}

FGuid UQD_SaveSubsystem::AssignGuid(UObject* Object, const FGuid& Guid) {
  if (!Object || !Guid.IsValid()) return FGuid();
  const int32 Index = Object->GetInternalIndex();
  // An existing identity is not replaced: if the object holds G1, assigning G2 changes nothing and
  // returns G1. A caller that needs G2 must compare the result.
  if (const FGuid* Own = FindObjectGuid(Index)) return *Own;
  if (const auto Held = GuidToObject.find(Guid); Held != GuidToObject.end()) {
    // The earlier holder gives the identity up entirely: a GUID never names two objects.
    UObject* Previous = Held->second.Get(true);
    if (Previous && Previous != Object) {
      const FGuid* PreviousGuid = FindObjectGuid(Previous->GetInternalIndex());
      // The earlier holder's slot is emptied only if it still names this GUID, so a different
      // identity it may have is left alone.
      if (PreviousGuid && *PreviousGuid == Guid) ClearObjectGuid(Previous->GetInternalIndex());
    }
  }
  // Both directions are updated together; an entry in only one of them would make the two lookups
  // disagree.
  GuidToObject.insert_or_assign(Guid, FWeakObjectPtr(Object));
  SetObjectGuid(Index, Guid);
  return Guid;
}

void UQD_SaveSubsystem::Unregister(UObject* Object, const FGuid& Guid) {
  // The registry's order means nothing; an ordered erase would shift every later entry, which
  // makes tearing down or restoring a large world quadratic.
  if (Object) ClearObjectGuid(Object->GetInternalIndex());
  const auto It = GuidToObject.find(Guid);
  if (It == GuidToObject.end()) return;
  UObject* Held = It->second.Get(true);
  // The entry stays if another object holds the GUID by now. When G passed from X to Y,
  // unregistering X must not remove Y's entry.
  if (!Held || Held == Object) GuidToObject.unordered_erase(It);
}

// The pointer refers into ObjectToGuid, so growing the array invalidates it and clearing the slot
// changes what it shows. Copy the value before calling anything that modifies the registry.
const FGuid* UQD_SaveSubsystem::FindObjectGuid(int32 Index) const {
  if (Index < 0 || Index >= Num(ObjectToGuid)) return nullptr;
  const FGuid& Guid = ObjectToGuid[static_cast<std::size_t>(Index)];
  return Guid.IsValid() ? &Guid : nullptr;
}

void UQD_SaveSubsystem::SetObjectGuid(int32 Index, const FGuid& Guid) {
  if (Index < 0 || !Guid.IsValid()) return;
  // Index 5 in an array of 3 grows it to 6; the slots in between hold zero GUIDs, which mean no
  // identity.
  if (Index >= Num(ObjectToGuid)) ObjectToGuid.resize(static_cast<std::size_t>(Index) + 1);
  FGuid& Slot = ObjectToGuid[static_cast<std::size_t>(Index)];
  // Counted only when an empty slot becomes used, so the number matches the valid slots.
  // OnObjectDeleted relies on it to leave early at zero.
  if (!Slot.IsValid()) ++NumObjectGuids;
  Slot = Guid;
}

void UQD_SaveSubsystem::ClearObjectGuid(int32 Index) {
  if (Index < 0 || Index >= Num(ObjectToGuid)) return;
  FGuid& Slot = ObjectToGuid[static_cast<std::size_t>(Index)];
  // Clearing an empty slot again must not lower the count.
  if (Slot.IsValid()) --NumObjectGuids;
  Slot = FGuid();
}

void UQD_SaveSubsystem::OnObjectCreated(UObject* Object, int32) {
  // The registry has no lock, so objects created on other threads are not registered here;
  // FindOrAddGuidByObject can give them an identity later.
  if (!IsInGameThread() || !Object) return;
  const UQD_SaveSettings* Settings = UQD_SaveSettings::Get();
  // Only objects of classes that are to be saved get a GUID at creation, which keeps the registry
  // small.
  if (!Settings || !Settings->ShouldSaveObject(Object)) return;
  while (true) {
    const FGuid Candidate = FGuid::NewGuid();
    if (const auto Held = GuidToObject.find(Candidate); Held != GuidToObject.end() && Held->second.Get(true)) continue;
    AssignGuid(Object, Candidate);
    return;
  }
}

void UQD_SaveSubsystem::OnObjectDeleted(UObject* Object, int32 Index) {
  if (!IsInGameThread() || NumObjectGuids == 0) return;
  // Object indices are reused, so the slot has to be emptied now, or a later object at the same
  // index would inherit this GUID.
  const FGuid* Held = FindObjectGuid(Index);
  if (!Held) return;
  // Copied because Held points at the slot that Unregister clears before it looks the GUID up in
  // the other map.
  const FGuid Guid = *Held;
  Unregister(Object, Guid);
}

// ---- Writes -----------------------------------------------------------------------------------

void UQD_SaveSubsystem::SubmitSaveBatch(const TSharedPtr<FQD_SaveBatch>& Batch) {
  if (!Batch) return;
  // A batch whose capture failed in any part is not written at all, so a slot is not replaced by
  // half a save.
  if (Batch->Result.bSucceeded && !bIsShuttingDown) {
    Batch->Sequence = ++WriteSequence;
    // A newer save of the same path replaces the queued bytes and their sequence number, so loads
    // see the latest capture.
    for (const auto& [Path, Bytes] : Batch->Files) PendingFiles.insert_or_assign(Path, FPendingFile{Bytes, Batch->Sequence});
    PendingSaves.push_back(Batch);
    // A separate loop, so that a listener reacting to the first file already finds all files of
    // the batch queued.
    for (const auto& [Path, Bytes] : Batch->Files) OnSaveFileQueued.Broadcast(Path);
    StartNextWrite();
    return;
  }
  const FQD_SaveResult Result = bIsShuttingDown ? QD_SaveLoad::MakeFailureResult("Save cancelled during shutdown.")
                                                : QD_SaveLoad::MakeFailureResult(Batch->Result.Error);
  UE_LOG(LogQD_SaveLoad, Error, "Save capture failed: %s: %s", *Batch->FolderPath, *Result.Error);
  // Completed here because this batch does not enter the queue and FinishSaveBatch will not see
  // it.
  Batch->Promise.SetValue(Result);
  OnSaveFailed.Broadcast(Batch->FolderPath, Result.Error);
}

void UQD_SaveSubsystem::StartNextWrite() {
  // One write runs at a time, which keeps saves of the same slot in the order they were submitted.
  // The function is called after each submission and each finish, so it must return quietly when
  // there is nothing to start.
  if (bIsWriting || PendingSaves.empty() || bIsShuttingDown) return;
  bIsWriting = true;
  // A second promise besides the batch's own: it is completed on the background thread, so
  // Deinitialize can wait for it while the game thread is blocked.
  auto InFlight = MakeShared<TPromise<FQD_SaveResult>>();
  InFlightFuture = InFlight->GetFuture();
  // The batch stays at the front of the queue while it is written, so checks of PendingSaves also
  // cover the write in flight.
  const TSharedPtr<FQD_SaveBatch> Batch = PendingSaves.front();
  const TWeakObjectPtr<UQD_SaveSubsystem> WeakThis(this);
  // The task touches only the batch, which nobody changes after submission, and the disk; the
  // subsystem is reached back on the game thread, and only if it still exists.
  AsyncTask(ENamedThreads::AnyBackgroundThreadNormalTask, [WeakThis, Batch, InFlight]() {
    const FQD_SaveResult Result = QD_SaveLoad::InstallSaveBatch(*Batch);
    FGameThreadQueue::Get().Enqueue([WeakThis, Batch, Result]() {
      // Shutdown may have finished the batch already.
      if (Batch->Future.IsReady()) return;
      // The promise is completed before the listeners in FinishSaveBatch run, so they already see
      // the final result, and it is completed even if the subsystem is gone.
      Batch->Promise.SetValue(Result);
      if (UQD_SaveSubsystem* Subsystem = WeakThis.Get()) Subsystem->FinishSaveBatch(Batch, Result);
    });
    InFlight->SetValue(Result);
  });
}

void UQD_SaveSubsystem::FinishSaveBatch(const TSharedPtr<FQD_SaveBatch>& Batch, const FQD_SaveResult& Result) {
  for (const auto& [Path, Bytes] : Batch->Files) {
    // A failed write of the running game's save keeps its content queued, so its loads still
    // see what was captured. Content replaced by a newer save stays either way.
    if (Result.bSucceeded || !Batch->bOutermost) {
      const auto It = PendingFiles.find(Path);
      // If batches 1 and 2 both hold file A, the queued entry carries sequence 2. Finishing batch
      // 1 leaves it alone, and only batch 2 removes it.
      if (It != PendingFiles.end() && It->second.Sequence == Batch->Sequence) PendingFiles.erase(It);
    }
    OnSaveFileWritten.Broadcast(Path, Result.Error);
  }
  if (Result.bSucceeded) {
    OnSaveFilesChanged.Broadcast();
  } else {
    UE_LOG(LogQD_SaveLoad, Error, "Save failed: %s: %s", *Batch->FolderPath, *Result.Error);
    OnSaveFailed.Broadcast(Batch->FolderPath, Result.Error);
  }
  // The queue entry and bIsWriting are cleared only after the broadcasts. A listener that submits
  // another save therefore just queues it, and the StartNextWrite call below picks it up.
  std::erase(PendingSaves, Batch);
  InFlightFuture = TFuture<FQD_SaveResult>();
  bIsWriting = false;
  StartNextWrite();
}

FQD_SharedBytes UQD_SaveSubsystem::FindPendingFile(const FString& NormalizedPath) const {
  // The key must be spelled as it was queued, so callers normalize the path first. Null means
  // nothing is queued for it.
  const auto It = PendingFiles.find(NormalizedPath);
  return It == PendingFiles.end() ? nullptr : It->second.Bytes;
}

bool UQD_SaveSubsystem::ReleaseSaveFolder(const FString& Folder) {
  // The closing slash keeps "Slot1" from matching files of "Slot10".
  const FString Prefix = QD_SaveLoad::NormalizePath(Folder) + "/";
  // All batches are checked before anything is dropped, so a refusal leaves the queued content
  // whole.
  for (const TSharedPtr<FQD_SaveBatch>& Batch : PendingSaves) {
    for (const auto& [Path, Bytes] : Batch->Files) {
      if (Path.StartsWith(Prefix, ESearchCase::IgnoreCase)) return false;
    }
  }
  // What remains under the folder belongs to no pending write, such as content kept after a failed
  // save. Left queued, it would make a deleted slot still appear to have data.
  for (auto It = PendingFiles.begin(); It != PendingFiles.end();) {
    It = It->first.StartsWith(Prefix, ESearchCase::IgnoreCase) ? PendingFiles.erase(It) : std::next(It);
  }
  return true;
}

FQD_SaveResult UQD_SaveSubsystem::ReadSupportingFiles(const FString& SourceFolder, const FString& TargetFolder,
                                                      const FString& ExcludedFile, FQD_SaveBatch& Batch) const {
  IFileManager& FM = IFileManager::Get();
  const FString Source = QD_SaveLoad::NormalizePath(SourceFolder);
  const FString Target = QD_SaveLoad::NormalizePath(TargetFolder);
  const FString Excluded = QD_SaveLoad::NormalizePath(ExcludedFile);
  const FString Prefix = Source + "/";
  const auto IsExcluded = [&](const FString& Path) { return QD::Ascii::Equals(Path, Excluded); };

  bool bHasQueued = false;
  for (const auto& [Path, Entry] : PendingFiles) bHasQueued = bHasQueued || Path.StartsWith(Prefix, ESearchCase::IgnoreCase);
  // Every document of the slot travels, or the save fails: a snapshot without them would
  // replace the folder and lose them. So the folder counts as missing only when the disk says
  // so, never when it could not be asked.
  FFileStatData SourceStat = FM.GetLinkStatData(Source);
  // Recovery is tried only when nothing is queued or being written, since a folder can also be
  // missing because an install is moving it at that moment.
  if (SourceStat.bIsMissing && !bHasQueued && !bIsWriting && PendingSaves.empty() &&
      QD_SaveLoad::RecoverSaveFolder(QD_SaveLoad::GetSaveGamesDirectory(), Source)) {
    SourceStat = FM.GetLinkStatData(Source);
  }
  // Neither valid nor missing means the disk gave no answer, which must not pass for an empty
  // slot.
  if (!SourceStat.bIsValid && !SourceStat.bIsMissing) {
    return QD_SaveLoad::MakeFailureResult("Could not read save folder: " + Source);
  }
  const bool bExists = SourceStat.bIsValid;
  // Queued content alone may be just a part of the slot, so a missing folder fails here. With
  // nothing queued either, there is nothing to copy and the function succeeds without files.
  if (!bExists && bHasQueued) {
    return QD_SaveLoad::MakeFailureResult("Supporting save directory is missing: " + Source);
  }
  TArray<FDirectoryEntry> Found;
  if (bExists) {
    if (SourceStat.bIsSymbolicLink) return QD_SaveLoad::MakeFailureResult("Save folder is a link: " + Source);
    if (!SourceStat.bIsDirectory) return QD_SaveLoad::MakeFailureResult("Could not read save folder: " + Source);
    FString Unreadable;
    if (!FM.ListDirectoryTree(Source, Found, Unreadable)) {
      return QD_SaveLoad::MakeFailureResult("Could not read save folder: " + Unreadable);
    }
  }
  for (const FDirectoryEntry& Entry : Found) {
    if (Entry.Type == EDirectoryEntryType::Directory) continue;
    const FString& File = Entry.Path;
    if (Entry.Type != EDirectoryEntryType::File) {
      UE_LOG(LogQD_SaveLoad, Warning, "Skipping link or special file in save folder: %s", *EscapeForLog(File));
      continue;
    }
    const FString Path = QD_SaveLoad::NormalizePath(File);
    // The excluded file is the source's main document, in whose place the target writes its own.
    if (IsExcluded(Path)) continue;
    if (!Path.StartsWith(Prefix, ESearchCase::IgnoreCase)) {
      return QD_SaveLoad::MakeFailureResult("Supporting file is outside its save: " + File);
    }
    // Queued bytes are newer than the file on disk, so they are taken first and the file is read
    // only without them.
    FQD_SharedBytes Bytes = FindPendingFile(Path);
    if (!Bytes) {
      auto Loaded = MakeShared<TArray<uint8>>();
      if (!FM.LoadFile(File, *Loaded)) {
        return QD_SaveLoad::MakeFailureResult("Could not read supporting save file: " + File);
      }
      Bytes = std::move(Loaded);
    }
    Batch.AddFile(Target + "/" + Path.RightChop(Prefix.Len()), std::move(Bytes));
  }
  // Content queued but never written travels too.
  for (const auto& [Path, Entry] : PendingFiles) {
    if (!Path.StartsWith(Prefix, ESearchCase::IgnoreCase) || IsExcluded(Path)) continue;
    Batch.AddFile(Target + "/" + Path.RightChop(Prefix.Len()), Entry.Bytes);
  }
  return FQD_SaveResult{};
}

// ---- Folder operations ------------------------------------------------------------------------

namespace QD_SaveLoad {

// Takes the path of a save's document but deletes the folder around it with its whole tree.
bool DeleteSaveFolder(const FString& FilePath) {
  const FString Root = GetSaveGamesDirectory();
  const FString Folder = NormalizePath(FPaths::GetPath(FilePath));
  // Refuses an empty path, the save root itself and the working directory of pending writes,
  // because a recursive delete of any of these would reach beyond one slot.
  if (FilePath.IsEmpty() || !IsStrictlyUnder(Folder, Root) ||
      FPaths::IsUnderDirectory(Folder, Root + "/" + PendingWritesFolderName)) {
    UE_LOG(LogQD_SaveLoad, Warning, "DeleteSave: Refused to delete '%s': it is not a save folder.", *Folder);
    return false;
  }
  // Besides refusing while writes are pending, the call drops leftover queued content of the
  // folder, so the slot does not live on in memory.
  if (UQD_SaveSubsystem* Subsystem = UQD_SaveSubsystem::Get(); Subsystem && !Subsystem->ReleaseSaveFolder(Folder)) {
    UE_LOG(LogQD_SaveLoad, Warning, "Cannot delete a save while its writes are pending: %s", *Folder);
    return false;
  }
  IFileManager& FM = IFileManager::Get();
  const FString OnDisk = ResolveExistingCase(Root, Folder);
  if (!FM.DirectoryExists(OnDisk)) {
    UE_LOGFMT(LogQD_SaveLoad, Warning, "DeleteSave: Directory '{0}' does not exist.", Folder);
    return false;
  }
  if (!FM.DeleteDirectory(OnDisk, /*bRequireExists=*/false, /*bTree=*/true)) return false;
  // A previous copy kept by an install cut short would otherwise bring the slot back.
  const FString Document = "/Old/" + FPaths::GetCleanFilename(OnDisk) + ".json";
  // The directories are collected first and deleted after the iteration, so the listing does not
  // change while it is being walked. For a folder Slot1, those that contain Old/Slot1.json are
  // chosen.
  TArray<FString> Kept;
  FM.IterateDirectory(Root + "/" + PendingWritesFolderName, [&](const char* Entry, bool bIsDirectory) {
    if (bIsDirectory && FM.FileExists(FString(Entry) + Document)) Kept.push_back(FString(Entry));
    return true;
  });
  for (const FString& Directory : Kept) FM.DeleteDirectory(Directory, false, true);
  return true;
}

// Copies from folder to folder on disk, apart from the batch that CopySupportingFilesFrom fills
// during a save. A missing source only logs a warning; an invalid target path or a failed copy is
// recorded on the target and its ancestors.
void CopySupportingFiles(UQD_SaveLoadObject* Source, UQD_SaveLoadObject* Target, bool bOverwrite) {
  if (!IsValid(Source) || !IsValid(Target)) return;
  const FString SourceFolder = Source->GetSaveFolderPath();
  if (!IFileManager::Get().DirectoryExists(SourceFolder)) {
    UE_LOGFMT(LogQD_SaveLoad, Warning, "CopySaveGame: Source path does not exist: {0}", SourceFolder);
    return;
  }
  const FString TargetFolder = Target->GetSaveFolderPath();
  // Source and target can resolve to the same folder, and then there is nothing to copy.
  if (FPaths::IsSamePath(SourceFolder, TargetFolder)) return;
  FString PathError;
  if (!Target->HasValidSavePath(&PathError)) {
    Target->ReportFailure(PathError);
    return;
  }
  const FQD_SaveResult Result = CopySupportingSaveFiles(SourceFolder, TargetFolder, bOverwrite, Source->GetSaveFilePath());
  if (!Result.bSucceeded) Target->ReportFailure(Result.Error);
}

}  // namespace QD_SaveLoad
