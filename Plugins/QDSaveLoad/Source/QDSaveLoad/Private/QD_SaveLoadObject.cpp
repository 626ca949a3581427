/*
 * Captures the state of one save slot as a JSON document and restores it again. Save builds the
 * document in RootObject and hands its bytes to a batch, which a child saved during its parent's
 * save shares; the object that created the batch submits it to the subsystem, where the disk write
 * happens later. Load prefers bytes still queued there over the file on disk, checks the document,
 * and only then applies it. Folder paths are built from the chain of parents, and failures travel
 * up that same chain. Save and Load share one failure flag and one error text, so each resets them
 * first.
 */
#include "QD_SaveLoadObject.h"

#include "QD_SaveBatch.h"

#include "Core/FileManager.h"
#include "Core/Paths.h"
#include "Object/Reflection.h"
#include "QD_ActorPersistenceSubsystem.h"
#include "QD_JsonUtilities.h"
#include "QD_SaveLoadHandler.h"
#include "QD_SaveSettings.h"
#include "QD_SaveSubsystem.h"
#include "World/GameInstance.h"
#include "World/Level.h"
#include "World/World.h"

// None of the five references carries CPF_SaveGame, the flag that WriteSaveData and
// LoadSlotFromDisk pass when they move this object's own members to and from JSON.
QD_IMPLEMENT_CLASS(UQD_SaveLoadObject, QDSaveLoad) {
  QD_PROPERTY(R, SaveSubsystem, CPF_Transient);
  QD_PROPERTY(R, SaveSettings, CPF_Transient);
  QD_PROPERTY(R, ParentSaveLoadObject, CPF_Transient);
  QD_PROPERTY(R, SaveLoadHandlers, CPF_Transient);
  QD_PROPERTY(R, LevelToSerialize, CPF_Transient);

  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  const EFunctionFlags Pure = Callable | FUNC_BlueprintPure;
  QD_FUNCTION(R, Save, Callable);
  QD_FUNCTION(R, Load, Callable);
  QD_FUNCTION(R, LoadSlotFromDisk, Callable);
  QD_FUNCTION(R, ReportFailure, Callable, {"Reason"});
  QD_FUNCTION(R, SetFolderName, Callable, {"InFolderName"});
  QD_FUNCTION(R, GetFolderName, Pure);
  QD_FUNCTION(R, GetSaveFileName, Pure);
  QD_FUNCTION(R, GetSaveFileNameWithExtension, Pure);
  QD_FUNCTION(R, GetSaveFilePath, Pure);
  QD_FUNCTION(R, GetSaveFolderPath, Pure);
  QD_FUNCTION(R, SetParentSaveLoadObject, Callable, {"ParentSlot"});
  QD_FUNCTION(R, GetParentSaveLoadObject, Pure);
  QD_FUNCTION(R, SetLevel, Callable, {"Level"});
  QD_FUNCTION(R, SetWorldContext, Callable, {"WorldContextObject"});
  QD_FUNCTION(R, ExistsOnDisk, Pure);
  QD_FUNCTION(R, DoesSaveFileExistOnDisk, Pure);
  QD_FUNCTION(R, DidSaveSucceed, Pure);
  QD_FUNCTION(R, IsSavePending, Pure);
  QD_FUNCTION(R, GetOperationError, Pure);
  QD_FUNCTION(R, HasLoadCompleted, Pure);
  QD_FUNCTION(R, DidLoadSucceed, Pure);
  QD_FUNCTION(R, HasSerializedData, Pure);
  QD_FUNCTION(R, GetSavedWorldTime, Pure);
  QD_FUNCTION(R, DeleteSaveFileFromDisk, Callable);
}

namespace {
// ResolveObjectByGuid finds an object's record in the root document by this exact spelling, so
// records must be keyed with the same format.
FString GuidText(const FGuid& Guid) { return Guid.ToString(EGuidFormats::Digits); }

// The object, then each ancestor; a parent cycle (a caller's mistake) ends the walk.
template <typename TObject, typename F>
void ForEachInChain(TObject* Start, F&& Visit) {
  // With A's parent B and B's parent A, the walk visits A and B and stops when A comes up again.
  // The linear search is enough for short parent chains.
  TArray<const UQD_SaveLoadObject*> Seen;
  for (TObject* Object = Start; Object && !Contains(Seen, Object); Object = Object->GetParentSaveLoadObject()) {
    Seen.push_back(Object);
    Visit(Object);
  }
}
}  // namespace

