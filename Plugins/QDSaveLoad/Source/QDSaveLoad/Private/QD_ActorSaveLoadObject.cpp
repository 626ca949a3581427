#include "QD_ActorSaveLoadObject.h"

#include "Core/FileManager.h"
#include "Object/Reflection.h"
#include "QD_SaveSubsystem.h"
#include "World/Actor.h"

QD_IMPLEMENT_CLASS(UQD_ActorSaveLoadObject, QDSaveLoad) {
  QD_PROPERTY(R, AssignedActor, CPF_Transient);
}

void UQD_ActorSaveLoadObject::DeleteSaveFileFromDisk() {
  const FString Path = GetSaveFilePath();
  // The path is built from checked names, but stays confined to the save root all the same.
  if (!QD_SaveLoad::IsStrictlyUnder(Path, QD_SaveLoad::GetSaveGamesDirectory()) ||
      !IFileManager::Get().Delete(*Path, /*RequireExists=*/false, /*EvenReadOnly=*/false, /*Quiet=*/false)) {
    UE_LOGFMT(LogQD_SaveLoad, Error, "DeleteSaveFileFromDisk: Failed to delete actor save file '{0}'.", Path);
  }
}

void UQD_ActorSaveLoadObject::PrepareSaveData() {
  AActor* Actor = AssignedActor.Get();
  SaveObjectToJson(Actor, GetRootObject());
  if (UQD_SaveSubsystem* Registry = GetSaveSubsystem(); Registry && IsValid(Actor)) {
    ActorGuid = Registry->FindOrAddGuidByObject(Actor);
  }
}

void UQD_ActorSaveLoadObject::RestoreLoadedData() {
  // A save object made afresh (a new session) has not saved yet and so knows no GUID; its
  // actor's record is the document's first, because capture starts with it.
  if (!ActorGuid.IsValid() && GetRootObject()) {
    for (const auto& [Key, Value] : GetRootObject()->GetMembers()) {
      if (!IsObjectRecordKey(Key, Value)) continue;
      ActorGuid = FGuid::FromString(Key);
      break;
    }
  }
  LoadExistingObject(ActorGuid, AssignedActor.Get());
}
