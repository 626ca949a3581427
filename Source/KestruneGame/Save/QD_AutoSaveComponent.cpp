/*
 * Writes periodic autosaves into rotating slots and postpones saves that the world isn't ready
 * for. SetPendingAutoSave stores the settings, StartPendingAutoSave polls until the world is
 * ready, and InitializeAutoSave then starts the interval timer. Each firing goes through
 * TryRequestAutoSave; a refusal starts a shorter retry timer that runs until a save is requested.
 * SaveWhenReady is a separate path with its own timer, for a single save object held until it
 * reports that it is ready.
 */
#include "KestruneGame/Save/QD_AutoSaveComponent.h"

#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "Framework/GameModeBase.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "Object/Reflection.h"
#include "QD_PlayerSaveComponent.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "Core/FileManager.h"
#include "QD_SaveBlueprintFunctionLibrary.h"
#include "QD_SaveLoadObject.h"
#include "QD_SaveSettings.h"
#include "QD_SaveSubsystem.h"
#include "Object/UObjectGlobals.h"
#include "World/Actor.h"
#include "World/ActorIterator.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_AutoSaveComponent, KestruneGame) {
  R.Config("Engine");
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, InitializeAutoSave, Callable,
             {"AutoSaveInterval", "InCustomName", "InMaxAutoSaveCount"});
  QD_FUNCTION(R, StopAutoSave, Callable);
  QD_FUNCTION(R, TryRequestAutoSave, Callable);
  QD_FUNCTION(R, CanAutoSave, Callable | FUNC_BlueprintPure);
}

// Ready means that the restore barrier and the identity library are done and each player's data is
// loaded. A controller without a valid player state blocks saving, while pure spectators are
// skipped because their data isn't awaited. With no players, the first two checks decide.
bool UQD_AutoSaveComponent::IsWorldReadyForSave(const UWorld* World) {
  if (!World) return false;
  const UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(World);
  if (!Barrier || !Barrier->IsWorldReady()) return false;
  const UQD_GurrowIdentitySubsystem* Identities = UQD_GurrowIdentitySubsystem::Get(World);
  if (!Identities || !Identities->IsLibraryReady()) return false;
  for (TActorIterator<APlayerController> It(const_cast<UWorld*>(World)); It; ++It) {
    const APlayerState* State = It->GetPlayerState();
    if (!IsValid(State)) return false;
    if (State->IsOnlyASpectator()) continue;
    const auto* SaveComponent = State->FindComponentByClass<UQD_PlayerSaveComponent>();
    if (!SaveComponent || !SaveComponent->IsPlayerDataReady()) return false;
  }
  return true;
}

bool UQD_AutoSaveComponent::HasOwnerAuthority() const {
  const AActor* Owner = GetOwner();
  return Owner && Owner->GetLocalRole() == ROLE_Authority;
}

void UQD_AutoSaveComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  Super::EndPlay(EndPlayReason);
  StopAutoSave();
}

void UQD_AutoSaveComponent::InitializeAutoSave(float AutoSaveInterval, const FString& InCustomName,
                                               int32 InMaxAutoSaveCount) {
  if (!HasOwnerAuthority()) return;
  UWorld* World = GetWorld();
  if (!World) return;
  // Written as a negated comparison so that NaN is refused along with zero and negative intervals.
  if (!(AutoSaveInterval > 0.0f)) {
    UE_LOG(LogKestrune, Warning, "AutoSaveInterval must be greater than 0. Auto-saving is disabled.");
    return;
  }
  AutoSaveFileName = InCustomName;
  MaxAutoSaves = InMaxAutoSaveCount;
  // Has to follow the two assignments above, because the search builds the slot names from them.
  AutoSaveCounter = FindNextSlotOnDisk();
  bAutoSaveActive = true;
  World->GetTimerManager().SetTimer(AutoSaveTimer, this, &UQD_AutoSaveComponent::TryRequestAutoSaveFromTimer,
                                    AutoSaveInterval, /*InbLoop=*/true);
  // The first save is tried at once rather than after a full interval; the active flag must be set
  // by then, or the call returns early.
  TryRequestAutoSaveFromTimer();
}