// ---- Set-up -----------------------------------------------------------------------------------

void UQD_SaveLoadObject::Initialize(UObject* WorldContextObject, const FString& InSaveFileName,
                                    UQD_SaveLoadObject* Parent, const FString& InFolderName) {
  // The subsystem can be null when there is no engine, so later uses of it in this class test it
  // first.
  SaveSettings = UQD_SaveSettings::Get();
  SaveSubsystem = UQD_SaveSubsystem::Get();
  ParentSaveLoadObject = Parent;
  RootObject = MakeShared<FJsonObject>();
  SaveFileName.Empty();
  FolderName.Empty();
  // A refused name leaves both names unset, so every later save or load of this object fails
  // with a text instead of writing somewhere else.
  FString Reason;
  if (!QD_SaveLoad::IsValidSaveName(InSaveFileName, /*bAllowSubfolders=*/false, &Reason)) {
    UE_LOG(LogQD_SaveLoad, Warning, "Initialize: Refused save name '%s': %s.", *EscapeForLog(InSaveFileName), *Reason);
  } else if (!InFolderName.IsEmpty() && !QD_SaveLoad::IsValidSaveName(InFolderName, /*bAllowSubfolders=*/true, &Reason)) {
    UE_LOG(LogQD_SaveLoad, Warning, "Initialize: Refused save folder '%s': %s.", *EscapeForLog(InFolderName), *Reason);
  } else {
    // Without a folder name the slot gets a folder named after its file: the name "Slot1" with an
    // empty folder gives the folder "Slot1".
    SaveFileName = InSaveFileName;
    FolderName = InFolderName.IsEmpty() ? InSaveFileName : InFolderName;
  }
  // The context has to be set before GetWorld, which reads it. If the context is refused on a new
  // object, GetWorld returns null and no level is chosen here; GetLevelToSerialize then looks
  // again on each call.
  SetWorldContext(WorldContextObject);
  UWorld* World = GetWorld();
  LevelToSerialize = World ? World->PersistentLevel.Get() : nullptr;
}

UWorld* UQD_SaveLoadObject::GetWorld() const {
  if (UObject* Context = WorldContext.Get()) {
    if (UWorld* World = Context->GetWorld()) return World;
  }
  UE_LOG(LogQD_SaveLoad, Warning, "GetWorld: %s (save file '%s') has no valid world context.", *GetName(),
         *SaveFileName);
  return nullptr;
}

// An argument that is refused leaves the previous context in place.
void UQD_SaveLoadObject::SetWorldContext(UObject* WorldContextObject) {
  if (!IsValid(WorldContextObject)) {
    UE_LOG(LogQD_SaveLoad, Warning, "SetWorldContext called with an invalid WorldContextObject.");
    return;
  }
  UWorld* World = WorldContextObject->GetWorld();
  if (!World) {
    UE_LOG(LogQD_SaveLoad, Warning, "SetWorldContext: The provided WorldContextObject does not have a valid world.");
    return;
  }
  UGameInstance* GameInstance = World->GetGameInstance();
  // The game instance is preferred because it outlives a change of world, while an actor or
  // component passed as context goes away with its level.
  WorldContext = IsValid(GameInstance) ? static_cast<UObject*>(GameInstance) : WorldContextObject;
}

UQD_SaveSubsystem* UQD_SaveLoadObject::GetSaveSubsystem() const { return SaveSubsystem.Get(); }
UQD_SaveSettings* UQD_SaveLoadObject::GetSaveSettings() const { return SaveSettings.Get(); }

void UQD_SaveLoadObject::SetLevel(ULevel* Level) { LevelToSerialize = Level; }

ULevel* UQD_SaveLoadObject::GetLevelToSerialize() const {
  // A chosen level that is gone or being destroyed is passed over in favour of the persistent
  // level of the context's current world. The world is fetched directly rather than through
  // GetWorld, so a missing context gives null without a warning.
  if (ULevel* Level = LevelToSerialize.Get(); Level && !Level->HasAnyFlags(RF_BeginDestroyed)) return Level;
  const UObject* Context = WorldContext.Get();
  const UWorld* World = Context ? Context->GetWorld() : nullptr;
  return World ? World->PersistentLevel.Get() : nullptr;
}

