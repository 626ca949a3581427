/*
 * Restores a save by polling: OnStartTask notes the start time, and Check re-arms itself for the
 * next tick until the world framework and then the clock are up. After that the whole restore runs
 * within a single Check call, in a fixed order: load the selected save, swap it for staging in
 * PrepareStaging, push the time of day, mark the barrier, restore locations, schedule the
 * autosave. The shared state is the save subsystem's outermost save object, which is the selected
 * save until PrepareStaging replaces it. A step that fails ends the task through Fail and skips
 * the later ones.
 */
#include "KestruneGame/TaskSystem/QD_LoadGame_Task.h"

#include "Core/FileManager.h"
#include "Core/Paths.h"
#include "Core/Threading.h"
#include "Framework/GameModeBase.h"
#include "Framework/GameStateBase.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "Object/Reflection.h"
#include "QD_WorldSaveLoadObject.h"
#include "QD_PlayerSaveComponent.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "QD_SaveSessionComponent.h"
#include "QD_SaveSubsystem.h"
#include "QD_TimeOfDayComponent.h"
#include "QD_TimeOfDaySubsystem.h"
#include "QD_TimeOfDaySubsystemActor.h"
#include "KestruneGame/Save/QD_AutoSaveComponent.h"
#include "KestruneGame/Save/QD_LocationsSaveSubsystem.h"
#include "KestruneGame/Save/QD_StagingCopy.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "World/GameInstance.h"
#include "KestruneGame/World/QD_WorldLifecycleSubsystem.h"
#include "World/TimerManager.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_LoadGame_Task, KestruneGame) {
  constexpr EPropertyFlags Edit = CPF_Edit | CPF_BlueprintVisible;
  QD_PROPERTY(R, AutoSaveInterval, Edit);
  QD_PROPERTY(R, AutoSaveFileName, Edit);
  QD_PROPERTY(R, MaxAutoSaves, Edit);
  QD_PROPERTY(R, WorldInitializationTimeout, Edit);
  QD_PROPERTY(R, TimeOfDayInitializationTimeout, Edit);
}

namespace {
constexpr const char* StagingFolder = "Staging";
}  // namespace

void UQD_LoadGame_Task::OnStartTask() {
  UWorld* World = GetWorld();
  if (!World || !World->IsGameWorld()) {
    Finish();
    return;
  }
  // The waits are for other systems' progress, not for game time: frames that add no world
  // time (a paused or stalled world) still count toward the limits.
  WaitStartTime = FPlatformTime::Seconds();
  CheckAgainNextTick();
}

// The timer fires once, so a Check that still has to wait must call this again.
void UQD_LoadGame_Task::CheckAgainNextTick() {
  if (UWorld* World = GetWorld()) {
    World->GetTimerManager().SetTimerForNextTick(FTimerDelegate::CreateUObject(this, &UQD_LoadGame_Task::Check));
  }
}