// Serves both the interval timer and the retry timer. The first refusal records the due time and
// starts the retries; later refusals leave both alone, so the log gives the whole wait: due at 600
// seconds and requested at 607, it reports 7.00.
void UQD_AutoSaveComponent::TryRequestAutoSaveFromTimer() {
  UWorld* World = GetWorld();
  if (!World || !bAutoSaveActive) return;
  const bool bWasRetry = bRetryPending;
  if (TryRequestAutoSave()) {
    if (bWasRetry) {
      UE_LOG(LogKestrune, Log, "Autosave: written %.2f seconds after it fell due; the world could not be saved before.",
             World->GetTimeSeconds() - RetryDueTime);
    }
    bRetryPending = false;
    World->GetTimerManager().ClearTimer(RetryTimer);
    return;
  }
  // Due but not possible now: tried again shortly, until it is written.
  if (!bRetryPending) {
    bRetryPending = true;
    RetryDueTime = World->GetTimeSeconds();
    World->GetTimerManager().SetTimer(RetryTimer, this, &UQD_AutoSaveComponent::TryRequestAutoSaveFromTimer,
                                      RetrySeconds, /*InbLoop=*/true);
  }
}

// Continues the rotation after a restart by picking the slot after the most recently written one.
// With three slots modified at times 10, 30 and 20, slot 1 is newest and 2 is returned; if slot 2
// is newest, the result wraps to 0. No files, no slot limit or no usable save class also give 0.
int32 UQD_AutoSaveComponent::FindNextSlotOnDisk() const {
  if (MaxAutoSaves <= 0) return 0;
  UQD_SaveSubsystem* Subsystem = UQD_SaveSubsystem::Get();
  UClass* Class = UQD_SaveSettings::Get()->AutoSaveObjectClass.Get();
  if (!Subsystem || !IsValid(Class) || !Class->IsChildOf(UQD_SaveLoadObject::StaticClass())) return 0;
  // The slots' places come from the save class itself (the world's folder).
  int32 Newest = INDEX_NONE;
  int64 NewestTicks = 0;
  for (int32 Slot = 0; Slot < MaxAutoSaves; ++Slot) {
    // The probe object is created only to ask the save class for its path; nothing is saved
    // through it.
    auto* Probe = NewObject<UQD_SaveLoadObject>(Subsystem, Class);
    Probe->Initialize(const_cast<UQD_AutoSaveComponent*>(this), FString::Printf("%s_%d", *AutoSaveFileName, Slot),
                      nullptr, FString());
    const FFileStatData Stat = IFileManager::Get().GetLinkStatData(Probe->GetSaveFilePath());
    if (Stat.bIsValid && Stat.bIsRegularFile && Stat.ModificationTime.GetTicks() > NewestTicks) {
      Newest = Slot;
      NewestTicks = Stat.ModificationTime.GetTicks();
    }
  }
  return Newest == INDEX_NONE ? 0 : (Newest + 1) % MaxAutoSaves;
}

void UQD_AutoSaveComponent::SaveWhenReady(const UObject* WorldContextObject, UQD_SaveLoadObject* Save,
                                          const FString& Reason) {
  if (!IsValid(Save)) return;
  const UWorld* World = IsValid(WorldContextObject) ? WorldContextObject->GetWorld() : nullptr;
  const AGameModeBase* GameMode = World ? World->GetAuthGameMode() : nullptr;
  auto* Component = GameMode ? GameMode->FindComponentByClass<UQD_AutoSaveComponent>() : nullptr;
  // Without an autosave component on the game mode there is no timer to wait on, so the save runs
  // at once even if it isn't ready. Clients end up here as well, as the authoritative game mode
  // exists only on the server.
  if (!Component || Save->IsReadyToSave()) {
    Save->Save();
    return;
  }
  // One retry covers every leave until it is written: the save captures the world as it is then.
  Component->LeaveSave = Save;
  Component->LeaveSaveReason = Reason;
  // A running retry picks up the newer save and reason set above but keeps the first due time, so
  // the logged wait counts from the earliest request.
  if (Component->LeaveSaveTimer.IsValid()) return;
  Component->LeaveSaveDueTime = World->GetTimeSeconds();
  Component->GetWorld()->GetTimerManager().SetTimer(Component->LeaveSaveTimer, Component,
                                                    &UQD_AutoSaveComponent::RetryLeaveSave, RetrySeconds,
                                                    /*InbLoop=*/true);
}