void UQD_SaveLoadObject::SetFolderName(const FString& InFolderName) {
  FString Reason;
  if (!InFolderName.IsEmpty() && !QD_SaveLoad::IsValidSaveName(InFolderName, /*bAllowSubfolders=*/true, &Reason)) {
    UE_LOG(LogQD_SaveLoad, Warning, "SetFolderName: Refused save folder '%s': %s.", *EscapeForLog(InFolderName), *Reason);
    return;
  }
  // An empty name is stored as it is, whereas Initialize would put the file name in its place. A
  // refused name returns earlier and keeps the folder set before.
  FolderName = InFolderName;
}

// ---- Paths ------------------------------------------------------------------------------------

FString UQD_SaveLoadObject::GetSaveFolderPath() const {
  TArray<const UQD_SaveLoadObject*> Ancestors;
  ForEachInChain(GetParentSaveLoadObject(), [&](const UQD_SaveLoadObject* Ancestor) {
    // The walk runs from the nearest parent outwards, so inserting at the front puts the outermost
    // first. For folder C with parent B and grandparent A the list becomes A, B and the path is
    // Root/A/B/C.
    Ancestors.insert(Ancestors.begin(), Ancestor);
  });
  const FString Root = QD_SaveLoad::GetSaveGamesDirectory();
  FString Path = Root;
  for (const UQD_SaveLoadObject* Ancestor : Ancestors) Path = FPaths::Combine(Path, Ancestor->GetFolderName());
  Path = FPaths::Combine(Path, FolderName);
  return QD_SaveLoad::ResolveExistingCase(Root, QD_SaveLoad::NormalizePath(Path));
}

FString UQD_SaveLoadObject::GetSaveFilePath() const {
  const FString Root = QD_SaveLoad::GetSaveGamesDirectory();
  return QD_SaveLoad::ResolveExistingCase(Root, FPaths::Combine(GetSaveFolderPath(), GetSaveFileNameWithExtension()));
}

// A path is usable when Initialize accepted the file name, the folder lies below the save root
// without being the root itself, and it is not inside the directory used for pending writes. The
// caller may pass null if it does not need the text.
bool UQD_SaveLoadObject::HasValidSavePath(FString* OutError) const {
  const FString Root = QD_SaveLoad::GetSaveGamesDirectory();
  const FString Folder = GetSaveFolderPath();
  const bool bValid = !SaveFileName.IsEmpty() && QD_SaveLoad::IsStrictlyUnder(Folder, Root) &&
                      !FPaths::IsUnderDirectory(Folder, Root + "/" + QD_SaveLoad::PendingWritesFolderName);
  if (!bValid && OutError) *OutError = "Invalid save path: " + FPaths::Combine(Folder, GetSaveFileNameWithExtension());
  return bValid;
}

bool UQD_SaveLoadObject::ExistsOnDisk() const { return IFileManager::Get().FileExists(GetSaveFilePath()); }

// The path is normalized for the lookup because FinishDocument registers its files under
// normalized paths; another spelling would miss queued content.
bool UQD_SaveLoadObject::HasSaveData() const {
  // Queued content is newer than the disk for every save, the outermost one included, so that
  // a world and its children are always read from the same capture.
  if (SaveSubsystem && SaveSubsystem->FindPendingFile(QD_SaveLoad::NormalizePath(GetSaveFilePath()))) return true;
  return ExistsOnDisk();
}

// ---- Results ----------------------------------------------------------------------------------

void UQD_SaveLoadObject::ReportFailure(const FString& Reason) {
  const FString Text = Reason.IsEmpty() ? FString("Save operation failed.") : Reason;
  ForEachInChain(this, [&](UQD_SaveLoadObject* Object) {
    if (Object->ActiveBatch) Object->ActiveBatch->Fail(Text);
    // Only the first reason is kept: after "A" and then "B" in one operation, OperationError is
    // still "A". Later failures are often consequences of the first.
    if (Object->bNoFailureRecorded) {
      Object->bNoFailureRecorded = false;
      Object->OperationError = Text;
    }
  });
}

bool UQD_SaveLoadObject::DidSaveSucceed() const {
  // This becomes true only once the whole batch has been written, not when the capture ends. A
  // failed Load also makes it false, because both operations share bNoFailureRecorded.
  return bNoFailureRecorded && LastSaveFuture.IsReady() && LastSaveFuture.Get().bSucceeded;
}

bool UQD_SaveLoadObject::IsSavePending() const { return LastSaveFuture.IsValid() && !LastSaveFuture.IsReady(); }

