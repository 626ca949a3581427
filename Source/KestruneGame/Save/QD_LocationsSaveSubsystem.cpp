/*
 * Ties each location's streaming events to its own save object. A load start registers the level
 * with the restore barrier, loaded content is restored, and unloading content is saved. Both
 * directions run through PersistLocation, which keeps one save object per location name and tells
 * the barrier how each restore ended. The barrier in turn decides whether a level may be saved.
 */
#include "KestruneGame/Save/QD_LocationsSaveSubsystem.h"

#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_LevelSaveLoadObject.h"
#include "QD_Location.h"
#include "QD_LocationsWorldSubsystem.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "QD_SaveSubsystem.h"
#include "World/Level.h"
#include "World/LevelStreaming.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_LocationsSaveSubsystem, KestruneGame) {
  QD_PROPERTY(R, LocationsWorldSubsystem, CPF_Transient);
  QD_PROPERTY(R, LocationSaveObjects, CPF_Transient);
}

namespace {
// The running game's save, or null when there is none; callers pass the null on and
// PersistLocation handles it.
UQD_SaveLoadObject* GetActiveSave() {
  UQD_SaveSubsystem* Saves = UQD_SaveSubsystem::Get();
  UQD_SaveLoadObject* Active = Saves ? Saves->GetOutermostSaveObject() : nullptr;
  return IsValid(Active) ? Active : nullptr;
}
}  // namespace

bool UQD_LocationsSaveSubsystem::ShouldCreateSubsystem(UObject* Outer) const {
  if (!Super::ShouldCreateSubsystem(Outer)) return false;
  const UWorld* World = Outer ? Outer->GetWorld() : nullptr;
  return World && World->IsGameWorld() && World->GetNetMode() != NM_Client;
}

void UQD_LocationsSaveSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  // Both must exist before this subsystem: the locations subsystem is fetched just below, and the
  // barrier is needed as soon as a location starts loading.
  Collection.InitializeDependency(UQD_LocationsWorldSubsystem::StaticClass());
  Collection.InitializeDependency(UQD_RestoreBarrierSubsystem::StaticClass());
  LocationsWorldSubsystem = UQD_LocationsWorldSubsystem::Get(GetWorld());
  if (!LocationsWorldSubsystem) return;
  LocationsWorldSubsystem->AddOnLocationContentChanged(
      FQD_OnLocationAdded::FDelegate::CreateUObject(this, &UQD_LocationsSaveSubsystem::BindLocation));
  TArray<UQD_Location*> Existing;
  LocationsWorldSubsystem->GetAllLocations(Existing);
  // The delegate reports only later additions, so locations that already exist are bound here.
  for (UQD_Location* Location : Existing) BindLocation(Location);
}

void UQD_LocationsSaveSubsystem::BindLocation(UQD_Location* Location) {
  if (!IsValid(Location)) return;
  Location->OnContentLoadStarted.AddUObject(this, &UQD_LocationsSaveSubsystem::OnLocationLevelLoadStarted);
  Location->OnContentLoadedChanged.AddUObject(this, &UQD_LocationsSaveSubsystem::OnLocationContentChanged);
}

void UQD_LocationsSaveSubsystem::OnLocationLevelLoadStarted(UQD_Location* Location) {
  UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(GetWorld());
  if (Barrier && IsValid(Location) && Location->StreamingDynamic) {
    Barrier->RegisterStreamedLocation(Location->StreamingDynamic.Get());
  }
}

void UQD_LocationsSaveSubsystem::OnLocationContentChanged(UQD_Location* Location, bool bLoaded) {
  // bLoaded doubles as the direction: true restores the content, false saves it.
  PersistLocation(Location, bLoaded, GetActiveSave());
}

void UQD_LocationsSaveSubsystem::RestoreGeneratedLocations() {
  if (!LocationsWorldSubsystem) return;
  UQD_SaveLoadObject* Parent = GetActiveSave();
  TArray<UQD_Location*> Locations;
  LocationsWorldSubsystem->GetAllLocations(Locations);
  for (UQD_Location* Location : Locations) {
    const ULevelStreaming* Streaming = Location->StreamingDynamic.Get();
    if (Streaming && Streaming->IsLevelLoaded()) PersistLocation(Location, /*bRestore=*/true, Parent);
  }
}

void UQD_LocationsSaveSubsystem::PersistLocation(UQD_Location* Location, bool bRestore, UQD_SaveLoadObject* Parent) {
  if (!IsValid(Location)) return;
  ULevelStreamingDynamic* Streaming = Location->StreamingDynamic.Get();
  ULevel* Level = Streaming ? Streaming->GetLoadedLevel() : nullptr;
  UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(GetWorld());
  if (!IsValid(Streaming) || !IsValid(Level) || !Barrier) return;
  // Before the barrier reports the world ready, only restores go through; a save then could
  // capture a half-restored state.
  if (!bRestore && !Barrier->IsWorldReady()) return;
  const FName Name = Location->GetFName();
  const auto Found = LocationSaveObjects.find(Name);
  UQD_LevelSaveLoadObject* SaveObject = Found != LocationSaveObjects.end() ? Found->second.Get() : nullptr;
  // A stale entry counts as none, so a new object is made below and replaces it under the same
  // name.
  if (!IsValid(SaveObject)) SaveObject = nullptr;

  if (!bRestore) {
    if (!Streaming->IsLevelVisible()) return;
    if (!Barrier->IsReady(Level)) {
      // Saving what failed to restore would write over the last good snapshot.
      if (SaveObject && SaveObject->HasLoadCompleted() && !SaveObject->DidLoadSucceed() && IsValid(Parent)) {
        Parent->ReportFailure("Location restore failed; previous snapshot retained: " + Name.ToString());
      }
      return;
    }
  }
  if (!IsValid(Parent)) {
    // Without a running save there is nothing to restore, which counts as success so that the
    // barrier does not keep waiting for this location.
    if (bRestore) Barrier->MarkLocationRestored(Streaming, true);
    return;
  }
  if (!SaveObject) {
    // Owned by this subsystem, so that a location's save ends with its world and the next world's
    // location of the same name gets one of its own.
    SaveObject = NewObject<UQD_LevelSaveLoadObject>(this, UQD_LevelSaveLoadObject::StaticClass(), Name);
    SaveObject->Initialize(this, Name.ToString(), Parent, FString());
    LocationSaveObjects.insert_or_assign(Name, SaveObject);
    SaveObject->SetFolderName("Locations");
  }
  // Refreshed on every call because the object is cached by name: the running save may have
  // changed, and a location streamed in again has a new level.
  SaveObject->SetParentSaveLoadObject(Parent);
  SaveObject->SetLevel(Level);
  if (!bRestore) {
    SaveObject->Save();
    return;
  }
  // A location without saved data, such as one never saved before, counts as restored. With data,
  // a failed load is passed to the barrier, and the check above then keeps later saves from
  // replacing the old snapshot.
  bool bSucceeded = true;
  if (SaveObject->HasSaveData()) {
    SaveObject->Load();
    bSucceeded = SaveObject->DidLoadSucceed();
  }
  Barrier->MarkLocationRestored(Streaming, bSucceeded);
}
