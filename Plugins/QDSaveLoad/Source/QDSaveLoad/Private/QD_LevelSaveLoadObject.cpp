/*
 * Checks, writes and restores the JSON records of a level save, which is either the world save
 * (its level is the persistent level) or a location save for one other level. Validation rejects
 * component records without a name or owner, or with a repeated identity, and for location saves
 * also requires one common level and unique actor names. Restoring first loads the object records
 * one by one, then, for a world save, reapplies destroyed actors to streamed levels that were
 * already up. IsWorldSave picks the branch in writing, ownership, validation and restoring alike.
 */
#include "QD_LevelSaveLoadObject.h"

#include "Object/Reflection.h"
#include "QD_ActorPersistenceSubsystem.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "QD_SaveSubsystem.h"
#include "World/Actor.h"
#include "World/Level.h"
#include "World/LevelStreaming.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_LevelSaveLoadObject, QDSaveLoad) {}

namespace {
FString GuidText(const FGuid& Guid) { return Guid.ToString(EGuidFormats::Digits); }

// Returns false for a missing field and for text that yields an invalid GUID. Out may already be
// overwritten in the second case, so use it only after a true result.
bool ReadNonZeroGuid(const TSharedPtr<FJsonObject>& Record, const char* Field, FGuid& Out) {
  FString Text;
  if (!Record->TryGetStringField(Field, Text)) return false;
  Out = FGuid::FromString(Text);
  return Out.IsValid();
}
}  // namespace

// ---- Validation shared by every kind ---------------------------------------------------------

namespace QD_SaveLoad {
bool ValidateComponentRecords(UQD_SaveLoadObject* SaveLoadObject) {
  const TSharedPtr<FJsonObject>& Root = SaveLoadObject->GetRootObject();
  // Without a root object there are no records to check, so this passes.
  if (!Root) return true;
  TSet<FString> Seen;  // "<owner GUID>/<name>", names compared ignoring case like all names
  for (const auto& [Key, Value] : Root->GetMembers()) {
    if (!SaveLoadObject->IsObjectRecordKey(Key, Value)) continue;
    const TSharedPtr<FJsonObject> Record = Value->AsObject();
    int64 Type = 0;
    // Type must equal the component flag exactly; a record with further bits set is skipped here,
    // unlike the bit test used for actors below.
    if (!Record->TryGetNumberField("Type", Type) || Type != ToMask(EQD_ObjectFlag::Component)) continue;
    FString Name;
    FGuid Outer;
    if (!Record->TryGetStringField("Name", Name) || FName(Name).IsNone() || !ReadNonZeroGuid(Record, "Outer", Outer)) {
      SaveLoadObject->ReportFailure("Unnamed or ownerless saved component; restore a known-good save: " + FString(Key));
      return false;
    }
    // The owner is part of the identity: "Mesh" and "mesh" under one owner collide, while "Mesh"
    // under two owners does not.
    FString Identity = GuidText(Outer) + "/" + FName(Name).ToString();
    for (char& C : Identity) C = static_cast<char>(QD::Ascii::ToLower(C));
    if (!Seen.insert(Identity).second) {
      SaveLoadObject->ReportFailure("Duplicate saved component identity; restore a known-good save: " + Name);
      return false;
    }
  }
  return true;
}
}  // namespace QD_SaveLoad

bool UQD_SaveLoadObject::ValidateLoadedData() { return QD_SaveLoad::ValidateComponentRecords(this); }

// ---- Level kind -------------------------------------------------------------------------------

bool UQD_LevelSaveLoadObject::IsWorldSave() const {
  // A missing level or world gives false, so callers then take the location save branch.
  const ULevel* Level = GetLevel();
  const UWorld* World = Level ? Level->GetWorld() : nullptr;
  return World && Level == World->PersistentLevel.Get();
}

void UQD_LevelSaveLoadObject::WriteSaveData() {
  Super::WriteSaveData();
  ULevel* Level = GetLevel();
  if (!Level || IsWorldSave()) return;
  // If there is no record under the save file name, no LevelGuid is written, and
  // ValidateLoadedData falls back to the first actor's Outer.
  if (const TSharedPtr<FJsonObject> Own = GetRootObject()->GetObjectField(GetSaveFileName())) {
    Own->SetStringField("LevelGuid", GuidText(GetSaveSubsystem()->FindOrAddGuidByObject(Level)));
  }
}

void UQD_LevelSaveLoadObject::PrepareSaveData() { CaptureWorld(); }

