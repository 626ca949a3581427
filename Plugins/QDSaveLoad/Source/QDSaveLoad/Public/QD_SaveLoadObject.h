#pragma once
// UQD_SaveLoadObject: one save file ("slot"). It knows its file name and folder, its parent in
// the tree of saves (a child's folder lies inside its parent's), its JSON document and the
// outcome of its last save and load.
//
// Saving is two-phase: Save captures the state into a document and UTF-8 bytes on the game
// thread and submits them as a batch (a child saved during its parent's save joins the parent's
// batch); the save subsystem writes the batch in the background. Load is synchronous and reads
// content that is queued but not yet on disk before the disk.

#include "Core/CoreMinimal.h"
#include "Core/Json.h"
#include "Core/Threading.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"
#include "QD_SaveBatch.h"
#include "QD_SaveTypes.h"
#include "QD_StructLayoutManager.h"

class AActor;
class UActorComponent;
class ULevel;
class UQD_SaveLoadHandler;
class UQD_SaveSettings;
class UQD_SaveSubsystem;
class UWorld;

class UQD_SaveLoadObject : public UObject {
  QD_CLASS(UQD_SaveLoadObject, UObject)

  // ---- Overridable steps, in the order the kinds see them ---------------------------------
  // Sets the settings, the subsystem, the names, the parent, a fresh document, the world
  // context and its persistent level. An empty FolderName means the file name. Names that
  // would lead out of the save folder are refused (a warning; the name stays unset).
  virtual void Initialize(UObject* WorldContextObject, const FString& InSaveFileName, UQD_SaveLoadObject* Parent,
                          const FString& InFolderName);
  // Writes the object's data into the document: the base writes the own record.
  virtual void WriteSaveData();
  // The EQD_ObjectFlag kinds this save accepts.
  virtual int32 GetSavedObjectKinds() const { return ToMask(EQD_ObjectFlag::SaveAll); }
  // The base deletes the object's whole save folder.
  virtual void DeleteSaveFileFromDisk();
  // Runs in Save before WriteSaveData.
  virtual void PrepareSaveData() {}
  // Runs in Load after the document was read.
  virtual void RestoreLoadedData() {}
  // Runs after a document was parsed; false rejects it. The base checks the component records
  // (QD_LevelSaveLoadObject.cpp).
  virtual bool ValidateLoadedData();
  virtual bool IsReadyToSave() const { return true; }
  // True: the write replaces the whole folder.
  virtual bool IsSnapshotSave() const { return false; }
  // False makes a reference to the object in this document a reference by GUID.
  virtual bool OwnsObject(const UObject* Object) const { return true; }

  UWorld* GetWorld() const override;

  // ---- Save and load ----------------------------------------------------------------------
  void Save();
  void Load();
  // Reads and validates the document without restoring; no read when a document is in memory.
  bool LoadSlotFromDisk();
  // Records the failure on this object and each ancestor, and on their running batches; only
  // the first text of an operation stays. An empty text is "Save operation failed.".
  void ReportFailure(const FString& Reason);

  // ---- Names and paths --------------------------------------------------------------------
  // Refuses (a warning, nothing changes) a name that would lead out of the save folder. Empty
  // is allowed: the object then shares its parent's folder.
  void SetFolderName(const FString& InFolderName);
  // By value: scripts call these.
  FString GetFolderName() const { return FolderName; }
  FString GetSaveFileName() const { return SaveFileName; }
  FString GetSaveFileNameWithExtension() const { return SaveFileName + ".json"; }
  // The save root, then the folder of each ancestor from the topmost down, then the own folder.
  FString GetSaveFolderPath() const;
  FString GetSaveFilePath() const;
  // The folder lies strictly inside the save root and the file name is set; OutError names
  // the path otherwise.
  bool HasValidSavePath(FString* OutError = nullptr) const;
  void SetParentSaveLoadObject(UQD_SaveLoadObject* ParentSlot) { ParentSaveLoadObject = ParentSlot; }
  UQD_SaveLoadObject* GetParentSaveLoadObject() const { return ParentSaveLoadObject.Get(); }
  void SetLevel(ULevel* Level);
  ULevel* GetLevelToSerialize() const;
  void SetWorldContext(UObject* WorldContextObject);

