#pragma once
// UQD_SaveSubsystem: the engine-lifetime owner of everything that outlives one save operation:
// the queue of save batches, the one background writer, the contents that are queued but not
// yet on disk, the registry that gives saved objects stable identities, the save of the running
// game (the outermost save object) and the events about save files.
//
// Saves are captured on the game thread and submitted as batches; batches are written one at a
// time, in submission order, on a background worker; completion comes back on the game thread.
// Shutdown finishes every queued write synchronously and refuses new ones.

#include "Core/CoreMinimal.h"
#include "Core/Json.h"
#include "Core/Threading.h"
#include "Object/Delegates.h"
#include "Object/SubclassOf.h"
#include "Object/WeakObjectPtr.h"
#include "QD_SaveBatch.h"
#include "QD_SaveTypes.h"
#include "World/EngineSubsystem.h"

class APlayerState;
class UQD_SaveLoadObject;
class UWorld;

DECLARE_MULTICAST_DELEGATE_OneParam(FQD_OnPlayerSaveReady, APlayerState*);
DECLARE_MULTICAST_DELEGATE_OneParam(FQD_OnSaveFileQueued, const FString& /*FilePath*/);
DECLARE_MULTICAST_DELEGATE_TwoParams(FQD_OnSaveFileWritten, const FString& /*FilePath*/, const FString& /*Error*/);
DECLARE_MULTICAST_DELEGATE_TwoParams(FQD_OnSaveFailed, const FString& /*FolderPath*/, const FString& /*Error*/);
DECLARE_DYNAMIC_MULTICAST_DELEGATE(FQD_OnSaveFilesChanged);

class UQD_SaveSubsystem : public UEngineSubsystem {
  QD_CLASS(UQD_SaveSubsystem, UEngineSubsystem)

  // The subsystem of the global engine; none without an engine.
  static UQD_SaveSubsystem* Get();

  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;

  // ---- Save-load objects ------------------------------------------------------------------
  // A new save-load object of the class, with the subsystem as outer, initialised without a
  // parent. None (with a warning) for a class that is not a save-load object class, or for a
  // slot or folder name that would lead out of the save folder.
  UQD_SaveLoadObject* K2_CreateSaveLoadObject(UObject* WorldContextObject, const FString& SlotName,
                                              TSubclassOf<UQD_SaveLoadObject> SaveObjectClass,
                                              const FString& FolderName);
  void SetOutermostSaveObject(UQD_SaveLoadObject* SaveObject);
  UQD_SaveLoadObject* GetOutermostSaveObject() const;
  bool IsASaveGameActive() const;
  FQD_OnSaveFilesChanged& GetOnSaveFilesChanged() { return OnSaveFilesChanged; }

  // ---- Object identities ------------------------------------------------------------------
  // The object's GUID, a new random one on first use; the zero GUID (and an error) for an
  // object that is none or being destroyed.
  FGuid FindOrAddGuidByObject(UObject* Object);
  // The object's GUID when it has one; the zero GUID otherwise. Never creates one.
  FGuid FindGuidByObject(const UObject* Object) const;
  // The live object of the GUID, or none.
  UObject* GetObjectByGuid(const FGuid& Guid);
  // Binds Guid to the object unless the object already has a GUID, which is returned
  // unchanged. A live object that held Guid before loses it (and gets a new one when next
  // asked), so that no two objects ever claim one GUID.
  FGuid AssignGuid(UObject* Object, const FGuid& Guid);
  // Removes the object's identity; the GUID's entry goes only when it is stale or still
  // designates this object.
  void Unregister(UObject* Object, const FGuid& Guid);