void UQD_LoadGame_Task::Check() {
  // A tick scheduled earlier can still arrive after the task has finished; returning here keeps
  // the restore from running twice.
  if (IsFinished()) return;
  UWorld* World = GetWorld();
  if (!World) return;
  // Both limits below count from the same start, so the clock's wait includes the time the
  // framework took: with the default 60 s limits and a framework ready after 50 s, the clock has
  // about 10 s left. The comparisons are strict, so exactly 60 s still waits.
  const double Waited = FPlatformTime::Seconds() - WaitStartTime;
  AGameStateBase* GameState = World->GetGameState();
  if (!World->AreActorsInitialized() || !GameState) {
    if (Waited > WorldInitializationTimeout) {
      Fail("World framework did not initialize before save restoration.");
    } else {
      CheckAgainNextTick();
    }
    return;
  }
  UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(World);
  // A client leaves before the clock and save steps: it needs only the framework wait above, and
  // loads no save, touches no staging folder and sets up no autosave here.
  if (!HasAuthority()) {
    if (Barrier) Barrier->MarkPersistentStateRestored();
    Finish();
    return;
  }

  const UQD_TimeOfDaySubsystem* TimeOfDay = World->GetSubsystem<UQD_TimeOfDaySubsystem>();
  AQD_TimeOfDaySubsystemActor* Clock = AQD_TimeOfDaySubsystemActor::Get(World);
  // The clock actor must have begun play, not merely exist, because its time and its components
  // are read further down.
  if (!IsValid(TimeOfDay) || !IsValid(Clock) || Clock->IsActorBeingDestroyed() || !Clock->HasActorBegunPlay()) {
    if (Waited > TimeOfDayInitializationTimeout) {
      Fail("Time of day did not initialize before save restoration.");
    } else {
      CheckAgainNextTick();
    }
    return;
  }

  // Everything below runs in one go, so pending level streaming is completed first, blocking this
  // tick.
  World->BlockTillLevelStreamingCompleted();

  auto* SaveSession = GameState->FindComponentByClass<UQD_SaveSessionComponent>();
  AGameModeBase* GameMode = World->GetAuthGameMode();
  auto* AutoSave = GameMode ? GameMode->FindComponentByClass<UQD_AutoSaveComponent>() : nullptr;
  if (!SaveSession || !AutoSave) {
    Fail("Save session or autosave component is missing.");
    return;
  }
  const UQD_WorldLifecycleSubsystem* Lifecycle = UQD_WorldLifecycleSubsystem::Get(World->GetGameInstance());
  SaveSession->SetSessionID(Lifecycle ? Lifecycle->GetWorldInfo().Name : FString());
  // The autosave settings are handed over before the restore, but StartPendingAutoSave is
  // scheduled only at its end; a failure in between returns before that call.
  AutoSave->SetPendingAutoSave(AutoSaveInterval, AutoSaveFileName, MaxAutoSaves);

  UQD_SaveSubsystem* Saves = UQD_SaveSubsystem::Get();
  // Having no valid selected save is not an error: the load is skipped and staging starts without
  // copied files. A selected save must exist and load before staging is touched, so a bad file
  // fails the task while the staging folder still has its old contents.
  if (UQD_SaveLoadObject* Selected = Saves ? Saves->GetOutermostSaveObject() : nullptr; IsValid(Selected)) {
    if (!Selected->ExistsOnDisk()) {
      Fail("The selected save no longer exists.");
      return;
    }
    Selected->Load();
    if (!Selected->DidLoadSucceed()) {
      // The save's own error text is preferred; the message with the file path is used when there
      // is none.
      const FString Error = Selected->GetLoadError();
      Fail(Error.IsEmpty() ? "Could not read save: " + Selected->GetSaveFilePath() : Error);
      return;
    }
  }
  if (!PrepareStaging()) {
    Fail("Could not prepare staging; the selected save has been retained.");
    return;
  }

  for (const TObjectPtr<UQD_TimeOfDayComponent>& Component : Clock->GetTimeOfDayComponents()) {
    if (IsValid(Component.Get())) Component->UpdateTimeOfDay(Clock->GetGameTimeOfDay());
  }
  if (Barrier) Barrier->MarkPersistentStateRestored();
  if (UQD_LocationsSaveSubsystem* Locations = World->GetSubsystem<UQD_LocationsSaveSubsystem>()) {
    Locations->RestoreGeneratedLocations();
  }
  // Read after both calls above, so a start-up failure that stands on the barrier by then fails
  // the task and no autosave is scheduled.
  if (Barrier && !Barrier->GetStartupFailure().IsEmpty()) {
    Fail(Barrier->GetStartupFailure());
    return;
  }
  // The autosave is scheduled here only without a barrier or with one that already reports the
  // world ready. In the remaining case the task still finishes, but leaves the autosave
  // unscheduled.
  if (!Barrier || Barrier->IsWorldReady()) {
    World->GetTimerManager().SetTimerForNextTick(
        FTimerDelegate::CreateUObject(AutoSave, &UQD_AutoSaveComponent::StartPendingAutoSave));
  }
  Finish();
}