  // ---- State ------------------------------------------------------------------------------
  bool ExistsOnDisk() const;
  bool DoesSaveFileExistOnDisk() const { return ExistsOnDisk(); }
  // Content is queued for the file, or it exists on disk.
  bool HasSaveData() const;
  bool DidSaveSucceed() const;
  bool IsSavePending() const;
  // Never waits: {true, ""} when no save was issued or its write still runs.
  FQD_SaveResult GetLastSaveResult() const;
  FString GetOperationError() const;
  bool HasLoadCompleted() const { return bHasLoadCompleted; }
  bool DidLoadSucceed() const { return bHasLoadCompleted && bLoadSucceeded; }
  const FString& GetLoadError() const { return LoadError; }
  bool HasSerializedData() const { return RootObject && !RootObject->IsEmpty(); }
  float GetSavedWorldTime() const;
  const TFuture<FQD_SaveResult>& GetLastSaveFuture() const { return LastSaveFuture; }

  // Files of Source's save that this save does not write itself travel into the running batch
  // (only from PrepareSaveData, while a batch is active).
  void CopySupportingFilesFrom(UQD_SaveLoadObject* Source);

  // ---- Document ---------------------------------------------------------------------------
  const TSharedPtr<FJsonObject>& GetRootObject() const { return RootObject; }
  FQD_StructLayoutManager& GetStructLayouts() { return StructLayouts; }
  UQD_SaveSubsystem* GetSaveSubsystem() const;
  UQD_SaveSettings* GetSaveSettings() const;
  // A root member is an object record when its name is none of the file name,
  // "SaveSystemVersion" and "StructLayouts" (ignoring ASCII case), parses as a non-zero GUID
  // and its value is an object. Other non-reserved members are skipped with a warning.
  // OutGuid, when given, receives the key's GUID.
  bool IsObjectRecordKey(std::string_view Key, const TSharedPtr<FJsonValue>& Value, FGuid* OutGuid = nullptr) const;

  // Captures Object into Root as an object record and returns the record; none when the object
  // is not saved. Object capture provides the records; until then no object is captured.
  TSharedPtr<FJsonObject> SaveObjectToJson(UObject* Object, const TSharedPtr<FJsonObject>& Root);
  // The live object of the GUID, restoring it from its record in this document when it does
  // not exist yet; none for the zero GUID.
  UObject* ResolveObjectByGuid(const FGuid& Guid);
  // Restores the object of a record. Object restore provides it; until then nothing is
  // restored from records.
  UObject* LoadObjectFromJson(const FGuid& Guid, const TSharedPtr<FJsonObject>& Record);

  // ---- Capture (QD_ObjectCapture.cpp) -----------------------------------------------------
  // Level, transform, owner, name, singleton mark, components and data of an actor's record.
  void SaveActorRecord(AActor* Actor, const TSharedPtr<FJsonObject>& Record, int32 Kind);
  // The object's SaveGame properties as the record's "Data".
  void SaveObjectData(UObject* Object, const TSharedPtr<FJsonObject>& Record);
  // The level kind's capture: for the persistent level also the game instance, the actors of
  // statically streamed levels and every subsystem; then the level's own actors.
  void CaptureWorld();