  // ---- Writes -----------------------------------------------------------------------------
  // Queues a captured batch (or completes it at once with its failure).
  void SubmitSaveBatch(const TSharedPtr<FQD_SaveBatch>& Batch);
  // Queued content of a normalised file path that is not yet known to be on disk.
  FQD_SharedBytes FindPendingFile(const FString& NormalizedPath) const;
  // Refuses (false) while a queued batch writes below Folder; otherwise forgets the queued
  // content below it.
  bool ReleaseSaveFolder(const FString& Folder);
  // Adds to the batch every supporting file of SourceFolder (queued content first, else the
  // disk), placed at the same relative path below TargetFolder; ExcludedFile stays out.
  FQD_SaveResult ReadSupportingFiles(const FString& SourceFolder, const FString& TargetFolder,
                                     const FString& ExcludedFile, FQD_SaveBatch& Batch) const;
  bool IsShuttingDown() const { return bIsShuttingDown; }
  bool IsWriting() const { return bIsWriting; }
  int32 GetNumPendingSaves() const { return Num(PendingSaves); }

  // ---- Events -----------------------------------------------------------------------------
  // Raised by no operation of the save system; the player save component listens to it.
  FQD_OnPlayerSaveReady OnPlayerSaveReady;
  FQD_OnSaveFileQueued OnSaveFileQueued;
  FQD_OnSaveFileWritten OnSaveFileWritten;
  // Game thread, once for every save that was not written: its capture failed, its write failed
  // or the shutdown cancelled it.
  FQD_OnSaveFailed OnSaveFailed;
  // Game thread, after every successful write.
  FQD_OnSaveFilesChanged OnSaveFilesChanged;

  TObjectPtr<UQD_SaveLoadObject> OutermostSaveObject;

 private:
  struct FPendingFile {
    FQD_SharedBytes Bytes;
    int64 Sequence = 0;
  };

  void StartNextWrite();
  void FinishSaveBatch(const TSharedPtr<FQD_SaveBatch>& Batch, const FQD_SaveResult& Result);
  void OnObjectCreated(UObject* Object, int32 Index);
  void OnObjectDeleted(UObject* Object, int32 Index);

  // Identity registry: GUID -> object, and the object's index in the global object array ->
  // GUID (the zero GUID for none), dense because every spawn of a saved class and every restored
  // record asks it. Every entry of the second has its match in the first.
  const FGuid* FindObjectGuid(int32 Index) const;
  void SetObjectGuid(int32 Index, const FGuid& Guid);
  void ClearObjectGuid(int32 Index);
  TMap<FGuid, FWeakObjectPtr> GuidToObject;
  TArray<FGuid> ObjectToGuid;
  int32 NumObjectGuids = 0;

  TArray<TSharedPtr<FQD_SaveBatch>> PendingSaves;  // element 0 is being written
  TFuture<FQD_SaveResult> InFlightFuture;
  tsl::ordered_map<FString, FPendingFile, FStringCaseInsensitiveHash, FStringCaseInsensitiveEqual> PendingFiles;
  int64 WriteSequence = 0;
  bool bIsWriting = false;
  bool bIsShuttingDown = false;
  int32 CreationListenerHandle = 0;
  int32 DeletionListenerHandle = 0;
};

namespace QD_SaveLoad {
// Loads running in the world (0 when none).
int32 GetLoadCount(const UWorld* World);
// (world, count after the change): raised when a load starts and when it ends.
DECLARE_MULTICAST_DELEGATE_TwoParams(FQD_OnWorldLoadCountChanged, UWorld*, int32);
extern FQD_OnWorldLoadCountChanged OnWorldLoadCountChanged;

// Deletes the folder holding FilePath with everything below it, unless queued writes still
// go there. Refuses anything that is not a folder strictly inside the save root (and the
// staging folder): the path may come from a caller.
bool DeleteSaveFolder(const FString& FilePath);
// Copies Source's supporting files to Target's folder (see CopySupportingSaveFiles); a failure
// is reported to Target.
void CopySupportingFiles(UQD_SaveLoadObject* Source, UQD_SaveLoadObject* Target, bool bOverwrite);
}  // namespace QD_SaveLoad