// Goes from harmless to destructive steps: checks, rescue, delete, recreate, copy, and only then
// the switch of the active save. Each return of false comes before SetOutermostSaveObject, so on
// failure the selected save is still the active one, as the caller's message says.
bool UQD_LoadGame_Task::PrepareStaging() {
  UQD_SaveSubsystem* Saves = UQD_SaveSubsystem::Get();
  if (!Saves) return false;
  UQD_WorldSaveLoadObject* Staging = UQD_WorldSaveLoadObject::MakeWorldSave(this, QD_StagingCopy::DocumentName);
  if (!Staging) return false;
  Staging->SetFolderName(StagingFolder);

  UQD_SaveLoadObject* Selected = Saves->GetOutermostSaveObject();
  if (!IsValid(Selected)) Selected = nullptr;
  const FString StagingPath = Staging->GetSaveFolderPath();
  // If the selected save already lived in the staging folder, emptying that folder below would
  // delete the very files to be copied, so this case is refused before anything on disk changes.
  if (Selected && FPaths::IsSamePath(Selected->GetSaveFolderPath(), StagingPath)) return false;

  IFileManager& Files = IFileManager::Get();
  const UGameInstance* GameInstance = GetWorld() ? GetWorld()->GetGameInstance() : nullptr;
  const UQD_WorldLifecycleSubsystem* Lifecycle = GameInstance ? UQD_WorldLifecycleSubsystem::Get(GameInstance) : nullptr;
  const FString WorldName = Lifecycle ? Lifecycle->GetWorldInfo().Name : FString();
  if (Files.DirectoryExists(StagingPath)) {
    // What the last session saved there and no slot holds goes into its world first.
    const QD_StagingCopy::FRescueResult Rescued = QD_StagingCopy::RescueBeforeEmptying(WorldName);
    // A failed rescue must stop before the deletion below. Its detailed reason goes to the log
    // here, since the caller reports only a general message.
    if (!Rescued.bSucceeded) {
      UE_LOG(LogKestrune, Error, "%s", *Rescued.Error);
      return false;
    }
    Staging->DeleteSaveFileFromDisk();
  }
  // A folder that still exists after the deletion was not fully removed; going on would mix its
  // old files into the new session.
  if (Files.DirectoryExists(StagingPath)) return false;
  if (!Files.MakeDirectory(StagingPath, /*Tree=*/true)) return false;
  if (!QD_StagingCopy::RecordWorld(WorldName)) return false;
  if (Selected) {
    QD_SaveLoad::CopySupportingFiles(Selected, Staging, /*bOverwrite=*/true);
    // The outcome of the copy is read from the staging object, not from a return value.
    if (!Staging->GetLastSaveResult().bSucceeded) return false;
  }
  // Player documents an earlier session kept apart join this session's saves.
  QD_StagingCopy::BringBackPlayerDocuments(WorldName, Selected ? Selected->GetSaveFolderPath() : FString(), StagingPath);
  Saves->SetOutermostSaveObject(Staging);
  // With no save selected, players who are already in the game load their data from staging. This
  // has to follow BringBackPlayerDocuments, whose documents they may need. The pawn passed along
  // is null for a player without a controller or pawn.
  if (!Selected) {
    UWorld* World = GetWorld();
    AGameStateBase* GameState = World ? World->GetGameState() : nullptr;
    for (const TObjectPtr<APlayerState>& Player : GameState ? GameState->PlayerArray : TArray<TObjectPtr<APlayerState>>{}) {
      APlayerState* State = Player.Get();
      if (!IsValid(State)) continue;
      if (auto* PlayerSave = State->FindComponentByClass<UQD_PlayerSaveComponent>()) {
        const APlayerController* Controller = State->GetPlayerController();
        PlayerSave->LoadPlayerData(Staging, Controller ? Controller->GetPawn() : nullptr);
      }
    }
  }
  return true;
}