FQD_SaveResult UQD_SaveLoadObject::GetLastSaveResult() const {
  // A recorded failure goes first because it is known during capture, while the future completes
  // only when the batch is finished.
  if (!bNoFailureRecorded) return FQD_SaveResult{false, OperationError};
  if (LastSaveFuture.IsReady()) return LastSaveFuture.Get();
  // While a write is pending, or before the first save, a default result comes back; IsSavePending
  // tells whether a write is still under way.
  return FQD_SaveResult{};
}

FString UQD_SaveLoadObject::GetOperationError() const {
  if (!bNoFailureRecorded) return OperationError;
  // An empty text means that no failure is known so far, which includes a save that is still being
  // written.
  return LastSaveFuture.IsReady() ? LastSaveFuture.Get().Error : FString();
}

float UQD_SaveLoadObject::GetSavedWorldTime() const {
  // Reads back the number that FinishDocument stored in this object's own section. Without a
  // document, section or field the answer is 0.
  const TSharedPtr<FJsonObject> Own = RootObject ? RootObject->GetObjectField(SaveFileName) : nullptr;
  double Seconds = 0;
  return Own && Own->TryGetNumberField("WorldTimeSeconds", Seconds) ? static_cast<float>(Seconds) : 0.f;
}

// ---- Save -------------------------------------------------------------------------------------

void UQD_SaveLoadObject::Save() {
  // The reset comes before anything that can fail, since ReportFailure records nothing while an
  // older failure is still marked.
  bNoFailureRecorded = true;
  OperationError.Empty();

  // A child saved from its parent's running save joins the parent's batch.
  UQD_SaveLoadObject* Parent = GetParentSaveLoadObject();
  TSharedPtr<FQD_SaveBatch> Batch = Parent ? Parent->ActiveBatch : nullptr;
  // Only the creator submits. If parent P is saving and child C saves meanwhile, C finds P's
  // batch, adds its file and returns; P then submits one batch holding both documents, so they are
  // written together.
  const bool bCreator = !Batch;
  if (bCreator) {
    Batch = MakeShared<FQD_SaveBatch>();
    Batch->SaveRoot = QD_SaveLoad::NormalizePath(QD_SaveLoad::GetSaveGamesDirectory());
    Batch->FolderPath = QD_SaveLoad::NormalizePath(GetSaveFolderPath());
    Batch->bSnapshot = IsSnapshotSave();
    const UQD_SaveLoadObject* Outermost = SaveSubsystem ? SaveSubsystem->GetOutermostSaveObject() : nullptr;
    // FinishSaveBatch keeps the content of such a batch queued when its write fails. A direct
    // child of the outermost object that is saved on its own counts as well.
    Batch->bOutermost = Outermost && (Outermost == this || Outermost == Parent);
  }
  ActiveBatch = Batch;
  // The future is taken before the checks below, so a save refused early also has a result to wait
  // for. A child receives the result of the whole batch, not of its own file alone.
  LastSaveFuture = Batch->Future;

  FString PathError;
  if (!HasValidSavePath(&PathError)) {
    ReportFailure(PathError);
  } else if (IsReadyToSave()) {
    const double Start = FPlatformTime::Seconds();
    // A fresh document replaces whatever an earlier save or load left, so stale object records are
    // not carried over.
    RootObject = MakeShared<FJsonObject>();
    // The document describes its own values only: layouts taken from an earlier load must not
    // be written again beside data captured under the current types.
    StructLayouts.Empty();
    PrepareSaveData();
    WriteSaveData();
    // This has to run while ActiveBatch is still set, because the finished bytes are added through
    // it.
    FinishDocument();
    UE_LOG(LogQD_SaveLoad, Verbose, "Captured %s with %d objects in %.2f seconds", *SaveFileName, RootObject->Num(),
           FPlatformTime::Seconds() - Start);
  } else {
    const FString Text = "World or player initialization is incomplete; save was not written.";
    // The failed batch is still submitted by its creator, so SubmitSaveBatch can complete the
    // future with this text instead of leaving it pending.
    Batch->Fail(Text);
    if (bNoFailureRecorded) {
      bNoFailureRecorded = false;
      OperationError = Text;
    }
    if (Parent) Parent->ReportFailure(Text);
  }

  // Cleared before submission, so that a child saved later starts its own batch instead of adding
  // to one that a background thread may be reading.
  ActiveBatch.reset();
  if (!bCreator) return;
  if (SaveSubsystem) {
    SaveSubsystem->SubmitSaveBatch(Batch);
  } else {
    // Nobody else would complete the promise without a subsystem, and the save would look pending
    // for good.
    Batch->Promise.SetValue(QD_SaveLoad::MakeFailureResult("Save subsystem is not available."));
  }
}

