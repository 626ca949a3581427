#include "KestruneGame/Save/QD_GameSaveLoadObject.h"

#include "Framework/GameModeBase.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "Core/Paths.h"
#include "KestruneGame/Save/QD_AutoSaveComponent.h"
#include "KestruneGame/Save/QD_StagingCopy.h"
#include "KestruneGame/World/QD_WorldLifecycleSubsystem.h"
#include "Object/Reflection.h"
#include "QD_SaveSubsystem.h"
#include "World/GameInstance.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_GameSaveLoadObject, KestruneGame) {}

namespace {
FString GetCurrentWorldFolder(const UObject* WorldContextObject) {
  if (!IsValid(WorldContextObject)) return FString();
  const UGameInstance* GameInstance = Cast<UGameInstance>(WorldContextObject);
  if (!GameInstance) {
    const UWorld* World = WorldContextObject->GetWorld();
    GameInstance = World ? World->GetGameInstance() : nullptr;
  }
  const UQD_WorldLifecycleSubsystem* Lifecycle = GameInstance ? UQD_WorldLifecycleSubsystem::Get(GameInstance) : nullptr;
  return Lifecycle ? Lifecycle->GetWorldInfo().Name : FString();
}

}  // namespace

void UQD_GameSaveLoadObject::Initialize(UObject* WorldContextObject, const FString& InSaveFileName,
                                        UQD_SaveLoadObject* Parent, const FString& InFolderName) {
  Super::Initialize(WorldContextObject, InSaveFileName, Parent, InFolderName);
  if (SaveFileName.IsEmpty()) return;
  const FString WorldFolder = GetCurrentWorldFolder(WorldContextObject);
  if (WorldFolder.IsEmpty()) return;
  SetFolderName(WorldFolder + "/" + SaveFileName);
}

bool UQD_GameSaveLoadObject::IsWorldReadyToSave(const UWorld* World) {
  const AGameModeBase* GameMode = World ? World->GetAuthGameMode() : nullptr;
  // A world under the game's own game mode is saved only when the autosave would save it.
  if (GameMode && GameMode->FindComponentByClass<UQD_AutoSaveComponent>()) {
    return UQD_AutoSaveComponent::IsWorldReadyForSave(World);
  }
  return Super::IsWorldReadyToSave(World);
}

void UQD_GameSaveLoadObject::PrepareSaveData() {
  if (UQD_GurrowIdentitySubsystem* Identities = UQD_GurrowIdentitySubsystem::Get(GetWorld())) {
    Identities->CapturePlayerWorldLocations();
  }
  // A save that takes the staging copy's documents over (with those still queued) holds, once
  // written, everything the copy holds then: the next start need not keep those. Its result
  // is set on the game thread before the next queued write starts.
  const UQD_SaveSubsystem* Subsystem = GetSaveSubsystem();
  const UQD_SaveLoadObject* Running = Subsystem ? Subsystem->GetOutermostSaveObject() : nullptr;
  if (Running && Running != this &&
      FPaths::IsSamePath(Running->GetSaveFolderPath(), QD_StagingCopy::GetFolderPath())) {
    GetLastSaveFuture().Then([](const TFuture<FQD_SaveResult>& Written) {
      if (Written.Get().bSucceeded) QD_StagingCopy::RecordHeld();
    });
  }
  Super::PrepareSaveData();
}

TFuture<FQD_SaveResult> UQD_GameSaveLoadObject::SaveWorld(UObject* WorldContextObject, const FString& Slot,
                                                          FString* OutFilePath) {
  UQD_SaveSubsystem* Subsystem = UQD_SaveSubsystem::Get();
  if (!Subsystem) return MakeFulfilledFuture(QD_SaveLoad::MakeFailureResult("The save system is not running."));
  UQD_SaveLoadObject* Save =
      Slot.IsEmpty() ? Subsystem->GetOutermostSaveObject() : UQD_WorldSaveLoadObject::MakeWorldSave(WorldContextObject, Slot);
  if (!IsValid(Save)) return MakeFulfilledFuture(QD_SaveLoad::MakeFailureResult("There is no running game's save to write."));
  // Only a save that will be written becomes the running one: a world still starting up may
  // yet restore the save its start-up selects.
  if (!Subsystem->IsASaveGameActive() && Save->IsReadyToSave()) Subsystem->SetOutermostSaveObject(Save);
  if (OutFilePath) *OutFilePath = Save->GetSaveFilePath();
  Save->Save();
  return Save->GetLastSaveFuture();
}