  // ---- Restore (QD_ObjectRestore.cpp) -----------------------------------------------------
  // Restores a live object (an actor stays where it is) from the record under Guid.
  void LoadExistingObject(const FGuid& Guid, UObject* Object);
  // The record stored under the GUID's text; none for the zero GUID.
  TSharedPtr<FJsonObject> FindRecordByGuid(const FGuid& Guid) const;
  void RestoreActor(AActor* Actor, const FGuid& Guid, const TSharedPtr<FJsonObject>& Record);
  void RestoreComponent(UActorComponent* Component, const FGuid& Guid, const TSharedPtr<FJsonObject>& Record);
  // Saved identity, SaveGame data and the replication callbacks of restored replicated data.
  void RestoreObjectData(UObject* Object, const FGuid& Guid, const TSharedPtr<FJsonObject>& Record);
  UObject* LoadSubsystemFromJson(UClass* Class, const FGuid& Guid, const TSharedPtr<FJsonObject>& Record);
  // The local-player kind's restore: {success, error text}.
  FQD_SaveResult RestoreLocalPlayerRecords();
  // The registered class of the record's "Path", when the record's kind expects that class
  // and the save settings save it; none otherwise.
  UClass* LoadClass(const TSharedPtr<FJsonObject>& Record) const;
  ULevel* ResolveActorLevel(const TSharedPtr<FJsonObject>& Record) const;
  AActor* SpawnSavedActor(UClass* Class, const TSharedPtr<FJsonObject>& Record);
  UObject* FindSingletonActor(int32 Kind) const;

  // ---- Handlers (QD_SaveLoadHandler.cpp) --------------------------------------------------
  // The cached handler of the object's class (or a super class), else a new one from the
  // save settings; none when no entry names a loaded handler class.
  UQD_SaveLoadHandler* GetSaveLoadHandler(const UObject* Object);

  TObjectPtr<UQD_SaveSubsystem> SaveSubsystem;
  TObjectPtr<UQD_SaveSettings> SaveSettings;
  TObjectPtr<UQD_SaveLoadObject> ParentSaveLoadObject;
  TMap<TObjectPtr<UClass>, TObjectPtr<UQD_SaveLoadHandler>> SaveLoadHandlers;
  // Classes the settings gave no handler, with how many classes were registered and how many
  // entries the settings held then: asked again only once either changes, as a handler class
  // that was not in memory may have come since.
  struct FNoHandler {
    TWeakObjectPtr<UClass> Class;
    std::size_t NumClasses = 0;
    std::size_t NumEntries = 0;
  };
  TMap<const UClass*, FNoHandler> ClassesWithoutHandler;
  TWeakObjectPtr<ULevel> LevelToSerialize;

 protected:
  // Writes "WorldTimeSeconds" and "SaveSystemVersion", serialises the document and adds its
  // bytes to the active batch.
  void FinishDocument();

  FQD_StructLayoutManager StructLayouts;
  TSharedPtr<FJsonObject> RootObject;
  TSet<FGuid> RestoredComponents;
  TWeakObjectPtr<UObject> WorldContext;
  TFuture<FQD_SaveResult> LastSaveFuture;
  TSharedPtr<FQD_SaveBatch> ActiveBatch;
  bool bNoFailureRecorded = true;
  FString OperationError;
  bool bHasLoadCompleted = false;
  bool bLoadSucceeded = true;
  FString LoadError;
  FString SaveFileName;
  FString FolderName;

 private:
  // Owners that restore resolves once the record in progress is done, so that a chain or a
  // cycle of owners restores one record at a time instead of one inside the other.
  struct FPendingOwner {
    TWeakObjectPtr<AActor> Actor;
    FString OwnerText;
  };
  void ResolveOwner(AActor* Actor, const FString& OwnerText);
  bool IsReservedRootKey(std::string_view Key) const;
  // Gives the object the record's GUID (its current one is given up).
  void BindSavedIdentity(UObject* Object, const FGuid& Guid);
  void ResolvePendingOwners();
  TArray<FPendingOwner> PendingOwners;
  int32 RestoreDepth = 0;
  // While a load from disk runs, malformed members were already counted and reported once.
  bool bMalformedMembersReported = false;
};