void UQD_SaveLoadObject::WriteSaveData() {
  auto Own = MakeShared<FJsonObject>();
  // The section is attached before it is filled, which works because both sides share the pointer.
  // LoadSlotFromDisk reads it back under the same key and with the same CPF_SaveGame filter, so
  // the two must change together.
  RootObject->SetObjectField(SaveFileName, Own);
  QD_JsonUtilities::SerializeTypeToJson(GetClass(), this, Own, this, CPF_SaveGame);
}

void UQD_SaveLoadObject::FinishDocument() {
  // Written after the capture, because Save emptied the map beforehand and the document should
  // carry the layouts gathered since.
  FQD_StructLayoutManager::WriteStructLayouts(StructLayouts, RootObject);
  TSharedPtr<FJsonObject> Own = RootObject->GetObjectField(SaveFileName);
  // The world time below needs this section, so it is created if the capture left none.
  if (!Own) {
    Own = MakeShared<FJsonObject>();
    RootObject->SetObjectField(SaveFileName, Own);
  }
  const UObject* Context = WorldContext.Get();
  const UWorld* World = Context ? Context->GetWorld() : nullptr;
  Own->SetNumberField("WorldTimeSeconds", World ? World->GetTimeSeconds() : 0.0);
  // Without settings the version is -1, the same value GetCurrentSaveVersion gives when no
  // versions are configured.
  const int32 Version = SaveSettings ? SaveSettings->GetCurrentSaveVersion().Version : -1;
  RootObject->SetIntegerField("SaveSystemVersion", Version);

  FString Text;
  if (!FJsonSerializer::Serialize(RootObject, Text)) {
    ReportFailure("Failed to serialize save data to string.");
    return;
  }
  // Outside a running Save there is no batch: the document is complete in memory but nothing is
  // queued. The text is copied into an immutable shared buffer, so later changes to RootObject do
  // not reach the writer.
  if (ActiveBatch) {
    ActiveBatch->AddFile(QD_SaveLoad::NormalizePath(GetSaveFilePath()),
                         MakeShared<const TArray<uint8>>(Text.begin(), Text.end()));
  }
}

void UQD_SaveLoadObject::CopySupportingFilesFrom(UQD_SaveLoadObject* Source) {
  // Works only while this object is saving, since the files are added to its active batch.
  if (!IsValid(Source) || !ActiveBatch || !SaveSubsystem) return;
  // The source's main document is named as the file to leave out, because this object writes its
  // own.
  const FQD_SaveResult Result = SaveSubsystem->ReadSupportingFiles(Source->GetSaveFolderPath(), GetSaveFolderPath(),
                                                                   Source->GetSaveFilePath(), *ActiveBatch);
  if (!Result.bSucceeded) ReportFailure(Result.Error);
}

// The folder that holds the file is deleted with everything in it, so the documents of child saves
// stored below it go as well.
void UQD_SaveLoadObject::DeleteSaveFileFromDisk() { QD_SaveLoad::DeleteSaveFolder(GetSaveFilePath()); }

// ---- Load -------------------------------------------------------------------------------------

namespace {
// The static is created on first use. Weak keys let a world be destroyed while it still has an
// entry.
TMap<FWeakObjectPtr, int32>& LoadCounts() {
  static TMap<FWeakObjectPtr, int32> Counts;
  return Counts;
}

void ChangeLoadCount(UWorld* World, int32 Delta) {
  if (!World) return;
  TMap<FWeakObjectPtr, int32>& Counts = LoadCounts();
  const FWeakObjectPtr Key(World);
  // Loads can nest, for instance when a child loads during its parent's load. Listeners then hear
  // 1, 2, 1, 0, and the entry is erased at 0, so a world that is absent from the map has no load
  // running.
  int32 Count = (Counts.contains(Key) ? Counts.at(Key) : 0) + Delta;
  if (Count <= 0) {
    Count = 0;
    Counts.erase(Key);
  } else {
    Counts.insert_or_assign(Key, Count);
  }
  QD_SaveLoad::OnWorldLoadCountChanged.Broadcast(World, Count);
}
}  // namespace