// Ownership follows the level of the actor, or of the actor that encloses the object. Null and
// objects outside any actor count as owned.
bool UQD_LevelSaveLoadObject::OwnsObject(const UObject* Object) const {
  if (!Object) return true;
  const AActor* Actor = Cast<AActor>(const_cast<UObject*>(Object));
  if (!Actor) Actor = Object->GetTypedOuter<AActor>();
  if (!Actor) return true;
  const ULevel* ActorLevel = Actor->GetLevel();
  const ULevel* Level = GetLevel();
  if (ActorLevel == Level) return true;
  if (!IsWorldSave()) return false;
  // The world save owns its statically streamed levels; actors of dynamically streamed ones
  // belong to their location saves and are referred to by GUID.
  const UWorld* World = GetWorld();
  if (!World) return false;
  for (const ULevelStreaming* Streaming : World->GetStreamingLevels()) {
    if (IsValid(Streaming) && !Streaming->IsA<ULevelStreamingDynamic>() && Streaming->GetLoadedLevel() == ActorLevel) {
      return true;
    }
  }
  return false;
}

bool UQD_LevelSaveLoadObject::ValidateLoadedData() {
  // A world save skips these checks because it may hold actors of several levels.
  if (!IsWorldSave()) {
    const TSharedPtr<FJsonObject>& Root = GetRootObject();
    FGuid LocationLevel;
    if (const TSharedPtr<FJsonObject> Own = Root->GetObjectField(GetSaveFileName()); Own && Own->HasField("LevelGuid")) {
      if (!ReadNonZeroGuid(Own, "LevelGuid", LocationLevel)) {
        ReportFailure("Invalid saved location owner.");
        return false;
      }
    }
    TSet<FString> Names;
    for (const auto& [Key, Value] : Root->GetMembers()) {
      if (!IsObjectRecordKey(Key, Value)) continue;
      const TSharedPtr<FJsonObject> Record = Value->AsObject();
      int64 Type = 0;
      // Type stays 0 when the field is absent, so such a record is not treated as an actor.
      Record->TryGetNumberField("Type", Type);
      if ((Type & ToMask(EQD_ObjectFlag::Actors)) == 0) continue;
      FGuid Outer;
      if (!ReadNonZeroGuid(Record, "Outer", Outer)) {
        ReportFailure("Saved location actor has no level owner: " + FString(Key));
        return false;
      }
      // Without a LevelGuid the first actor sets the level: owners A, A, B fail at the third
      // record.
      if (!LocationLevel.IsValid()) LocationLevel = Outer;
      if (Outer != LocationLevel) {
        ReportFailure("Location save contains actors from multiple levels; restore a known-good save: " +
                      GetSaveFilePath());
        return false;
      }
      FString Name;
      // An actor record without a Name passes; only names that are present must be non-empty and
      // unique, ignoring case.
      if (Record->TryGetStringField("Name", Name)) {
        FString Lower = Name;
        for (char& C : Lower) C = static_cast<char>(QD::Ascii::ToLower(C));
        if (FName(Name).IsNone() || Name.IsEmpty() || !Names.insert(Lower).second) {
          ReportFailure("Location save contains duplicate or empty actor names: " + Name);
          return false;
        }
      }
    }
  }
  return Super::ValidateLoadedData();
}

void UQD_LevelSaveLoadObject::RestoreLoadedData() {
  const TSharedPtr<FJsonObject> Root = GetRootObject();
  // Records restored on demand by references are found again by GUID, so walking a list of the
  // records taken first keeps the order even though restores never add members.
  TArray<std::pair<FGuid, TSharedPtr<FJsonObject>>> Records;
  Records.reserve(Root->GetMembers().size());
  for (const auto& [Key, Value] : Root->GetMembers()) {
    FGuid Guid;
    if (IsObjectRecordKey(Key, Value, &Guid)) Records.emplace_back(Guid, Value->AsObject());
  }
  for (const auto& [Guid, Record] : Records) LoadObjectFromJson(Guid, Record);
  // The failure flag is read only after the loop, so one failed record does not by itself end the
  // loop, but it does prevent the destruction pass.
  if (!bNoFailureRecorded || !IsWorldSave()) return;

  UWorld* World = GetWorld();
  UQD_ActorPersistenceSubsystem* Persistence = UQD_ActorPersistenceSubsystem::Get(World);
  UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(World);
  int32 Count = 0;
  if (IsValid(Persistence) && IsValid(Barrier)) {
    for (ULevel* Level : World->GetLevels()) {
      // Levels that are hidden or not yet ready at the barrier are left out here, and the
      // persistent level is skipped too.
      if (!IsValid(Level) || Level == World->PersistentLevel.Get() || !Level->bIsVisible || !Barrier->IsReady(Level)) {
        continue;
      }
      Persistence->ApplyDestroyedActors(Level);
      ++Count;
    }
  }
  UE_LOG(LogQD_SaveLoad, Log, "Reapplied saved destruction to %d already-restored levels after loading %s.", Count,
         *GetSaveFileName());
}
