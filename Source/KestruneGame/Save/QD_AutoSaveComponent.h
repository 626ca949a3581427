#pragma once
// UQD_AutoSaveComponent: saves the running world at a fixed interval on the server, into
// rotating slots "<base>_<n>" with n counting up to the configured number of slots and starting
// again at 0; a start continues the rotation after the newest of those slots on disk. The game
// mode carries it. World loading hands it the interval, base name and slot count
// (SetPendingAutoSave); once world creation completes, StartPendingAutoSave retries every
// second until the world may be saved, then saves at once and every interval after. An
// autosave that falls due while the world may not be saved (a player logging in) is retried
// every RetrySeconds until it is written, with one line saying so.

#include "Core/CoreMinimal.h"
#include "World/ActorComponent.h"
#include "Object/WeakObjectPtr.h"
#include "World/TimerManager.h"

class UWorld;

class UQD_AutoSaveComponent : public UActorComponent {
  QD_CLASS(UQD_AutoSaveComponent, UActorComponent)

  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  // Server only: saves every AutoSaveInterval seconds (and once now) into slots named after
  // InCustomName. A non-positive interval disables autosaving with a warning.
  void InitializeAutoSave(float AutoSaveInterval, const FString& InCustomName, int32 InMaxAutoSaveCount);
  void StopAutoSave();
  // Requests one autosave now when allowed; false when not.
  bool TryRequestAutoSave();
  bool CanAutoSave() const;

  // Stops any running autosave and stores what StartPendingAutoSave starts from.
  void SetPendingAutoSave(float Interval, const FString& BaseFileName, int32 SlotCount);
  void StartPendingAutoSave();
  // On the world's authority game mode's autosave component, when there is one.
  static void StartPendingAutoSaveForWorld(const UObject* WorldContextObject);

  // The world's start-up has finished, its identity library is ready and every player who is
  // not only a spectator has a player state with save data ready.
  static bool IsWorldReadyForSave(const UWorld* World);

  int32 GetAutoSaveCounter() const { return AutoSaveCounter; }
  bool IsAutoSaveActive() const { return bAutoSaveActive; }
  bool IsAutoSaveRetryPending() const { return bRetryPending; }

  static constexpr float RetrySeconds = 0.25f;
  // A leave save of the running game (Save) that the world refuses now (another player's data
  // not ready yet) is tried again every RetrySeconds until it is written, with one line when it
  // is. Saves at once when it may. On the world's authority game mode's component; without one
  // the save is tried once.
  static void SaveWhenReady(const UObject* WorldContextObject, class UQD_SaveLoadObject* Save, const FString& Reason);
  bool IsLeaveSavePending() const { return LeaveSaveTimer.IsValid(); }

 private:
  bool HasOwnerAuthority() const;
  // The timers' call: a bool-returning function cannot be a timer method.
  void TryRequestAutoSaveFromTimer();
  void RetryLeaveSave();
  // The slot after the newest "<base>_<n>" on disk; 0 without one.
  int32 FindNextSlotOnDisk() const;

  int32 AutoSaveCounter = 0;
  int32 MaxAutoSaves = -1;
  FString AutoSaveFileName;
  FTimerHandle AutoSaveTimer;
  FTimerHandle RetryTimer;
  bool bRetryPending = false;
  // World time at which the autosave being retried fell due.
  double RetryDueTime = 0.0;
  bool bAutoSaveActive = false;
  FTimerHandle LeaveSaveTimer;
  TWeakObjectPtr<class UQD_SaveLoadObject> LeaveSave;
  FString LeaveSaveReason;
  double LeaveSaveDueTime = 0.0;
  float PendingAutoSaveInterval = 0.0f;
};