namespace QD_SaveLoad {
FQD_OnWorldLoadCountChanged OnWorldLoadCountChanged;

int32 GetLoadCount(const UWorld* World) {
  if (!World) return 0;
  const TMap<FWeakObjectPtr, int32>& Counts = LoadCounts();
  const auto It = Counts.find(FWeakObjectPtr(World));
  return It == Counts.end() ? 0 : It->second;
}
}  // namespace QD_SaveLoad

void UQD_SaveLoadObject::Load() {
  const double Start = FPlatformTime::Seconds();
  UWorld* World = GetWorld();
  // Raised before any data is applied, so that code reacting to restored objects can tell a load
  // is running. The matching -1 below uses the same world pointer; an early return between the two
  // would leave the world marked as loading.
  ChangeLoadCount(World, +1);

  bNoFailureRecorded = true;
  OperationError.Empty();
  bHasLoadCompleted = false;
  RestoredComponents.clear();

  if (LoadSlotFromDisk()) {
    RestoreLoadedData();
    // Placed actors destroyed in the saved world go again, now that the subsystem's record
    // (part of the world save) is back.
    if (UQD_ActorPersistenceSubsystem* Persistence = UQD_ActorPersistenceSubsystem::Get(World)) {
      Persistence->ApplyDestroyedActors(GetLevelToSerialize());
    }
  } else {
    // If LoadSlotFromDisk or the validation already recorded a more exact reason, ReportFailure
    // keeps that one.
    ReportFailure("Could not read save: " + GetSaveFilePath());
  }

  ChangeLoadCount(World, -1);
  // Passes over the document after this load warn about each malformed member again.
  bMalformedMembersReported = false;
  // The outcome is copied because the next Save resets the shared flag and text, and the load's
  // result has to survive that.
  bLoadSucceeded = bNoFailureRecorded;
  LoadError = OperationError;
  // Set last, so that whoever sees the load as completed also finds its result and error in place.
  bHasLoadCompleted = true;
  if (bLoadSucceeded) {
    UE_LOG(LogQD_SaveLoad, Log, "Loaded %s with %d objects in %.2f seconds", *SaveFileName,
           RootObject ? RootObject->Num() : 0, FPlatformTime::Seconds() - Start);
  } else {
    UE_LOG(LogQD_SaveLoad, Warning, "Load failed: %s: %s", *GetSaveFilePath(), *LoadError);
  }
}