void UQD_AutoSaveComponent::RetryLeaveSave() {
  UWorld* World = GetWorld();
  UQD_SaveLoadObject* Save = LeaveSave.Get();
  // Still not ready: the looping timer asks again. A save object that no longer exists falls
  // through instead, which ends the retries without writing.
  if (IsValid(Save) && !Save->IsReadyToSave()) return;
  if (IsValid(Save)) {
    Save->Save();
    UE_LOG(LogKestrune, Log, "Leave save (%s): written %.2f seconds after it fell due; the world could not be saved before.",
           *LeaveSaveReason, World ? World->GetTimeSeconds() - LeaveSaveDueTime : 0.0);
  }
  if (World) World->GetTimerManager().ClearTimer(LeaveSaveTimer);
  // SaveWhenReady takes a valid handle for a retry in progress, so the handle must be reset even
  // when there is no world to clear the timer in.
  LeaveSaveTimer.Invalidate();
  LeaveSave = nullptr;
}

// Stops the interval, the retries and a pending start, which shares AutoSaveTimer. The name, slot
// count and pending interval survive, so StartPendingAutoSave can begin again. A waiting leave
// save isn't touched.
void UQD_AutoSaveComponent::StopAutoSave() {
  if (UWorld* World = GetWorld()) {
    World->GetTimerManager().ClearTimer(AutoSaveTimer);
    World->GetTimerManager().ClearTimer(RetryTimer);
  }
  AutoSaveTimer.Invalidate();
  RetryTimer.Invalidate();
  bRetryPending = false;
  bAutoSaveActive = false;
}

bool UQD_AutoSaveComponent::CanAutoSave() const {
  return HasOwnerAuthority() && bAutoSaveActive && IsWorldReadyForSave(GetWorld());
}

bool UQD_AutoSaveComponent::TryRequestAutoSave() {
  if (!CanAutoSave()) return false;
  FString SlotName;
  if (MaxAutoSaves > 0) {
    SlotName = FString::Printf("%s_%d", *AutoSaveFileName, AutoSaveCounter);
    // Moves on only once a save is certain to be requested, so refused attempts use up no slot.
    // With three slots the order is 0, 1, 2, 0. Without a slot limit the name is left empty and
    // the counter stays put.
    AutoSaveCounter = (AutoSaveCounter + 1) % MaxAutoSaves;
  }
  UQD_SaveBlueprintFunctionLibrary::RequestAutoSave(this, SlotName);
  UE_LOG(LogKestrune, Log, "Autosave: saving the world into slot '%s'.", *SlotName);
  return true;
}

void UQD_AutoSaveComponent::SetPendingAutoSave(float Interval, const FString& BaseFileName, int32 SlotCount) {
  // A running autosave must end first, since StartPendingAutoSave does nothing while one is
  // active.
  StopAutoSave();
  PendingAutoSaveInterval = Interval;
  AutoSaveFileName = BaseFileName;
  MaxAutoSaves = SlotCount;
}

// Does nothing without a positive pending interval or when autosaving already runs, so repeated
// calls are harmless.
void UQD_AutoSaveComponent::StartPendingAutoSave() {
  if (!(PendingAutoSaveInterval > 0.0f) || bAutoSaveActive) return;
  UWorld* World = GetWorld();
  if (!World) return;
  if (IsWorldReadyForSave(World)) {
    InitializeAutoSave(PendingAutoSaveInterval, AutoSaveFileName, MaxAutoSaves);
    return;
  }
  // A one-shot timer that sets itself again each second until the world is ready;
  // InitializeAutoSave then reuses the same handle for the interval.
  World->GetTimerManager().SetTimer(AutoSaveTimer, this, &UQD_AutoSaveComponent::StartPendingAutoSave, 1.0f);
}

void UQD_AutoSaveComponent::StartPendingAutoSaveForWorld(const UObject* WorldContextObject) {
  const UWorld* World = IsValid(WorldContextObject) ? WorldContextObject->GetWorld() : nullptr;
  const AGameModeBase* GameMode = World ? World->GetAuthGameMode() : nullptr;
  if (!GameMode) return;
  if (auto* Component = GameMode->FindComponentByClass<UQD_AutoSaveComponent>()) Component->StartPendingAutoSave();
}