bool UQD_SaveLoadObject::LoadSlotFromDisk() {
  // Data already in memory is only validated again; the disk is not read and the members of this
  // object are not applied a second time.
  if (HasSerializedData()) return ValidateLoadedData();

  const FString Path = GetSaveFilePath();
  FString Text;
  bool bRead = false;
  // With an invalid path nothing is read, and the function ends in the same read failure as for a
  // missing file.
  if (HasValidSavePath()) {
    const FQD_SharedBytes Queued =
        SaveSubsystem ? SaveSubsystem->FindPendingFile(QD_SaveLoad::NormalizePath(Path)) : FQD_SharedBytes();
    if (Queued) {
      Text = FString(std::string(Queued->begin(), Queued->end()));
      bRead = true;
    } else if (const FString Linked = QD_SaveLoad::FindLinkInSavePath(QD_SaveLoad::GetSaveGamesDirectory(),
                                                                       QD_SaveLoad::NormalizePath(Path));
               !Linked.IsEmpty()) {
      UE_LOG(LogQD_SaveLoad, Warning, "Refused to load %s: %s is a link.", *EscapeForLog(Path), *EscapeForLog(Linked));
    } else {
      bRead = FFileHelper::LoadFileToString(Text, Path);
      // A folder that an install cut short left in the working directory comes back, unless
      // a write (which may be that install) is still under way.
      const FString Root = QD_SaveLoad::GetSaveGamesDirectory();
      if (!bRead && (!SaveSubsystem || (!SaveSubsystem->IsWriting() && SaveSubsystem->GetNumPendingSaves() == 0)) &&
          QD_SaveLoad::RecoverSaveFolder(Root, QD_SaveLoad::NormalizePath(GetSaveFolderPath()))) {
        // The path is worked out again because it depends on what exists on disk, and the folder
        // has just come back.
        bRead = FFileHelper::LoadFileToString(Text, GetSaveFilePath());
      }
    }
  }
  if (!bRead) {
    UE_LOGFMT(LogQD_SaveLoad, Warning, "Failed to load save file {0}", Path);
    return false;
  }
  TSharedPtr<FJsonObject> Parsed;
  // Parsing goes into a local pointer, so text that is not valid JSON leaves the previous
  // RootObject in place.
  if (!FJsonSerializer::Deserialize(Text, Parsed)) {
    UE_LOGFMT(LogQD_SaveLoad, Warning, "Failed to deserialize save file {0}", Path);
    return false;
  }
  RootObject = Parsed;
  // A document full of junk costs one pass and one warning, not a warning (and a path lookup)
  // per member and per pass.
  int32 Malformed = 0;
  // Set before the loop, so that IsObjectRecordKey stays silent and the members are only counted.
  // It remains set for the restore passes until Load clears it.
  bMalformedMembersReported = true;
  for (const auto& [Key, Value] : RootObject->GetMembers()) {
    // Malformed members do not fail the load. A root with the slot's own section,
    // "SaveSystemVersion" and a member "abc" counts 1, for "abc".
    if (!IsReservedRootKey(Key) && !IsObjectRecordKey(Key, Value)) ++Malformed;
  }
  if (Malformed > 0) {
    UE_LOG(LogQD_SaveLoad, Warning, "Skipped %d malformed saved objects in %s; expected a valid GUID and JSON object.",
           Malformed, *EscapeForLog(Path));
  }
  // Validation comes before anything is applied, so a rejected document leaves this object's saved
  // members as they were.
  if (!ValidateLoadedData()) return false;

  // The layouts are read first so that they are in place before values are converted back.
  FQD_StructLayoutManager::ReadStructLayouts(StructLayouts, RootObject);
  if (const TSharedPtr<FJsonObject> Own = RootObject->GetObjectField(SaveFileName)) {
    QD_JsonUtilities::SerializeTypeFromJson(GetClass(), this, Own, this, CPF_SaveGame);
  }
  UE_LOGFMT(LogQD_SaveLoad, Log, "Successfully loaded save file {0} with {1} objects", Path, RootObject->Num());
  return true;
}

// ---- Document ---------------------------------------------------------------------------------

bool UQD_SaveLoadObject::IsReservedRootKey(std::string_view Key) const {
  // These are the root keys that do not stand for a saved object. A new root key has to be added
  // here too, or loading would count it as a malformed object.
  return QD::Ascii::Equals(Key, SaveFileName) || QD::Ascii::Equals(Key, "SaveSystemVersion") ||
         QD::Ascii::Equals(Key, "StructLayouts");
}

bool UQD_SaveLoadObject::IsObjectRecordKey(std::string_view Key, const TSharedPtr<FJsonValue>& Value, FGuid* OutGuid) const {
  if (IsReservedRootKey(Key)) return false;
  FGuid Guid;
  // The key must parse as a GUID that is not zero and the value must be a JSON object. OutGuid is
  // written only on success, so callers must not read it after false.
  if (FGuid::Parse(Key, Guid) && Guid.IsValid() && Value && Value->Type == EJson::Object) {
    if (OutGuid) *OutGuid = Guid;
    return true;
  }
  if (!bMalformedMembersReported) {
    UE_LOG(LogQD_SaveLoad, Warning, "Skipping malformed saved object '%s' in %s; expected a valid GUID and JSON object.",
           *EscapeForLog(Key), *EscapeForLog(GetSaveFilePath()));
  }
  return false;
}

// SaveObjectToJson lives with the rest of object capture (QD_ObjectCapture.cpp).

UObject* UQD_SaveLoadObject::ResolveObjectByGuid(const FGuid& Guid) {
  if (!Guid.IsValid()) return nullptr;
  if (SaveSubsystem) {
    // A live object wins over its record, which keeps a reference from creating a second object
    // for the same GUID. Otherwise the record is restored on demand, and null means that neither
    // exists.
    if (UObject* Live = SaveSubsystem->GetObjectByGuid(Guid)) return Live;
  }
  const TSharedPtr<FJsonObject> Record = RootObject ? RootObject->GetObjectField(GuidText(Guid)) : nullptr;
  return Record ? LoadObjectFromJson(Guid, Record) : nullptr;
}

// LoadObjectFromJson lives with the rest of object restore (QD_ObjectRestore.cpp).
